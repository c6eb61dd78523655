// Output names, all formed from the input name.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "output.h"

// Every output goes into the input's folder, or into --outdir; the prefix goes
// before the input's own name ("dir/photo.bmp" gives "dir/Fphoto.TVR"). The front
// end refuses names that would not fit; a longer one is cut short here.
void output_name(const Settings& cfg, char* out, const NameForm& form) {
    const char* prefix = form.prefix;
    const char* suffix = form.suffix;
    if (!cfg.outdir) return derived_name(out, cfg.arg, nullptr, prefix, suffix);
    char folder[kNameBuffer];
    const bool separated = folder_length(cfg.outdir) == std::strlen(cfg.outdir);  // "out/" as well as "out"
    std::snprintf(folder, sizeof folder, "%s%s", cfg.outdir, separated ? "" : "/");
    derived_name(out, cfg.arg, folder, prefix, suffix);
}

void build_output_names(const Settings& cfg, Outputs& outs) {
    output_name(cfg, outs.nameTVR, kTvrName);
    output_name(cfg, outs.nameFTVR, kFtvrName);
    output_name(cfg, outs.nameF2, kF2Name);
    output_name(cfg, outs.namePreview, kPreviewName);
    output_name(cfg, outs.namePreview2, kPreview2Name);
    output_name(cfg, outs.nameFPreview, kFPreviewName);
    output_name(cfg, outs.namePreviewF2, kPreviewF2Name);
    derived_name(outs.nameHeader, cfg.arg, nullptr, "", ".bmp");  // read beside the input
    output_name(cfg, outs.namePRG, kPrgName);
}

std::vector<const char*> output_files(const Settings& cfg, const Outputs& outs) {
    const char* written[] = {outs.nameTVR,
                             outs.nameFTVR,
                             two_palettes(cfg) ? outs.nameF2 : nullptr,
                             cfg.ispreview ? outs.namePreview : nullptr,
                             cfg.ispreview && two_palettes(cfg) ? outs.namePreview2 : nullptr,
                             cfg.ispreview ? outs.nameFPreview : nullptr,
                             cfg.ispreview && two_palettes(cfg) ? outs.namePreviewF2 : nullptr,
                             cfg.prg ? outs.namePRG : nullptr};
    std::vector<const char*> names;
    for (const char* name : written)
        if (name) names.push_back(name);
    return names;
}

std::string input_as_output_refusal(const Settings& cfg, Outputs& outs) {
    build_output_names(cfg, outs);
    for (const char* name : output_files(cfg, outs)) {
        std::error_code ec;
        if (std::filesystem::equivalent(cfg.arg, name, ec))
            return std::string("would be replaced by the output file ") + name + "; nothing written";
    }
    return "";
}
