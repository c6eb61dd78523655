// Emulated 68000 cycles of the self-extracting stubs on Hatari (a 4 MiB STE, no TOS
// ROM): a program whose text is the first 1,000,000 bytes of the m68k C library (or
// the file given as the first argument) is packed as C3 --best and as C4 .SFX, each
// started by the tests' launcher; Hatari's debugger reads its cycle counter when the
// stub starts and when it hands over to the unpacked program at the same address,
// and the difference per byte of the program is printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "best_parse.h"
#include "big_endian.h"
#include "c4.h"
#include "packer_state.h"
#include "sfx.h"
#include "sfx_c4.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t code_size = 1000000;
constexpr std::uint32_t text_start = BENCH_BASE_PAGE + 256;
constexpr unsigned char pterm0[] = {0x42, 0x67, 0x4E, 0x41};  // clr.w -(sp); trap #1

Bytes read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A GEMDOS program: Pterm0, then the code as the rest of its text; nothing to relocate.
Bytes program(const Bytes& code) {
    Bytes prg(28, 0);
    prg[0] = 0x60;
    prg[1] = 0x1A;
    Bytes text(pterm0, pterm0 + sizeof pterm0);
    text.insert(text.end(), code.begin(), code.end());
    if (text.size() & 1) text.push_back(0);
    put_be32(prg.data() + 2, std::uint32_t(text.size()));
    prg.insert(prg.end(), text.begin(), text.end());
    prg.insert(prg.end(), 4, 0);
    return prg;
}

Bytes sfx_file(const unsigned char* stub, std::size_t stub_size, std::uint32_t length) {
    Bytes out(stub, stub + stub_size);
    out.insert(out.end(), cmhead, cmhead + header_size);
    out.insert(out.end(), co, co + (length - stub_size - header_size));
    return out;
}

Bytes make_sfx(const Bytes& prg, bool c4) {
    std::copy(prg.begin(), prg.end(), sto);
    unclen = std::uint32_t(prg.size());
    std::strcpy(OpenedF, "TARGET.PRG");
    if (c4) {
        pacc4();
        const SfxParts parts = maksfx_c4();
        return sfx_file(parts.stub, parts.stub_size, parts.file_length);
    }
    pacc3_best();
    maksfx();
    return sfx_file(sfxp, sizeof sfxp, sfx_file_length());
}

// The cycle counter at each of the two times the stub's text start is reached.
std::vector<unsigned long long> counter_readings(const Bytes& sfx) {
    const fs::path dir = fs::temp_directory_path() / ("stub_cycles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(BENCH_LAUNCHER, dir / "LAUNCH.PRG", fs::copy_options::overwrite_existing);
    write_file(dir / "TARGET.PRG", sfx);
    write_file(dir / "hatari.cfg", {});
    char at[16];
    std::snprintf(at, sizeof at, "$%x", text_start);
    std::ofstream(dir / "main.ini") << "b pc = " << at << " :trace :file hit.ini\n";
    std::ofstream(dir / "hit.ini") << "e CycleCounter\n";
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 '" HATARI_BIN
                                "' --configfile hatari.cfg --tos none --machine ste --memsize 4 --conout 2"
                                " --fast-forward on --sound off --run-vbls 20000 --log-level error"
                                " --parse main.ini LAUNCH.PRG >output.txt 2>&1";
    std::system(command.c_str());
    const Bytes text = read_file(dir / "output.txt");
    const std::string output(text.begin(), text.end());
    fs::remove_all(dir);
    std::vector<unsigned long long> readings;
    const std::regex decimal("#([0-9]+) \\(dec\\)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), decimal); it != std::sregex_iterator(); ++it)
        readings.push_back(std::stoull((*it)[1]));
    return readings;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/usr/m68k-linux-gnu/lib/libc.so.6";
    if (!fs::exists(HATARI_BIN) || !fs::exists(path)) {
        std::printf("skipped: needs hatari and %s (Debian packages hatari, libc6-m68k-cross)\n", path);
        return 0;
    }
    Bytes code = read_file(path);
    if (code.size() > code_size) code.resize(code_size);
    const Bytes prg = program(code);
    for (bool c4 : {false, true}) {
        const Bytes sfx = make_sfx(prg, c4);
        const std::vector<unsigned long long> r = counter_readings(sfx);
        const char* name = c4 ? "C4" : "C3 --best";
        if (r.size() < 2) {
            std::printf("%s: the stub did not hand over on Hatari\n", name);
            return 1;
        }
        const unsigned long long cycles = r[1] - r[0];
        std::printf("%-9s .SFX of %zu bytes (%zu packed): %llu cycles, %.1f cycles a byte\n", name, prg.size(),
                    sfx.size(), cycles, double(cycles) / double(prg.size()));
    }
    return 0;
}
