// Replacing an output file only once its new content is complete: the content goes
// to a new temporary file in the output's folder, which is then renamed onto the
// output's name. The platform's calls for exclusive creation and for a rename that
// replaces an existing file live here. Its twin is the packer's
// packer/core/replace_file.cpp: the same steps, and the same folder separators
// (folder_length: '/', and on Windows '\\' and ':' as well).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../process.h"
#include "output.h"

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

constexpr int kTemporaryTries = 1000;

// Creates name for writing only when no file of that name exists.
FILE* create_new(const char* name) {
#ifdef _WIN32
    int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && !file) _close(fd);
#else
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && !file) close(fd);
#endif
    return file;
}

// Something other than a regular file (a device, a pipe) has no content of ours
// to keep whole: it is written directly, and never renamed over or removed.
bool exists_as_other_than_file(const char* name) {
    std::error_code ec;
    const std::filesystem::file_status s = std::filesystem::status(name, ec);
    return !ec && std::filesystem::exists(s) && !std::filesystem::is_regular_file(s) &&
           !std::filesystem::is_directory(s);
}

bool rename_over(const char* temp, const char* name) {
#ifdef _WIN32
    if (MoveFileExA(temp, name, MOVEFILE_REPLACE_EXISTING)) return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return std::rename(temp, name) == 0;
#endif
}

}  // namespace

FILE* open_replacement(const char* name, char* temp) {
    temp[0] = '\0';
    if (exists_as_other_than_file(name)) return std::fopen(name, "wb");
    const size_t folder = folder_length(name);
    const SignalsHeld held;
    for (int n = 0; n < kTemporaryTries; ++n) {
        std::snprintf(temp, kTemporaryName, "%.*stavrim%d.tmp", static_cast<int>(folder), name, n);
        if (FILE* file = create_new(temp)) {
            track_temporary(temp);
            return file;
        }
        if (errno != EEXIST) break;
    }
    temp[0] = '\0';
    return nullptr;
}

bool replace_file(const char* temp, const char* name) {
    const SignalsHeld held;
    if (!rename_over(temp, name)) return false;
    untrack_temporary(temp);
    return true;
}

void remove_temporary(const char* temp) {
    const SignalsHeld held;
    std::remove(temp);
    untrack_temporary(temp);
}
