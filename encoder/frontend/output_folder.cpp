// The folder of --outdir: made when it is missing (one level, as mkdir makes it)
// and tried with a file of ours, so that a folder that cannot take the files is
// refused before the blocks are optimised rather than after.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "../output/output.h"
#include "frontend.h"

namespace {

int refuse_folder(const Settings& cfg, Errors& err, const std::string& why) {
    return err.about(cfg.outdir, why.c_str());
}

}  // namespace

int prepare_output_folder(const Settings& cfg, Errors& err) {
    if (!cfg.outdir) return 0;
    if (cfg.outdir[0] == '\0') {
        err.printf("%s: --outdir= names no folder\n", err.program);
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(cfg.outdir, ec)) {
        if (std::filesystem::exists(cfg.outdir, ec)) return refuse_folder(cfg, err, "not a folder, cannot hold the output files");
        std::filesystem::create_directory(cfg.outdir, ec);
        if (ec) return refuse_folder(cfg, err, "cannot make the output folder: " + ec.message());
    }
    // A name that ends in a separator puts the temporary file in the folder itself.
    const std::string folder = std::string(cfg.outdir) + "/";
    char temp[kTemporaryName];
    FILE* probe = open_replacement(folder.c_str(), temp);
    if (!probe) return refuse_folder(cfg, err, "cannot write in the output folder: " + system_error_text(errno));
    std::fclose(probe);
    remove_temporary(temp);
    return 0;
}
