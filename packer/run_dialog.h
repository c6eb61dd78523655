// Entry of the packer's dialog: runs its message loop and returns the exit code.
#pragma once

int run_dialog(int argc, char** argv);
