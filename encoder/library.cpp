// The public objects of tavrim/encoder.h over the run parts: a Settings holds what
// read_options makes of the options, a Picture a run of its own with its pictures,
// and encode / write_files the two halves of the one-picture driver.
#include "include/tavrim/encoder.h"

#include <cstdio>
#include <new>

#include "frontend/frontend.h"
#include "output/output.h"
#include "process.h"
#include "timeline.h"

namespace tavrim {

namespace {

// The name the stages' error lines begin with, as the program's.
constexpr const char* kProgram = "tavrim";
// read_options wants a picture after the options; the picture comes later. The
// "--" before it ends the options, so a word among them that is no option leaves
// two arguments after them, which read_options refuses.
constexpr const char* kEndOfOptions = "--";
constexpr const char* kPictureToCome = "picture";

Error refusal(const char* text) { return Error{1, std::string(kProgram) + ": " + text + "\n"}; }

// Runs a step of the library that may run out of memory: the failure comes back
// as the error the program prints for it.
template <typename Step>
Error guarded(const Step& step) {
    try {
        return step();
    } catch (const AllocationFailure& failure) {
        return Error{1, failure.what()};
    } catch (const std::bad_alloc&) {
        return refusal("not enough memory");
    }
}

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
    State& s = *state_;
    s.error = guarded([&] {
        s.words = {kProgram};
        for (const std::string& option : options) {
            if (option == "--batch") return refusal("--batch: a Picture is one picture; make one for each");
            s.words.push_back(option);
        }
        s.words.push_back(kEndOfOptions);
        s.words.push_back(kPictureToCome);
        std::vector<char*> argv;
        for (std::string& w : s.words) argv.push_back(w.data());
        Lines ln{&s.text};
        Errors err;
        const int rc = read_options(s.cfg, s.tune, ln, err, static_cast<int>(argv.size()), argv.data());
        s.cfg.arg = nullptr;  // pointed into words
        s.answered = rc == kOptionsAnswered;
        return Error{rc > 0 ? rc : 0, err.take()};
    });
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
    std::unique_ptr<::Run> run;  // made inside the guard: its large parts may not fit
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
    s.error = guarded([&] {
        s.file = file;
        s.text = settings.standard_output();
        s.run = std::make_unique<::Run>();
        ::Run& run = *s.run;
        run.report.start = clock_ms();
        run.settings = settings.state_->cfg;
        run.settings.arg = s.file.c_str();
        if (run.settings.outdir) {
            s.outdir = run.settings.outdir;
            run.settings.outdir = s.outdir.c_str();
        }
        run.tuning = settings.state_->tune;
        run.lines.kept = &s.text;
        const int rc = set_up_run(run, s.outs, s.pictures);
        return Error{rc, run.errors.take()};
    });
}

Picture::~Picture() = default;
Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;
const Error& Picture::error() const { return state_->error; }
const std::string& Picture::standard_output() const { return state_->text; }

Result encode(Picture& picture) {
    Picture::State& s = *picture.state_;
    Result result;
    if (!s.error && s.encoded) s.error = refusal("the picture is encoded already");
    if (!s.error) {
        s.error = guarded([&] {
            work_run(*s.run, s.outs, s.pictures.bmp, s.pictures.bmp2, blocks_in_order(s.run->blocks));
            return Error{};
        });
        s.encoded = !s.error;
    }
    if (s.error) {
        result.exit_status = s.error.status;
        result.error = s.error.text;
        return result;
    }
    result.standard_output = s.text;
    for (const char* name : output_files(s.run->settings, s.outs)) result.files.emplace_back(name);
    return result;
}

Error write_files(Picture& picture) {
    Picture::State& s = *picture.state_;
    if (s.error) return s.error;
    if (!s.encoded) return refusal("the picture is not encoded yet; nothing written");
    return guarded([&] { return Error{write_run(*s.run, s.outs), s.run->errors.take()}; });
}

int command_line(int argc, char** argv) {
    guard_process();
    const char* program = argc > 0 ? argv[0] : kProgram;
    // The run's error lines reach the standard error as they come, between the
    // standard-output lines the run prints meanwhile. fprintf, not fwrite: the
    // Windows run-time library gives stderr a buffer of its own on its first fwrite,
    // which would hold the lines back until the end.
    const auto show = [](const std::string& lines) { std::fprintf(stderr, "%s", lines.c_str()); };
    int rc = 1;
    try {
        rc = run_encoder(argc, argv, show);
    } catch (const AllocationFailure& failure) {
        show(failure.what());
    } catch (const std::bad_alloc&) {
        // A tight address-space limit: a buffer of the standard library could not grow.
        std::fprintf(stderr, "%s: not enough memory\n", program);
    }
    return standard_output_lost(program) ? 1 : rc;
}

}  // namespace tavrim
