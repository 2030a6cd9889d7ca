// The texture-list table: source and container (see texlist_build.h).
#include "tools/lib/texlist_build.h"
#include "tools/lib/tool_io.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/endian.h"
#include "tools/lib/container.h"

namespace {

// Accepts a word only if all of it is a decimal number: "12x" stops at the x and fails. errno is
// cleared first because strtoll reports overflow only through it. *v is written even on failure.
bool integer(const std::string& t, long long* v) {
    char* end = nullptr;
    errno = 0;
    *v = std::strtoll(t.c_str(), &end, 10);
    return !t.empty() && end && *end == 0 && errno == 0;
}

}  // namespace

// Fills a local table and copies it to *out only at the end, so a refused source leaves *out as it
// was.
bool texlistParse(const std::string& text, const std::string& file, TexListTable* out, std::string* err) {
    TexListTable t;
    std::istringstream lines(text);
    std::string line;
    int ln = 0;
    auto fail = [&](const std::string& m) {
        if (err) *err = file + ":" + std::to_string(ln) + ": " + m;
        return false;
    };
    while (std::getline(lines, line)) {
        ln++;
        const std::vector<std::string> w = toolSourceWords(line);
        if (w.empty()) continue;
        long long v;
        if (w[0] == "sets") {
            // Zero means no sets line has been seen yet, which works because the count must be at
            // least 1.
            if (t.sets != 0) return fail("a second sets line");
            if (w.size() != 2 || !integer(w[1], &v) || v < 1 || v > 100000) return fail("sets needs a count of 1..100000");
            t.sets = s32(v);
            continue;
        }
        if (t.sets == 0) return fail("the first line must be sets N");
        if (!integer(w[0], &v) || v < 0 || v >= t.sets) return fail("set " + w[0] + " outside 0.." + std::to_string(t.sets - 1));
        const s32 set = s32(v);
        if (t.rows.count(set)) return fail("set " + w[0] + " listed twice");
        if (w.size() < 2) return fail("set " + w[0] + " without labels");
        // 66 words are the set number and 65 labels.
        if (w.size() > 66) return fail("set " + w[0] + " has more than 65 labels");
        std::vector<s32> labels;
        for (size_t i = 1; i < w.size(); i++) {
            if (!integer(w[i], &v) || v < 1 || v > 49999) return fail("label " + w[i] + " outside 1..49999");
            labels.push_back(s32(v));
        }
        t.rows[set] = labels;
    }
    if (t.sets == 0) return fail("no sets line");
    *out = t;
    return true;
}

std::vector<u8> texlistBuild(const TexListTable& t, std::string* err) {
    DcSection s;
    s.count = u32(t.sets);
    s.data.assign(4 * size_t(t.sets), 0);
    // Empty sets share one zero word at the end.
    std::vector<u32> at(size_t(t.sets), 0);
    // With 3 sets and only set 1 listed as 10001, 10002, the address table fills bytes 0 to 11,
    // the run with its ending zero 12 to 23, and the shared zero word sits at 24.
    for (const auto& [set, labels] : t.rows) {
        if (set < 0 || set >= t.sets) continue;
        // Kept as an offset, not a pointer, since the buffer moves as it grows.
        at[size_t(set)] = u32(s.data.size());
        for (s32 l : labels) {
            s.data.resize(s.data.size() + 4);
            put_be32(&s.data[s.data.size() - 4], u32(l));
        }
        s.data.insert(s.data.end(), 4, 0);
    }
    const u32 empty = u32(s.data.size());
    s.data.insert(s.data.end(), 4, 0);
    // Pairs each set's table slot at 4 * i with its run's offset; in the example above, slots 0, 4
    // and 8 get 24, 12 and 24.
    for (s32 i = 0; i < t.sets; i++) s.pointers.push_back({u32(4 * i), 0, t.rows.count(i) ? at[size_t(i)] : empty});
    return dcBuild({s}, err);
}
