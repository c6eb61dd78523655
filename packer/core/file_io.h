// Whole-file reading into the packer's buffers and checked writing of outputs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

struct OutputPart {
    const void* data;
    std::size_t size;
};

// Reads the first capacity bytes (or fewer) of the file at path into buffer, sets
// length, and longer when the file goes on; returns what went wrong, empty on success.
std::string read_start(const std::string& path, unsigned char* buffer, std::size_t capacity, std::size_t& length,
                       bool& longer);
// Reads the file at path whole into buffer (at most capacity bytes) and sets length;
// returns what went wrong, empty on success.
std::string read_whole(const std::string& path, unsigned char* buffer, std::size_t capacity, std::size_t& length);
// An output whose content is complete under a temporary name in its folder (temp
// empty: written directly into a device or another non-file), not yet in place.
struct PendingOutput {
    std::string name, temp;
};
// Who chose an output's name: the packer (the 8.3 names, the name stored in a packed
// file), whose names are never written through a link, or the user (unpack's -o),
// whose name is opened as the user gave it, so that -o /dev/stdout writes there.
enum class NameFrom { packer, user };
// The input files of a command: no output of the command may replace one.
using CommandInputs = std::vector<std::string>;
// Writes the parts for name as a pending output. Refuses to replace any of the
// inputs: a name that is one of them (also through a link or another spelling of its
// path, and also when that input does not exist) is refused with the collision
// message. On failure nothing is left and nothing of name's is touched. Returns what
// went wrong, empty on success.
std::string write_pending(const std::string& name, NameFrom from, std::initializer_list<OutputPart> parts,
                          const CommandInputs& inputs, PendingOutput& pending);
// Renames a pending output onto its name, replacing a file (or the link itself) of
// that name; on failure its temporary file is removed. Returns what went wrong.
std::string put_in_place(const PendingOutput& pending);
// Removes a pending output's temporary file.
void discard(const PendingOutput& pending);
// write_pending, then put_in_place.
std::string write_parts(const std::string& name, NameFrom from, std::initializer_list<OutputPart> parts,
                        const CommandInputs& inputs);
// Opens a new temporary file in the folder of name for writing and sets temp to its
// name; when name is a device or another non-file (for a user's name, also through a
// link), opens name itself and leaves temp empty. Null with errno set when it cannot.
std::FILE* open_replacement(const std::string& name, NameFrom from, std::string& temp);
// Renames the complete temporary file onto name, replacing what is there; false
// with errno set when it cannot.
bool replace_file(const std::string& temp, const std::string& name);
// Removes a temporary file that open_replacement made.
void remove_temporary(const std::string& temp);
// Stores the path as the name source of comphead, keeping its last characters.
void set_opened(const std::string& path);
