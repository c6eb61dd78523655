// The packed-file header and the output names derived from the input's name.
#include <cstring>

#include "big_endian.h"
#include "packer_state.h"

namespace {

constexpr std::size_t ext_size = 3;
constexpr unsigned char case_bit = 0x20;  // lower-case ASCII letters have it, capitals not

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The name after the last separator among the path's last 12 characters, or those
// 12 characters when none is there.
const char* name_in_path() {
    const std::size_t n = std::strlen(OpenedF);
    const std::size_t first = n > name_size ? n - name_size : 0;
    for (std::size_t i = n; i > first; --i)
        if (is_separator(OpenedF[i - 1])) return OpenedF + i;
    return OpenedF + first;
}

// Only a..z are raised: other bytes, those of a UTF-8 name among them, stay as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c & ~case_bit) : c; }

// Builds savfn, savfxn and fext from the 12 name bytes, position by position; e
// counts the characters since the last dot (0: not in an extension yet).
void make_names(const unsigned char* name) {
    std::memset(fext, 0, sizeof fext);
    int e = 0;
    for (std::size_t i = 0; i < name_size; ++i) {
        const char c = static_cast<char>(name[i]);
        if (e != 0) ++e;
        if (c == '.') e = 1;
        char fic = c, sfx = c;
        if (e >= 2 && e <= 1 + static_cast<int>(ext_size)) {
            fic = fice[e - 2];
            sfx = sfxe[e - 2];
            fext[e - 2] = upper(c);
        } else if (c == 0 && e == 0) {
            fic = sfx = '.';
            e = 1;
        } else if (e > 1 + static_cast<int>(ext_size)) {
            fic = sfx = 0;
        }
        savfn[i] = upper(fic);
        savfxn[i] = upper(sfx);
    }
    savfn[name_size] = savfxn[name_size] = 0;
}

}  // namespace

void name_outputs() {
    unsigned char name[name_size] = {};
    const char* from = name_in_path();
    std::memcpy(name, from, std::strlen(from));
    make_names(name);
}

void comphead(int method) {
    std::memset(cmhead, 0, sizeof cmhead);
    cmhead[0] = 'C';
    cmhead[1] = static_cast<unsigned char>(method);
    put_be32(cmhead + header_clen_at, clen);
    put_be32(cmhead + header_unclen_at, unclen);
    std::memcpy(cmhead + header_copied_at, sto + header_copied_at, header_copied_size);
    const char* name = name_in_path();
    std::memcpy(cmhead + header_name_at, name, std::strlen(name));
    name_outputs();
}
