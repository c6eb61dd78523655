// Test helpers: the core's packers on byte vectors, inputs, scratch directories.
#include "packer_test_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "c4.h"
#include "file_io.h"
#include "packer_state.h"

Bytes core_pack(Method method, const Bytes& input, const std::string& path) {
    return core_pack_with(method == Method::c2 ? pacc2 : method == Method::c3 ? pacc3 : pacc4, input, path);
}

Bytes core_pack_with(void (*pack)(), const Bytes& input, const std::string& path) {
    std::memset(sto, 0xA5, sizeof sto);
    std::copy(input.begin(), input.end(), sto);
    unclen = static_cast<std::uint32_t>(input.size());
    set_opened(path);
    pack();
    return Bytes(co, co + clen);
}

Bytes core_unpack(Method method, const Bytes& stream, std::uint32_t length, std::string& error) {
    cmhead[1] = method == Method::c2 ? method_c2 : method == Method::c3 ? method_c3 : method_c4;
    std::copy(stream.begin(), stream.end(), co);
    clen = static_cast<std::uint32_t>(stream.size());
    unclen = length;
    const char* fault = depack();
    error = fault ? fault : "";
    return Bytes(unp, unp + unplen);
}

Bytes random_bytes(std::size_t n, unsigned alphabet, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen() % alphabet);
    return b;
}

Bytes mixed_bytes(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {"the ", "packer ", "Atari ", "stream ", "of ", "bytes ", "match ",
                                        "literal ", "window\n", "short ", "long ", "\t", "and "};
    static const std::uint32_t far_distances[] = {100, 190, 255, 256, 1000, 1023, 1024, 40000, 65535, 65536, 70000};
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        switch (gen() % 5) {
            case 0:
                for (int i = 0; i < 20; ++i) {
                    const char* w = words[gen() % std::size(words)];
                    b.insert(b.end(), w, w + std::strlen(w));
                }
                break;
            case 1:
                b.insert(b.end(), 1 + gen() % 150, static_cast<std::uint8_t>(gen() % 3 == 0 ? 0 : gen()));
                break;
            case 2:
                for (unsigned i = gen() % 300; i > 0; --i) b.push_back(static_cast<std::uint8_t>(gen()));
                break;
            default: {
                const std::uint32_t d = far_distances[gen() % std::size(far_distances)] + gen() % 3;
                if (d > b.size()) break;
                for (unsigned i = 3 + gen() % 90; i > 0; --i) {
                    const std::uint8_t copied = b[b.size() - d];
                    b.push_back(copied);
                }
                if (gen() % 2) b.push_back(static_cast<std::uint8_t>(gen()));
            }
        }
    }
    b.resize(n);
    return b;
}

Bytes block_prefixes(std::size_t n, std::size_t longest, std::uint32_t seed) {
    constexpr std::size_t block_size = 4096;
    const Bytes block = random_bytes(block_size, 256, seed);
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        const std::size_t length = 1 + gen() % longest;
        const std::size_t at = b.size();
        b.insert(b.end(), block.begin(), block.begin() + std::ptrdiff_t(length));
        b[at + gen() % length] ^= static_cast<std::uint8_t>(1u << (gen() % 8));
    }
    b.resize(n);
    return b;
}

std::filesystem::path sample(const std::string& name) { return std::filesystem::path(SAMPLES_DIR) / name; }

std::string plain_name(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

ScratchDir::ScratchDir() : dir_(testfiles::make_temp_dir("packer_test")), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
}
