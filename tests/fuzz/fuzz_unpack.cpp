// Arbitrary bytes as a packed file (the 32-byte header, then the stream) through
// the packer's unpack command: it must refuse them, or write exactly the length its
// header states, and never touch memory outside the packer's buffers. The stream
// part also goes to depack directly, whatever lengths the header claims.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "commands.h"
#include "fuzz_support.h"
#include "packer_state.h"

namespace {

constexpr char input_name[] = "in.FIC";

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void unpack_command(const std::uint8_t* data, std::size_t size) {
    write_input(input_name, data, size);
    const CommandResult result = unpack_file(input_name, "");
    for (const WrittenFile& file : result.written)
        if (unplen != unclen || std::filesystem::file_size(file.name) != unclen) std::abort();
    remove_outputs(result.written);
}

// The stream with the header's method and unpacked length (capped to what unp holds).
void depack_stream(const std::uint8_t* data, std::size_t size) {
    if (size < header_size || size - header_size > co_size) return;
    std::memcpy(cmhead, data, header_size);
    clen = static_cast<std::uint32_t>(size - header_size);
    if (clen > 0) std::memcpy(co, data + header_size, clen);
    unclen = std::min<std::uint32_t>(be32(cmhead + 6), sto_size);
    if (depack() == nullptr && unplen != unclen) std::abort();
    if (unplen > unclen) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InScratch here;
    unpack_command(data, size);
    depack_stream(data, size);
    return 0;
}
