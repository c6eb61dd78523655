// Reading inputs whole and writing outputs with every failure reported.
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "packer_state.h"

namespace {

std::string reason(int error) { return std::strerror(error); }

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// The path made absolute, with its links resolved as far as it exists; as written when
// that cannot be done.
std::filesystem::path resolved(const std::string& p) {
    std::error_code ec;
    std::filesystem::path r = std::filesystem::absolute(p, ec);
    if (!ec) r = std::filesystem::weakly_canonical(r, ec);
    return ec ? std::filesystem::path(p).lexically_normal() : r;
}

bool names_an_input(const std::string& name, const CommandInputs& inputs) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& input) {
        return same_file(name, input) || resolved(name) == resolved(input);
    });
}

}  // namespace

std::string read_start(const std::string& path, unsigned char* buffer, std::size_t capacity, std::size_t& length,
                       bool& longer) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "File open error! " + path + ": " + reason(errno);
    length = std::fread(buffer, 1, capacity, f);
    unsigned char extra;
    longer = length == capacity && std::fread(&extra, 1, 1, f) == 1;
    const bool failed = std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (failed) return "File read error! " + path + ": " + reason(error);
    return "";
}

std::string read_whole(const std::string& path, unsigned char* buffer, std::size_t capacity, std::size_t& length) {
    bool longer = false;
    std::string error = read_start(path, buffer, capacity, length, longer);
    if (error.empty() && longer)
        error = "File too large! " + path + " is larger than the " + std::to_string(capacity) +
                " bytes the packer can hold";
    return error;
}

std::string write_pending(const std::string& name, NameFrom from, std::initializer_list<OutputPart> parts,
                          const CommandInputs& inputs, PendingOutput& pending) {
    if (names_an_input(name, inputs)) return "File create error! " + name + " would replace the input file; nothing written";
    // Found now rather than when it is renamed onto, after other outputs went in place.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return "File create error! " + name + ": " + reason(EISDIR);
    pending = {name, ""};
    std::FILE* f = open_replacement(name, from, pending.temp);
    if (!f) return "File create error! " + name + ": " + reason(errno);
    bool ok = true;
    for (const OutputPart& part : parts)
        ok = ok && std::fwrite(part.data, 1, part.size, f) == part.size;
    int error = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return "";
    discard(pending);
    pending.temp.clear();
    return "File write error! " + name + ": " + reason(error);
}

std::string put_in_place(const PendingOutput& pending) {
    if (pending.temp.empty() || replace_file(pending.temp, pending.name)) return "";
    const int error = errno;
    discard(pending);
    return "File create error! " + pending.name + ": " + reason(error);
}

void discard(const PendingOutput& pending) {
    if (!pending.temp.empty()) remove_temporary(pending.temp);
}

std::string write_parts(const std::string& name, NameFrom from, std::initializer_list<OutputPart> parts,
                        const CommandInputs& inputs) {
    PendingOutput pending;
    std::string error = write_pending(name, from, parts, inputs, pending);
    return error.empty() ? put_in_place(pending) : error;
}

void set_opened(const std::string& path) {
    const std::size_t keep = std::min(path.size(), opened_size - 1);
    std::memcpy(OpenedF, path.data() + path.size() - keep, keep);
    OpenedF[keep] = 0;
}
