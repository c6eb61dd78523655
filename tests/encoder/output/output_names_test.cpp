// Output names formed from the input name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "output/output.h"

namespace {

using OutputNames = testsupport::EncoderTest;

TEST_F(OutputNames, CutAtTheLastDotOfTheWholeName) {
    struct Case {
        const char *input, *prefix, *suffix, *name;
    } cases[] = {
        {"photo.bmp", "", ".TVR", "photo.TVR"},
        {"photo", "", ".TVR", "photo.TVR"},  // no dot: kept whole
        {"photo", "F", ".TVR", "Fphoto.TVR"},
        {"a.b.bmp", "", ".TVR", "a.b.TVR"},  // only the last extension goes
        {"photo.bmp", "", "F2.tVR", "photoF2.tVR"},
        {"dir.v2/photo", "", ".TVR", "dir.TVR"},  // the dot of a directory counts too
        {"dir.v2/photo.bmp", "F", "_preview.bmp", "Fdir.v2/photo_preview.bmp"},
        {"dir/photo.bmp", "F", ".TVR", "Fdir/photo.TVR"},  // "F" before the whole name
        {".bmp", "", ".TVR", ".TVR"},
    };
    for (const Case& c : cases) {
        cfg.arg = c.input;
        char out[kNameBuffer];
        output_name(cfg, out, c.prefix, c.suffix);
        EXPECT_STREQ(out, c.name) << c.prefix << " + " << c.input << " + " << c.suffix;
    }
}

TEST_F(OutputNames, EveryFileOfARun) {
    cfg.arg = "photo.bmp";
    build_output_names(cfg, outs);
    EXPECT_STREQ(outs.nameTVR, "photo.TVR");
    EXPECT_STREQ(outs.nameFTVR, "Fphoto.TVR");
    EXPECT_STREQ(outs.nameF2, "photoF2.tVR");
    EXPECT_STREQ(outs.namePreview, "photo_preview.bmp");
    EXPECT_STREQ(outs.namePreview2, "photo_preview2.bmp");
    EXPECT_STREQ(outs.nameFPreview, "Fphoto_preview.bmp");
    EXPECT_STREQ(outs.namePreviewF2, "photo_previewF2.bmp");
    EXPECT_STREQ(outs.nameHeader, "photo.bmp");
}

TEST_F(OutputNames, TooLongANameStaysInsideTheBuffer) {
    std::string long_name(700, 'x');
    cfg.arg = long_name.c_str();
    char out[kNameBuffer + 16];
    std::memset(out, '#', sizeof out);
    output_name(cfg, out, "F", "_previewF2.bmp");
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(kNameBuffer - 1));
    EXPECT_EQ(out[kNameBuffer], '#');
}

}  // namespace
