// The printed lines of a run: its standard output (Lines) and its error lines (Errors).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "run.h"

namespace {

// Appends the formatted text to `to`. Most lines fit the stack buffer; a longer
// one is formatted again in place.
void append_formatted(std::string& to, const char* format, va_list args) {
    char line[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        to.append(line, static_cast<size_t>(n));
    } else if (n > 0) {
        const size_t at = to.size();
        to.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&to[at], static_cast<size_t>(n) + 1, format, again);
        to.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

#ifndef _WIN32
// The GNU strerror_r gives back its text, which may lie outside the buffer; the
// POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* strerror_r_text(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerror_r_text(int failed, const char* buffer) { return failed ? nullptr : buffer; }
#endif

}  // namespace

void Lines::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (kept)
        append_formatted(*kept, format, args);
    else
        std::vprintf(format, args);
    va_end(args);
}

void Lines::puts(const char* line) {
    if (!kept) {
        std::puts(line);
        return;
    }
    kept->append(line);
    kept->push_back('\n');
}

void Lines::write(const std::string& text) {
    if (kept)
        kept->append(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string Lines::left_count_text(int own) const {
    return kept ? std::string(1, kLeftCountMark) : std::to_string(own);
}

void Errors::add(const std::string& lines) {
    if (lines.empty()) return;
    if (show)
        show(lines);
    else
        text += lines;
}

void Errors::printf(const char* format, ...) {
    std::string lines;
    va_list args;
    va_start(args, format);
    append_formatted(lines, format, args);
    va_end(args);
    add(lines);
}

int Errors::about(const char* file, const char* message) {
    printf("%s: %s: %s\n", program, file, message);
    return 1;
}

int Errors::system(const char* name, int error) {
    printf("%s: %s\n", name, system_error_text(error).c_str());
    return 1;
}

std::string Errors::take() { return std::exchange(text, {}); }

std::string system_error_text(int error) {
    char buffer[256];
#ifdef _WIN32
    const char* text = strerror_s(buffer, sizeof buffer, error) == 0 ? buffer : nullptr;
#else
    const char* text = strerror_r_text(strerror_r(error, buffer, sizeof buffer), buffer);
#endif
    return text ? text : "Unknown error " + std::to_string(error);
}
