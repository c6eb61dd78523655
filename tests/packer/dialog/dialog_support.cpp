/*
 * Makes the inputs the dialog's tests feed to the packer and runs its command line for comparison.
 * The generated bytes depend on the arguments alone, so separate calls give the same file
 * contents. Folder listings come back sorted because directory iteration has no fixed order.
 */
#include "dialog_support.h"

#include <algorithm>
#include <cstdlib>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace dialogtest {

std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> gemdos_program(const std::vector<uint8_t>& text, const std::vector<uint8_t>& data,
                                    uint32_t bss_length) {
    std::vector<uint8_t> program = {0x60, 0x1A};
    put_be32(program, static_cast<uint32_t>(text.size()));
    put_be32(program, static_cast<uint32_t>(data.size()));
    put_be32(program, bss_length);
    put_be32(program, 0);  // symbol table
    put_be32(program, 0);  // reserved
    put_be32(program, 0);  // program flags
    program.push_back(0);  // absolute flag: a relocation table follows
    program.push_back(0);
    program.insert(program.end(), text.begin(), text.end());
    program.insert(program.end(), data.begin(), data.end());
    put_be32(program, 0);  // no fixups
    return program;
}

std::vector<uint8_t> sample_text(size_t length) {
    static const char* const words[] = {"packer ", "Atari ", "screen ", "palette ", "stream ", "header ", "\n"};
    std::vector<uint8_t> text;
    unsigned state = 12345;
    while (text.size() < length) {
        // Unsigned arithmetic wraps and the seed is fixed, so a shorter text is the beginning of a
        // longer one.
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) % std::size(words)];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
        text.push_back(static_cast<uint8_t>('a' + (state >> 24) % 26));
    }
    // The last round usually overshoots; this cuts the text to exactly `length` bytes, maybe in
    // mid-word.
    text.resize(length);
    return text;
}

int run_packer(const fs::path& dir, const std::string& args) {
    // The cd happens in the child shell, so the test's own current folder stays. args is unquoted:
    // the shell splits it at spaces.
    const std::string command = "cd '" + dir.string() + "' && '" PACKER_BINARY "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // -1 stands for a run that did not exit by itself, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dialogtest
