// The viewer's source, assembled for the tests, against the stored bytes that builds
// without binutils for m68k embed and against the bytes this build embeds; and its
// parameter labels against the offsets the encoder writes to.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "output/output.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ViewerListing, AssemblesToTheStoredAndTheEmbeddedBytes) {
    const Bytes listing = testsupport::read_file(VIEWER_LISTING);
    const Bytes stored = testsupport::read_file(VIEWER_STORED);
    const Bytes embedded(kViewerCode, kViewerCode + kViewerCodeBytes);
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing, stored) << "encoder/output/viewer/viewer.bin is not the assembled viewer.s";
    EXPECT_EQ(listing, embedded);
}

TEST(ViewerListing, ParameterLabelsSitWhereTheEncoderWrites) {
    std::map<std::string, uint32_t> symbols = testfiles::read_symbols(VIEWER_SYMBOLS);
    const struct {
        const char* label;
        int offset;
    } fields[] = {
        {"layout", kViewerLayoutAt},       {"firstblock", kViewerFirstBlockAt}, {"blocklines", kViewerBlockLinesAt},
        {"shift", kViewerShiftAt},         {"bsslength", kViewerBssAt},
    };
    for (const auto& f : fields) {
        ASSERT_EQ(symbols.count(f.label), 1u) << f.label;
        EXPECT_EQ(symbols[f.label], static_cast<uint32_t>(f.offset)) << f.label;
    }
}

}  // namespace
