/*
 * Turns the text of an archive list into items whose position gives their label, and puts numbers
 * into the names of numbered runs. discListRead takes the flag words off a line's end, then treats
 * the rest as a run or a single name. A run is expanded through discRunName, and both rely on
 * find_conv to decide what a number conversion is. Labels follow from the order of the lines, so
 * moving a line renumbers files.
 */
#include "tools/lib/disc_list.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "library/klv_file.h"

namespace {

// The one conversion of a run's name: where it starts and ends, its zero flag, width and kind.
struct Conv {
    size_t at = 0, end = 0;
    bool zero = false;
    int width = 0;
    char kind = 0;
};

// c must be freshly made: zero and width are built up from their initial values. "p%03d.bin" gives
// zero true, width 3 and kind 'd'.
bool find_conv(const std::string& p, Conv& c) {
    const size_t pc = p.find('%');
    if (pc == std::string::npos || p.find('%', pc + 1) != std::string::npos) return false;
    size_t i = pc + 1;
    if (i < p.size() && p[i] == '0') {
        c.zero = true;
        i++;
    }
    // Up to three digits are read so that a width of three can be seen and refused.
    int digits = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9' && digits < 3) c.width = c.width * 10 + (p[i++] - '0'), digits++;
    if (digits > 2 || i >= p.size() || (p[i] != 'd' && p[i] != 'u' && p[i] != 'x')) return false;
    c.at = pc;
    c.kind = p[i];
    c.end = i + 1;
    return true;
}

}  // namespace

bool discRunName(const std::string& pattern, long n, std::string& out) {
    Conv c;
    if (n < 0 || !find_conv(pattern, c)) return false;
    // The number written here, never through a format taken from the list.
    std::string num;
    // Digits come out lowest first and go in front, so 26 under x becomes "1a". The num.empty()
    // test makes 0 yield one digit.
    for (unsigned long v = (unsigned long)n; num.empty() || v != 0; v /= c.kind == 'x' ? 16 : 10)
        num.insert(num.begin(), "0123456789abcdef"[v % (c.kind == 'x' ? 16 : 10)]);
    // "p%03d.bin" with 7 gives "p007.bin"; a number wider than the width is not cut.
    if (num.size() < size_t(c.width)) num.insert(num.begin(), size_t(c.width) - num.size(), c.zero ? '0' : ' ');
    out = pattern.substr(0, c.at) + num + pattern.substr(c.end);
    return true;
}

bool discListRead(const std::string& text, const std::string& listName, std::vector<DiscListItem>& items,
                  std::string* err) {
    items.clear();
    std::istringstream in(text);
    auto refuse = [&](const std::string& line, const char* why) {
        if (err) *err = listName + ": \"" + line + "\" " + why;
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            char* end = nullptr;
            const long n = std::strtol(line.c_str() + 1, &end, 10);
            if (n < 1 || n > long(KLV_ARC_INDEX_MAX) || size_t(n) <= items.size()) return refuse(line, "is not a later label");
            // After three items "@10" pads to nine, so the next item is label 10; "@3" is refused
            // as already taken.
            items.resize(size_t(n) - 1);
            continue;
        }
        DiscListItem item;
        std::string l = line;
        // raw is taken off before stored, so a line with both must end in " stored raw".
        item.raw = l.size() > 4 && l.compare(l.size() - 4, 4, " raw") == 0;
        if (item.raw) l.resize(l.size() - 4);
        item.stored = l.size() > 7 && l.compare(l.size() - 7, 7, " stored") == 0;
        if (item.stored) l.resize(l.size() - 7);
        // A numbered run: "NAME A..B" with one number conversion in NAME.
        long first = 0, last = 0;
        const size_t sp = l.rfind(' ');
        if (sp != std::string::npos && std::sscanf(l.c_str() + sp + 1, "%ld..%ld", &first, &last) == 2) {
            const std::string pat = l.substr(0, sp);
            Conv c;
            if (first < 0 || last < first || last - first > long(KLV_ARC_INDEX_MAX) || !find_conv(pat, c))
                return refuse(line, "is not a numbered run");
            for (long n = first; n <= last; n++) {
                if (items.size() >= KLV_ARC_INDEX_MAX) return refuse(line, "runs past the last label");
                if (!discRunName(pat, n, item.name)) return refuse(line, "is not a numbered run");
                // Each item of the run carries the line's flags; only the name changes.
                items.push_back(item);
            }
            continue;
        }
        if (items.size() >= KLV_ARC_INDEX_MAX) return refuse(line, "runs past the last label");
        item.name = l;
        items.push_back(item);
    }
    return true;
}
