// The encoder through its public header alone: settings, pictures, encode and
// write give the files and the standard output of the program's runs, and the
// errors come back as values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tavrim/encoder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
    const char* file;
    std::vector<std::string> options;
    const char* outdir;  // --outdir= inside the picture's folder, or null
};
const Sample kSamples[] = {
    {"chelsea.bmp", {"-1", "--preview=1", "--pixpal=3"}, nullptr},
    {"coffee.bmp", {"-1", "--mode=2", "--blockoflines=2", "--dith=2", "--prg=1"}, "out"},
};

// The sample's options, its --outdir= (if any) inside dir.
std::vector<std::string> options_in(const Sample& sample, const std::string& dir) {
    std::vector<std::string> options = sample.options;
    if (sample.outdir) options.push_back("--outdir=" + dir + "/" + sample.outdir);
    return options;
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's standard output for the options and picture pic.bmp in dir.
std::string program_output(const std::string& dir, const std::vector<std::string>& options) {
    std::string cmd = "cd '" + dir + "' && " + testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY);
    for (const std::string& option : options) cmd += " " + option;
    cmd += " pic.bmp >.stdout 2>/dev/null </dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string out = text_of(dir + "/.stdout");
    fs::remove(dir + "/.stdout");
    return out;
}

// Every file of a folder but the picture, by name.
std::map<std::string, testfiles::Bytes> written_files(const fs::path& dir) {
    std::map<std::string, testfiles::Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "pic.bmp") files[entry.path().filename().string()] = testfiles::read_file(entry.path());
    return files;
}

TEST(EncoderLibrary, PicturesEncodedThroughTheHeaderGiveTheProgramsFilesAndOutput) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        const std::string program_dir = testfiles::make_temp_dir(), library_dir = testfiles::make_temp_dir();
        const std::string source = std::string(SAMPLES_DIR) + "/" + sample.file;
        fs::copy_file(source, program_dir + "/pic.bmp");
        fs::copy_file(source, library_dir + "/pic.bmp");
        const std::string want_out = program_output(program_dir, options_in(sample, program_dir));

        // The settings go before the picture is encoded: the picture keeps what it needs.
        auto settings = std::make_unique<tavrim::Settings>(options_in(sample, library_dir));
        ASSERT_FALSE(settings->error());
        tavrim::Picture picture(*settings, library_dir + "/pic.bmp");
        settings.reset();
        ASSERT_FALSE(picture.error());
        const tavrim::Result result = tavrim::encode(picture);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.error, "");
        EXPECT_FALSE(tavrim::write_files(picture));
        // The files named are those written, and byte for byte the program's.
        std::vector<std::string> named;
        for (const std::string& file : result.files) named.push_back(fs::path(file).filename().string());
        const auto files_in = [&](const std::string& dir) {
            return sample.outdir ? fs::path(dir) / sample.outdir : fs::path(dir);
        };
        const auto got = written_files(files_in(library_dir));
        std::vector<std::string> written;
        for (const auto& [name, bytes] : got) written.push_back(name);
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, written);
        EXPECT_EQ(got, written_files(files_in(program_dir)));
        EXPECT_EQ(testfiles::mask_times(picture.standard_output()), testfiles::mask_times(want_out));
        EXPECT_NE(result.standard_output.find("bestdistancemoyenneall="), std::string::npos);
        fs::remove_all(program_dir);
        fs::remove_all(library_dir);
    }
}

// Each step's refusal as a value, nothing written.
TEST(EncoderLibrary, RefusalsComeBackAsValues) {
    const std::string dir = testfiles::make_temp_dir();
    const std::string picture_file = dir + "/pic.bmp";
    fs::copy_file(std::string(SAMPLES_DIR) + "/chelsea.bmp", picture_file);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string file;
    };
    const Case kCases[] = {
        {"an unknown option", {"--colours=3"}, picture_file},
        {"an option value out of range", {"--threads=0"}, picture_file},
        {"--batch", {"--batch"}, picture_file},
        {"a missing picture", {"-1"}, dir + "/missing.bmp"},
        {"a viewer of a mode it does not show", {"--mode=1", "--prg=1"}, picture_file},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        tavrim::Settings settings(c.options);
        tavrim::Picture picture(settings, c.file);
        ASSERT_TRUE(picture.error());
        EXPECT_EQ(tavrim::encode(picture).exit_status, picture.error().status);
        EXPECT_TRUE(tavrim::write_files(picture));
    }
    tavrim::Settings settings({"-1"});
    tavrim::Picture picture(settings, picture_file);
    ASSERT_FALSE(picture.error());
    const tavrim::Error early = tavrim::write_files(picture);
    EXPECT_EQ(early.status, 1);
    EXPECT_NE(early.text.find("not encoded"), std::string::npos);
    EXPECT_EQ(written_files(dir).size(), 0u);
    fs::remove_all(dir);
}

}  // namespace
