// What the C3 packer tells a front end: the input's length when it starts, then
// the input position after every literal run it writes on its own (127 bytes, or
// the end of the input) and at every match, each match followed by a pump.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <vector>

#include "pacc3.h"
#include "packer_test_support.h"

namespace {

// A progress report with its position, or a pump.
struct Event {
    std::uint32_t position;
    bool operator==(const Event&) const = default;
};
constexpr Event pump = {UINT32_MAX};
void PrintTo(const Event& e, std::ostream* os) {
    if (e == pump) *os << "pump";
    else *os << "progress " << e.position;
}

struct HookLog {
    std::vector<std::uint32_t> starts;
    std::vector<Event> events;
    Pacc3Hooks hooks{[this](std::uint32_t length) { starts.push_back(length); },
                     [this](std::uint32_t position) { events.push_back({position}); },
                     [this] { events.push_back(pump); }};
};

// The events a stream implies: its tokens replayed, the position counted in output bytes.
std::vector<Event> expected_events(const Bytes& stream, std::uint32_t length) {
    std::vector<Event> events;
    std::uint32_t out = 0;
    for (std::size_t rd = 0; stream[rd] != 0;) {
        const std::uint8_t t = stream[rd];
        if (t < 0x80) {
            out += t;
            rd += 1u + t;
            if (t == 127 || out == length) events.push_back({out});
            continue;
        }
        events.push_back({out});
        events.push_back(pump);
        out += (t & 0x3F) + (t < 0xC0 ? 3u : 4u);
        rd += t < 0xC0 ? 2 : 3;
    }
    return events;
}

TEST(Pacc3Hooks, LengthThenPositionAtRunsAndMatches) {
    // Ends on 200 different bytes, so the last run is written by the literal step.
    Bytes input = mixed_bytes(35000, 61);
    for (int i = 0; i < 200; ++i) input.push_back(static_cast<std::uint8_t>(i * 151 + 17));
    HookLog log;
    pacc3_hooks = &log.hooks;
    const Bytes stream = core_pack(Method::c3, input);
    pacc3_hooks = nullptr;

    EXPECT_EQ(log.starts, std::vector<std::uint32_t>{35200});
    const std::vector<Event> expected = expected_events(stream, 35200);
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.events.back(), Event{35200});
    EXPECT_GT(std::count(expected.begin(), expected.end(), pump), 100);
}

TEST(Pacc3Hooks, TinyFileOnlyStarts) {
    HookLog log;
    pacc3_hooks = &log.hooks;
    core_pack(Method::c3, {1, 2});
    pacc3_hooks = nullptr;
    EXPECT_EQ(log.starts, std::vector<std::uint32_t>{2});
    EXPECT_TRUE(log.events.empty());
}

}  // namespace
