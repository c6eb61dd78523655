// The file-level commands: read the input whole, pack it, check that the stream
// unpacks to the input again, and only then write the outputs.
#include "commands.h"

#include <cstring>
#include <map>

#include "best_parse.h"
#include "big_endian.h"
#include "c4.h"
#include "file_io.h"
#include "packer_state.h"
#include "sfx.h"
#include "sfx_c4.h"

namespace {

constexpr char pi1_name[] = "OutSt.PI1";
constexpr char screen_name[] = "STPIC";
constexpr char screen_packed_name[] = "STP.FIC";

CommandResult failure(std::string message) { return {false, std::move(message), {}, {}}; }

std::string internal_error(const std::string& path) {
    return "Internal error! the packed stream of " + path + " does not unpack to the file again; nothing written";
}

// The file a command reads: its path and length, and every input of the command (this
// one among them), which its outputs must not replace.
struct Input {
    std::string path;
    std::size_t length;
    CommandInputs command_inputs;
};

// Reads path whole into sto as the next input and makes it the name source.
std::string load_input(Input& input) {
    input.length = 0;
    std::string error = read_whole(input.path, sto, sto_size, input.length);
    unclen = static_cast<std::uint32_t>(input.length);
    set_opened(input.path);
    return error;
}

std::size_t total_size(std::initializer_list<OutputPart> parts) {
    std::size_t size = 0;
    for (const OutputPart& part : parts) size += part.size;
    return size;
}

// Writes one output; on failure the result says why and is no longer ok.
bool write_output(CommandResult& result, const std::string& name, std::initializer_list<OutputPart> parts,
                  const Input& input, NameFrom from = NameFrom::packer) {
    std::string error = write_parts(name, from, parts, input.command_inputs);
    if (!error.empty()) {
        result.ok = false;
        result.message = error;
        return false;
    }
    result.written.push_back({name, input.length, total_size(parts)});
    return true;
}

bool write_packed(CommandResult& result, const std::string& name, const Input& input) {
    return write_output(result, name, {{cmhead, header_size}, {co, clen}}, input);
}

CommandResult pack_and_write(const Input& input, void (*pack)()) {
    pack();
    if (!depack_matches()) return failure(internal_error(input.path));
    CommandResult result{true, "", {}, {}};
    write_packed(result, savfn, input);
    return result;
}

bool is_program() {
    return std::memcmp(fext, "PRG", sizeof fext) == 0 || std::memcmp(fext, "TOS", sizeof fext) == 0;
}

// The self-extracting program of the program in sto, packed as its payload: the
// program without its symbol table. build patches the stub for the stream in co.
void make_sfx(CommandResult& result, const Input& input, void (*pack)(), SfxParts (*build)()) {
    if (const char* why = sfx_refusal()) {
        result.message = "No self-extracting program! " + input.path + ": " + why;
        return;
    }
    if (has_symbols()) {
        strip_symbols();
        pack();
        if (!depack_matches()) {
            result.ok = false;
            result.message = internal_error(input.path);
            return;
        }
    }
    const SfxParts sfx = build();
    if (write_output(result, savfxn,
                     {{sfx.stub, sfx.stub_size}, {cmhead, header_size}, {co, sfx.file_length - sfx.stub_size - header_size}},
                     input))
        result.notes.push_back(std::string(savfxn) + ": " + std::to_string(sfx.file_length) + " bytes, needs " +
                               std::to_string(sfx.memory) + " bytes of memory above its base page (the program alone: " +
                               std::to_string(program_memory()) + ")");
}

SfxParts c3_sfx() {
    maksfx();
    return {sfxp, sizeof sfxp, sfx_file_length(), sfx_memory()};
}

// The end of the line of a file of the c4 command: for a C4 stream the margin of its
// unpacking in place, which depack_c4 has just measured; for a C3 one that C3 --best
// was shorter.
std::string c4_command_clause() {
    if (cmhead[1] == method_c4) return ", unpacks in place with " + std::to_string(c4_margin()) + " bytes to spare";
    return ", packed with C3 --best: " + std::to_string(c4_candidate_length() - clen) + " bytes shorter than with C4";
}

// The self-extracting program of the stream the c4 command kept, with its method's stub.
SfxParts c4_command_sfx() { return cmhead[1] == method_c4 ? maksfx_c4() : c3_sfx(); }

// What is wrong with the header in cmhead for a file of length bytes; nullptr when fine.
const char* header_fault(std::size_t length) {
    if (cmhead[0] != 'C') return "it does not start with \"C\"";
    if (cmhead[1] != method_c2 && cmhead[1] != method_c3 && cmhead[1] != method_c4)
        return "its method byte is not \"2\", \"3\" or \"4\"";
    if (clen > length - header_size) return "it is shorter than the stream length in its header: the file is truncated";
    if (clen < length - header_size) return "it is longer than the stream length in its header: bytes follow the stream";
    if (unclen > sto_size) return "its unpacked length is larger than the packer can hold";
    return nullptr;
}

// The name stored in the header, if it is a plain file name.
bool stored_name(std::string& name) {
    const char* stored = reinterpret_cast<const char*>(cmhead + header_name_at);
    const void* end = std::memchr(stored, 0, name_size);
    name.assign(stored, end ? static_cast<const char*>(end) - stored : name_size);
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// Packs each of paths with pack, in order, handing every result to done. A file whose
// output name an earlier file of the same command was packed to is refused with a
// message naming both, and the others go on.
void pack_each(const std::vector<std::string>& paths, const std::function<CommandResult(const std::string&)>& pack,
               const std::function<void(const CommandResult&)>& done) {
    std::map<std::string, std::string> packed_to;  // output name: the input packed to it
    for (const std::string& path : paths) {
        set_opened(path);
        name_outputs();
        const std::string name = savfn;
        if (auto earlier = packed_to.find(name); earlier != packed_to.end()) {
            done(failure("Output name taken! " + earlier->second + " and " + path + " both pack to " + name + ": " +
                         path + " is left out"));
            continue;
        }
        const CommandResult result = pack(path);
        if (!result.written.empty()) packed_to[name] = path;  // its .FIC was written
        done(result);
    }
}

}  // namespace

std::string written_line(const WrittenFile& file) {
    std::string line = file.name + ": " + std::to_string(file.input_bytes) + " -> " +
                       std::to_string(file.output_bytes) + " bytes";
    if (file.input_bytes > 0) {
        // Tenths of a per cent, rounded half up.
        const std::uint64_t tenths = (std::uint64_t(file.output_bytes) * 2000 + file.input_bytes) / (2 * file.input_bytes);
        line += ", " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
    }
    return line + file.clause;
}

CommandResult pack_file_c2(const std::string& path, Parse parse) {
    Input input{path, 0, {path}};
    if (std::string error = load_input(input); !error.empty()) return failure(error);
    return pack_and_write(input, parse == Parse::best ? pacc2_best : pacc2);
}

namespace {

CommandResult pack_c3(Input input, Parse parse) {
    if (std::string error = load_input(input); !error.empty()) return failure(error);
    void (*pack)() = parse == Parse::best ? pacc3_best : pacc3;
    CommandResult result = pack_and_write(input, pack);
    if (result.ok && is_program()) make_sfx(result, input, pack, c3_sfx);
    return result;
}

CommandResult pack_c4(Input input) {
    if (std::string error = load_input(input); !error.empty()) return failure(error);
    CommandResult result = pack_and_write(input, pacc4_or_c3);
    if (!result.ok) return result;
    result.written.back().clause = c4_command_clause();
    if (is_program()) {
        make_sfx(result, input, pacc4_or_c3, c4_command_sfx);
        if (result.written.size() > 1) result.written.back().clause = c4_command_clause();
    }
    return result;
}

}  // namespace

CommandResult pack_file_c3(const std::string& path, Parse parse) { return pack_c3({path, 0, {path}}, parse); }

void pack_files_c3(const std::vector<std::string>& paths, Parse parse,
                   const std::function<void(const CommandResult&)>& done) {
    pack_each(paths, [parse, &paths](const std::string& path) { return pack_c3({path, 0, paths}, parse); }, done);
}

CommandResult pack_file_c4(const std::string& path) { return pack_c4({path, 0, {path}}); }

void pack_files_c4(const std::vector<std::string>& paths, const std::function<void(const CommandResult&)>& done) {
    pack_each(paths, [&paths](const std::string& path) { return pack_c4({path, 0, paths}); }, done);
}

CommandResult convert_bmp(const std::string& path) {
    std::size_t length = 0;
    bool longer = false;
    if (std::string error = read_start(path, in, bmp_size, length, longer); !error.empty()) return failure(error);
    if (const char* why = bmp_fault(length)) return failure("Not a 320x200 16-colour BMP! " + path + ": " + why);
    set_opened(path);
    bmpconv();
    if (!depack_matches()) return failure(internal_error(path));
    // All three are complete before any replaces a file of an earlier conversion.
    PendingOutput pending[3];
    std::string error = write_pending(pi1_name, NameFrom::packer, {{out, pi1_size}}, {path}, pending[0]);
    if (error.empty()) error = write_pending(screen_name, NameFrom::packer, {{sto, unclen}}, {path}, pending[1]);
    if (error.empty())
        error = write_pending(screen_packed_name, NameFrom::packer, {{cmhead, header_size}, {co, clen}}, {path}, pending[2]);
    if (!error.empty()) {
        for (const PendingOutput& p : pending) discard(p);
        return failure(error);
    }
    const std::size_t sizes[3] = {pi1_size, unclen, header_size + clen};
    CommandResult result{true, "", {}, {}};
    for (std::size_t i = 0; i < std::size(pending); ++i) {
        if (!result.ok) {
            discard(pending[i]);
        } else if (std::string why = put_in_place(pending[i]); !why.empty()) {
            result.ok = false;
            result.message = why;
        } else {
            result.written.push_back({pending[i].name, length, sizes[i]});
        }
    }
    return result;
}

CommandResult unpack_file(const std::string& path, const std::string& out_path) {
    std::size_t length = 0;
    if (std::string error = read_whole(path, co, co_size, length); !error.empty()) return failure(error);
    const std::string bad = "Bad packed file! " + path + ": ";
    if (length < header_size) return failure(bad + "it is shorter than the 32-byte header");
    std::memcpy(cmhead, co, header_size);
    std::memmove(co, co + header_size, length - header_size);
    clen = be32(cmhead + header_clen_at);
    unclen = be32(cmhead + header_unclen_at);
    if (const char* why = header_fault(length)) return failure(bad + why);
    if (const char* why = depack()) return failure(bad + why);
    std::string name = out_path;
    if (name.empty() && !stored_name(name))
        return failure(bad + "the name stored in it, \"" + printable(name) +
                       "\", is not a plain file name; name the output with -o");
    CommandResult result{true, "", {}, {}};
    write_output(result, name, {{unp, unclen}}, {path, length, {path}}, out_path.empty() ? NameFrom::packer : NameFrom::user);
    return result;
}
