// Literal C2 and C3 packers: plain scans of every candidate with the three- or
// four-byte pre-check, the early stops and the clipping at the end of the input.
#include "reference_scans.h"

namespace {

constexpr std::uint32_t zero_tail = 128;

struct Packer {
    Bytes s;  // the input and a tail of zeros
    std::uint32_t unclen;
    Bytes co;
    std::uint32_t upos = 0, lpos = 0;
    int litc = 0;

    explicit Packer(const Bytes& input) : s(input), unclen(static_cast<std::uint32_t>(input.size())) {
        s.resize(input.size() + zero_tail, 0);
    }
    void run(std::uint32_t from, std::uint32_t count) {
        co.push_back(static_cast<std::uint8_t>(count));
        co.insert(co.end(), s.begin() + from, s.begin() + from + count);
    }
    void flush() {
        run(lpos, static_cast<std::uint32_t>(litc));
        lpos = upos;
        litc = 0;
    }
    void literal() {
        ++upos;
        ++litc;
        if (litc == 127 || upos == unclen) flush();
    }
    bool equal(std::uint32_t a, std::uint32_t b, int n) const {
        for (int i = 0; i < n; ++i)
            if (s[a + i] != s[b + i]) return false;
        return true;
    }
    // Scans candidates first .. upos - nearest: qualifying with `pre` bytes, growing
    // while <= top; top + 1 ends the scan. Returns true when it ended that way.
    bool scan(std::uint32_t window, std::uint32_t nearest, int pre, int top, int& best, std::uint32_t& at) const {
        best = 0;
        for (std::uint32_t look = upos > window ? upos - window : 0; look + nearest <= upos; ++look) {
            if (!equal(look, upos, pre)) continue;
            int nn = pre;
            while (nn <= top && s[look + nn] == s[upos + nn]) ++nn;
            if (nn == top + 1) {
                best = top;
                at = look;
                return true;
            }
            if (nn > best) {
                best = nn;
                at = look;
            }
        }
        return false;
    }
    // Takes a match of len bytes; past the end it is clipped, or becomes the last
    // literal run when no more than keep bytes are left. Returns the length to write, 0 for the run.
    int take(int len, std::uint32_t keep) {
        upos += static_cast<std::uint32_t>(len);
        if (upos <= unclen) return len;
        upos -= static_cast<std::uint32_t>(len);
        const std::uint32_t r = unclen - upos;
        if (r <= keep) {
            run(upos, r);
            upos = unclen;
            return 0;
        }
        upos = unclen;
        return static_cast<int>(r);
    }
    bool tiny(std::uint32_t opening) {
        if (unclen > opening) return false;
        if (unclen > 0) run(0, unclen);
        co.push_back(0);
        return true;
    }
};

}  // namespace

Bytes reference_c2(const Bytes& input) {
    Packer p(input);
    if (p.tiny(3)) return p.co;
    p.upos = p.litc = 3;
    while (p.upos < p.unclen) {
        int ff;
        std::uint32_t lgpos = 0;
        p.scan(1023, 3, 3, 34, ff, lgpos);
        if (ff == 0) {
            p.literal();
            continue;
        }
        if (p.litc > 0) p.flush();
        const std::uint32_t lookbp = p.upos - lgpos;
        const int len = p.take(ff, 2);
        if (len == 0) break;
        p.lpos = p.upos;
        p.co.push_back(static_cast<std::uint8_t>(0x80 | ((lookbp & 0x300) >> 3) | (len - 3)));
        p.co.push_back(static_cast<std::uint8_t>(lookbp & 0xFF));
    }
    p.co.push_back(0);
    return p.co;
}

Bytes reference_c3(const Bytes& input) {
    Packer p(input);
    if (p.tiny(4)) return p.co;
    p.upos = p.litc = 4;
    while (p.upos < p.unclen) {
        int ffs, ff = 0;
        std::uint32_t lgposs = 0, lgpos = 0;
        if (!p.scan(255, 3, 3, 66, ffs, lgposs) && p.upos > 259) p.scan(65535, 190, 4, 67, ff, lgpos);
        if (ff == 0 && ffs == 0) {
            p.literal();
            continue;
        }
        if (p.litc > 0) p.flush();
        if (ff > ffs + 1) {
            const std::uint32_t lookbp = p.upos - lgpos;
            const int len = p.take(ff, 3);
            if (len == 0) break;
            p.lpos = p.upos;
            p.co.push_back(static_cast<std::uint8_t>((len - 4) | 0xC0));
            p.co.push_back(static_cast<std::uint8_t>(lookbp >> 8));
            p.co.push_back(static_cast<std::uint8_t>(lookbp & 0xFF));
        } else {
            const std::uint32_t lookbp = p.upos - lgposs;
            const int len = p.take(ffs, 2);
            if (len == 0) break;
            p.lpos = p.upos;
            p.co.push_back(static_cast<std::uint8_t>((len - 3) | 0x80));
            p.co.push_back(static_cast<std::uint8_t>(lookbp & 0xFF));
        }
    }
    p.co.push_back(0);
    return p.co;
}
