// Picture input: the two pixel buffers, the companion file, and the refusal of
// every bad picture (and of anything but a regular file, and of a companion that
// is there but cannot be read) with a message, exit code 1 and no file written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rgb;

// Red follows the column, green the line and blue both, so a swapped channel, row or column
// changes the bytes. Pixel (300, 2) gives {44, 14, 50}: 300 % 256 = 44, 7 * 2 = 14 and 306 % 256 =
// 50.
Rgb gradient(int x, int y) { return {x % 256, (7 * y) % 256, (x + 3 * y) % 256}; }
// Differs from gradient at the very first pixel, {255, 0, 100} against {0, 0, 0}, so a test can
// tell which of two pictures filled a buffer.
Rgb other(int x, int y) { return {255 - x % 256, y % 256, 100}; }

// A little-endian field of the BMP header.
struct Field {
    // Counted from the start of the file, not of the information header.
    size_t at;
    // At most 4, since patch takes the bytes out of a 32-bit value.
    int bytes;
};
constexpr Field kPixelOffset{10, 4};
// The file header takes 14 bytes, so this is the first field of the information header. With the
// usual size of 40 the headers end at 14 + 40 = 54, the lowest pixel offset that lies after them.
constexpr Field kInfoHeaderSize{14, 4};
constexpr Field kBitsPerPixel{28, 2};
constexpr Field kCompression{30, 4};

// Rewrites the file with the field replaced and its length unchanged. The file must already reach
// past the field, since the bytes are indexed and not appended.
void patch(const std::string& path, Field field, uint32_t value) {
    std::vector<uint8_t> bytes = testsupport::read_file(path);
    // Low byte first: 108 in a field of 4 bytes is stored as 6C 00 00 00.
    for (int i = 0; i < field.bytes; ++i) bytes[field.at + i] = static_cast<uint8_t>(value >> (8 * i));
    testsupport::write_file(path, bytes);
}

// Makes pic.bmp, a good 320 x 4 picture but for one header field.
std::function<void(const std::string& dir)> picture_with(Field field, uint32_t value) {
    // Captured by value, because the function returned runs long after this call's parameters are
    // gone: the table is built first, and a case's folder exists once its turn comes.
    return [=](const std::string& d) {
        testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
        patch(d + "/pic.bmp", field, value);
    };
}

// Every file and folder under dir, by its path from there, taken from the names
// alone (one case links a name to itself, which has no canonical path).
std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> names;
    // The iterator lists a link to a folder without going into it, so a link cannot lead the walk
    // out of dir.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

// Each case makes its files in a fresh folder, runs tavrim there and expects the
// exact report on the standard error stream.
using BadPictures = testsupport::EncoderTest;

// A table of rows followed by one loop that runs them. A row makes its files, gives the arguments
// and states the report; a new kind of bad picture needs no more than a new row.
TEST_F(BadPictures, RefusedWithAMessageAndNothingWritten) {
    // "F" + base + "_previewF2.bmp" must fit 511 characters: a base of 496 does, 497 does not.
    const std::string long_name = std::string(497, 'n') + ".bmp";
    // 1 + 496 + 14 = 511 characters just fit, so this name passes the program's own length check.
    // The system then refuses to open it, which is why its row expects the system's message and
    // not the program's.
    const std::string longest_name = std::string(496, 'n') + ".bmp";
    // The rows are filled by position, so a row that needs names_fit must also write
    // needs_permissions before it, hence the "false, true" endings. A row that leaves both out
    // expects one line of report and runs for any user.
    struct Case {
        const char* what;
        // Takes the folder as an argument because the loop creates it just before the call.
        std::function<void(const std::string& dir)> make;
        std::string args, file, message;  // file "" : the report is perror's
        bool needs_permissions = false;     // the superuser reads any file
        bool names_fit = false;           // a second line points to --fit
    } cases[] = {
        {"not a BMP", [&](const std::string& d) { testsupport::write_file(d + "/pic.bmp", {'G', 'I', 'F', '8'}); },
         "pic.bmp", "pic.bmp", "must be in BMP format", false, true},
        {"empty file", [&](const std::string& d) { testsupport::write_file(d + "/pic.bmp", {}); }, "pic.bmp",
         "pic.bmp", "must be in BMP format", false, true},
        {"header cut short",
         [&](const std::string& d) { testsupport::write_file(d + "/pic.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}); },
         "pic.bmp", "pic.bmp", "BMP header is cut short"},
        {"8 bits per pixel", picture_with(kBitsPerPixel, 8), "pic.bmp", "pic.bmp",
         "BMP format must be uncompressed 24-bit", false, true},
        {"32 bits per pixel", picture_with(kBitsPerPixel, 32), "pic.bmp", "pic.bmp",
         "BMP format must be uncompressed 24-bit", false, true},
        {"compressed", picture_with(kCompression, 3), "pic.bmp", "pic.bmp", "BMP format must be uncompressed 24-bit", false, true},
        {"wrong width", [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 640, 4, gradient); },
         "pic.bmp", "pic.bmp", "picture must be 320 pixels wide for this mode, not 640", false, true},
        {"overscan width in mode 0",
         [&](const std::string& d) { fs::copy_file(testsupport::sample("coffee_overscan.bmp"), d + "/pic.bmp"); },
         "pic.bmp", "pic.bmp", "picture must be 320 pixels wide for this mode, not 416", false, true},
        {"narrow picture in mode 3",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--mode=3 pic.bmp", "pic.bmp", "picture must be 416 pixels wide for this mode, not 320", false, true},
        {"truncated",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             std::vector<uint8_t> bytes = testsupport::read_file(d + "/pic.bmp");
             // One byte less is the smallest shortage: the header announces 4 lines of 960 bytes,
             // 3840 in all, and 3839 are left.
             bytes.pop_back();
             testsupport::write_file(d + "/pic.bmp", bytes);
         },
         "pic.bmp", "pic.bmp", "file is shorter than the pixel array its header announces"},
        {"pixel offset past the end", picture_with(kPixelOffset, 0xFFFFFFF0u), "pic.bmp", "pic.bmp",
         "file is shorter than the pixel array its header announces"},
        {"pixel offset 0", picture_with(kPixelOffset, 0), "pic.bmp", "pic.bmp",
         "BMP pixel array must start after its headers"},
        {"pixel offset inside the information header", picture_with(kPixelOffset, 53), "pic.bmp", "pic.bmp",
         "BMP pixel array must start after its headers"},
        {"pixel offset inside a longer information header",
         [&](const std::string& d) {
             // The call to picture_with gives a function, which is run at once on this folder; the
             // second header field is then patched in the file it made.
             picture_with(kPixelOffset, 100)(d);
             // The headers now end at 14 + 108 = 122. An offset of 100 is past the usual 54 but
             // still inside them, so the check has to use the size that the header itself gives.
             patch(d + "/pic.bmp", kInfoHeaderSize, 108);
         },
         "pic.bmp", "pic.bmp", "BMP pixel array must start after its headers"},
        {"companion pixel offset 0",
         [&](const std::string& d) {
             // The picture itself is good in the companion cases, so the refusal can come from the
             // companion alone, and the report must name pic_bis.bmp.
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             testsupport::write_bmp24(d + "/pic_bis.bmp", 320, 4, other);
             patch(d + "/pic_bis.bmp", kPixelOffset, 0);
         },
         "pic.bmp", "pic_bis.bmp", "BMP pixel array must start after its headers"},
        {"too tall", [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 286, gradient); },
         "pic.bmp", "pic.bmp", "picture height must be 1 to 285 lines, not 286", false, true},
        {"too tall, top-down",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, -286, gradient); }, "pic.bmp",
         "pic.bmp", "picture height must be 1 to 285 lines, not -286", false, true},
        {"no lines", [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 0, gradient); },
         "pic.bmp", "pic.bmp", "picture height must be 1 to 285 lines, not 0", false, true},
        {"companion not a BMP",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // Three bytes, present but without the "BM" signature: a companion that exists is
             // checked, not passed over as if it were absent.
             testsupport::write_file(d + "/pic_bis.bmp", {'x', 'y', 'z'});
         },
         "pic.bmp", "pic_bis.bmp", "must be in BMP format", false, true},
        {"companion compressed",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             testsupport::write_bmp24(d + "/pic_bis.bmp", 320, 4, other);
             patch(d + "/pic_bis.bmp", kCompression, 1);
         },
         "pic.bmp", "pic_bis.bmp", "BMP format must be uncompressed 24-bit", false, true},
        {"companion with fewer lines",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // One line short of the picture's 4. The opposite case, a taller companion, is
             // accepted and has its own test below.
             testsupport::write_bmp24(d + "/pic_bis.bmp", 320, 3, other);
         },
         "pic.bmp", "pic_bis.bmp", "second picture has 3 lines, fewer than the 4 of pic.bmp"},
        {"companion of another width",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             testsupport::write_bmp24(d + "/pic_bis.bmp", 324, 4, other);
         },
         "pic.bmp", "pic_bis.bmp", "picture must be 320 pixels wide for this mode, not 324", false, true},
        {"companion truncated",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             testsupport::write_bmp24(d + "/pic_bis.bmp", 320, 4, other);
             std::vector<uint8_t> bytes = testsupport::read_file(d + "/pic_bis.bmp");
             // 960 bytes are one line of 320 pixels at 3 bytes each, so the last line stored in
             // the file is missing as a whole.
             bytes.resize(bytes.size() - 960);
             testsupport::write_file(d + "/pic_bis.bmp", bytes);
         },
         "pic.bmp", "pic_bis.bmp", "file is shorter than the pixel array its header announces"},
        {"too tall for its blocks",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 285, gradient); },
         "--blockoflines=2 pic.bmp", "pic.bmp",
         "picture too tall for blocks of 2 lines: its last block reaches line 286, above 285"},
        {"name too long", [&](const std::string&) {}, long_name, long_name,
         "file name too long: the names made from it would exceed 511 characters"},
        {"longest name, opened", [&](const std::string&) {}, longest_name, "",
         longest_name + ": File name too long"},
        {"missing file", [&](const std::string&) {}, "nothere.bmp", "", "nothere.bmp: No such file or directory"},
        {"empty name", [&](const std::string&) {}, "''", "", std::string(TAVRIM_BINARY) + ": the input file name is empty"},
        {"a directory", [&](const std::string& d) { fs::create_directory(d + "/x.bmp"); }, "x.bmp", "x.bmp",
         "is a directory"},
        {"companion a directory",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // A folder under the companion's name counts as a companion that is there, so the run
             // is refused instead of going on without one.
             fs::create_directory(d + "/pic_bis.bmp");
         },
         "pic.bmp", "pic_bis.bmp", "is a directory"},
        // Only regular files are read: a FIFO without a writer would be waited for.
        {"a FIFO", [&](const std::string& d) { ASSERT_EQ(mkfifo((d + "/pic.bmp").c_str(), 0600), 0); }, "pic.bmp",
         "pic.bmp", "is not a regular file"},
        {"companion a FIFO",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // ASSERT_EQ returns from this lambda and not from the test; the failure is recorded
             // and the loop goes on with the case.
             ASSERT_EQ(mkfifo((d + "/pic_bis.bmp").c_str(), 0600), 0);
         },
         "pic.bmp", "pic_bis.bmp", "is not a regular file"},
        {"a device", [&](const std::string& d) { fs::create_symlink("/dev/zero", d + "/pic.bmp"); }, "pic.bmp",
         "pic.bmp", "is not a regular file"},
        // A companion that is there but cannot be read is no missing companion.
        {"companion a loop of links",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // The link points to its own name, so following it ends in an error other than "no
             // such file". Both companion errors of this kind are reported in perror's form, with
             // an empty file field.
             fs::create_symlink("pic_bis.bmp", d + "/pic_bis.bmp");
         },
         "pic.bmp", "", "pic_bis.bmp: Too many levels of symbolic links"},
        {"companion not readable",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             testsupport::write_bmp24(d + "/pic_bis.bmp", 320, 4, other);
             // The file stays visible in its folder but cannot be opened. Removing it afterwards
             // still works, since that depends on the permissions of the folder.
             fs::permissions(d + "/pic_bis.bmp", fs::perms::none);
         },
         "pic.bmp", "", "pic_bis.bmp: Permission denied", true},
        // An input that is one of its own outputs, by name or through a link.
        {"named as its bitmap file",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/p.TVR", 320, 4, gradient); }, "p.TVR", "p.TVR",
         "would be replaced by the output file p.TVR; nothing written"},
        {"named as its error-diffused file",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/Fp.TVR", 320, 4, gradient); }, "Fp.TVR",
         "Fp.TVR", "would be replaced by the output file Fp.TVR; nothing written"},
        {"linked as its preview",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // A hard link is a second name of the same file, with no target to follow, so
             // comparing names or resolving links would not find it; the files themselves must be
             // compared.
             fs::create_hard_link(d + "/pic.bmp", d + "/pic_preview.bmp");
         },
         "--preview=1 pic.bmp", "pic.bmp", "would be replaced by the output file pic_preview.bmp; nothing written"},
        {"linked as its second bitmap",
         [&](const std::string& d) {
             testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient);
             // A relative link target is resolved from the folder that holds the link. picF2.tVR
             // is among the outputs because the row's arguments ask for --pixpal=3.
             fs::create_symlink("pic.bmp", d + "/picF2.tVR");
         },
         "--pixpal=3 pic.bmp", "pic.bmp", "would be replaced by the output file picF2.tVR; nothing written"},
        {"named as its viewer program",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/p.PRG", 320, 4, gradient); }, "--prg=1 p.PRG",
         "p.PRG", "would be replaced by the output file p.PRG; nothing written"},
        {"linked in its folder as its error-diffused file",
         [&](const std::string& d) {
             fs::create_directory(d + "/sub");
             testsupport::write_bmp24(d + "/sub/pic.bmp", 320, 4, gradient);
             // The target has no "sub/" in front, as it is looked up from within sub; the link
             // therefore leads to sub/pic.bmp, the input.
             fs::create_symlink("pic.bmp", d + "/sub/Fpic.TVR");
         },
         "sub/pic.bmp", "sub/pic.bmp", "would be replaced by the output file sub/Fpic.TVR; nothing written"},
        {"named as its bitmap file in the output folder",
         [&](const std::string& d) {
             fs::create_directory(d + "/sub");
             // The input is given as sub/p.TVR and the output comes out as ./sub/p.TVR: two
             // different texts for one file, which a plain comparison of the names would miss.
             testsupport::write_bmp24(d + "/sub/p.TVR", 320, 4, gradient);
         },
         "--outdir=./sub sub/p.TVR", "sub/p.TVR", "would be replaced by the output file ./sub/p.TVR; nothing written"},
        // An output folder that cannot take the files: one line naming it, before any work.
        {"output folder two levels down",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--outdir=new/deeper pic.bmp", "new/deeper", "cannot make the output folder: No such file or directory"},
        {"output folder a file",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--outdir=pic.bmp pic.bmp", "pic.bmp", "not a folder, cannot hold the output files"},
        {"output folder not writable",  // even for root
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--outdir=/sys pic.bmp", "/sys", "cannot write in the output folder: Permission denied"},
        {"output folder not named",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--outdir= pic.bmp", "", std::string(TAVRIM_BINARY) + ": --outdir= names no folder"},
        {"output folder name too long",
         [&](const std::string& d) { testsupport::write_bmp24(d + "/pic.bmp", 320, 4, gradient); },
         "--outdir=" + std::string(500, 'o') + " pic.bmp", "pic.bmp",
         "file name too long: the names made from it would exceed 511 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped before the folder is made, so there is nothing to remove.
        if (c.needs_permissions && geteuid() == 0) continue;
        const std::string dir = testsupport::make_temp_dir();
        c.make(dir);
        // Taken after the case has made its files and before the run, so that any difference later
        // comes from the program.
        const std::set<std::string> before = files_in(dir);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, c.args);
        EXPECT_EQ(r.exit_code, 1);
        // With an empty file field the message is the whole line, as in "pic_bis.bmp: Permission
        // denied"; otherwise the program's path and the file name go in front.
        std::string report =
            c.file.empty() ? c.message + "\n" : std::string(TAVRIM_BINARY) + ": " + c.file + ": " + c.message + "\n";
        // The second line names the size for the mode in use: 416x229 if the arguments hold
        // --mode=3, else 320x200.
        if (c.names_fit)
            report += std::string(TAVRIM_BINARY) + ": " + c.file +
                      ": --fit=crop, --fit=pad or --fit=stretch reads pictures of other formats and sizes and fits "
                      "them to " + (c.args.find("--mode=3") != std::string::npos ? "416x229" : "320x200") + "\n";
        // The whole stream is compared, so a further line of output fails the case as much as a
        // wrong one.
        EXPECT_EQ(r.err, report);
        // Also covers folders: a refused run with --outdir=new/deeper must not leave "new" behind.
        EXPECT_EQ(files_in(dir), before);
        fs::remove_all(dir);
    }
}

// read_pictures in the test process, on files of a fresh folder.
class ReadPictures : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        dir = testsupport::make_temp_dir();
    }

    void TearDown() override {
        release();
        fs::remove_all(dir);
    }

    // The buffers are given back with free, so they have to come from the malloc family. free does
    // nothing on null, and the reset to null lets this run again, from read or TearDown, without
    // freeing twice.
    void release() {
        std::free(bmp);
        std::free(bmp2);
        bmp = bmp2 = nullptr;
    }

    // Gives back the buffers of an earlier read, then reads the picture `name`.
    int read(const std::string& name) {
        // Has to come first: the call below stores new pointers in bmp and bmp2, and the old
        // buffers would be lost.
        release();
        // Kept in a member because cfg.arg points into its characters, which must outlive this
        // call.
        input = dir + "/" + name;
        cfg.arg = input.c_str();
        // Gives 0 when the picture was read. Besides the buffers it fills tgt, whose height and
        // bis_method the tests look at.
        int rc = read_pictures(cfg, tgt, ln, err, &bmp, &bmp2);
        errors = err.take();
        return rc;
    }

    // The buffer a bottom-up reading gives: line height-1-i of the picture in row i.
    std::vector<uint8_t> expected_buffer(int width, int lines, Rgb (*pixel)(int, int)) {
        std::vector<uint8_t> b;
        for (int row = 0; row < lines; ++row)
            for (int x = 0; x < width; ++x) {
                Rgb c = pixel(x, lines - 1 - row);
                b.insert(b.end(), {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r)});
            }
        return b;
    }

    std::vector<uint8_t> contents(const unsigned char* buffer, size_t bytes) {
        // Copies the range between the two pointers; the buffer must hold at least that many
        // bytes. Pointers do not convert to bytes, so the braces pick the range constructor and
        // not a list of two elements.
        return {buffer, buffer + bytes};
    }

    std::string dir, input, errors;
    // Owned by the fixture after a read and freed by release.
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
};

TEST_F(ReadPictures, BottomUpAndTopDownGiveTheSameBuffer) {
    // In a BMP file a negative height means that the lines are stored from the top down.
    for (int lines : {5, -5}) {
        SCOPED_TRACE(lines);
        testsupport::write_bmp24(dir + "/pic.bmp", 320, lines, gradient);
        ASSERT_EQ(read("pic.bmp"), 0) << errors;
        // The sign tells the row order and is gone from the height kept in tgt.
        EXPECT_EQ(tgt.height, 5);
        EXPECT_EQ(contents(bmp, 320 * 5 * 3), expected_buffer(320, 5, gradient));
    }
}

TEST_F(ReadPictures, SecondPictureWithoutCompanion) {
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 3, gradient);
    struct Case {
        int pixpal;
        bool copy;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixpal);
        cfg.pixpal = c.pixpal;
        ASSERT_EQ(read("pic.bmp"), 0) << errors;
        EXPECT_EQ(tgt.bis_method, 0);
        const std::vector<uint8_t> second = contents(bmp2, 320 * 3 * 3);
        // With pixpal 1 the second buffer is all zeros; with 2 and 3 it is a copy of the first
        // picture. Its 320 * 3 * 3 = 2880 bytes are there in either case.
        EXPECT_EQ(second, c.copy ? expected_buffer(320, 3, gradient) : std::vector<uint8_t>(320 * 3 * 3, 0));
    }
}

TEST_F(ReadPictures, CompanionIsReadWhateverPixpal) {
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 4, gradient);
    testsupport::write_bmp24(dir + "/pic_bis.bmp", 320, 4, other);
    // 1 is the telling value: without a companion it leaves the second buffer at zeros, so finding
    // the companion's pixels there shows that the file was read all the same.
    for (int p : {1, 2}) {
        cfg.pixpal = p;
        ASSERT_EQ(read("pic.bmp"), 0) << errors;
        EXPECT_EQ(tgt.bis_method, 1);
        EXPECT_EQ(contents(bmp2, 320 * 4 * 3), expected_buffer(320, 4, other));
    }
}

// A taller companion gives its bottom lines, in either row order.
TEST_F(ReadPictures, TallerCompanionGivesItsBottomLines) {
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 3, gradient);
    const std::vector<uint8_t> tall = expected_buffer(320, 6, other);
    const std::vector<uint8_t> bottom(tall.begin(), tall.begin() + 320 * 3 * 3);
    // Stored bottom-up, the wanted lines come first in the file; stored top-down, they come after
    // three lines that must be passed over.
    for (int lines : {6, -6}) {
        SCOPED_TRACE(lines);
        testsupport::write_bmp24(dir + "/pic_bis.bmp", 320, lines, other);
        ASSERT_EQ(read("pic.bmp"), 0) << errors;
        // The height is the picture's own 3, not the companion's 6.
        EXPECT_EQ(tgt.height, 3);
        EXPECT_EQ(contents(bmp2, bottom.size()), bottom);
    }
}

// The companion is beside the input, named from the input's own name: a dot in
// the folder's name is no extension.
TEST_F(ReadPictures, CompanionNameCutsAtTheLastDotOfTheInputsOwnName) {
    // "a.b.bmp" loses just its last part and gives a.b_bis.bmp. "old.dir/photo" has no dot after
    // the slash, so nothing is cut and _bis.bmp goes on the end.
    struct Case {
        const char* input;
        const char* companion;
    } cases[] = {{"photo", "photo_bis.bmp"}, {"photo.bmp", "photo_bis.bmp"}, {"a.b.bmp", "a.b_bis.bmp"},
                 {"old.dir/photo", "old.dir/photo_bis.bmp"}, {"old.dir/a.b.bmp", "old.dir/a.b_bis.bmp"}};
    fs::create_directory(dir + "/old.dir");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        testsupport::write_bmp24(dir + "/" + c.input, 320, 2, gradient);
        testsupport::write_bmp24(dir + "/" + c.companion, 320, 2, other);
        // Makes the read print the companion's name, which lets the test check the name itself
        // besides the pixels.
        cfg.verbose = 1;
        testing::internal::CaptureStdout();
        ASSERT_EQ(read(c.input), 0) << errors;
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "outfilename_bis=" + dir + "/" + c.companion + " \n");
        EXPECT_EQ(tgt.bis_method, 1);
        EXPECT_EQ(contents(bmp2, 320 * 2 * 3), expected_buffer(320, 2, other));
        // The next case then starts with no companion but the one it writes.
        fs::remove(dir + "/" + c.companion);
    }
}

TEST_F(ReadPictures, OneLineAndOverscanPicturesAreAccepted) {
    // One line is the lowest height accepted; the table of bad pictures has the refusal of 0.
    testsupport::write_bmp24(dir + "/line.bmp", 320, 1, gradient);
    ASSERT_EQ(read("line.bmp"), 0) << errors;
    EXPECT_EQ(tgt.height, 1);

    // This mode wants 416 pixels of width, so the sample that mode 0 refuses is read here.
    cfg.mode = &modes[3];
    fs::copy_file(testsupport::sample("coffee_overscan.bmp"), dir + "/over.bmp");
    ASSERT_EQ(read("over.bmp"), 0) << errors;
    EXPECT_EQ(tgt.height, 229);
}

}  // namespace
