// --batch: the pictures of one process give the files and the standard-output
// lines of separate runs, in argument order; a picture that fails is reported
// and the others are still done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Batch, EachPictureAsInARunOfItsOwnAFailureReported) {
    const std::string options = "-1 --preview=1 --mode=1";
    const std::vector<std::string> files = {"a.bmp", "b.bmp", "missing.bmp", "-c.bmp"};
    const std::vector<std::string> samples = {"chelsea.bmp", "coffee.bmp", "", "chelsea.bmp"};
    const std::string batch = testsupport::make_temp_dir(), separate = testsupport::make_temp_dir();
    std::string expected_out;
    for (size_t i = 0; i < files.size(); ++i) {
        expected_out += "== " + files[i] + "\n";
        if (samples[i].empty()) continue;
        fs::copy_file(testsupport::sample(samples[i]), batch + "/" + files[i]);
        fs::copy_file(testsupport::sample(samples[i]), separate + "/" + files[i]);
        const testsupport::RunResult r = testsupport::run_tavrim(separate, options + " -- " + files[i]);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        expected_out += r.out;
    }
    std::string arguments = options + " --batch";
    for (const std::string& f : files) arguments += " " + f;
    const testsupport::RunResult r = testsupport::run_tavrim(batch, arguments);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("missing.bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 4 pictures failed"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::mask_times(r.out), testsupport::mask_times(expected_out));
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(separate)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(batch + "/" + name));
        EXPECT_EQ(testsupport::read_file(batch + "/" + name), testsupport::read_file(entry.path().string()));
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<size_t>(std::distance(fs::directory_iterator(batch), fs::directory_iterator())));
    EXPECT_EQ(compared, 3u * 5);  // each of three pictures and its four files
    fs::remove_all(batch);
    fs::remove_all(separate);
}

TEST(Batch, WithoutFilesOrWithAWrongOptionTheHelpOnce) {
    const std::string dir = testsupport::make_temp_dir();
    for (const char* args : {"--batch", "--mode=9 --batch a.bmp b.bmp"}) {
        SCOPED_TRACE(args);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, args);
        EXPECT_EQ(r.exit_code, 1);
        const size_t usage = r.err.find("usage:");
        ASSERT_NE(usage, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:", usage + 1), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    fs::remove_all(dir);
}

}  // namespace
