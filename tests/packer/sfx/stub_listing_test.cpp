// The stub's source listing (packer/core/sfx_stub.s), assembled at build time,
// against the bytes sfxp is stored with, and its labels of the five patched fields
// against the offsets maksfx writes to.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sfx.h"
#include "test_files.h"

namespace {

// sfxp as stored, copied before any test can run maksfx on it.
const std::vector<uint8_t> stored_stub(sfxp, sfxp + sizeof sfxp);

TEST(StubListing, AssemblesToTheStoredBytes) {
    const std::vector<uint8_t> listing = testfiles::read_file(SFX_STUB_BIN);
    ASSERT_EQ(listing.size(), stored_stub.size());
    for (size_t at = 0; at < listing.size(); ++at)
        EXPECT_EQ(listing[at], stored_stub[at]) << "stub offset 0x" << std::hex << at;
}

TEST(StubListing, LabelsSitOnThePatchedFields) {
    std::map<std::string, uint32_t> symbols = testfiles::read_symbols(SFX_STUB_SYMBOLS);

    const struct {
        const char* label;
        uint32_t offset;
    } fields[] = {
        {"data_length_field", stub_data_length_field}, {"bss_length_field", stub_bss_length_field},
        {"data_end_field", stub_data_end_field},       {"moved_end_field", stub_moved_end_field},
        {"longwords_field", stub_longwords_field},
    };
    for (const auto& f : fields) {
        ASSERT_EQ(symbols.count(f.label), 1u) << f.label;
        EXPECT_EQ(symbols[f.label], f.offset) << f.label;
        EXPECT_EQ(stored_stub[f.offset - 1], 0) << f.label << ": the top byte of the longword stays 0";
    }
}

}  // namespace
