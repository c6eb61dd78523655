// Stand-in for the dialog in builds without Qt 6 Widgets.
#include <cstdio>

#include "run_dialog.h"

int run_dialog(int, char** argv) {
    std::fprintf(stderr, "%s: this build has no dialog; see '%s --help' for the command line\n", argv[0], argv[0]);
    return 1;
}
