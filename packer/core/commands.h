// The packer's file-level commands, shared by the command line and the dialog.
// Each reads its input whole, packs it, checks that the stream unpacks to the
// input again and only then writes its outputs under their fixed 8.3 names into
// the current directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A file a command wrote: its name, the length of the command's input file it was
// made from, its own length, and what else its line says (", unpacks in place ...").
struct WrittenFile {
    std::string name;
    std::size_t input_bytes, output_bytes;
    std::string clause = "";
};
// The line that reports a written file: "A.FIC: 5400 -> 1234 bytes, 22.9%", the
// ratio being the output's length in per cent of the input's, to a tenth (left out
// for an empty input). Clauses about a file go at the end of this one line.
std::string written_line(const WrittenFile& file);

// ok: the command's main output was written. message: what went wrong or was left
// out (also set with ok when a program got no self-extracting version).
// notes: lines about what was written, for the command line's standard output.
struct CommandResult {
    bool ok;
    std::string message;
    std::vector<WrittenFile> written;
    std::vector<std::string> notes;
};

// How the packing commands choose their tokens: the described scan, or the shortest
// stream of the same format (the command line's --best).
enum class Parse { greedy, best };

CommandResult pack_file_c2(const std::string& path, Parse parse = Parse::greedy);  // "Pack any file with C2"
// One file of "Pack any file(s) with C3"; its self-extracting program too.
CommandResult pack_file_c3(const std::string& path, Parse parse = Parse::greedy);
// "Pack any file(s) with C3" on several files, in order, each result handed to done.
// No output replaces any of the files named: the input wins, and the output is
// refused with the collision message. A file whose output name an earlier file of
// the same command was packed to is refused with a message naming both. The other
// files go on.
void pack_files_c3(const std::vector<std::string>& paths, Parse parse,
                   const std::function<void(const CommandResult&)>& done);
// The command line's c4: one file packed with C4, or with C3 --best where that stream
// is shorter (pacc4_or_c3), and an Atari program also into a self-extracting program
// with the stub of the method kept, each line ending with the margin that unpacking a
// C4 stream in place needs, or with what C3 --best saved; and several files, as for C3.
CommandResult pack_file_c4(const std::string& path);
void pack_files_c4(const std::vector<std::string>& paths, const std::function<void(const CommandResult&)>& done);
CommandResult convert_bmp(const std::string& path);   // "Convert BMP to PI1 and C2"
// Unpacks a packed file to out_path, or, when out_path is empty, to the name stored
// in its header in the current directory.
CommandResult unpack_file(const std::string& path, const std::string& out_path);
