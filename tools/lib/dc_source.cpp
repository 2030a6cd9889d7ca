// Data container source reader.
#include "tools/lib/dc_source.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/endian.h"

namespace {

// Base 0 lets strtoll pick the radix from the prefix, so "0x10" gives 16 and "-5" gives minus
// five. v is written even when the result is false, so callers use it only after true.
bool number(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 0);
    // errno catches a value too large for long long, and *end refuses trailing characters, as in
    // "12z".
    return errno == 0 && *end == 0 && v >= lo && v <= hi;
}

// The quoted string starting at line[i]; false on a missing quote or a bad escape.
bool quoted(const std::string& l, size_t i, std::vector<u8>& out) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) i++;
    if (i >= l.size() || l[i] != '"') return false;
    for (i++; i < l.size(); i++) {
        char c = l[i];
        if (c == '"') {
            // The closing quote adds the zero, so "AB" becomes 41 42 00 and "" becomes a single
            // zero byte. Only blanks may follow it; even a comment there is refused.
            out.push_back(0);
            for (i++; i < l.size(); i++)
                if (l[i] != ' ' && l[i] != '\t') return false;
            return true;
        }
        if (c != '\\') {
            out.push_back(u8(c));
            continue;
        }
        if (++i >= l.size()) return false;
        char e = l[i];
        if (e == '"' || e == '\\') out.push_back(u8(e));
        else if (e == 'n') out.push_back('\n');
        else if (e == 'x' && i + 2 < l.size()) {
            long long v;
            if (!number("0x" + l.substr(i + 1, 2), 0, 255, v)) return false;
            out.push_back(u8(v));
            // Skips the two hex digits; the loop's own i++ then moves past the last one.
            i += 2;
        } else return false;
    }
    return false;
}

}  // namespace

bool dcParseSource(const std::string& src, std::vector<DcSection>& out, std::string* err) {
    out.clear();
    std::istringstream in(src);
    std::string l;
    for (int line = 1; std::getline(in, l); line++) {
        auto fail = [&](const std::string& why) {
            if (err) *err = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::istringstream ls(l);
        std::string op;
        if (!(ls >> op) || op[0] == '#' || op[0] == ';') continue;
        std::vector<std::string> args;
        // A string may hold blanks, '#' and ';', so a text line is not split into words here;
        // quoted() scans the raw line instead.
        if (op != "text")
            for (std::string a; ls >> a;) {
                if (a[0] == '#' || a[0] == ';') break;
                args.push_back(a);
            }
        long long v[3];
        if (op == "section") {
            if (args.size() != 1 || !number(args[0], 0, 0xFFFFFFFFll, v[0])) return fail("section COUNT");
            out.emplace_back();
            out.back().count = u32(v[0]);
            continue;
        }
        // Everything below appends to the last section, so one must exist before out.back() is
        // used.
        if (out.empty()) return fail("\"" + op + "\" before the first section");
        DcSection& s = out.back();
        if (op == "word" || op == "half" || op == "byte") {
            int w = op == "word" ? 4 : op == "half" ? 2 : 1;
            // The range takes signed and unsigned spellings of one width: a byte may be -128..255,
            // a half -32768..65535.
            long long lo = -(1ll << (8 * w - 1)), hi = (1ll << (8 * w)) - 1;
            if (args.empty()) return fail(op + " needs values");
            for (const std::string& a : args) {
                if (!number(a, lo, hi, v[0])) return fail("bad value \"" + a + "\"");
                // Writes the high byte first: half -2 becomes FF FE.
                for (int b = w - 1; b >= 0; b--) s.data.push_back(u8(u64(v[0]) >> (8 * b)));
            }
        } else if (op == "text") {
            if (!quoted(l, l.find("text") + 4, s.data)) return fail("text \"...\"");
        } else if (op == "zero" || op == "align") {
            if (args.size() != 1 || !number(args[0], 1, 1 << 24, v[0])) return fail(op + " N");
            // For align 4, 5 bytes need (4 - 1) % 4 = 3 more, and 8 bytes need (4 - 0) % 4 = 0;
            // the outer % turns a full N into none. The lower bound of 1 keeps N from being a zero
            // divisor.
            size_t n = op == "zero" ? size_t(v[0]) : (size_t(v[0]) - s.data.size() % size_t(v[0])) % size_t(v[0]);
            s.data.resize(s.data.size() + n, 0);
        } else if (op == "ptr" || op == "reloc") {
            size_t k = op == "reloc" ? 1 : 0;
            if (args.size() != 2 + k) return fail(op == "ptr" ? "ptr S OFF" : "reloc AT S OFF");
            for (size_t i = 0; i < args.size(); i++)
                if (!number(args[i], 0, 0xFFFFFFFFll, v[i])) return fail("bad value \"" + args[i] + "\"");
            // ptr takes the section's current end as its position and reserves four zero bytes
            // there; reloc adds no bytes and takes its position from AT, which shifts S and OFF
            // one place along in v.
            u32 at = u32(s.data.size());
            if (k) at = u32(v[0]);
            else s.data.resize(s.data.size() + 4, 0);
            s.pointers.push_back({at, int(v[k]), u32(v[k + 1])});
        } else {
            return fail("unknown statement \"" + op + "\"");
        }
    }
    // Targets and positions are checked once every section is known (dcBuild checks them too).
    std::string why;
    if (!dcCheckPointers(out, &why)) {
        if (err) *err = why;
        return false;
    }
    return true;
}
