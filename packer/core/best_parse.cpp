// Optimal parse: parse_cost[i] is the fewest stream bytes that encode sto[0 .. i)
// as whole tokens. A match form that offers length L at position p offers every
// length from its shortest up to L at the same distance, so the longest match of
// each form is all the finder has to tell. Literal runs are weighed through the
// smallest parse_cost[j] - j over the last 127 positions, kept in a queue.
#include "best_parse.h"

#include <algorithm>

#include "match_finder.h"
#include "packer_state.h"
#include "packing.h"
#include "tree_matches.h"

namespace {

constexpr std::uint32_t longest_run = longest_literal_run;
constexpr std::uint32_t unreachable = UINT32_MAX;
constexpr std::uint8_t literal_step = 0xFF;  // parse_form of a literal run

// A match token the parse may use: the scan that finds it, its shortest length and
// its size in the stream. Forms are listed cheapest first.
struct ParseForm {
    MatchScan scan;
    std::uint32_t min_len, token_bytes;
};
constexpr ParseForm c2_forms[] = {{scan_c2, c2_min_len, 2}};
constexpr ParseForm c3_forms[] = {{scan_c3_short, c3_short_form.min_len, 2},
                                  {scan_c3_long, c3_long_form.min_len, 3}};

std::uint32_t parse_cost[sto_size + 1];
std::uint8_t parse_len[sto_size + 1];   // input bytes of the last token of the best parse of [0, i)
std::uint8_t parse_form[sto_size + 1];  // its form: an index into the forms, or literal_step
std::uint32_t token_start[sto_size + 1];

// The positions that may start the last literal run, oldest first, with increasing
// parse_cost[j] - j, in a ring with room for all of them.
constexpr std::uint32_t queue_size = 2 * longest_run;
std::uint32_t run_queue[queue_size];
std::uint32_t queue_head, queue_tail;

std::int64_t run_key(std::uint32_t j) { return std::int64_t(parse_cost[j]) - j; }

void queue_push(std::uint32_t j) {
    while (queue_tail != queue_head && run_key(run_queue[(queue_tail - 1) % queue_size]) >= run_key(j))
        --queue_tail;
    run_queue[queue_tail++ % queue_size] = j;
}

// Best literal run ending at i: the queue front, once runs over 127 bytes are gone.
void weigh_literal_run(std::uint32_t i) {
    while (queue_head != queue_tail && run_queue[queue_head % queue_size] + longest_run < i) ++queue_head;
    if (queue_head == queue_tail) return;
    const std::uint32_t j = run_queue[queue_head % queue_size];
    const std::uint32_t cost = parse_cost[j] + 1 + (i - j);
    if (cost < parse_cost[i]) {
        parse_cost[i] = cost;
        parse_len[i] = static_cast<std::uint8_t>(i - j);
        parse_form[i] = literal_step;
    }
}

// Offers every match that starts at p; a costlier form only for lengths the cheaper
// ones cannot reach.
template <std::size_t N>
void weigh_matches(const ParseForm (&forms)[N], std::uint32_t p) {
    std::uint32_t covered = 0;
    for (std::size_t f = 0; f < N; ++f) {
        const std::uint32_t longest = longest_len[forms[f].scan][p];
        const std::uint32_t cost = parse_cost[p] + forms[f].token_bytes;
        for (std::uint32_t len = std::max(forms[f].min_len, covered + 1); len <= longest; ++len) {
            if (cost >= parse_cost[p + len]) continue;
            parse_cost[p + len] = cost;
            parse_len[p + len] = static_cast<std::uint8_t>(len);
            parse_form[p + len] = static_cast<std::uint8_t>(f);
        }
        covered = std::max(covered, longest);
    }
}

// The opening literal run holds at least the first `opening` bytes: no token ends
// inside it, and matches start after it.
template <std::size_t N>
void solve(const ParseForm (&forms)[N], std::uint32_t opening) {
    std::fill_n(parse_cost, unclen + 1, unreachable);
    parse_cost[0] = 0;
    queue_head = queue_tail = 0;
    for (std::uint32_t i = 0; i <= unclen; ++i) {
        if (i > 0 && parse_cost[i - 1] != unreachable) queue_push(i - 1);
        if (i > 0 && i < opening) continue;
        if (i > 0) weigh_literal_run(i);
        if (i >= opening && i < unclen) weigh_matches(forms, i);
    }
}

// Walks the best parse back from the end, then writes its tokens in order.
template <std::size_t N, typename EmitMatch>
void write_parse(const ParseForm (&forms)[N], EmitMatch emit_match) {
    std::uint32_t tokens = 0;
    for (std::uint32_t i = unclen; i > 0; i -= parse_len[i]) token_start[tokens++] = i;
    std::uint32_t from = 0;
    while (tokens > 0) {
        const std::uint32_t to = token_start[--tokens];
        if (parse_form[to] == literal_step) {
            lpos = from;
            upos = to;
            litc = static_cast<std::int8_t>(to - from);
            flush_literals();
        } else {
            emit_match(parse_form[to], to - from, longest_dist[forms[parse_form[to]].scan][from]);
        }
        from = to;
    }
    upos = unclen;
}

// The work that the exact match search of all the forms together may do, in chain
// candidates (find_longest), is worked out from what the described scan did on the
// same input, so that a run stays within about ten times the scan's time: that time
// grows with the input's length (building the chains), the candidates the scan looked
// at and the length of its stream (writing and checking it), and --best's fixed costs
// (the scan itself, the parse, the bounded search) take two to four times it. Each
// term gets its share of the rest: at the size limit, runs of 62 zero bytes between
// unique pairs (a cheap scan, an endless exact search) take about 8.5 times the scan's
// time, runs of 70 (a scan looking at 800 candidates per byte) about 8. Real input
// needs less than it is given: m68k code 52 per byte, bytes of two values 185 with 22
// scan candidates per byte, text-like words with runs and copies 213 with 6 and a
// stream of half the input.
constexpr std::uint64_t work_per_byte = 112;
constexpr std::uint64_t work_per_greedy_step = 8;
constexpr std::uint64_t work_per_stream_byte = 128;
constexpr std::uint32_t smallest_work_length = 65536;

KeptStream kept_greedy;

// Packs with the described scan, keeps its stream and gives the work allowed to the
// exact search of the match forms.
std::uint64_t pack_greedy(void (*greedy)()) {
    match_steps = 0;
    greedy();
    keep_stream(kept_greedy);
    return work_per_byte * std::max(unclen, smallest_work_length) + work_per_greedy_step * match_steps +
           work_per_stream_byte * clen;
}

// Where the search ran out of work, the parse may miss longer matches that the
// described scan took: its stream is then kept when it is shorter.
void keep_the_shorter() {
    if (kept_greedy.length < clen) restore_stream(kept_greedy);
}

// The exact search and the parse, once pack_greedy has packed with the described
// scan, whose chains (those of its longest cap, the last form's) the search reuses.
template <std::size_t N, typename EmitMatch>
void pack_best_after_greedy(const ParseForm (&forms)[N], std::uint32_t opening, int method,
                            std::uint64_t work_left, EmitMatch emit_match) {
    best_search_exact = true;
    if (begin_packing(opening)) {
        rewind_matches();
        for (const ParseForm& form : forms)
            best_search_exact = find_longest(form.scan, work_left) && best_search_exact;
        solve(forms, opening);
        write_parse(forms, emit_match);
    }
    finish_packing(method);
    if (!best_search_exact) keep_the_shorter();
}

void emit_c3_form(std::uint8_t form, std::uint32_t len, std::uint32_t distance) {
    emit_c3_match(form == 0 ? c3_short_form : c3_long_form, len, distance);
}

// The work that pacc3_scan allowed the search that pacc3_best_after_scan does.
std::uint64_t scan_work = 0;

}  // namespace

bool best_search_exact = true;

void pacc2_best() {
    pack_best_after_greedy(c2_forms, c2_opening, method_c2, pack_greedy(pacc2),
                           [](std::uint8_t, std::uint32_t len, std::uint32_t distance) { emit_c2_match(len, distance); });
}

void pacc3_best() {
    pacc3_scan();
    pacc3_best_after_scan();
}

void pacc3_scan() { scan_work = pack_greedy(pacc3); }

void pacc3_best_after_scan() { pack_best_after_greedy(c3_forms, c3_opening, method_c3, scan_work, emit_c3_form); }
