// The SSIM of the run summary, on planes whose value can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/frontend.h"

namespace {

constexpr int kWidth = 23, kHeight = 14;

std::vector<double> plane(double (*value)(int x, int y)) {
    std::vector<double> p;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p.push_back(value(x, y));
    return p;
}

double busy(int x, int y) { return (x * 37 + y * 91 + x * y * 13) % 256; }

TEST(Ssim, OneForTheSamePlaneAndSymmetric) {
    const std::vector<double> a = plane(busy);
    const std::vector<double> b = plane([](int x, int y) { return std::fmod(busy(x, y) * 0.7 + 40, 256.0); });
    EXPECT_NEAR(ssim_luma(a, a, kWidth, kHeight), 1.0, 1e-12);
    const double ab = ssim_luma(a, b, kWidth, kHeight);
    EXPECT_LT(ab, 0.99);
    EXPECT_DOUBLE_EQ(ab, ssim_luma(b, a, kWidth, kHeight));
}

// Flat planes have no variance, so every window gives the luminance term alone:
// (2 m n + C1) / (m^2 + n^2 + C1) with C1 = (0.01 * 255)^2.
TEST(Ssim, FlatPlanesCompareTheirMeans) {
    const std::vector<double> a = plane([](int, int) { return 100.0; });
    const std::vector<double> b = plane([](int, int) { return 130.0; });
    const double c1 = 2.55 * 2.55;
    EXPECT_NEAR(ssim_luma(a, b, kWidth, kHeight), (2 * 100.0 * 130 + c1) / (100.0 * 100 + 130.0 * 130 + c1), 1e-9);
}

// A plane and its mirror image about its mean: the structure term turns negative.
TEST(Ssim, InvertedContrastIsNegative) {
    const std::vector<double> a = plane([](int x, int y) { return (x + y) % 2 ? 200.0 : 50.0; });
    const std::vector<double> b = plane([](int x, int y) { return (x + y) % 2 ? 50.0 : 200.0; });
    EXPECT_LT(ssim_luma(a, b, kWidth, kHeight), 0);
}

TEST(Ssim, NoneForAPictureSmallerThanAWindow) {
    const std::vector<double> a(kWidth * 10, 7.0);
    EXPECT_TRUE(std::isnan(ssim_luma(a, a, kWidth, 10)));
    const std::vector<double> b(10 * kHeight, 7.0);
    EXPECT_TRUE(std::isnan(ssim_luma(b, b, 10, kHeight)));
}

}  // namespace
