// The names a run forms from its input name: the input's folder (or another), a
// prefix, the input's own name without its extension, and an addition.
#include <cstdio>
#include <cstring>

#include "tavrim.h"

static bool is_folder_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';  // "C:photo.bmp" is photo.bmp in drive C's folder
#else
    return c == '/';
#endif
}

size_t folder_length(const char* name) {
    size_t n = std::strlen(name);
    while (n > 0 && !is_folder_separator(name[n - 1])) --n;
    return n;
}

size_t base_length(const char* name) {
    const char* own = name + folder_length(name);
    const char* dot = std::strrchr(own, '.');
    return dot ? static_cast<size_t>(dot - name) : std::strlen(name);
}

void derived_name(char* out, const char* arg, const char* folder, const char* prefix, const char* suffix) {
    const int own = static_cast<int>(folder_length(arg));
    const int folder_chars = folder ? static_cast<int>(std::strlen(folder)) : own;
    std::snprintf(out, kNameBuffer, "%.*s%s%.*s%s", folder_chars, folder ? folder : arg, prefix,
                  static_cast<int>(base_length(arg)) - own, arg + own, suffix);
}
