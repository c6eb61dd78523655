// Whole runs whose outputs cannot all be written: each failure is reported with the
// file's name, the other files are still written whole, the run ends with exit code
// 1, and no file is left cut short, no temporary file stays behind and a file of
// that name that was there before, or the device a name links to, is left as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr long kTvr = 8 * 160 + 8 * 54 * 2;  // 8 lines: bitmap and one palette row per line
constexpr long kPreview = 54 + 320 * 8 * 3;
constexpr long kPicture = kPreview;  // the input picture has the previews' layout
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

testsupport::Rgb gradient(int x, int y) { return {x % 256, (9 * y) % 256, (x + 5 * y) % 256}; }

void picture(const std::string& path) { testsupport::write_bmp24(path, 320, 8, gradient); }

std::map<std::string, long> files_in(const std::string& dir) {
    std::map<std::string, long> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_directory()) continue;
        const std::string name = entry.path().lexically_relative(dir).string();
        files[name] = entry.is_symlink() ? -2 : static_cast<long>(entry.file_size());
    }
    return files;
}

using FailedOutputs = testsupport::EncoderTest;

TEST_F(FailedOutputs, ReportedExitCode1AndNothingCutShortOrTouched) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> make;
        std::string setup, args;
        std::vector<std::string> reports;
        std::map<std::string, long> files;  // name: size (3: the old content), or -2 for a symbolic link
        bool needs_permissions;             // the superuser writes into read-only folders
    } cases[] = {
        {"files larger than the size limit, over files of an earlier run",
         [&](const std::string& d) {
             picture(d + "/pic.bmp");
             testsupport::write_file(d + "/pic.TVR", kOld);
             testsupport::write_file(d + "/Fpic_preview.bmp", kOld);
         },
         "trap '' XFSZ && ulimit -f 1",
         "-0 --preview=1 pic.bmp",
         {"pic.TVR: File too large", "Fpic.TVR: File too large", "pic_preview.bmp: File too large",
          "Fpic_preview.bmp: File too large"},
         {{"pic.bmp", kPicture}, {"pic.TVR", 3}, {"Fpic_preview.bmp", 3}},
         false},
        {"the error-diffused file's name is taken by a folder",
         [&](const std::string& d) {
             fs::create_directories(d + "/d/Fpic.TVR");
             picture(d + "/d/pic.bmp");
         },
         "",
         "-0 --preview=1 d/pic.bmp",
         {"d/Fpic.TVR: Is a directory"},
         {{"d/pic.bmp", kPicture}, {"d/pic.TVR", kTvr}, {"d/pic_preview.bmp", kPreview},
          {"d/Fpic_preview.bmp", kPreview}},
         false},
        {"an output name links to a full device",
         [&](const std::string& d) {
             picture(d + "/pic.bmp");
             fs::create_symlink("/dev/full", d + "/Fpic.TVR");
         },
         "",
         "-0 pic.bmp",
         {"Fpic.TVR: No space left on device"},
         {{"pic.bmp", kPicture}, {"pic.TVR", kTvr}, {"Fpic.TVR", -2}},
         false},
        {"a read-only folder",
         [&](const std::string& d) {
             fs::create_directory(d + "/ro");
             picture(d + "/ro/pic.bmp");
             testsupport::write_file(d + "/ro/pic.TVR", kOld);
             fs::permissions(d + "/ro", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "",
         "-0 ro/pic.bmp",
         {"ro/pic.TVR: Permission denied", "ro/Fpic.TVR: Permission denied"},
         {{"ro/pic.bmp", kPicture}, {"ro/pic.TVR", 3}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_permissions && geteuid() == 0) continue;
        const std::string dir = testsupport::make_temp_dir();
        c.make(dir);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, c.args, c.setup);
        EXPECT_EQ(r.exit_code, 1);
        for (const std::string& report : c.reports) EXPECT_NE(r.err.find(report + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(dir), c.files);
        for (const auto& [name, size] : c.files) {
            if (size == static_cast<long>(kOld.size())) {
                EXPECT_EQ(testsupport::read_file(dir + "/" + name), kOld) << name;
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
}

}  // namespace
