// Opening a file to read as a picture: the one place where the encoder asks the
// system what kind of file a name gives.
#include <cerrno>
#include <cstdio>

#include "tavrim.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* kind_refused(bool directory) { return directory ? "is a directory" : "is not a regular file"; }

// Gives up a descriptor after a failure; returns the null file of that failure.
FILE* close_keeping_errno(int fd) {
    const int error = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    errno = error;
    return nullptr;
}

}  // namespace

#ifdef _WIN32
// Windows refuses to open a folder as a file (access denied), so a folder is
// recognised by name first; a device (NUL, CON) opens and fstat tells it apart.
FILE* open_regular_file(const char* name, const char** refusal) {
    *refusal = nullptr;
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        *refusal = kind_refused(true);
        return nullptr;
    }
    const int fd = _open(name, _O_RDONLY | _O_BINARY);
    if (fd < 0) return nullptr;
    struct _stat64 s;
    if (_fstat64(fd, &s) != 0) return close_keeping_errno(fd);
    if ((s.st_mode & _S_IFMT) != _S_IFREG) {
        *refusal = kind_refused(false);
        return close_keeping_errno(fd);
    }
    FILE* file = _fdopen(fd, "rb");
    return file ? file : close_keeping_errno(fd);
}
#else
// Opened without waiting: opening a FIFO for reading would wait for a writer. A
// regular file's reads never wait, so the flag is taken back once it is known to
// be one.
FILE* open_regular_file(const char* name, const char** refusal) {
    *refusal = nullptr;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat s;
    if (fstat(fd, &s) != 0) return close_keeping_errno(fd);
    if (!S_ISREG(s.st_mode)) {
        *refusal = kind_refused(S_ISDIR(s.st_mode));
        return close_keeping_errno(fd);
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "rb");
    return file ? file : close_keeping_errno(fd);
}
#endif
