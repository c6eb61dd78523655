#include <cstdarg>
#include <cstdio>

#include "run.h"

void Lines::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!kept) {
        std::vprintf(format, args);
        va_end(args);
        return;
    }
    // Most lines fit the stack buffer; a longer one is formatted again in place.
    char line[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        kept->append(line, static_cast<size_t>(n));
    } else if (n > 0) {
        const size_t at = kept->size();
        kept->resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&(*kept)[at], static_cast<size_t>(n) + 1, format, again);
        kept->resize(at + static_cast<size_t>(n));
    }
    va_end(again);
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
