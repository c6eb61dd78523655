// Creating and writing output files. A file that cannot be created or written is
// reported and skipped; the run goes on with the other files.
#include <cerrno>
#include <cstring>

#include "output.h"

// `error`: the errno value of the call that failed.
static void report(Outputs& outs, const OutputFile& out, int error) {
    out.errors->system(out.name, error);
    outs.outputFailed = true;
}

// Closes the file, if open, and removes the temporary file, if any.
static void discard(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    if (out.temp[0]) remove_temporary(out.temp);
    out.temp[0] = '\0';
}

// Gives up a file whose writing failed: no partial content reaches its name.
static void abandon(Outputs& outs, OutputFile& out) {
    const int error = errno;
    discard(out);
    report(outs, out, error);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : file(other.file), name(other.name), errors(other.errors) {
    std::memcpy(temp, other.temp, sizeof temp);
    other.file = nullptr;
    other.temp[0] = '\0';
}

OutputFile::~OutputFile() { discard(*this); }

OutputFile create_output(Outputs& outs, Errors& err, const char* name) {
    OutputFile out(name, err);
    out.file = open_replacement(name, out.temp);
    if (!out.file) report(outs, out, errno);
    return out;
}

void write_output_bytes(Outputs& outs, OutputFile& out, const void* bytes, size_t count) {
    if (out.file && count && std::fwrite(bytes, 1, count, out.file) != count) abandon(outs, out);
}

void close_output(Outputs& outs, OutputFile& out) {
    if (!out.file) return;
    bool written = !std::ferror(out.file);
    written = std::fclose(out.file) == 0 && written;
    out.file = nullptr;
    if (written && (!out.temp[0] || replace_file(out.temp, out.name))) {
        out.temp[0] = '\0';
        outs.writtenOutputs.emplace_back(out.name);
        return;
    }
    abandon(outs, out);
}
