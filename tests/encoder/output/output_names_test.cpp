// Output names formed from the input name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "output/output.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file of a folder but the inputs, with its bytes.
std::map<std::string, testfiles::Bytes> outputs_in(const std::string& dir, const std::set<std::string>& inputs) {
    std::map<std::string, testfiles::Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (!inputs.count(entry.path().filename().string()))
            files[entry.path().filename().string()] = testsupport::read_file(entry.path());
    return files;
}

testsupport::Rgb pattern(int x, int y) { return {x % 256, 60 * y, 255 - x % 200}; }

// The "F" goes before the input's own name and every name stays in the input's
// folder (the prefix before the whole name, "Fdir/photo.TVR", would name a folder
// that does not exist); only the last extension of the input's own name goes.
using OutputNames = testsupport::EncoderTest;

TEST_F(OutputNames, InTheInputsFolderFromItsOwnName) {
    struct Case {
        const char *input, *prefix, *suffix, *name;
    } cases[] = {
        {"photo.bmp", "", ".TVR", "photo.TVR"},
        {"photo", "", ".TVR", "photo.TVR"},  // no dot: kept whole
        {"photo", "F", ".TVR", "Fphoto.TVR"},
        {"a.b.bmp", "", ".TVR", "a.b.TVR"},  // only the last extension goes
        {"photo.bmp", "", "F2.tVR", "photoF2.tVR"},
        {".bmp", "", ".TVR", ".TVR"},
        {"dir/photo.bmp", "F", ".TVR", "dir/Fphoto.TVR"},
        {"dir/photo.bmp", "", "_preview.bmp", "dir/photo_preview.bmp"},
        {"./photo.bmp", "F", "_preview.bmp", "./Fphoto_preview.bmp"},
        {"/home/me/pics/photo.bmp", "F", ".TVR", "/home/me/pics/Fphoto.TVR"},
        {"a/b/c.d.bmp", "F", ".TVR", "a/b/Fc.d.TVR"},
        {"dir.v2/photo", "", ".TVR", "dir.v2/photo.TVR"},  // a folder's dot is no extension
        {"dir.v2/photo", "F", ".TVR", "dir.v2/Fphoto.TVR"},
        {"dir.v2/photo.bmp", "F", "_preview.bmp", "dir.v2/Fphoto_preview.bmp"},
        {"dir/.bmp", "F", ".TVR", "dir/F.TVR"},
    };
    cfg.outdir = nullptr;
    for (const Case& c : cases) {
        cfg.arg = c.input;
        char out[kNameBuffer];
        output_name(cfg, out, {c.prefix, c.suffix});
        EXPECT_STREQ(out, c.name) << c.prefix << " + " << c.input << " + " << c.suffix;
    }
}

TEST_F(OutputNames, EveryFileOfARun) {
    struct Case {
        const char *input, *folder;  // folder: where the outputs go, with its separator
    } cases[] = {{"photo.bmp", ""}, {"pics/photo.bmp", "pics/"}, {"/tmp/p.q/photo.bmp", "/tmp/p.q/"}};
    cfg.outdir = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        cfg.arg = c.input;
        build_output_names(cfg, outs);
        const std::string f = c.folder;
        EXPECT_EQ(std::string(outs.nameTVR), f + "photo.TVR");
        EXPECT_EQ(std::string(outs.nameFTVR), f + "Fphoto.TVR");
        EXPECT_EQ(std::string(outs.nameF2), f + "photoF2.tVR");
        EXPECT_EQ(std::string(outs.namePreview), f + "photo_preview.bmp");
        EXPECT_EQ(std::string(outs.namePreview2), f + "photo_preview2.bmp");
        EXPECT_EQ(std::string(outs.nameFPreview), f + "Fphoto_preview.bmp");
        EXPECT_EQ(std::string(outs.namePreviewF2), f + "photo_previewF2.bmp");
        EXPECT_EQ(std::string(outs.namePRG), f + "photo.PRG");
        EXPECT_EQ(std::string(outs.nameHeader), f + "photo.bmp");
    }
}

TEST_F(OutputNames, TooLongANameStaysInsideTheBuffer) {
    std::string long_name(700, 'x');
    cfg.outdir = nullptr;
    cfg.arg = long_name.c_str();
    char out[kNameBuffer + 16];
    std::memset(out, '#', sizeof out);
    output_name(cfg, out, {"F", "_previewF2.bmp"});
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(kNameBuffer - 1));
    EXPECT_EQ(out[kNameBuffer], '#');
}

// An input named with a folder, however it is written, gets every file of a run on
// the bare name in its folder, with the same bytes, and nothing is written elsewhere.
TEST_F(OutputNames, WholeRunsOnAnInputInAFolder) {
    const std::string options = "-0 --preview=1 --pixpal=3 --prg=1 ";
    const std::string reference = testsupport::make_temp_dir();
    testsupport::write_bmp24(reference + "/p.bmp", 320, 4, pattern);
    const testsupport::RunResult plain = testsupport::run_tavrim(reference, options + "p.bmp");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const auto expected = outputs_in(reference, {"p.bmp"});
    ASSERT_EQ(expected.size(), 8u);  // base.TVR, Fbase.TVR, baseF2.tVR, four previews, base.PRG

    const std::string dir = testsupport::make_temp_dir();
    fs::create_directories(dir + "/pics.v1/in");
    const std::string folder = dir + "/pics.v1/in";
    testsupport::write_bmp24(folder + "/p.bmp", 320, 4, pattern);
    for (const std::string& input : {std::string("pics.v1/in/p.bmp"), std::string("./pics.v1/in/p.bmp"),
                                     folder + "/p.bmp", std::string("pics.v1/../pics.v1/in/p.bmp")}) {
        SCOPED_TRACE(input);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, options + input);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(outputs_in(folder, {"p.bmp"}) == expected) << "the files in the input's folder differ";
        EXPECT_EQ(outputs_in(dir, {"pics.v1"}).size(), 0u) << "a file outside the input's folder";
        EXPECT_EQ(outputs_in(dir + "/pics.v1", {"in"}).size(), 0u) << "a file outside the input's folder";
        for (const auto& [name, bytes] : expected) fs::remove(folder + "/" + name);
    }
    fs::remove_all(reference);
    fs::remove_all(dir);
}

// With --outdir every file goes into that folder (made when missing), under the
// names and with the bytes of a run on the bare name; the companion picture and
// the previews' header are still read beside the input.
TEST_F(OutputNames, WholeRunsIntoAnOutputFolder) {
    const std::string options = "-0 --preview=1 --pixpal=3 --prg=1 ";
    auto companion = [&](int x, int y) { return testsupport::Rgb{y * 50, 255 - x % 256, x % 128}; };
    const std::string reference = testsupport::make_temp_dir();
    testsupport::write_bmp24(reference + "/p.bmp", 320, 4, pattern);
    testsupport::write_bmp24(reference + "/p_bis.bmp", 320, 4, companion);
    ASSERT_EQ(testsupport::run_tavrim(reference, options + "p.bmp").exit_code, 0);
    const std::set<std::string> inputs = {"p.bmp", "p_bis.bmp"};
    const auto expected = outputs_in(reference, inputs);
    ASSERT_EQ(expected.size(), 8u);

    const std::string dir = testsupport::make_temp_dir();
    fs::create_directory(dir + "/pics");
    testsupport::write_bmp24(dir + "/pics/p.bmp", 320, 4, pattern);
    testsupport::write_bmp24(dir + "/pics/p_bis.bmp", 320, 4, companion);
    struct Case {
        std::string outdir, args, folder;  // folder: where the files must be, from dir
    } cases[] = {
        {"out", "pics/p.bmp", "out"},
        {"out/", "./pics/p.bmp", "out"},
        {dir + "/abs", dir + "/pics/p.bmp", "abs"},
        {".", "pics/p.bmp", "."},
        {"pics", "pics/p.bmp", "pics"},
        {"../" + fs::path(dir).filename().string() + "/up", "pics/p.bmp", "up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outdir + " " + c.args);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, options + "--outdir=" + c.outdir + " " + c.args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string folder = dir + "/" + c.folder;
        std::set<std::string> kept = inputs;
        kept.insert({"pics", "out", "abs", "up"});
        EXPECT_TRUE(outputs_in(folder, kept) == expected) << "the files in the output folder differ";
        if (c.folder != "pics") {
            EXPECT_EQ(outputs_in(dir + "/pics", inputs).size(), 0u) << "a file beside the input";
        }
        for (const auto& [name, bytes] : expected) fs::remove(folder + "/" + name);
    }
    fs::remove_all(reference);
    fs::remove_all(dir);
}

}  // namespace
