// The packer's command line: runs the commands of the dialog on the files named,
// prints the files written and reports every failure on the standard error stream.
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

const char* const usage_text =
    "Usage: packer                           open the dialog\n"
    "       packer c2 FILE                   pack FILE with C2 into NAME.FIC\n"
    "       packer c3 FILE...                pack each FILE with C3 into NAME.FIC, and an\n"
    "                                        Atari program (.PRG, .TOS) also into NAME.SFX\n"
    "       packer pi1 FILE.BMP              convert a 320x200 16-colour BMP into\n"
    "                                        OutSt.PI1, STPIC and STP.FIC\n"
    "       packer unpack FILE.FIC [-o OUT]  unpack a packed file into OUT, or into the\n"
    "                                        name stored in it\n"
    "       packer c2 --best FILE            as c2 and c3, with the shortest stream\n"
    "       packer c3 --best FILE...         that the method's format allows (slower)\n"
    "       packer c4 FILE...                as c3 with C4, a bit-oriented method that\n"
    "                                        packs smaller than C3 (a C4 stub in NAME.SFX),\n"
    "                                        or as c3 --best where that is shorter\n"
    "       packer --help                    show this text\n"
    "       packer --version                 show the packer's version\n"
    "Outputs go into the current directory. NAME is the input's name in upper case\n"
    "(at most its last 12 characters, the extension replaced); existing files are\n"
    "replaced. Exit code 0 when every file was done, 1 otherwise.\n";

int usage_error(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s; see '%s --help'\n", program, what.c_str(), program);
    return 1;
}

// The first failed write of the standard output, which report() and the help texts
// write to.
int lost_output_error = 0;

void note_output(bool written) {
    if (!written && lost_output_error == 0) lost_output_error = errno ? errno : EIO;
}

// Prints what a command wrote and what went wrong; returns its exit code. The
// "wrote" lines and the notes go to the standard output, the sizes of each file
// written to the standard error, after its "wrote" line.
int report(const char* program, const CommandResult& result) {
    for (const WrittenFile& file : result.written) {
        note_output(std::printf("wrote %s\n", file.name.c_str()) >= 0 && std::fflush(stdout) == 0);
        std::fprintf(stderr, "%s\n", written_line(file).c_str());
    }
    for (const std::string& note : result.notes) note_output(std::printf("%s\n", note.c_str()) >= 0);
    note_output(std::fflush(stdout) == 0);
    if (!result.message.empty()) std::fprintf(stderr, "%s: %s\n", program, result.message.c_str());
    return result.ok ? 0 : 1;
}

int run_one(const char* program, int argc, char** argv, CommandResult (*command)(const std::string&)) {
    if (argc != 3) return usage_error(program, std::string(argv[1]) + " takes one file");
    return report(program, command(argv[2]));
}

// The files after a packing command, and whether --best stands among them.
std::vector<std::string> packing_files(int argc, char** argv, Parse& parse) {
    std::vector<std::string> files;
    parse = Parse::greedy;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--best")
            parse = Parse::best;
        else
            files.push_back(argv[i]);
    }
    return files;
}

int run_c2(const char* program, int argc, char** argv) {
    Parse parse;
    const std::vector<std::string> files = packing_files(argc, argv, parse);
    if (files.size() != 1) return usage_error(program, "c2 takes one file");
    return report(program, pack_file_c2(files.front(), parse));
}

// Every file is packed even when an earlier one failed.
int run_c3(const char* program, int argc, char** argv) {
    Parse parse;
    const std::vector<std::string> files = packing_files(argc, argv, parse);
    if (files.empty()) return usage_error(program, "c3 needs at least one file");
    int code = 0;
    pack_files_c3(files, parse, [&](const CommandResult& result) {
        if (report(program, result) != 0) code = 1;
    });
    return code;
}

int run_c4(const char* program, int argc, char** argv) {
    if (argc < 3) return usage_error(program, "c4 needs at least one file");
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--best") return usage_error(program, "c4 has no --best: it always looks for the shortest stream");
    int code = 0;
    pack_files_c4(std::vector<std::string>(argv + 2, argv + argc), [&](const CommandResult& result) {
        if (report(program, result) != 0) code = 1;
    });
    return code;
}

int run_unpack(const char* program, int argc, char** argv) {
    const bool named = argc == 5 && std::string(argv[3]) == "-o";
    if (argc != 3 && !named) return usage_error(program, "unpack takes one packed file and an optional -o OUT");
    if (named && argv[4][0] == 0) return usage_error(program, "-o needs a file name");
    return report(program, unpack_file(argv[2], named ? argv[4] : ""));
}

// The command's exit code, or 1 with one line on the standard error when part of what
// it wrote to the standard output was lost (a full disk, a closed pipe): the files
// themselves were written all the same.
int with_output_checked(const char* program, int code) {
    note_output(std::fflush(stdout) == 0 && !std::ferror(stdout));
    if (lost_output_error == 0) return code;
    std::fprintf(stderr, "%s: the standard output could not be written (%s): its list of the files written is cut short\n",
                 program, std::strerror(lost_output_error));
    return 1;
}

int dispatch(const char* program, int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        note_output(std::fputs(usage_text, stdout) >= 0);
        return 0;
    }
    if (command == "--version") {
        note_output(std::puts("packer " PACKER_VERSION) >= 0);
        return 0;
    }
    if (command == "c2") return run_c2(program, argc, argv);
    if (command == "pi1") return run_one(program, argc, argv, convert_bmp);
    if (command == "c3") return run_c3(program, argc, argv);
    if (command == "c4") return run_c4(program, argc, argv);
    if (command == "unpack") return run_unpack(program, argc, argv);
    return usage_error(program, "unknown command '" + command + "'");
}

}  // namespace

int run_cli(int argc, char** argv) {
    const char* program = "packer";
    return with_output_checked(program, dispatch(program, argc, argv));
}
