// Placeholder until this stage is written.
#include "frontend.h"

int usage(const char*) { return 1; }
int file_error(const char*, const char*, const char*) { return 1; }
#include <cstdlib>
void allocation_failure(int, const char*) { std::exit(1); }
int read_options(int argc, char** argv) { if (argc < 2) return 1; arg = argv[argc - 1]; return 0; }
