// packer: the dialog without arguments, the command line otherwise.
#include "run_dialog.h"

int main(int argc, char** argv) {
    return run_dialog(argc, argv);
}
