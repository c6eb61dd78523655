// Whole-file reading into the packer's buffers and checked writing of outputs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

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
// Creates name (replacing a file of that name) from the parts. Refuses to replace
// the file at input_path; a file left half written is removed. Returns what went wrong.
std::string write_parts(const std::string& name, std::initializer_list<OutputPart> parts, const std::string& input_path);
// Stores the path as the name source of comphead, keeping its last characters.
void set_opened(const std::string& path);
