// What the packer sets up before any command, dialog or command line.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open (on the null device where they were
// closed), so that no file the packer opens takes one of them; ends the run on
// SIGTERM, SIGINT and SIGHUP by removing the temporary files made so far and then
// ending as that signal ends a program; and lets a write to a closed pipe fail with
// an error instead of ending the run, so that the outputs are still written.
void set_up_run_environment();
