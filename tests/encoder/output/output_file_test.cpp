// An output file that an exception leaves before close_output: the library's
// callers share one process, so nothing may stay behind for a process-wide
// clean-up to find.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "output/output.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;

std::map<std::string, Bytes> files_in(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = testfiles::read_file(entry.path());
    return files;
}

TEST(OutputFile, LeftByAnExceptionLeavesNoTemporaryAndTheNamedFileAsItWas) {
    const Bytes kOld = {'o', 'l', 'd'}, kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};
    const struct Case {
        const char* what;
        std::optional<Bytes> before;  // the named file's content before the run, if there
    } cases[] = {
        {"no file of that name before", std::nullopt},
        {"a file of that name before", kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = testfiles::make_temp_dir("output_file");
        const std::string name = (dir / "pic.TVR").string();
        if (c.before) testfiles::write_file(name, *c.before);
        Outputs outs;
        Errors err;
        try {
            OutputFile out = create_output(outs, err, name.c_str());
            ASSERT_NE(out.file, nullptr);
            write_output_bytes(outs, out, kNew.data(), kNew.size());
            ASSERT_TRUE(fs::exists(out.temp));  // the content goes to a temporary file first
            throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
        }
        std::map<std::string, Bytes> expected;
        if (c.before) expected["pic.TVR"] = *c.before;
        EXPECT_EQ(files_in(dir), expected);
        EXPECT_EQ(err.take(), "");
        EXPECT_TRUE(outs.writtenOutputs.empty());
        fs::remove_all(dir);
    }
}

}  // namespace
