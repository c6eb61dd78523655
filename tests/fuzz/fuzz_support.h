// Helpers of the fuzzers: a scratch directory to work in and input files in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Makes the fuzzer's scratch directory current for its lifetime: a fresh directory
// under the system's temporary one, made on first use and removed at exit. The
// directory the fuzzer started in is current again afterwards, since libFuzzer
// reads and writes its corpus and crash files by relative paths.
class InScratch {
public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::filesystem::path previous_;
};

// Creates (or replaces) the file name with the bytes; aborts when it cannot.
void write_input(const char* name, const std::uint8_t* data, std::size_t size);
// Removes the files a command wrote (its list of written files, each with a name).
template <typename Written>
void remove_outputs(const Written& files) {
    for (const auto& file : files) std::remove(file.name.c_str());
}
