/*
 * Builds .SFX images in memory by driving the packer core through its global buffers. The input
 * goes into sto, a pack function turns it into a header in cmhead and a stream in co, and the
 * maksfx step must follow before stub, header and stream are joined. Each call overwrites the
 * state of the one before, so figures read from the core afterwards belong to the latest program.
 */
#include "sfx_maker.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "packer_state.h"
#include "c4.h"
#include "sfx.h"
#include "sfx_c4.h"

namespace {

// Stub, packed-file header, then stream, padding and the closing zero longword.
std::vector<uint8_t> sfx_file() {
    std::vector<uint8_t> out(sfx_file_length());
    std::copy_n(sfxp, sizeof sfxp, out.begin());
    std::copy_n(cmhead, header_size, out.begin() + sizeof sfxp);
    std::copy_n(co, sfx_file_length() - sizeof sfxp - header_size, out.begin() + sizeof sfxp + header_size);
    return out;
}

} // namespace

void load_sto(const std::vector<uint8_t>& file, const std::string& name) {
    if (file.size() > sto_size) throw std::length_error("test file larger than sto");
    std::copy(file.begin(), file.end(), sto);
    std::fill_n(sto + file.size(), sto_reach, 0);
    unclen = uint32_t(file.size());
    // The closing zero needs a place too, so the longest name is opened_size - 1 characters.
    if (name.size() >= opened_size) throw std::length_error("test path too long");
    std::copy(name.c_str(), name.c_str() + name.size() + 1, OpenedF);
}

std::vector<uint8_t> make_sfx(const std::vector<uint8_t>& prg, const std::string& name, void (*pack)()) {
    load_sto(prg, name);
    if (const char* why = sfx_refusal()) throw std::invalid_argument(std::string("refused: ") + why);
    // Stripping comes before packing, so that the symbol table is not part of the payload.
    if (has_symbols()) strip_symbols();
    pack();
    maksfx();
    return sfx_file();
}

std::vector<uint8_t> make_sfx_c4(const std::vector<uint8_t>& prg, const std::string& name) {
    load_sto(prg, name);
    if (const char* why = sfx_refusal()) throw std::invalid_argument(std::string("refused: ") + why);
    if (has_symbols()) strip_symbols();
    pacc4();
    const SfxParts parts = maksfx_c4();
    std::vector<uint8_t> out(parts.stub, parts.stub + parts.stub_size);
    out.insert(out.end(), cmhead, cmhead + header_size);
    out.insert(out.end(), co, co + (parts.file_length - parts.stub_size - header_size));
    return out;
}

// Neither the refusal test nor the stripping is done here, so a symbol table stays in the payload.
// The gap is asked for only after pacc3 has packed this program.
std::vector<uint8_t> make_sfx_original(const std::vector<uint8_t>& prg) {
    load_sto(prg);
    pacc3();
    maksfx_with_gap(sfx_gap_original());
    return sfx_file();
}
