// Creating and writing output files. A file that cannot be created is reported
// and skipped; the run goes on with the other files.
#include "output.h"

OutputFile create_output(const char* name) {
    FILE* file = std::fopen(name, "wb");
    if (!file) std::perror(name);
    return {file, name};
}

void write_output_bytes(OutputFile& out, const void* bytes, size_t count) {
    if (out.file && count) std::fwrite(bytes, 1, count, out.file);
}

void close_output(OutputFile& out) {
    if (!out.file) return;
    bool failed = std::ferror(out.file) != 0;
    if (std::fclose(out.file) != 0) failed = true;
    if (failed) std::perror(out.name);
    out.file = nullptr;
}
