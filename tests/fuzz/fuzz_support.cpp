// Scratch directory and input files of the fuzzers.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "test_files.h"

namespace {

std::filesystem::path scratch;

void remove_scratch() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the exit handler.
    std::filesystem::remove_all(scratch, ec);
}

const std::filesystem::path& scratch_dir() {
    if (scratch.empty()) {
        scratch = testfiles::make_temp_dir("fuzz");
        // Registered after scratch is constructed, so the handler runs before its destructor.
        std::atexit(remove_scratch);
    }
    return scratch;
}

}  // namespace

// previous_ is set before the body changes directory.
InScratch::InScratch() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(scratch_dir()); }

InScratch::~InScratch() { std::filesystem::current_path(previous_); }

void write_input(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    // fclose is checked too, since buffered bytes may fail to be written only there.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(name);
        std::abort();
    }
}
