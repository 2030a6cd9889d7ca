// mklecture: the tutorial's lecture data (container 40113) from its readable source.
//   mklecture SOURCE FONT OUT
// Source, one statement a line ('#' starts a comment):
//   text N: TEXT          text N of the text table (numbers ascend; gaps are empty; "\n" breaks)
//   topic BOX ROW TITLE COMMENT
//                         a topic: the texts of its box, its row, the title box and the
//                         lecturer's comment; its pages are the page lines that follow it
//   page COMMENT PICTURE A0 A1 A2 GA0 GA1 GA2 GB0 GB1 GB2 AX AY BX BY TITLE CONTROLLER
//                         a page: its comment text, picture label, the argument text, guide A and
//                         guide B animations per controller layout, the guides' offsets, its title
//                         text and 1 when it depends on the controller
// Sections: 3 the text addresses, 4 the strings, 5 the pages (17 words), 7 the topics (6 words, a
// record of zeros ends them). Texts are converted to Shift-JIS and checked against the font.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "tools/lib/container.h"
#include "tools/lib/mess_build.h"
#include "tools/lib/tool_io.h"

namespace {

void put_word(std::vector<u8>& v, s32 w) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(u8(u32(w) >> s));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mklecture SOURCE FONT OUT\n");
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: mklecture SOURCE FONT OUT\n");
        return 2;
    }
    std::vector<u8> in, font;
    if (!toolReadFile(argv[1], in) || !toolReadFile(argv[2], font)) {
        std::fprintf(stderr, "mklecture: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    MessTables texts(1);
    std::vector<std::vector<s32>> topics, pages;
    std::istringstream src(std::string(in.begin(), in.end()));
    int line = 0;
    auto bad = [&](const char* why) {
        std::fprintf(stderr, "mklecture: %s:%d: %s\n", argv[1], line, why);
        return 1;
    };
    for (std::string l; std::getline(src, l);) {
        line++;
        if (l.empty() || l[0] == '#') continue;
        std::istringstream w(l);
        std::string kind;
        w >> kind;
        if (kind == "text") {
            long n = -1;
            char colon = 0;
            if (!(w >> n >> colon) || colon != ':' || n < 0 || n < long(texts[0].size()) || n > 9999)
                return bad("want text N: TEXT with N ascending");
            std::string t;
            std::getline(w, t);
            if (!t.empty() && t[0] == ' ') t.erase(0, 1);
            for (size_t at = 0; (at = t.find("\\n", at)) != std::string::npos;) t.replace(at, 2, "\n");
            texts[0].resize(size_t(n));
            texts[0].push_back(t);
        } else if (kind == "topic" || kind == "page") {
            const size_t want = kind == "topic" ? 4 : 17;
            std::vector<s32> v;
            for (long x; w >> x;) v.push_back(s32(x));
            if (v.size() != want || !w.eof()) return bad(kind == "topic" ? "a topic has 4 numbers" : "a page has 17 numbers");
            if (kind == "topic") {
                if (v[0] <= 0) return bad("a topic's box text must be above 0 (0 ends the table)");
                v.push_back(s32(pages.size()));
                v.push_back(0);
                topics.push_back(v);
            } else {
                if (topics.empty()) return bad("a page before any topic");
                topics.back()[5]++;
                pages.push_back(v);
            }
        } else {
            return bad("unknown statement");
        }
    }
    for (const auto& t : topics)
        if (t[5] == 0) return bad("a topic without pages");
    MessTables sjis;
    std::string err;
    if (!messConvert(texts, font, sjis, &err)) {
        std::fprintf(stderr, "mklecture: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::vector<DcSection> sec(8);
    std::vector<DcSection> strings;
    dcStringTable(strings, sjis[0]);
    sec[3] = strings[0];
    sec[4] = strings[1];
    for (auto& p : sec[3].pointers) p.section = 4;
    for (const auto& p : pages)
        for (s32 x : p) put_word(sec[5].data, x);
    sec[5].count = u32(pages.size());
    for (const auto& t : topics)
        for (s32 x : t) put_word(sec[7].data, x);
    for (int i = 0; i < 6; i++) put_word(sec[7].data, 0);
    sec[7].count = u32(topics.size() + 1);
    const std::vector<u8> out = dcBuild(sec, &err);
    if (out.empty() || !toolWriteFile(argv[3], out)) {
        std::fprintf(stderr, "mklecture: %s\n", err.empty() ? "cannot write the container" : err.c_str());
        return 1;
    }
    return 0;
}
