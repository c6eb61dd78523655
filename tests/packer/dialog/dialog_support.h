// Helpers for the dialog's tests: folders, files, small Atari programs and runs
// of the packer's command line to compare the dialog's output with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace dialogtest {

namespace fs = std::filesystem;

using testfiles::make_temp_dir;
using testfiles::read_file;
using testfiles::write_file;

// The names of the files in a folder, sorted.
std::vector<std::string> file_names(const fs::path& dir);

// A GEMDOS program: header 0x601A with these lengths, the text and data bytes
// given and a relocation table of one zero longword.
std::vector<uint8_t> gemdos_program(const std::vector<uint8_t>& text, const std::vector<uint8_t>& data,
                                    uint32_t bss_length);

// Readable text of about `length` bytes with repeats in it.
std::vector<uint8_t> sample_text(size_t length);

// Runs the packer program in folder dir with the given argument string; returns its exit code.
int run_packer(const fs::path& dir, const std::string& args);

}  // namespace dialogtest
