// The encoder through its public header alone: settings, pictures, encode and
// write give the files and the standard output of the program's runs, and the
// errors come back as values.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// What reaches file descriptor 2 while it lives: the descriptor points at a file
// of its own, and the text is read when it ends.
class StandardErrorCaught {
public:
    explicit StandardErrorCaught(const std::string& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    // The text written meanwhile; descriptor 2 is put back.
    std::string text() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        const std::string written = text_of(file_);
        fs::remove(file_);
        return written;
    }

private:
    std::string file_;
    int saved_;
};

// The program's exit status and standard error for the options and the file,
// started under the name the library's lines begin with.
struct ProgramRun {
    int status;
    std::string err;
};
ProgramRun program_run(const std::string& dir, const std::vector<std::string>& options, const std::string& file) {
    std::string cmd = "cd '" + dir + "' && exec -a tavrim " + testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY);
    for (const std::string& option : options) cmd += " '" + option + "'";
    cmd += " '" + file + "' >/dev/null 2>.stderr </dev/null";
    const int status = std::system(("bash -c \"" + cmd + "\"").c_str());
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(dir + "/.stderr")};
    fs::remove(dir + "/.stderr");
    return run;
}

// Each step's refusal as a value: the status and every line the program prints
// for it (or the library's own line where the program has none), nothing written
// to the standard error and no file of the picture written.
TEST(EncoderLibrary, ErrorsComeBackAsTheProgramsLines) {
    const std::string dir = testfiles::make_temp_dir();
    const std::string picture_file = dir + "/pic.bmp";
    fs::copy_file(std::string(SAMPLES_DIR) + "/chelsea.bmp", picture_file);
    fs::create_directory(dir + "/folder.bmp");
    std::ofstream(dir + "/text.bmp") << "not a picture";
    std::ofstream(dir + "/afile") << "x";
    fs::copy_file(picture_file, dir + "/photo.TVR");
    enum Step { kSettings, kPicture, kWriting };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string file;
        Step fails_at;
        const char* blocked;  // a folder made in the place of this file of dir for the case
        const char* library_text;  // the library's own line, where the program has none
    };
    const Case kCases[] = {
        {"an unknown option (the help text)", {"--colours=3"}, picture_file, kSettings, nullptr, nullptr},
        {"an option value out of range", {"--threads=0"}, picture_file, kSettings, nullptr, nullptr},
        {"a refinement of two palettes", {"--refine=1", "--pixpal=2"}, picture_file, kSettings, nullptr, nullptr},
        {"--batch", {"--batch"}, picture_file, kSettings, nullptr, "tavrim: --batch: a Picture is one picture; make one for each\n"},
        {"a missing picture (perror's words)", {"-1"}, dir + "/missing.bmp", kPicture, nullptr, nullptr},
        {"an empty name", {"-1"}, "", kPicture, nullptr, nullptr},
        {"a folder", {"-1"}, dir + "/folder.bmp", kPicture, nullptr, nullptr},
        {"no BMP (with the --fit hint)", {"-1"}, dir + "/text.bmp", kPicture, nullptr, nullptr},
        {"an input an output would replace", {"-1"}, dir + "/photo.TVR", kPicture, nullptr, nullptr},
        {"a companion that is a folder", {"-1", "--pixpal=2"}, picture_file, kPicture, "pic_bis.bmp", nullptr},
        {"a viewer of a mode it does not show", {"--mode=1", "--prg=1"}, picture_file, kPicture, nullptr, nullptr},
        {"an output folder that is a file", {"-1", "--outdir=" + dir + "/afile"}, picture_file, kPicture, nullptr, nullptr},
        {"an output that cannot be written", {"-1"}, picture_file, kWriting, "Fpic.TVR", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.blocked) fs::create_directory(dir + "/" + c.blocked);
        StandardErrorCaught caught(dir + "/.caught");
        tavrim::Settings settings(c.options);
        tavrim::Picture picture(settings, c.file);
        const tavrim::Result result = tavrim::encode(picture);
        const tavrim::Error written = tavrim::write_files(picture);
        EXPECT_EQ(caught.text(), "");
        const tavrim::Error& refused =
            c.fails_at == kSettings ? settings.error() : c.fails_at == kPicture ? picture.error() : written;
        EXPECT_EQ(bool(settings.error()), c.fails_at == kSettings);
        EXPECT_EQ(bool(picture.error()), c.fails_at <= kPicture);
        EXPECT_EQ(result.exit_status, picture.error().status);
        EXPECT_EQ(result.error, picture.error().text);
        EXPECT_TRUE(written);
        if (c.library_text) {
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.text, c.library_text);
        } else {
            const ProgramRun program = program_run(dir, c.options, c.file);
            EXPECT_EQ(refused.status, program.status);
            EXPECT_EQ(refused.text, program.err);
        }
        EXPECT_TRUE(!refused.text.empty() && refused.text.back() == '\n') << refused.text;
        if (c.blocked) fs::remove(dir + "/" + c.blocked);
        EXPECT_EQ(fs::exists(dir + "/pic.TVR"), c.fails_at == kWriting);
        fs::remove(dir + "/pic.TVR");
    }
    StandardErrorCaught caught(dir + "/.caught");
    tavrim::Settings settings({"-1"});
    tavrim::Picture picture(settings, picture_file);
    ASSERT_FALSE(picture.error());
    const tavrim::Error early = tavrim::write_files(picture);
    EXPECT_EQ(caught.text(), "");
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.text, "tavrim: the picture is not encoded yet; nothing written\n");
    fs::remove_all(dir);
}

}  // namespace
