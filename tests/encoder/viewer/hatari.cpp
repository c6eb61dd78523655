/*
 * Drives Hatari as a separate process and judges the frames it saves. A debugger file written into
 * the test's folder tells the emulator when to take each frame. One path runs through the shell
 * and blocks until the emulator quits; the other spawns it directly, watches its log for the
 * finished shot, sends a key and waits for the end. The saved frames are then compared with a
 * preview pixel by pixel.
 */
#include "hatari.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "test_support.h"

extern char** environ;

namespace hatari {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320, kHeight = 200, kBmpHeader = 54;
// One deadline of this length covers both waits of press_key, for the shot and for the end.
constexpr auto kPatience = std::chrono::seconds(60);

// The program stays the last argument: press_key inserts its extra option just before it.
std::vector<std::string> arguments(const std::string& commands, const std::string& program, Machine machine,
                                   bool fast = true) {
    // No frame skipped: without --fast-forward Hatari keeps to real time and, on a busy
    // host, skips drawing frames, so a screen dump could show an earlier frame.
    return {HATARI_BIN, "--tos", "none", "--machine", machine == Machine::St ? "st" : "ste", "--memsize",
            machine == Machine::Ste4MiB ? "4" : "1", "--fast-forward", fast ? "on" : "off", "--frameskips", "0",
            "--drive-led", "off", "--sound", "off", "--borders", "off", "--statusbar", "off", "--zoom", "1", "--max-width", "320",
            "--max-height", "200", "--parse", commands, program};
}

// The debugger file: shot i is taken when VBL frame + i starts (the breakpoint holds
// for the whole frame, so once); after the last one `after` runs.
std::string write_commands(const std::string& dir, const std::vector<std::string>& shots, int frame,
                           const std::string& lines, const std::string& after) {
    // With two shots from frame 50, shot0.ini runs at VBL 50 and continues with "c", and shot1.ini
    // runs at VBL 51 and ends with `after`.
    const std::string commands = dir + "/commands.ini";
    std::ofstream list(commands);
    for (size_t i = 0; i < shots.size(); ++i) {
        const std::string shot_file = dir + "/shot" + std::to_string(i) + ".ini";
        std::ofstream(shot_file) << "screenshot " << shots[i] << "\n" << (i + 1 < shots.size() ? "c" : after) << "\n";
        list << "b VBL = " << frame + i << " :once :file " << shot_file << "\n";
    }
    list << lines;
    return commands;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The single quotes keep the shell from splitting or expanding an argument, which must hold no
// single quote itself.
std::string quoted(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += "'" + a + "' ";
    return line;
}

}  // namespace

bool installed() { return std::string(HATARI_BIN).size() > 0 && fs::exists(HATARI_BIN); }

std::string take_frames(const std::string& dir, const std::string& program, const std::vector<std::string>& shots,
                        int frame, Machine machine) {
    const std::string commands = write_commands(dir, shots, frame, "", "quit");
    const std::string log = dir + "/hatari.log";
    // The timeout ends an emulator that never reaches its last frame. The exit status is not used;
    // a caller looks for the shot files instead.
    const std::string line = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 " +
                             quoted(arguments(commands, program, machine, shots.size() == 1)) + " >'" + log + "' 2>&1 </dev/null";
    std::system(line.c_str());
    return slurp(log);
}

KeyRun press_key(const std::string& dir, const std::string& program, const std::string& shot, int frame,
                 const std::string& debugger_lines) {
    const std::string commands = write_commands(dir, {shot}, frame, debugger_lines, "c");
    const std::string fifo = dir + "/commands.fifo", log = dir + "/hatari.log";
    std::vector<std::string> args = arguments(commands, program, Machine::Ste);
    args.insert(args.end() - 1, {"--cmd-fifo", fifo});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged from here until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error shares the open log with standard output, so neither overwrites the other;
    // this must follow the action that opens descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, HATARI_BIN, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    KeyRun run{false, false, ""};
    if (spawned != 0) return run;

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    // waitpid gives 0 only while the child runs. The call that sees it end also reaps it, and
    // later calls give -1, so the answer stays false.
    auto running = [&] { return waitpid(pid, &status, WNOHANG) == 0; };
    while (running() && std::chrono::steady_clock::now() < deadline &&
           slurp(log).find("Screen dump to") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop also stops on the deadline or when the emulator ends, so the log decides whether
    // the shot was taken.
    run.shot = slurp(log).find("Screen dump to") != std::string::npos;
    if (run.shot) {
        // The temporary stream closes at the end of the statement, which sends the line at once.
        std::ofstream(fifo) << "hatari-event keypress 57\n";  // the space bar
        while (std::chrono::steady_clock::now() < deadline && running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at the deadline: kill it, then wait without WNOHANG so that no zombie is left.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else {
        // An emulator that ended before any shot does not count as ended by the key.
        run.ended = run.shot;
    }
    run.log = slurp(log);
    return run;
}

Difference compare_frames(const std::string& shot, const std::string& preview, Machine machine) {
    const std::vector<uint8_t> a = testsupport::read_file(shot), b = testsupport::read_file(preview);
    constexpr size_t kRow = kWidth * 3;
    // The low two bytes of the BMP height, low byte first: 137 lines are stored as 137 and 0.
    const int lines = b.size() > 26 ? b[22] | (b[23] << 8) : 0;
    // A full frame is 54 + 960 * 200 = 192054 bytes. Any mismatch gives -1 pixels, which a test
    // for 0 rejects.
    if (a.size() != kBmpHeader + kRow * kHeight || lines < 1 || lines > kHeight ||
        b.size() != kBmpHeader + kRow * lines)
        return {-1, "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size())};
    const uint8_t black[3] = {0, 0, 0};
    Difference d{0, ""};
    std::map<int, int> columns;
    std::ostringstream where;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Rows are stored from the bottom up: the top line, y = 0, is row 199 of the shot and
            // row 136 of a 137-line preview.
            const uint8_t* shown = &a[kBmpHeader + (kHeight - 1 - y) * kRow + 3 * x];
            const uint8_t* wanted = y < lines ? &b[kBmpHeader + (lines - 1 - y) * kRow + 3 * x] : black;
            auto same = [&](uint8_t shown, uint8_t wanted) {
                // On a plain ST level 7 is 119 in the preview, 119 / 17 / 2 = 3, and matches a
                // shown 102, as 102 / 34 = 3.
                return machine == Machine::St ? shown / 34 == wanted / 17 / 2 : shown == wanted;
            };
            if (std::equal(shown, shown + 3, wanted, same)) continue;
            ++columns[x];
            // All differing pixels are counted, but only the first five are described.
            if (++d.pixels <= 5) where << "(" << x << "," << y << ") ";
        }
    if (d.pixels) {
        where << columns.size() << " columns:";
        int shown = 0;
        // An entry such as 12x3 means three differing pixels in column 12; the first 24 columns
        // are listed, from the left.
        for (const auto& [x, n] : columns)
            if (++shown <= 24) where << " " << x << "x" << n;
    }
    d.where = where.str();
    return d;
}

}  // namespace hatari
