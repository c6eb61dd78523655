// Output names, all formed from the input name.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../frontend/frontend.h"
#include "output.h"

// Every output goes into the input's folder, or into --outdir; the prefix goes
// before the input's own name ("dir/photo.bmp" gives "dir/Fphoto.TVR"). The front
// end refuses names that would not fit; a longer one is cut short here.
void output_name(char* out, const char* prefix, const char* suffix) {
    if (!outdir) return derived_name(out, nullptr, prefix, suffix);
    char folder[kNameBuffer];
    const bool separated = folder_length(outdir) == std::strlen(outdir);  // "out/" as well as "out"
    std::snprintf(folder, sizeof folder, "%s%s", outdir, separated ? "" : "/");
    derived_name(out, folder, prefix, suffix);
}

void build_output_names() {
    output_name(nameTVR, "", ".TVR");
    output_name(nameFTVR, "F", ".TVR");
    output_name(nameF2, "", "F2.tVR");
    output_name(namePreview, "", "_preview.bmp");
    output_name(namePreview2, "", "_preview2.bmp");
    output_name(nameFPreview, "F", "_preview.bmp");
    output_name(namePreviewF2, "", "_previewF2.bmp");
    derived_name(nameHeader, nullptr, "", ".bmp");  // read beside the input
    output_name(namePRG, "", ".PRG");
}

int refuse_input_as_output(const char* program) {
    build_output_names();
    const char* written[] = {nameTVR,
                             nameFTVR,
                             two_palettes() ? nameF2 : nullptr,
                             ispreview ? namePreview : nullptr,
                             ispreview && two_palettes() ? namePreview2 : nullptr,
                             ispreview ? nameFPreview : nullptr,
                             ispreview && two_palettes() ? namePreviewF2 : nullptr,
                             prg ? namePRG : nullptr};
    for (const char* name : written) {
        std::error_code ec;
        if (!name || !std::filesystem::equivalent(arg, name, ec)) continue;
        char message[kNameBuffer + 64];
        std::snprintf(message, sizeof message, "would be replaced by the output file %s; nothing written", name);
        return file_error(program, arg, message);
    }
    return 0;
}
