// packer: the dialog without arguments, the command line otherwise.
#include "cli.h"
#include "run_dialog.h"
#include "run_environment.h"

int main(int argc, char** argv) {
    set_up_run_environment();
    if (argc < 2) return run_dialog(argc, argv);
    return run_cli(argc, argv);
}
