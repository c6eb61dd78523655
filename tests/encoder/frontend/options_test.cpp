// Command line: which argument lists run and which print the help text, the values
// the options leave in the run parameters, and the derived annealing constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

// Checks the command line from two sides. The CommandLine tests run the built program in a
// temporary folder and compare its exit code, its two output streams and the files it leaves; the
// ReadOptions tests call read_options inside the test process and look at the fields it sets in
// cfg and tune. The help text held here is the reference for refused command lines and for --help,
// so a change to the program's help must be repeated in it word for word, tabs and trailing spaces
// included.
const char kExpectedHelp[] =
    "Tavrim - hicolor picture encoder for Atari ST/STE\n"
    "A hicolor pictures encoder for Atari ST/STE displaying system\n"
    "usage: PROGRAM [OPTION] file.bmp \n"
    "\n"
    "Options are:\n"
    "  -1\t\t\tLight optimization, very fast\n"
    "  -3\t\t\tOptimize faster (default)\n"
    "  -5\t\t\tOptimize better but longer\n"
    "  --mode=VALUE\t\tPalette and screen mode\n"
    "\t\t\t0: 320x200, 54 colors/scanline, ST/STE (default)\n"
    "\t\t\t1: 320x200, 80 colors/scanline, ST/STE\n"
    "\t\t\t2: 320x200, 48 colors/scanline, ST/STE\n"
    "\t\t\t3: 416x229, 48 colors/scanline overscan, ST/STE\n"
    "  --dither=VALUE\t\tDithering mode\n"
    "\t\t\t0: Post-dithering (after optimization) (default)\n"
    "\t\t\t1: Pre-dithering '(X+Y) mod 2' \n"
    "\t\t\t2: Pre-dithering 'TV scanline' for 2 pals mode \n"
    "\t\t\t3: Dithering '(X+Y) mod 2' during calculation \n"
    "\t\t\t4: Pre-dithering Sierra 2-4 12 bits \n"
    "\t\t\t5: dither 3+4 Sierra 15b and (X+Y) mod 2 \n"
    "  --ed=VALUE\t\tPost-error diffusion method\n"
    "\t\t\t1: Floyd Steinberg (default)\n"
    "\t\t\t2: Sierra 24' \n"
    "\t\t\t3: Atkinson (preserve detail well, light and dark areas may appear blown out)' \n"
    "  --pixpal=VALUE\t\tNumber of bitmaps/palettes to generate \n"
    "\t\t\t1 (1 bitmap, 1 palette, default)\n"
    "\t\t\t2 (2 bitmaps, 2 palettes)\n"
    "\t\t\t3 (1 bitmap, 2 palettes)\n"
    "  --preview=VALUE\t\t0=no preview (defalt) 1=make a preview picture\n"
    "  --shiftpixels=VALUE\t0 to 9, 5 (default) is centered, decrease to shift left, increase to shift right\n"
    "  --blockoflines=VALUE\t1 (default) to 6\n"
    "  --refine=VALUE\t0 (default) no refinement, 1, 2 (slower) or 3 (slowest) search and refine each "
    "block's palette under the true colour distance\n"
    "  --prg=VALUE\t\t0=no viewer (default) 1=write base.PRG, an ST/STE program showing base.TVR 2=the same with "
    "Fbase.TVR (modes 0 and 2)\n"
    "  --threads=VALUE\t1 to 256 line blocks optimised at once, default one per hardware thread\n"
    "  --outdir=DIR\t\twrite every output file into DIR (made when missing), named from the input's file name\n"
    "  --help\t\tprint this help on the standard output\n"
    "  --version\t\tprint the program's version\n"
    "  --\t\t\tend of the options: the next argument is the file name, even when it starts with -\n"
    "  --fit=crop|pad|stretch\tread a PNG, JPEG, GIF, TIFF, WebP, HEIF, BMP or PNM picture of any size and fit it "
    "to the mode's picture (320x200, 416x229 in mode 3): crop to cover it, pad with black or stretch\n"
    "  --batch FILE...\tafter the other options: encode every FILE with these options in one process, several at "
    "once when threads are free; exit code 1 when any of them failed\n"
    "\n";

// The program prints the path it was started with in the usage line, so the first PROGRAM, 7
// characters long, is replaced by that path. If the word were missing from the text, find would
// give npos and replace would throw.
std::string expected_help() {
    std::string help = kExpectedHelp;
    help.replace(help.find("PROGRAM"), 7, TAVRIM_BINARY);
    return help;
}

// Every command line of the table runs in a folder holding a two-line picture.
using CommandLine = testsupport::EncoderTest;

// Options are read up to the file name, and the rows show what follows from that: --mode=9 after
// pic.bmp changes nothing, while --mode=5 before it prints the help. One extra argument after the
// name is accepted, two are not. --verbose matches as a prefix, so --verboseplease works, but
// --batches is not taken for --batch.
TEST_F(CommandLine, HelpTextAndExitCodes) {
    struct Case {
        const char* args;
        bool help;
        const char* out_has;  // for accepted lines: text the standard output must hold
    } cases[] = {
        {"", true, ""},
        {"-3", true, ""},
        {"-3 --mode=1", true, ""},
        {"pic.bmp", false, "ligneX3=1 hhh_minus=0 hhh_maxus=0 hauteursegment=1 \n"},
        {"-3 --mode=1 pic.bmp", false, ""},
        {"--verbose pic.bmp -5", false, "debug opt=3 "},
        {"--verbose pic.bmp --mode=9", false, "debug opt=3 "},
        {"pic.bmp a b", true, ""},
        {"-35 pic.bmp", true, ""},
        {"-x pic.bmp", true, ""},
        {"- pic.bmp", true, ""},
        {"--shiftpixels=5 pic.bmp", false, ""},
        {"--shiftpixels=0 pic.bmp", false, ""},
        {"--shiftpixels=9 pic.bmp", false, ""},
        {"--shiftpixels=10 pic.bmp", true, ""},
        {"--pixpal=0 pic.bmp", true, ""},
        {"--pixpal=4 pic.bmp", true, ""},
        {"--ed=-1 pic.bmp", true, ""},
        {"--ed=0 pic.bmp", false, ""},
        {"--ed=4 pic.bmp", true, ""},
        {"--dith=5 pic.bmp", false, ""},
        {"--dith=6 pic.bmp", true, ""},
        {"--dither=1 pic.bmp", false, ""},
        {"--dither=6 pic.bmp", true, ""},
        {"--preview=2 pic.bmp", true, ""},
        {"--blockoflines=0 pic.bmp", false, "ligneX3=0 hhh_minus=0 hhh_maxus=0 hauteursegment=1 \n"},
        {"--blockoflines=10 pic.bmp", true, ""},
        {"--mode= pic.bmp", false, ""},
        {"--mode=4 pic.bmp", false, ""},
        {"--mode=5 pic.bmp", true, ""},
        {"--mode=6 pic.bmp", true, ""},
        {"--mode=-1 pic.bmp", true, ""},
        {"--verboseplease pic.bmp", false, "debug opt=3 dither=0 nb_loop_fast_init=350 "},
        {"--seed=abc pic.bmp", false, ""},
        {"--seed=-7 pic.bmp", false, ""},
        // Values that do not fit an int are out of range, not cut to 32 bits
        // (4294967296 would run mode 0, 4294967302 blocks of 6 lines).
        {"--mode=4294967296 pic.bmp", true, ""},
        {"--blockoflines=4294967302 pic.bmp", true, ""},
        {"--ed=-4294967295 pic.bmp", true, ""},
        {"--pixpal=99999999999999999999999 pic.bmp", true, ""},
        {"--seed=4294967297 pic.bmp", true, ""},
        {"--seed=-2147483649 pic.bmp", true, ""},
        {"--unknown pic.bmp", true, ""},
        {"--prg=0 pic.bmp", false, ""},
        {"--prg=3 pic.bmp", true, ""},
        {"--prg=-1 pic.bmp", true, ""},
        {"--threads=1 pic.bmp", false, ""},
        {"--threads=256 pic.bmp", false, ""},
        {"--threads=0 pic.bmp", true, ""},
        {"--threads=-2 pic.bmp", true, ""},
        {"--threads=257 pic.bmp", true, ""},
        {"--threads=many pic.bmp", true, ""},
        {"--threads= pic.bmp", true, ""},
        // The options added to the described ones take digits and nothing else;
        // the described ones keep atoi's reading.
        {"--prg=yes pic.bmp", true, ""},
        {"--prg= pic.bmp", true, ""},
        {"--refine=on pic.bmp", true, ""},
        {"--refine=+1 pic.bmp", true, ""},
        {"--refine=0x1 pic.bmp", true, ""},
        {"--threads=8cores pic.bmp", true, ""},
        {"'--threads= 2' pic.bmp", true, ""},
        {"--threads=2.0 pic.bmp", true, ""},
        {"--threads=02 pic.bmp", false, ""},
        {"--threads=99999999999999999999 pic.bmp", true, ""},
        {"--refine=0 pic.bmp", false, ""},
        {"--ed=2nd pic.bmp", false, ""},
        {"'--blockoflines= 2' pic.bmp", false, "ligneX3=2 "},
        {"--fit=stretch pic.bmp", false, ""},
        {"--fit= pic.bmp", true, ""},
        {"--fit=zoom pic.bmp", true, ""},
        {"--fit=crops pic.bmp", true, ""},
        {"--fit=crop --fit=fill pic.bmp", true, ""},
        // After --batch every argument is a picture; without one it prints the help.
        {"--batch", true, ""},
        {"-1 --batch", true, ""},
        {"--batch pic.bmp", false, "picture 1 of 1: pic.bmp\nligneX3=1 "},
        {"--batches pic.bmp", true, ""},
        {"pic.bmp --batch", false, ""},  // after the file name it is the ignored argument
    };
    // The rows share one folder, so output files of earlier rows are still there when later ones
    // run. That is harmless only because this test looks at the exit code and the printed text; a
    // check on written files would need a fresh folder for each row, as the later tests have.
    const std::string dir = testsupport::make_temp_dir();
    // Two lines keep the many full runs of this table short, and the width of 320 is that of the
    // mode 0 picture.
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [&](int x, int y) {
        return testsupport::Rgb{x % 256, y * 100, 255 - x % 256};
    });
    const std::string help = expected_help();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arguments: " << c.args);
        // The arguments are one string with shell quoting: the quotes in '--threads= 2' keep the
        // space inside a single argument, which is the point of that row.
        const testsupport::RunResult r = testsupport::run_tavrim(dir, c.args);
        // A refused command line prints the whole help on the standard error and nothing on the
        // standard output, so both streams are compared in full.
        if (c.help) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, help);
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err.find("usage:"), std::string::npos);
            // An empty out_has is found at position 0 of any text, so those rows only ask for exit
            // code 0 and no usage text.
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        }
    }
    std::filesystem::remove_all(dir);
}

// --help and --version answer on the standard output with exit code 0 and do
// nothing else; an unknown option before them still gets the help on the standard
// error; "--" ends the options, so a name that starts with "-" is a file name.
TEST_F(CommandLine, HelpVersionAndTheEndOfTheOptions) {
    // The first deciding argument wins, reading from the left: --version before --help prints the
    // version alone, and --bogus before --help gives the error help with exit code 1. After "--"
    // the word --help is a file name, so the run fails to open it instead of printing the help.
    struct Case {
        const char* args;
        int exit_code;
        const char* out;  // the whole standard output, HELP for the help text, null for a run
        const char* err;  // the whole standard error, HELP for the help text
        const char* written;  // a file the run writes, "" for none
    } cases[] = {
        {"--help", 0, "HELP", "", ""},
        {"-3 --mode=1 --help pic.bmp", 0, "HELP", "", ""},
        {"--version", 0, "tavrim " TAVRIM_VERSION "\n", "", ""},
        {"--version --help", 0, "tavrim " TAVRIM_VERSION "\n", "", ""},
        {"--helpme", 1, "", "HELP", ""},
        {"--bogus --help", 1, "", "HELP", ""},
        {"--mode=7 --version", 1, "", "HELP", ""},
        {"-x.bmp", 1, "", "HELP", ""},
        {"-0 -- -x.bmp", 0, nullptr, "", "F-x.TVR"},
        {"-0 -- pic.bmp", 0, nullptr, "", "Fpic.TVR"},
        {"-- --help", 1, "", "--help: No such file or directory\n", ""},
        {"-0 --", 1, "", "HELP", ""},
    };
    const std::string help = expected_help();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Each row gets a new folder, because the count of written files below would otherwise
        // include those of earlier rows.
        const std::string dir = testsupport::make_temp_dir();
        testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [](int x, int y) { return testsupport::Rgb{x % 256, y, 9}; });
        // This picture has to exist under a name starting with a dash: "-x.bmp" alone must be
        // refused as an option although the file is there, and "-- -x.bmp" must encode it.
        testsupport::write_bmp24(dir + "/-x.bmp", 320, 2, [](int x, int y) { return testsupport::Rgb{y, x % 256, 9}; });
        const testsupport::RunResult r = testsupport::run_tavrim(dir, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // A run that encodes prints more than this table wants to fix, so a null out skips the
        // comparison; its standard error is still compared and must be empty.
        if (c.out) {
            EXPECT_EQ(r.out, std::string(c.out) == "HELP" ? help : c.out);
        }
        EXPECT_EQ(r.err, std::string(c.err) == "HELP" ? help : c.err);
        // Counts what the program added, leaving out the two input pictures. Only rows with an
        // empty written field demand zero; the others ask for the one named file and allow more
        // beside it.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files += entry.path().filename() != "pic.bmp" && entry.path().filename() != "-x.bmp";
        if (*c.written) {
            EXPECT_TRUE(testsupport::file_exists(dir + "/" + c.written));
        } else {
            EXPECT_EQ(files, 0);
        }
        std::filesystem::remove_all(dir);
    }
}

// The argument the command line allows after the file name, and ignores, gets a
// line on the standard error naming it; the run and its files are those of the
// command line without it.
TEST_F(CommandLine, AnIgnoredArgumentIsNamed) {
    // The wording depends on how the extra argument begins. With a dash (-5, --help, --) the
    // message says that options go before the file name; without one, the empty argument included,
    // it says that one picture is encoded per run.
    struct Case {
        const char *args, *err;
    } cases[] = {
        {"-0 pic.bmp other.bmp", "other.bmp: ignored: one picture is encoded per run"},
        {"-0 pic.bmp -5", "-5: ignored: options go before the file name"},
        {"-0 pic.bmp --help", "--help: ignored: options go before the file name"},
        {"-0 -- pic.bmp --", "--: ignored: options go before the file name"},
        {"-0 pic.bmp ''", ": ignored: one picture is encoded per run"},
    };
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [](int x, int y) { return testsupport::Rgb{x % 256, y, 9}; });
    // The run without an extra argument gives the reference files. Comparing later runs byte for
    // byte with it relies on the encoder giving the same result for the same options and seed.
    ASSERT_EQ(testsupport::run_tavrim(dir, "-0 pic.bmp").exit_code, 0);
    const testfiles::Bytes tvr = testsupport::read_file(dir + "/pic.TVR");
    const testfiles::Bytes ftvr = testsupport::read_file(dir + "/Fpic.TVR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Both files are removed before each run, since a run that wrote nothing would otherwise
        // pass the comparison with the files left by the previous one.
        std::filesystem::remove(dir + "/pic.TVR");
        std::filesystem::remove(dir + "/Fpic.TVR");
        const testsupport::RunResult r = testsupport::run_tavrim(dir, c.args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, std::string(TAVRIM_BINARY) + ": " + c.err + "\n");
        // The same text is expected in every row, also in the one with -5 after the name, where
        // the level must stay at 0.
        EXPECT_NE(r.out.find(" quality=0 "), std::string::npos) << r.out;
        EXPECT_TRUE(testsupport::read_file(dir + "/pic.TVR") == tvr);
        EXPECT_TRUE(testsupport::read_file(dir + "/Fpic.TVR") == ftvr);
    }
    std::filesystem::remove_all(dir);
}

// The refinement is refused where it would measure the wrong thing: one line on
// the standard error naming the reason, exit code 1, and no file written. Values
// outside 0..3 are no refinement level at all and print the help text.
TEST_F(CommandLine, RefineOnlyWithOnePaletteAndTheDitherModesWithoutPhases) {
    // The order of the two conflicting options must not matter, so both --refine=1 --pixpal=2 and
    // --pixpal=3 --refine=2 are listed. --refine=0 goes with any of the otherwise refused
    // settings, as the row with --pixpal=3 and --dith=5 shows. The refused dithering modes 2, 3
    // and 5 are those for which DitherPhaseFactorsByMode expects a factor other than zero.
    struct Case {
        const char* args;
        int exit_code;
        const char* err_has;  // "" for a run
    } cases[] = {
        {"--refine=1 --pixpal=2", 1, "--refine=1: --pixpal=2 mixes two frames"},
        {"--pixpal=3 --refine=2", 1, "--refine=2: --pixpal=3 mixes two frames"},
        {"--refine=1 --dith=2", 1, "--refine=1: dithering mode 2 makes its pattern from the dither phases"},
        {"--refine=2 --dith=3", 1, "--refine=2: dithering mode 3 makes its pattern"},
        {"--dith=5 --refine=1", 1, "--refine=1: dithering mode 5 makes its pattern"},
        {"--refine=0 --pixpal=3 --dith=5", 0, ""},
        {"--refine=1 --dith=1", 0, ""},
        {"--refine=2 --dith=4", 0, ""},
        {"--refine=3 --dith=3", 1, "--refine=3: dithering mode 3 makes its pattern"},
        {"--refine=3 --pixpal=2", 1, "--refine=3: --pixpal=2 mixes two frames"},
        {"--refine=3", 0, ""},
        {"--refine=4", 1, "usage:"},
        {"--refine=-1", 1, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string dir = testsupport::make_temp_dir();
        testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [&](int x, int y) { return testsupport::Rgb{x % 256, y, 9}; });
        // Level 0 has the fewest loops of all levels, 50 against 950 at level 9, which keeps the
        // accepted runs short.
        const testsupport::RunResult r = testsupport::run_tavrim(dir, std::string("-0 ") + c.args + " pic.bmp");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.path().filename() != "pic.bmp";
        if (c.exit_code == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_GT(files, 0);
        } else {
            // Only a part of the message is searched for, so the rows can name the reason without
            // repeating the full sentence.
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
            EXPECT_EQ(files, 0);
            EXPECT_EQ(r.out, "");
        }
        // The help text has many lines and does not start with the program's name, so the rows
        // that expect it are left out of the one-line check.
        if (c.exit_code == 1 && std::string(c.err_has) != "usage:") {
            // rfind with position 0 can only match at the very start, so this asks that the
            // message begins with the program's path and a colon.
            EXPECT_EQ(r.err.rfind(TAVRIM_BINARY ": ", 0), 0u) << r.err;
            // The first line end must also be the last character, which means exactly one line. On
            // an empty text both sides would be npos, so the check of the prefix before it is
            // needed as well.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
        std::filesystem::remove_all(dir);
    }
}

// read_options called in the test process, on a list of arguments that the
// fixture keeps: cfg.arg points into it after the call.
class ReadOptions : public testsupport::EncoderTest {
protected:
    // Builds an argument vector as main would receive it and leaves the result in cfg and tune.
    // Each call replaces the stored strings, so a cfg.arg from an earlier call must not be read
    // after the next one.
    int read(std::vector<std::string> args) {
        arguments = std::move(args);
        // The program's name takes place 0, where read_options expects it as main does. It has to
        // be inserted before the pointers are collected, because an insertion moves the strings
        // and would leave the pointers stale.
        arguments.insert(arguments.begin(), "tavrim");
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        int rc = read_options(cfg, tune, ln, err, static_cast<int>(argv.size()), argv.data());
        errors = err.take();
        return rc;
    }
    std::vector<std::string> arguments;
    std::string errors;  // the error lines of the last reading
};

// cfg.shiftpixels is 0 here although the help names 5 as the default: the field holds the option's
// value less five, so the centred position is 0.
TEST_F(ReadOptions, DefaultsWithOnlyAFileName) {
    ASSERT_EQ(read({"photo.bmp"}), 0);
    EXPECT_STREQ(cfg.arg, "photo.bmp");
    EXPECT_EQ(cfg.opt, 3);
    EXPECT_EQ(cfg.mode, &modes[0]);
    EXPECT_EQ(cfg.dither, 0);
    EXPECT_EQ(cfg.errordiffusion, 1);
    EXPECT_EQ(cfg.pixpal, 1);
    EXPECT_EQ(cfg.ispreview, 0);
    EXPECT_EQ(cfg.shiftpixels, 0);
    EXPECT_EQ(cfg.ligneX3, 1);
    EXPECT_EQ(cfg.prg, 0);
    EXPECT_EQ(cfg.verbose, 0);
    EXPECT_EQ(cfg.seed, 42u);
    EXPECT_EQ(cfg.refine, 0);
    // hardware_concurrency may return 0 when the number is not known, which must become one
    // thread. Larger machines are cut to 256, the highest value that --threads accepts.
    const unsigned hardware = std::thread::hardware_concurrency();
    EXPECT_EQ(cfg.threads, hardware == 0 ? 1 : static_cast<int>(std::min(hardware, 256u)));
}

TEST_F(ReadOptions, ValuesReachTheirParameters) {
    testing::internal::CaptureStdout();  // the debug line of --verbose
    // Nearly all values differ from the defaults, so an option that is not stored shows up.
    // --refine stays at 0 because --pixpal=3 in the same list would make any higher level a
    // refusal. The last argument is the one extra that is allowed after the file name, and it must
    // not replace in.bmp in cfg.arg.
    ASSERT_EQ(read({"-7", "--mode=3", "--dith=4", "--ed=2", "--pixpal=3", "--preview=1", "--shiftpixels=9",
                    "--blockoflines=6", "--prg=2", "--seed=1234", "--threads=5", "--verbose", "--refine=0", "in.bmp", "ignored"}),
              0);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(cfg.arg, "in.bmp");
    EXPECT_EQ(cfg.opt, 7);
    // The mode is stored as a pointer into the table modes, so this checks which entry is used and
    // not merely equal contents.
    EXPECT_EQ(cfg.mode, &modes[3]);
    EXPECT_EQ(cfg.dither, 4);
    EXPECT_EQ(cfg.errordiffusion, 2);
    EXPECT_EQ(cfg.pixpal, 3);
    EXPECT_EQ(cfg.ispreview, 1);
    EXPECT_EQ(cfg.shiftpixels, 4);
    EXPECT_EQ(cfg.ligneX3, 6);
    EXPECT_EQ(cfg.prg, 2);
    EXPECT_EQ(cfg.verbose, 1);
    EXPECT_EQ(cfg.seed, 1234u);
    EXPECT_EQ(cfg.threads, 5);
}

// Both spellings must reach the same parameter and the same derived factor; mode 3 is used because
// its dithoutA is 1, while the default mode 0 leaves it at 0.
TEST_F(ReadOptions, DitheringModeUnderBothNames) {
    for (const char* option : {"--dith=", "--dither="}) {
        ASSERT_EQ(read({std::string(option) + "3", "p.bmp"}), 0) << option;
        EXPECT_EQ(cfg.dither, 3) << option;
        EXPECT_EQ(tune.dithoutA, 1) << option;
    }
}

// The ten accepted values 0 to 9 become -5 to 4, so the range is not symmetric around the centre.
TEST_F(ReadOptions, ShiftIsTheValueLessFive) {
    for (int value = 0; value <= 9; ++value) {
        ASSERT_EQ(read({"--shiftpixels=" + std::to_string(value), "p.bmp"}), 0);
        EXPECT_EQ(cfg.shiftpixels, value - 5);
    }
}

// The text is read as a signed int and then converted to unsigned, so negative seeds wrap by 2^32:
// -1 gives 4294967295 and -2147483648 gives 2147483648. Reading stops at the first character that
// is not a digit (12abc gives 12), leading spaces and a plus sign are skipped, and an empty value
// gives 0. Values beyond an int are refused, as the command line table shows.
TEST_F(ReadOptions, SeedIsCutToUnsigned32Bits) {
    struct Case {
        const char* option;
        unsigned seed;
    } cases[] = {{"--seed=0", 0u},          {"--seed=-1", 4294967295u},          {"--seed=", 0u},
                 {"--seed=12abc", 12u},     {"--seed=2147483647", 2147483647u},  {"--seed=-2147483648", 2147483648u},
                 {"--seed= +8", 8u}};
    for (const Case& c : cases) {
        ASSERT_EQ(read({c.option, "p.bmp"}), 0);
        EXPECT_EQ(cfg.seed, c.seed) << c.option;
    }
}

TEST_F(ReadOptions, LaterOptionsOverrideEarlierOnes) {
    ASSERT_EQ(read({"-1", "-9", "--mode=2", "--mode=1", "p.bmp"}), 0);
    EXPECT_EQ(cfg.opt, 9);
    EXPECT_EQ(cfg.mode, &modes[1]);
}

TEST_F(ReadOptions, AnnealingConstantsByLevel) {
    // Each level follows from the one before. The temperature is multiplied by 2/3 and cut to an
    // integer at every step: 197530 gives 131686.67, stored as 131686, where cutting only once at
    // the end would give 131687. The minimum temperature is divided by 3, the distance of the
    // quality from 1 is multiplied by 0.3 (0.1, 0.03, 0.009), and the loops grow by 100.
    struct Case {
        int opt, temperature;
        double temperature_mini, quality;
        int loops;
    } cases[] = {
        {0, 1000000, 1.0e-4, 0.9, 50},           {1, 666666, 3.3333e-5, 0.97, 150},
        {2, 444444, 1.1111e-5, 0.991, 250},      {3, 296296, 3.7037e-6, 0.9973, 350},
        {4, 197530, 1.2346e-6, 0.99919, 450},    {5, 131686, 4.1152e-7, 0.999757, 550},
        {6, 87790, 1.3717e-7, 0.9999271, 650},   {7, 58526, 4.5725e-8, 0.99997813, 750},
        {8, 39017, 1.5242e-8, 0.999993439, 850}, {9, 26011, 5.0805e-9, 0.9999980317, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.opt);
        std::string level = "-0";
        // Overwrites the digit after the dash, so level 7 is passed as -7.
        level[1] = static_cast<char>('0' + c.opt);
        ASSERT_EQ(read({level, "p.bmp"}), 0);
        EXPECT_EQ(tune.power_temperature, c.temperature);
        // The table gives the minimum temperature with five significant digits, so the tolerance
        // is relative; a fixed one would be far too wide at level 9, where the value is about
        // 5e-9.
        EXPECT_NEAR(tune.power_temperature_mini, c.temperature_mini, c.temperature_mini * 1e-4);
        EXPECT_NEAR(tune.power_quality, c.quality, 1e-12);
        EXPECT_EQ(tune.nb_loop_fast_init, c.loops);
    }
}

TEST_F(ReadOptions, DitherPhaseFactorsByMode) {
    // One row per dithering mode, holding dithoutA and dithoutB: mode 2 sets only the first, modes
    // 3 and 5 set both, and the rest set neither. Since the same tune is used for all rows, mode 4
    // after mode 3 also shows that the factors go back to 0.
    const int expected[6][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}};
    for (int d = 0; d <= 5; ++d) {
        ASSERT_EQ(read({"--dith=" + std::to_string(d), "p.bmp"}), 0);
        EXPECT_EQ(tune.dithoutA, expected[d][0]) << "dither " << d;
        EXPECT_EQ(tune.dithoutB, expected[d][1]) << "dither " << d;
    }
}

TEST_F(ReadOptions, VerbosePrintsTheDebugLine) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(read({"--verbose", "-0", "--dith=2", "p.bmp"}), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "debug opt=0 dither=2 nb_loop_fast_init=50 power_quality=0.90000000 power_temperature=1000000 \n");
    testing::internal::CaptureStdout();
    // The second reading uses the same cfg without --verbose and must print nothing, so
    // read_options has to reset the flag itself and not keep it from the call before.
    ASSERT_EQ(read({"p.bmp"}), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
