// --batch: every picture's files are those of a separate run with the same options,
// its standard-output lines come out together in argument order after a line naming
// it, and a picture that fails is named once on the standard error while the
// others are still done.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file of a folder (and of the folders in it) by its path inside the folder.
std::map<std::string, testfiles::Bytes> files_in(const std::string& folder) {
    std::map<std::string, testfiles::Bytes> files;
    if (!fs::exists(folder)) return files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = testfiles::read_file(e.path());
    return files;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct BatchPicture {
    const char* file;
    bool fails;
};

// Pictures of a few lines, so that a batch takes little time: one in a folder, one
// with a companion picture, one too narrow for the mode, one that is not there, one
// whose name starts with "-".
class Batch : public testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::make_temp_dir("batch");
        fs::create_directory(dir + "/sub");
        testsupport::write_bmp24(dir + "/a.bmp", 320, 13, [](int x, int y) {
            return testsupport::Rgb{x % 256, (y * 37) % 256, 255 - x % 256};
        });
        testsupport::write_bmp24(dir + "/sub/b.bmp", 320, 9, [](int x, int y) {
            return testsupport::Rgb{(x * y) % 256, 200 - y * 10, (x / 2) % 256};
        });
        testsupport::write_bmp24(dir + "/c.bmp", 320, 7, [](int x, int y) {
            return testsupport::Rgb{(x + y * 40) % 256, x % 128, 90};
        });
        testsupport::write_bmp24(dir + "/c_bis.bmp", 320, 7, [](int x, int y) {
            return testsupport::Rgb{90, (x + y * 40) % 256, x % 128};
        });
        testsupport::write_bmp24(dir + "/narrow.bmp", 200, 5, [](int, int) { return testsupport::Rgb{1, 2, 3}; });
        testsupport::write_bmp24(dir + "/-d.bmp", 320, 4, [](int x, int y) {
            return testsupport::Rgb{y * 60, 255 - x % 256, (x * 3) % 256};
        });
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string dir;
};

const BatchPicture kPictures[] = {
    {"a.bmp", false}, {"sub/b.bmp", false}, {"narrow.bmp", true}, {"c.bmp", false}, {"missing.bmp", true},
    {"-d.bmp", false},
};

TEST_F(Batch, EveryPictureAsASeparateRunWithOutdir) {
    const char* const options[] = {
        "-1",
        "-2 --pixpal=3 --preview=1 --threads=3",
        "-1 --dith=3 --blockoflines=3 --verbose --threads=1",
        "-1 --refine=1 --ed=3",
    };
    for (const char* opts : options) {
        SCOPED_TRACE(opts);
        std::string expected_out;
        std::string batch_args = std::string(opts) + " --outdir=batch --batch";
        int number = 0;
        for (const BatchPicture& p : kPictures) {
            const testsupport::RunResult single =
                testsupport::run_tavrim(dir, std::string(opts) + " --outdir=single -- " + p.file);
            EXPECT_EQ(single.exit_code, p.fails ? 1 : 0) << p.file << ": " << single.err;
            expected_out += "picture " + std::to_string(++number) + " of " + std::to_string(std::size(kPictures)) +
                            ": " + p.file + "\n" + single.out;
            batch_args += std::string(" ") + p.file;
        }
        const testsupport::RunResult batch = testsupport::run_tavrim(dir, batch_args);
        EXPECT_EQ(batch.exit_code, 1);
        EXPECT_EQ(testsupport::mask_times(batch.out), testsupport::mask_times(expected_out));
        for (const BatchPicture& p : kPictures)
            EXPECT_EQ(count_of(batch.err, std::string(": ") + p.file + ": failed\n"), p.fails ? 1 : 0)
                << p.file << ": " << batch.err;
        const auto single_files = files_in(dir + "/single");
        EXPECT_FALSE(single_files.empty());
        EXPECT_TRUE(files_in(dir + "/batch") == single_files);
        fs::remove_all(dir + "/single");
        fs::remove_all(dir + "/batch");
    }
}

// Pictures whose files would meet: the second is refused with one line (its
// reason, then the line naming it as failed), the first and the others are written.
TEST_F(Batch, PicturesThatWouldWriteTheSameFilesOrReadAnEarlierOnesOutput) {
    fs::create_directory(dir + "/other");
    fs::copy_file(dir + "/a.bmp", dir + "/other/a.bmp");
    struct Case {
        const char* args;
        const char* refused;
        const char* why;
        std::vector<const char*> written;
    } cases[] = {
        {"--outdir=out --batch a.bmp other/a.bmp c.bmp", "other/a.bmp", "would write out/a.TVR, which a.bmp",
         {"out/a.TVR", "out/Fa.TVR", "out/c.TVR", "out/Fc.TVR"}},
        {"--batch a.bmp sub/../a.bmp", "sub/../a.bmp", "would write sub/../a.TVR, which a.bmp", {"a.TVR", "Fa.TVR"}},
        {"--preview=1 --batch c.bmp c_preview.bmp", "c_preview.bmp", "is an output file of c.bmp",
         {"c.TVR", "Fc.TVR", "c_preview.bmp", "Fc_preview.bmp"}},
    };
    testsupport::write_bmp24(dir + "/c_preview.bmp", 320, 3, [](int x, int) { return testsupport::Rgb{x % 256, 0, 0}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, std::string("-0 ") + c.args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(std::string(": ") + c.refused + ": " + c.why), std::string::npos) << r.err;
        EXPECT_EQ(count_of(r.err, ": failed\n"), 1) << r.err;
        for (const char* name : c.written) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
        fs::remove_all(dir + "/out");
        for (const char* name : {"a.TVR", "Fa.TVR", "c.TVR", "Fc.TVR", "Fc_preview.bmp"}) fs::remove(dir + "/" + name);
    }
}

// An output that cannot be written fails its picture once the files are written;
// the pictures before and after it keep theirs.
TEST_F(Batch, APictureWhoseFileCannotBeWrittenFailsAlone) {
    fs::create_directories(dir + "/out/Fc.TVR");  // a folder where c.bmp's file would go
    const testsupport::RunResult r = testsupport::run_tavrim(dir, "-0 --outdir=out --batch a.bmp c.bmp sub/b.bmp");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(count_of(r.err, ": failed\n"), 1) << r.err;
    EXPECT_EQ(count_of(r.err, ": c.bmp: failed\n"), 1) << r.err;
    for (const char* name : {"a.TVR", "Fa.TVR", "c.TVR", "b.TVR", "Fb.TVR"}) EXPECT_TRUE(fs::exists(dir + "/out/" + name)) << name;
    EXPECT_TRUE(fs::is_directory(dir + "/out/Fc.TVR"));
    EXPECT_EQ(count_of(r.out, "bestdistancemoyenneall="), 3);
}

// An option in error, or no picture, shows the help text once, whatever the number
// of pictures.
TEST_F(Batch, WithoutPicturesOrWithAWrongOptionTheHelpOnce) {
    for (const char* args : {"--batch", "--mode=9 --batch a.bmp c.bmp"}) {
        SCOPED_TRACE(args);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(count_of(r.err, "usage:"), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
