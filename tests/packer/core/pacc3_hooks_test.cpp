// The hooks the dialog plugs into pacc3: the byte bar's range and steps, and the
// message pumping at every match.
#include <gtest/gtest.h>

#include "commands.h"
#include "packer_test_support.h"

namespace {

TEST(Pacc3Hooks, RangeStepsAndPumpAtEveryMatch) {
    unsigned range = 0, steps = 0, pumps = 0;
    Pacc3Hooks hooks{[&](unsigned r) { range = r; }, [&] { ++steps; }, [&] { ++pumps; }};
    pacc3_hooks = &hooks;
    const Bytes stream = core_pack(Method::c3, mixed_bytes(35000, 61));
    pacc3_hooks = nullptr;

    unsigned matches = 0;
    for (std::size_t rd = 0; stream[rd] != 0;) {
        const std::uint8_t t = stream[rd];
        matches += t >= 0x80;
        rd += t < 0x80 ? 1u + t : t < 0xC0 ? 2 : 3;
    }
    EXPECT_EQ(range, 3u);  // one step per 10000 bytes
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(pumps, matches);
    EXPECT_GT(matches, 0u);
}

TEST(Pacc3Hooks, RangeIsSetForATinyFile) {
    unsigned range = 99;
    Pacc3Hooks hooks{[&](unsigned r) { range = r; }, nullptr, nullptr};
    pacc3_hooks = &hooks;
    core_pack(Method::c3, {1, 2});
    pacc3_hooks = nullptr;
    EXPECT_EQ(range, 0u);
}

}  // namespace
