// Whether the progress line can be shown: the one place where the encoder asks the
// system about its terminal.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>

#include "tavrim.h"

#ifdef _WIN32
// A Windows console shows the line's erase sequence only once it is asked to
// interpret such sequences; a console that refuses gets no progress line.
bool progress_terminal() {
    if (!_isatty(_fileno(stderr))) return false;
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) && SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
#else
bool progress_terminal() { return isatty(fileno(stderr)) == 1; }
#endif
