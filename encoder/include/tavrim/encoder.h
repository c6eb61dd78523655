// The encoder as a library: settings, then a picture, then its encoding, then its
// files, each step on objects of its own, so that several pictures can be encoded
// in one process (each Picture shares nothing with another). Errors come back as
// values; the caller decides what to print and how to end.
//
//   tavrim::Settings settings({"-3", "--mode=2"});
//   if (settings.error()) ...;
//   tavrim::Picture picture(settings, "photo.bmp");
//   if (picture.error()) ...;
//   tavrim::Result result = tavrim::encode(picture);   // report text, files it would write
//   tavrim::Error written = tavrim::write_files(picture);
//
// Nothing is printed: an error comes back as its exit status and its text, the
// lines the program prints for it on the standard error, each ending in a newline
// and in the program's words, named "tavrim" ("tavrim: pic.bmp: must be in BMP
// format", perror's "pic.bmp: No such file or directory", the help text for an
// option refused, one line for each output file that could not be written, a
// buffer that could not be allocated). The library adds lines of its own for
// what only it refuses: --batch, which these objects do not take, and a picture
// written before it is encoded. The program's progress line and its run summary on
// a terminal belong to command_line alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrim {

// An exit status (0: none) and the error's lines.
struct Error {
    int status = 0;
    std::string text;
    explicit operator bool() const { return status != 0; }
};

// What an encoding gives: the run's standard-output text up to its report, its
// exit status and error text (those of the picture when it was refused), and the
// files write_files writes, in the order it writes them.
struct Result {
    std::string standard_output;
    int exit_status = 0;
    std::string error;
    std::vector<std::string> files;
};

// The options of a run, as the command line gives them before the file name
// ("-3", "--mode=2", "--outdir=out", ...; the help text lists them). --help and
// --version answer in standard_output() with status 0 and answered() true. A word
// that is no option is refused as the program refuses a second file name: the
// picture is the Picture's.
class Settings {
public:
    explicit Settings(const std::vector<std::string>& options);
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;

    const Error& error() const;
    bool answered() const;
    // The options' own standard-output lines: the --help or --version answer, the
    // --verbose options line.
    const std::string& standard_output() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    friend class Picture;
};

class Picture;
// Encodes the picture: its preparation, its line blocks, the run report.
Result encode(Picture& picture);
// Writes the encoded picture's files (each replaced whole or left as it was).
// Status 1 when a file could not be written (a line for each, the others still
// written); a picture not encoded, or refused, gets status 1 and nothing is
// written.
Error write_files(Picture& picture);

// One picture of a run: its file read and checked with the settings, its timing
// tables and line blocks built. Encoded once, then written once.
class Picture {
public:
    Picture(const Settings& settings, const std::string& file);
    ~Picture();
    Picture(Picture&&) noexcept;
    Picture& operator=(Picture&&) noexcept;

    const Error& error() const;
    // Every standard-output line of the run so far, as the program prints them.
    const std::string& standard_output() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    friend Result encode(Picture& picture);
    friend Error write_files(Picture& picture);
};

// The tavrim program on its command line: prints, writes and returns the exit
// status as the program does; the one place that prints the error lines, each
// as it comes.
int command_line(int argc, char** argv);

}  // namespace tavrim
