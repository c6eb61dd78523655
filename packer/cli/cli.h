// The packer's command line: c2, c3, pi1, unpack and --help.
#pragma once

// Runs the command in argv[1..]; returns the exit code (0 done, 1 on any failure).
int run_cli(int argc, char** argv);
