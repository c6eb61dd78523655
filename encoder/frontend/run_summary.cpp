// The lines a run ends with on a terminal: the files it wrote and how near the
// pictures the Atari shows come to the input.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "../output/output.h"
#include "frontend.h"

double psnr_db(long long squared_errors, long long values) {
    if (squared_errors == 0) return INFINITY;
    const double mean = static_cast<double>(squared_errors) / static_cast<double>(values);
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

namespace {

constexpr int kSsimWindow = 11;      // window side, in pixels
constexpr double kSsimSigma = 1.5;   // of the window's Gaussian weights
// The constants that keep SSIM's quotients away from zero, for values on the
// 0..255 scale.
constexpr double kSsimC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kSsimC2 = (0.03 * 255) * (0.03 * 255);

// The Gaussian weights of a window's rows and columns, adding up to 1.
std::array<double, kSsimWindow> window_weights() {
    std::array<double, kSsimWindow> w;
    double sum = 0;
    for (int k = 0; k < kSsimWindow; ++k) {
        const double d = k - kSsimWindow / 2;
        sum += w[k] = std::exp(-d * d / (2 * kSsimSigma * kSsimSigma));
    }
    for (double& v : w) v /= sum;
    return w;
}

// The weighted mean of `plane` over every window that lies inside the picture,
// window by window from the top left: along the lines, then down the columns.
std::vector<double> window_means(const std::vector<double>& plane, int width, int height) {
    const std::array<double, kSsimWindow> w = window_weights();
    const int across = width - kSsimWindow + 1, down = height - kSsimWindow + 1;
    std::vector<double> along(static_cast<size_t>(height) * across), means(static_cast<size_t>(down) * across);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < across; ++x) {
            double sum = 0;
            for (int k = 0; k < kSsimWindow; ++k) sum += w[k] * plane[static_cast<size_t>(y) * width + x + k];
            along[static_cast<size_t>(y) * across + x] = sum;
        }
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            double sum = 0;
            for (int k = 0; k < kSsimWindow; ++k) sum += w[k] * along[static_cast<size_t>(y + k) * across + x];
            means[static_cast<size_t>(y) * across + x] = sum;
        }
    return means;
}

// Calls visit(i, shown, input) for every pixel, i counting them line by line from
// the top left, with the colour a picture shows there and the input's.
template <typename Visit>
void each_pixel(const Targets& tgt, const Timing& tim, const PreviewColour& colour, int field, Visit visit) {
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 1; x <= tim.largeur; ++x) {
            int shown[3];
            colour(x, y, field, shown);
            const int input[3] = {tgt.paletteOriginaleR[x - 1][y], tgt.paletteOriginaleV[x - 1][y],
                                  tgt.paletteOriginaleB[x - 1][y]};
            visit((y - 1) * tim.largeur + (x - 1), shown, input);
        }
}

// A picture's colours (those its preview shows, written or not) against the input's.
double psnr_against_input(const Targets& tgt, const Timing& tim, const PreviewColour& colour, int field) {
    long long sum = 0;
    each_pixel(tgt, tim, colour, field, [&](int, const int* shown, const int* input) {
        for (int c = 0; c < 3; ++c) sum += static_cast<long long>(shown[c] - input[c]) * (shown[c] - input[c]);
    });
    return psnr_db(sum, 3LL * tim.largeur * tgt.height);
}

double luma(const int* rgb) { return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]; }

double ssim_against_input(const Targets& tgt, const Timing& tim, const PreviewColour& colour, int field) {
    std::vector<double> shown_luma(static_cast<size_t>(tim.largeur) * tgt.height), input_luma(shown_luma.size());
    each_pixel(tgt, tim, colour, field, [&](int i, const int* shown, const int* input) {
        shown_luma[i] = luma(shown);
        input_luma[i] = luma(input);
    });
    return ssim_luma(shown_luma, input_luma, tim.largeur, tgt.height);
}

}  // namespace

double ssim_luma(const std::vector<double>& a, const std::vector<double>& b, int width, int height) {
    if (width < kSsimWindow || height < kSsimWindow) return NAN;
    std::vector<double> aa(a.size()), bb(a.size()), ab(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        aa[i] = a[i] * a[i];
        bb[i] = b[i] * b[i];
        ab[i] = a[i] * b[i];
    }
    const std::vector<double> ma = window_means(a, width, height), mb = window_means(b, width, height);
    const std::vector<double> maa = window_means(aa, width, height), mbb = window_means(bb, width, height);
    const std::vector<double> mab = window_means(ab, width, height);
    double sum = 0;
    for (size_t i = 0; i < ma.size(); ++i) {
        const double va = maa[i] - ma[i] * ma[i], vb = mbb[i] - mb[i] * mb[i], cov = mab[i] - ma[i] * mb[i];
        sum += (2 * ma[i] * mb[i] + kSsimC1) * (2 * cov + kSsimC2) /
               ((ma[i] * ma[i] + mb[i] * mb[i] + kSsimC1) * (va + vb + kSsimC2));
    }
    return sum / static_cast<double>(ma.size());
}

void print_run_summary(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec,
                       const Diffusion& dif, const Outputs& outs) {
    const PreviewColour first_pass = [&](int x, int y, int field, int rgb[3]) { first_pass_colour(rec, x, y, field, rgb); };
    const PreviewColour diffused = [&](int x, int y, int field, int rgb[3]) { diffused_colour(dif, x, y, field, rgb); };
    std::fputs("wrote", stderr);
    for (const std::string& name : outs.writtenOutputs) std::fprintf(stderr, " %s", name.c_str());
    if (outs.writtenOutputs.empty()) std::fputs(" nothing", stderr);
    std::fprintf(stderr, "\nPSNR against %s: first pass %.2f dB, error-diffused %.2f dB\n", cfg.arg,
                 psnr_against_input(tgt, tim, first_pass, 1), psnr_against_input(tgt, tim, diffused, 0));
    const double first_ssim = ssim_against_input(tgt, tim, first_pass, 1);
    const double diffused_ssim = ssim_against_input(tgt, tim, diffused, 0);
    if (!std::isnan(first_ssim))
        std::fprintf(stderr, "SSIM on luma against %s: first pass %.4f, error-diffused %.4f\n", cfg.arg, first_ssim,
                     diffused_ssim);
}
