// The public objects of tavrim/encoder.h over the run parts: a Settings holds what
// read_options makes of the options, a Picture a run of its own with its pictures,
// and encode / write_files the two halves of the one-picture driver.
#include "include/tavrim/encoder.h"

#include <new>

#include "frontend/frontend.h"
#include "output/output.h"
#include "process.h"
#include "timeline.h"

namespace tavrim {

namespace {

// The name the stages' error lines begin with, as the program's.
constexpr const char* kProgram = "tavrim";
// read_options wants a picture after the options; the picture comes later.
constexpr const char* kPictureToCome = "picture";

Error refusal(const char* text) { return Error{1, std::string(kProgram) + ": " + text}; }

}  // namespace

struct Settings::State {
    std::vector<std::string> words;  // the options read, which cfg.outdir points into
    ::Settings cfg;
    Tuning tune;
    Error error;
    bool answered = false;
    std::string text;
};

Settings::Settings(const std::vector<std::string>& options) : state_(std::make_unique<State>()) {
    std::vector<std::string>& words = state_->words;
    words = {kProgram};
    for (const std::string& option : options) {
        if (option == "--batch") {
            state_->error = refusal("--batch: a Picture is one picture; make one for each");
            return;
        }
        words.push_back(option);
    }
    words.push_back(kPictureToCome);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    Lines ln{&state_->text};
    const int rc = read_options(state_->cfg, state_->tune, ln, static_cast<int>(argv.size()), argv.data());
    state_->cfg.arg = nullptr;  // pointed into words
    state_->answered = rc == kOptionsAnswered;
    if (rc > 0) state_->error.status = rc;
}

Settings::~Settings() = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
const Error& Settings::error() const { return state_->error; }
bool Settings::answered() const { return state_->answered; }
const std::string& Settings::standard_output() const { return state_->text; }

struct Picture::State {
    std::string file;
    std::string outdir;  // the picture outlives its settings
    ::Run run;
    Outputs outs;
    PictureBuffers pictures;
    std::string text;
    Error error;
    bool encoded = false;
};

Picture::Picture(const Settings& settings, const std::string& file) : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (settings.error() || settings.answered()) {
        s.error = settings.error() ? settings.error() : refusal("the settings answered --help or --version");
        return;
    }
    s.file = file;
    s.text = settings.standard_output();
    s.run.report.start = clock_ms();
    s.run.settings = settings.state_->cfg;
    s.run.settings.arg = s.file.c_str();
    if (s.run.settings.outdir) {
        s.outdir = s.run.settings.outdir;
        s.run.settings.outdir = s.outdir.c_str();
    }
    s.run.tuning = settings.state_->tune;
    s.run.lines.kept = &s.text;
    s.error.status = set_up_run(s.run, s.outs, s.pictures, kProgram);
}

Picture::~Picture() = default;
Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;
const Error& Picture::error() const { return state_->error; }
const std::string& Picture::standard_output() const { return state_->text; }

Result encode(Picture& picture) {
    Picture::State& s = *picture.state_;
    Result result;
    if (s.error || s.encoded) {
        const Error e = s.error ? s.error : refusal("the picture is encoded already");
        result.exit_status = e.status;
        result.error = e.text;
        return result;
    }
    work_run(s.run, s.outs, s.pictures.bmp, s.pictures.bmp2, blocks_in_order(s.run.blocks));
    s.encoded = true;
    result.standard_output = s.text;
    for (const char* name : output_files(s.run.settings, s.outs)) result.files.emplace_back(name);
    return result;
}

Error write_files(Picture& picture) {
    Picture::State& s = *picture.state_;
    if (s.error) return s.error;
    if (!s.encoded) return refusal("the picture is not encoded yet; nothing written");
    return Error{write_run(s.run, s.outs), {}};
}

int command_line(int argc, char** argv) {
    guard_process();
    const char* program = argc > 0 ? argv[0] : kProgram;
    int rc = 1;
    try {
        rc = run_encoder(argc, argv);
    } catch (const std::bad_alloc&) {
        // A tight address-space limit: a buffer of the standard library could not grow.
        remove_tracked_temporaries();
        std::fprintf(stderr, "%s: not enough memory\n", program);
    }
    return standard_output_lost(program) ? 1 : rc;
}

}  // namespace tavrim
