// The caravan map source to its container sections (see caravan_build.h).
#include "tools/lib/caravan_build.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

// Turns line-based text into big-endian record sections, once for a map and once for a prize list.
// Both parsers split a line with statement(), range-check its words with number() and collect rows
// in a Table, whose section() pads and serialises them. Rules about the whole text, such as the
// row count or a cell's event number, wait for the end of input. The caller's section list changes
// only after every check has passed, so a refused text leaves it as it was.
constexpr int kGrid = 10;
// Cell steps for directions 0-7, y growing downwards. The opposite of d is (d + 4) % 8, which the
// road marking relies on.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// These bits share the road word with direction bits 0-7, so they must stay clear of them.
constexpr u32 kGoal = 0x40000000u, kAnchor = 0x80000000u;

// Base 0 accepts decimal, 0x hex and leading-0 octal, so 010 reads as 8. errno is cleared first
// because strtoll sets it on overflow but does not reset it on success.
bool number(const std::string& t, long long lo, long long hi, long long* out) {
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The words of a source line, its comment dropped.
std::vector<std::string> statement(std::string line) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    return tok;
}

void put32(std::vector<u8>& d, u32 v) {
    for (int s = 24; s >= 0; s -= 8) d.push_back(u8(v >> s));
}

// A table of fixed records of `words` words; a record given in part is padded with zeros.
struct Table {
    int words;
    std::vector<std::vector<s32>> rows;
    // The terminator is one all-zero record and is included in count: three rows of 8 words give
    // count 4 and 128 bytes.
    DcSection section(bool terminator) const {
        DcSection s;
        for (const auto& r : rows)
            for (int i = 0; i < words; i++) put32(s.data, u32(i < int(r.size()) ? r[i] : 0));
        if (terminator)
            for (int i = 0; i < words; i++) put32(s.data, 0);
        s.count = u32(rows.size() + (terminator ? 1 : 0));
        return s;
    }
};

}  // namespace

bool caravanParseMap(const std::string& src, std::vector<DcSection>& out, std::string* err) {
    s32 value[kGrid * kGrid] = {};
    u32 road[kGrid * kGrid] = {};
    // events starts with one empty row, which section() pads to 20 zero words. It is record 0, so
    // the first event line becomes record 1.
    Table events{20, {{}}}, roads{8, {}}, targets{7, {}}, appear{16, {}};
    int rows = 0, line_no = 0;
    std::istringstream in(src);
    std::string line;
    auto fail = [&](const std::string& why) {
        if (err != nullptr) *err = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        line_no++;
        const std::vector<std::string> tok = statement(line);
        if (tok.empty()) continue;
        const std::string& op = tok[0];
        if (op == "row") {
            if (rows >= kGrid) return fail("more than ten rows");
            if (tok.size() != kGrid + 1) return fail("a row holds ten cells");
            for (int x = 0; x < kGrid; x++) {
                std::string t = tok[1 + x];
                u32 marks = 0;
                // Marks are peeled off the end, so both may follow a cell in either order: 12!G!A
                // leaves 12 and sets both high bits.
                while (t.size() > 2 && t[t.size() - 2] == '!') {
                    const char m = t.back();
                    if (m == 'G') marks |= kGoal;
                    else if (m == 'A') marks |= kAnchor;
                    else return fail("unknown mark in " + tok[1 + x]);
                    t.resize(t.size() - 2);
                }
                long long v = 0;
                if (t == ".") v = 0;
                else if (t == "S") v = 1000;
                else if (t == "W") v = 1001;
                else if (!number(t, 1, 999, &v)) return fail("bad cell " + tok[1 + x]);
                value[x + kGrid * rows] = s32(v);
                road[x + kGrid * rows] |= marks;
            }
            rows++;
        } else if (op == "path" || op == "oneway") {
            long long x, y, d, n;
            if (tok.size() != 5 || !number(tok[1], 0, kGrid - 1, &x) || !number(tok[2], 0, kGrid - 1, &y) ||
                !number(tok[3], 0, 7, &d) || !number(tok[4], 1, kGrid, &n))
                return fail(op + " X Y DIR LEN");
            const long long ex = x + n * kDx[d], ey = y + n * kDy[d];
            // Checking the far end is enough, since the other cells of a straight run lie between
            // its two ends.
            if (ex < 0 || ex >= kGrid || ey < 0 || ey >= kGrid) return fail("the road leaves the grid");
            // "path 2 3 0 2" sets bit 0 in (2, 3) and (3, 3) and bit 4 in (3, 3) and (4, 3),
            // giving 0x01, 0x11 and 0x10. With oneway the last step sets no return bit, so (4, 3)
            // stays unmarked.
            for (long long k = 0; k < n; k++) {
                road[(x + k * kDx[d]) + kGrid * (y + k * kDy[d])] |= 1u << d;
                if (op == "path" || k + 1 < n)
                    road[(x + (k + 1) * kDx[d]) + kGrid * (y + (k + 1) * kDy[d])] |= 1u << ((d + 4) % 8);
            }
        } else if (op == "event" || op == "road" || op == "target" || op == "appear") {
            Table& t = op == "event" ? events : op == "road" ? roads : op == "target" ? targets : appear;
            // a road condition's second word is not read: the source leaves it out
            const int words = op == "road" ? t.words - 1 : t.words;
            if (tok.size() < 2 || int(tok.size()) - 1 > words) return fail(op + " takes 1 to " + std::to_string(words) + " words");
            std::vector<s32> r;
            for (size_t i = 1; i < tok.size(); i++) {
                long long v = 0;
                // The range takes signed and unsigned spellings of a 32-bit word: -1 and
                // 0xFFFFFFFF store the same bits.
                if (!number(tok[i], -2147483648LL, 4294967295LL, &v)) return fail("bad number " + tok[i]);
                r.push_back(s32(u32(v)));
            }
            if (r[0] == 0) return fail(op + " with a first word of 0 would end its table");
            if (op == "road") {
                if (r.size() < 2 || r[1] < 0 || r[1] > 7) return fail("road direction outside 0-7");
                // The zero fills the unread second word and moves the direction to the third, so
                // seven source words make the eight-word record.
                r.insert(r.begin() + 1, 0);
            }
            t.rows.push_back(r);
        } else {
            return fail("unknown statement " + op);
        }
    }
    line_no = 0;
    if (rows != kGrid) return fail("the grid needs ten rows");
    for (int i = 0; i < kGrid * kGrid; i++) {
        const s32 v = value[i];
        // Values 1000 and 1001 are not event numbers. Two event lines make three rows, so a cell
        // of 3 is refused. The test waits until here so that event lines may follow the grid.
        if (v > 0 && v < 1000 && size_t(v) >= events.rows.size())
            return fail("cell (" + std::to_string(i % kGrid) + ", " + std::to_string(i / kGrid) + ") names event " +
                        std::to_string(v) + " outside the table");
    }
    out.clear();
    out.push_back(events.section(false));
    out.push_back(roads.section(true));
    DcSection grid;
    for (int i = 0; i < kGrid * kGrid; i++) {
        put32(grid.data, u32(value[i]));
        put32(grid.data, road[i]);
    }
    grid.count = kGrid * kGrid;
    out.push_back(grid);
    out.push_back(targets.section(true));
    out.push_back(appear.section(true));
    return true;
}

bool caravanParseItems(const std::string& src, std::vector<DcSection>& out, std::string* err) {
    constexpr int kItems = 28;
    Table prizes{3, {}};
    std::vector<s32> closed;  // groups whose run has ended
    int line_no = 0;
    std::istringstream in(src);
    std::string line;
    auto fail = [&](const std::string& why) {
        if (err != nullptr) *err = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    // every rank present in the run that just ended
    auto ranks_complete = [&]() {
        if (prizes.rows.empty()) return true;
        const s32 g = prizes.rows.back()[0];
        unsigned seen = 0;
        // Walks back over the last group only, setting bit 1, 2 or 3 for its ranks; 0xE means all
        // three were seen. A repeated rank is accepted.
        for (auto it = prizes.rows.rbegin(); it != prizes.rows.rend() && (*it)[0] == g; ++it) seen |= 1u << (*it)[2];
        return seen == 0xEu;
    };
    while (std::getline(in, line)) {
        line_no++;
        const std::vector<std::string> tok = statement(line);
        if (tok.empty()) continue;
        if (tok[0] != "prize") return fail("unknown statement " + tok[0]);
        long long g, item, rank;
        if (tok.size() != 4 || !number(tok[1], 0, 999, &g) || !number(tok[2], 0, kItems - 1, &item) ||
            !number(tok[3], 1, 3, &rank))
            return fail("prize GROUP ITEM RANK (item 0-27, rank 1-3)");
        // A new group number ends the previous run. For groups 5 5 5 7 7 7 5, the final 5 is found
        // in closed and refused.
        if (!prizes.rows.empty() && prizes.rows.back()[0] != s32(g)) {
            if (!ranks_complete()) return fail("group " + std::to_string(prizes.rows.back()[0]) + " lacks a rank");
            closed.push_back(prizes.rows.back()[0]);
        }
        for (s32 c : closed)
            if (c == s32(g)) return fail("group " + std::to_string(g) + " split by another group");
        prizes.rows.push_back({s32(g), s32(item), s32(rank)});
    }
    line_no = 0;
    if (prizes.rows.empty()) return fail("no prizes");
    // No later line follows the last group to trigger its check, so it is made here.
    if (!ranks_complete()) return fail("group " + std::to_string(prizes.rows.back()[0]) + " lacks a rank");
    out.assign(1, prizes.section(false));
    return true;
}
