// --fit in tavrim: the fit stage is loaded from its module the first time a picture
// is fitted. The module lies at TAVRIM_FIT_MODULE, a path relative to the folder
// of the running program, the same in the build tree and in an installed one.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "fit_module.h"

namespace {

// The folder of the running program, with its final slash; empty when unknown.
std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string program(path, static_cast<size_t>(n));
    return program.substr(0, program.rfind('/') + 1);
}

// The module's entry, or nullptr with the reason in `why`. Loaded once and kept.
const FitModule* fit_module(std::string& why) {
    static std::string failure;
    static const FitModule* module = [] () -> const FitModule* {
        const std::string path = program_folder() + TAVRIM_FIT_MODULE;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            if (auto* entry = static_cast<const FitModule*>(dlsym(handle, kFitModuleSymbol))) return entry;
        const char* error = dlerror();  // names the module's file
        failure = std::string("cannot load the --fit stage: ") + (error ? error : path.c_str());
        return nullptr;
    }();
    why = failure;
    return module;
}

}  // namespace

bool fit_available() { return true; }

std::string fit_picture(const std::vector<unsigned char>& file, Fit fit, int width, int lines,
                        unsigned char* rows) {
    std::string why;
    const FitModule* module = fit_module(why);
    return module ? module->fit_picture(file, fit, width, lines, rows) : why;
}
