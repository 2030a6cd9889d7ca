// Message table builder.
#include "tools/lib/mess_build.h"

#include <cstdio>
#include <cstring>
#include <iconv.h>

#include "app/mess.h"
#include "library/klv_debug.h"
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/container.h"
#include "tools/lib/font_build.h"

namespace {

// UTF-8 to Shift-JIS, one converter for a whole table set: opening one per message made a source
// of many empty messages take minutes.
class ToSjis {
public:
    // A failed open leaves (iconv_t)-1 in cd_, which the destructor skips and every conversion
    // answers with false.
    ToSjis() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~ToSjis() {
        if (cd_ != (iconv_t)-1) iconv_close(cd_);
    }
    // The object owns the descriptor, so a copy would close it a second time.
    ToSjis(const ToSjis&) = delete;
    ToSjis& operator=(const ToSjis&) = delete;
    bool operator()(const std::string& in, std::string& out) {
        if (cd_ == (iconv_t)-1) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial state again
        // The buffer starts larger than needed. iconv lowers ol to the unused bytes, and the
        // resize below cuts those off. On failure, out keeps what was converted before the bad
        // character.
        out.assign(in.size() * 2 + 4, '\0');
        char* ip = const_cast<char*>(in.data());
        char* op = out.data();
        size_t il = in.size(), ol = out.size();
        bool ok = iconv(cd_, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
        out.resize(out.size() - ol);
        return ok;
    }

private:
    iconv_t cd_;
};

// Glyph code as the renderer looks it up: extra kanji past level 1 go to 0x200 + k.
int glyph_code(int code) {
    // 0x9872 is the last level 1 kanji. A later code that is not in jis2list comes back unchanged.
    if (code > 0x9872) {
        for (int k = 0; k < 77; k++)
            if ((u8(jis2list[2 * k]) << 8 | u8(jis2list[2 * k + 1])) == code) return 0x200 + k;
    }
    return code;
}

int glyph_index(int code) {
    if (code < 0x300) return -1;  // only two-byte codes reach here
    if (code < 0x800) return code - 0x200 + 1240;
    u32 j = SjisToJis(u32(code));
    if (!j) return -1;
    // The JIS high byte is the row and the low byte the cell, both counted from 33, with 94 cells
    // to a row: JIS 0x2422 gives 1 + 3 * 94 = 283.
    return int(j & 0xFF) - 33 + (int(j >> 8) - 33) * 94;
}

// The font holds code's own picture: the index is inside the file, it stands for that character,
// and (but for blanks) it has ink.
bool drawable(int code, const std::vector<u8>& font) {
    if (font.size() < 4) return false;
    u32 n = get_le32(font.data());
    // The file opens with a glyph count and one 4-byte offset per glyph. Dividing instead of
    // multiplying n by 4 keeps a huge count from wrapping round and passing.
    if (n > (font.size() - 4) / 4) return false;
    int gc = glyph_code(code);
    // The extra kanji are resolved here because glyph_index refuses codes below 0x300.
    int index = gc >= 0x200 && gc < 0x300 ? 1240 + (gc - 0x200) : glyph_index(gc);
    if (index < 0 || u32(index) >= n) return false;
    u32 uni = sjisToUnicode(u16(code));
    if (uni == 0 || fontGlyphChar(index) != uni) return false;
    if (code == 0x8140) return true;  // the full-width space has no ink
    u32 off = get_le32(&font[4 + 4 * size_t(index)]);
    if (off >= font.size()) return false;
    // The offset table gives no packed length, so everything from the glyph to the end of the file
    // is handed to the unpacker.
    std::vector<u8> at(font.begin() + off, font.end());
    if (at.size() < 16) return false;
    u8 cell[FONT_CELL_BYTES] = {};
    // cell has room for exactly one glyph, so an entry of another unpacked size is refused before
    // unpacking.
    if (klvUnpackGetSize(at.data(), u32(at.size())) != FONT_CELL_BYTES) return false;
    klvUnpack(at.data(), cell, u32(at.size()), FONT_CELL_BYTES);
    for (u8 b : cell)
        if (b) return true;
    return false;
}

std::string hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v) & 0xFFFF);
    return b;
}

}  // namespace

// Splits the source into tables of UTF-8 messages indexed by number. It stops at the first bad
// line, leaving in out what was read so far; err may be null.
bool messParse(const std::string& src, MessTables& out, std::string* err) {
    out.assign(1, {});
    bool started = false;  // an explicit "@table" before any message names table 0
    size_t pos = 0;
    int line = 0;
    while (pos < src.size()) {
        size_t end = src.find('\n', pos);
        if (end == std::string::npos) end = src.size();
        std::string l = src.substr(pos, end - pos);
        pos = end + 1;
        line++;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] == ';') continue;
        auto fail = [&](const std::string& why) {
            if (err) *err = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (l == "@table") {
            // Two "@table" lines in a row leave an empty table between them, which still takes up
            // an index.
            if (started) out.emplace_back();
            started = true;
            continue;
        }
        size_t i = 0;
        long n = 0;
        while (i < l.size() && l[i] >= '0' && l[i] <= '9' && n < 1000000) n = n * 10 + (l[i++] - '0');
        if (i == 0 || i >= l.size() || l[i] != ':') return fail("expected \"N: text\"");
        // The digit loop stops once n reaches 1000000, so n cannot overflow. "1234567:" is refused
        // here, but "12345678:" already failed above, because the 8 stands where the colon should
        // be.
        if (n >= 1000000) return fail("message number too large");
        i++;
        // Only one space is dropped; further ones belong to the text.
        if (i < l.size() && l[i] == ' ') i++;
        std::vector<std::string>& t = out.back();
        if (size_t(n) < t.size()) return fail("message " + std::to_string(n) + " out of order");
        std::string text;
        for (; i < l.size(); i++) {
            if (l[i] != '\\') {
                text += l[i];
                continue;
            }
            if (i + 1 < l.size() && l[i + 1] == 'n') text += '\n';
            else if (i + 1 < l.size() && l[i + 1] == '\\') text += '\\';
            else return fail("unknown escape");
            i++;
        }
        // Fills gaps with empty messages: after message 2, number 5 grows the table from 3 to 5
        // entries and then lands at index 5. The order check above means this never cuts messages
        // off.
        t.resize(size_t(n));
        t.push_back(text);
        started = true;
    }
    return true;
}

bool messToSjis(const std::string& utf8, std::string& sjis) {
    ToSjis to_sjis;
    return to_sjis(utf8, sjis);
}

// Keeps table and message numbers unchanged and fails on the first character the font cannot draw,
// so sjis is complete only when this returns true.
bool messConvert(const MessTables& utf8, const std::vector<u8>& font, MessTables& sjis, std::string* err) {
    sjis.assign(utf8.size(), {});
    ToSjis to_sjis;
    for (size_t t = 0; t < utf8.size(); t++) {
        sjis[t].reserve(utf8[t].size());
        for (size_t m = 0; m < utf8[t].size(); m++) {
            auto fail = [&](const std::string& why) {
                if (err) *err = "table " + std::to_string(t) + " message " + std::to_string(m) + ": " + why;
                return false;
            };
            std::string s;
            // gaps in the numbering are empty messages: nothing to convert or draw
            if (!utf8[t][m].empty() && !to_sjis(utf8[t][m], s)) return fail("not convertible to Shift-JIS");
            for (size_t i = 0; i < s.size(); i++) {
                u8 b = u8(s[i]);
                // Newlines and printable ASCII pass without a look at the font.
                if (b == '\n' || (b >= 0x20 && b < 0x7F)) continue;
                // These are the lead bytes of two-byte characters; the extra i++ below steps over
                // the second byte. Half-width katakana and other control bytes fall through to the
                // refusal.
                if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                    int code = b << 8 | u8(s[i + 1]);
                    if (!drawable(code, font)) return fail("the font has no glyph for Shift-JIS " + hex4(code));
                    i++;
                    continue;
                }
                return fail("byte 0x" + hex4(b).substr(2) + " is not text");
            }
            sjis[t].push_back(s);
        }
    }
    return true;
}

// Sections 0 to T-1 hold the pointer slots of each table, and sections T to 2T-1 the matching
// zero-terminated texts.
std::vector<u8> messTableFile(const MessTables& sjis, std::string* err) {
    const int T = int(sjis.size());
    std::vector<DcSection> secs(size_t(2 * T));
    for (int t = 0; t < T; t++) {
        DcSection& p = secs[size_t(t)];
        DcSection& b = secs[size_t(T + t)];
        p.count = u32(sjis[size_t(t)].size());
        for (const std::string& s : sjis[size_t(t)]) {
            // Both sizes must be taken before the data grows, as they are the positions of this
            // slot and this text. For "Hi" then "Yes", the slots are at 0 and 4 and the texts at 0
            // and 3.
            p.pointers.push_back({u32(p.data.size()), T + t, u32(b.data.size())});
            p.data.resize(p.data.size() + 4, 0);
            b.data.insert(b.data.end(), s.begin(), s.end());
            b.data.push_back(0);
            b.count++;
        }
    }
    return dcBuild(secs, err);
}
