// The packer's process-wide state: the input and output buffers shared by the
// packing methods, the BMP conversion, the self-extracting program maker and the
// unpacker, and the routines that work on them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t sto_size = 1332032;  // largest input file
// Bytes after the input that the match search may compare; cleared before each
// packing so that the packed form depends on the file alone.
constexpr std::size_t sto_reach = 128;
// The packed-file header: 'C', the method byte, the stream and unpacked lengths
// (big-endian), sto[10..13] (a program's BSS length), two zero bytes, the input's
// name of up to 12 bytes and four zero bytes.
constexpr std::size_t header_size = 32;
constexpr std::size_t header_clen_at = 2;
constexpr std::size_t header_unclen_at = 6;
constexpr std::size_t header_copied_at = 10;
constexpr std::size_t header_copied_size = 4;
constexpr std::size_t header_name_at = 16;
// Worst stream: every byte a literal, one count byte per 127 of them, the end byte;
// plus room for a header, so that a whole packed file fits when it is unpacked
// (which also covers the 8 bytes maksfx clears after the stream).
constexpr std::size_t co_size = sto_size + (sto_size + 126) / 127 + 1 + header_size;
constexpr std::size_t name_size = 12;
constexpr std::size_t opened_size = 288;
constexpr std::size_t bmp_size = 32118;
constexpr std::size_t pi1_size = 32034;

constexpr int method_c2 = 0x32;
constexpr int method_c3 = 0x33;

extern unsigned char sto[sto_size + sto_reach];  // the whole input file
extern std::uint32_t unclen;                     // input length
extern unsigned char co[co_size];                // packed stream
extern std::uint32_t clen;                       // stream length, end byte included
extern unsigned char cmhead[header_size];        // packed-file header
extern char OpenedF[opened_size];                // path of the input: the name source of comphead
extern char savfn[13];                           // output name of the packed file
extern char savfxn[13];                          // output name of the self-extracting program
extern char fext[3];                             // the input's extension, upper case
extern const char fice[3];                       // "FIC"
extern const char sfxe[3];                       // "SFX"

// Packing state: input position, pending literal run, output position, best matches.
extern std::uint32_t upos;
extern std::int8_t litc;
extern std::uint32_t lpos;
extern std::uint32_t cpos;
extern std::int8_t ff;         // best match length (C2), best long match (C3)
extern std::uint32_t lgpos;    // its position
extern std::uint32_t lookbp;   // match distance
// The best short match of C3: its length ffs and position lgposs; in a namespace
// because the C library declares a function ffs.
namespace c3 {
extern std::int8_t ffs;
extern std::uint32_t lgposs;
}  // namespace c3

// BMP conversion: the BMP's first bytes and the PI1 picture being built.
extern unsigned char in[bmp_size];
extern unsigned char out[pi1_size];

// Unpacker output.
extern unsigned char unp[sto_size];
extern std::uint32_t unplen;

// A packed stream and its header, set aside while another packing writes over co,
// clen and cmhead.
struct KeptStream {
    unsigned char stream[co_size];
    unsigned char head[header_size];
    std::uint32_t length;
};
// Copies co / clen and cmhead into kept, or puts them back from it.
void keep_stream(KeptStream& kept);
void restore_stream(const KeptStream& kept);

// Packs sto[0 .. unclen) into co / clen and fills the header (C2, C3).
void pacc2();
void pacc3();
// Fills cmhead from method, clen, unclen, sto[10..13] and OpenedF; sets savfn, savfxn, fext.
void comphead(int method);
// Sets savfn, savfxn and fext from OpenedF, as comphead does, before any packing.
void name_outputs();
// What keeps the first length bytes of a file, read into in, from being a 320x200
// 16-colour BMP; nullptr when they are one.
const char* bmp_fault(std::size_t length);
// Converts the BMP in in to the PI1 picture in out, puts the screen and palette
// (the file "STPIC") into sto and packs them with C2.
void bmpconv();
// Decodes co[0 .. clen) with the method in cmhead[1] into unp, expecting unclen bytes;
// returns what is wrong with the stream, or nullptr.
const char* depack();
// One token of a C2 or C3 stream other than the end byte: a literal run or a match.
struct StreamToken {
    bool match;
    bool cut;                // the stream ends inside it (a cut match has no distance)
    std::uint32_t size;      // its bytes in the stream, the first one included
    std::uint32_t length;    // the bytes it puts out
    std::uint32_t distance;  // how far back a match copies from
};
// Decodes the token at `at` of a stream of method (method_c2, method_c3), of which
// `left` bytes are there from `at` on.
StreamToken read_token(int method, const unsigned char* at, std::uint32_t left);
// True when co unpacks to sto[0 .. unclen) again.
bool depack_matches();
