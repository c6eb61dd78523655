// Replacing an output file only once its new content is complete: the content goes
// to a new temporary file in the output's folder, which is then renamed onto the
// output's name. The platform's calls for exclusive creation and for a rename that
// replaces an existing file live here. Its twin is the encoder's
// encoder/output/replace_file.cpp: the same steps, and the same folder separators
// (folder_of: '/', and on Windows '\\' and ':' as well).
#include "file_io.h"
#include "temporaries.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int temporary_tries = 1000;

// Creates name for writing only when no file of that name exists.
std::FILE* create_new(const std::string& name) {
#ifdef _WIN32
    const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && !file) _close(fd);
#else
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && !file) close(fd);
#endif
    return file;
}

// The folder part of name, separator included; empty for the current folder.
std::string folder_of(const std::string& name) {
#ifdef _WIN32
    const std::size_t end = name.find_last_of("/\\:");
#else
    const std::size_t end = name.find_last_of('/');
#endif
    return end == std::string::npos ? "" : name.substr(0, end + 1);
}

// Something other than a regular file or a folder (a device, a pipe) has no content
// of ours to keep whole: it is written directly, and never renamed over or removed.
// A link is looked through only for a name the user gave; one of the packer's names
// that is a link is renamed over like a file, so nothing goes through it.
bool exists_as_other_than_file(const std::string& name, NameFrom from) {
    std::error_code ec;
    const std::filesystem::file_status s =
        from == NameFrom::user ? std::filesystem::status(name, ec) : std::filesystem::symlink_status(name, ec);
    if (std::filesystem::is_symlink(s)) return false;
    return !ec && std::filesystem::exists(s) && !std::filesystem::is_regular_file(s) &&
           !std::filesystem::is_directory(s);
}

}  // namespace

std::FILE* open_replacement(const std::string& name, NameFrom from, std::string& temp) {
    temp.clear();
    if (exists_as_other_than_file(name, from)) return std::fopen(name.c_str(), "wb");
    const std::string folder = folder_of(name);
    for (int n = 0; n < temporary_tries; ++n) {
        const std::string candidate = folder + "packer" + std::to_string(n) + ".tmp";
        EndingSignalsHeld held;
        if (std::FILE* file = create_new(candidate)) {
            remember_temporary(candidate);
            temp = candidate;
            return file;
        }
        if (errno != EEXIST) break;
    }
    return nullptr;
}

bool replace_file(const std::string& temp, const std::string& name) {
    EndingSignalsHeld held;
#ifdef _WIN32
    const bool moved = MoveFileExA(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!moved) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    const bool moved = std::rename(temp.c_str(), name.c_str()) == 0;
#endif
    if (moved) forget_temporary(temp);
    return moved;
}

void remove_temporary(const std::string& temp) {
    EndingSignalsHeld held;
    std::remove(temp.c_str());
    forget_temporary(temp);
}
