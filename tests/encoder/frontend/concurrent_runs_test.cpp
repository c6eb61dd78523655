// Runs share nothing: two pictures encoded at once in one process, each on a run
// of its own, give the bytes that the program gives each picture in a run of its
// own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    // A file name that testsupport::sample turns into a path.
    const char* sample;
    const char* options;  // a different mode and palette layout each
};
const Picture kPictures[] = {
    {"chelsea.bmp", "-1 --preview=1 --pixpal=3"},
    {"coffee.bmp", "-1 --preview=1 --mode=2 --blockoflines=2 --dith=2"},
};

// Builds the arguments of a run: a program name first, as in argv, then the options, then the
// picture. The options must be parted by single spaces, as two in a row would give an empty word.
std::vector<std::string> words_of(const std::string& options, const std::string& picture) {
    std::vector<std::string> words = {"tavrim"};
    for (size_t at = 0; at < options.size();) {
        // After the last word find gives npos, which min turns into the length. "-1 --dith=2" is
        // cut at 2 and at 11; the next start is 12, past the end, and the loop stops.
        const size_t end = std::min(options.find(' ', at), options.size());
        words.push_back(options.substr(at, end - at));
        at = end + 1;
    }
    // Added whole, so a space in the path does not split it.
    words.push_back(picture);
    return words;
}

// Every file of a folder but the picture, by name.
std::map<std::string, std::vector<uint8_t>> written_files(const std::string& dir, const std::string& picture) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != picture) files[name] = testsupport::read_file(entry.path().string());
    }
    return files;
}

TEST(ConcurrentRuns, TwoPicturesAtOnceGiveTheBytesOfTwoSeparateRuns) {
    const int n = static_cast<int>(std::size(kPictures));
    // Sized before the threads start, so the strings they write to stay where they are.
    std::vector<std::string> separate(n), together(n), out(n);
    for (int i = 0; i < n; ++i) {
        separate[i] = testsupport::make_temp_dir();
        together[i] = testsupport::make_temp_dir();
        // Both copies are called pic.bmp, so the names made from them match between the two
        // folders.
        fs::copy_file(testsupport::sample(kPictures[i].sample), separate[i] + "/pic.bmp");
        fs::copy_file(testsupport::sample(kPictures[i].sample), together[i] + "/pic.bmp");
        const testsupport::RunResult r = testsupport::run_tavrim(separate[i], std::string(kPictures[i].options) + " pic.bmp");
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // Differs from the expected 0 until a run has stored its result.
    std::vector<int> codes(n, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            std::vector<std::string> words = words_of(kPictures[i].options, together[i] + "/pic.bmp");
            std::vector<char*> argv;
            // Taken by reference, as the pointers must lead into words, which lives until the run
            // ends.
            for (std::string& w : words) argv.push_back(w.data());
            ::Run run;  // the encoder's, not the test's Run()
            // Keeps this run's output lines in a string of its own, apart from the other thread's.
            run.lines.kept = &out[i];
            Outputs outs;
            // The threads write to different elements, so no lock is needed.
            codes[i] = encode_run(run, outs, static_cast<int>(argv.size()), argv.data());
        });
    // The threads use this function's locals by reference, and their results may be read once they
    // have ended.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(kPictures[i].sample);
        EXPECT_EQ(codes[i], 0);
        const auto want = written_files(separate[i], "pic.bmp");
        // Guards the comparison below, which two empty folders would also pass.
        EXPECT_GE(want.size(), 4u);
        EXPECT_EQ(written_files(together[i], "pic.bmp"), want);
        EXPECT_NE(out[i].find("bestdistancemoyenneall="), std::string::npos);
        fs::remove_all(separate[i]);
        fs::remove_all(together[i]);
    }
}

}  // namespace
