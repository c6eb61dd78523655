// Output names, all formed from the input name.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../frontend/frontend.h"
#include "output.h"

// The last "." is searched in the whole name, directory part included, and the
// prefix goes before the whole name ("F" + "dir/photo" gives "Fdir/photo").
// The front end refuses names that would not fit; a longer one is cut short here.
void output_name(char* out, const char* prefix, const char* suffix) {
    std::snprintf(out, kNameBuffer, "%s%s", prefix, arg);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
    size_t used = std::strlen(out);
    std::snprintf(out + used, kNameBuffer - used, "%s", suffix);
}

void build_output_names() {
    output_name(nameTVR, "", ".TVR");
    output_name(nameFTVR, "F", ".TVR");
    output_name(nameF2, "", "F2.tVR");
    output_name(namePreview, "", "_preview.bmp");
    output_name(namePreview2, "", "_preview2.bmp");
    output_name(nameFPreview, "F", "_preview.bmp");
    output_name(namePreviewF2, "", "_previewF2.bmp");
    output_name(nameHeader, "", ".bmp");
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
