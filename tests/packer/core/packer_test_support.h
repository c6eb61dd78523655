// Helpers of the packer tests: packing and unpacking through the core's buffers,
// test inputs, and a scratch directory that the commands write into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "reference_scans.h"
#include "test_files.h"

enum class Method { c2, c3, c4 };

// Packs input with pacc2, pacc3 or pacc4 after filling sto with other bytes, so that a
// stream that depended on what lies past the input would show. Returns the stream.
Bytes core_pack(Method method, const Bytes& input, const std::string& path = "TEST.BIN");
// The same with any packing routine (pacc2_best, pacc3_best ...).
Bytes core_pack_with(void (*pack)(), const Bytes& input, const std::string& path = "TEST.BIN");
// Unpacks a stream with depack; error is set to its fault (empty when none).
Bytes core_unpack(Method method, const Bytes& stream, std::uint32_t length, std::string& error);

Bytes random_bytes(std::size_t n, unsigned alphabet, std::uint32_t seed);
// Text-like words, runs, noise and copies of earlier stretches from near and far.
Bytes mixed_bytes(std::size_t n, std::uint32_t seed);
// Prefixes of 1 .. longest bytes of one 4 KiB block of noise, one after the other,
// each with one bit changed: most matches lie at offsets spread over many kilobytes,
// where C4 pays more for an offset than C3 and, from 24 bytes and about 64 KiB on,
// C3 --best is the shorter stream.
Bytes block_prefixes(std::size_t n, std::size_t longest, std::uint32_t seed);
using testfiles::read_file;
using testfiles::write_file;
std::filesystem::path sample(const std::string& name);
// Text as a test parameter's name: letters and digits kept, anything else '_', so
// that the test listing stays plain.
std::string plain_name(const std::string& text);

// A fresh directory made current for the time of a test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_, previous_;
};
