// mkmess: a message table container from a UTF-8 source of numbered messages, in Shift-JIS,
// refusing characters the font cannot draw.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/mess_build.h"
#include "tools/lib/tool_io.h"

// Parses the source into UTF-8 tables, converts them to Shift-JIS against the font's data, and
// packs the result into one container. OUT is written only after every stage has succeeded, so a
// bad message leaves it alone.
int main(int argc, char** argv) {
    if (argc != 4 || !std::strcmp(argv[1], "--help")) {
        bool help = argc >= 2 && !std::strcmp(argv[1], "--help");
        std::fprintf(help ? stdout : stderr, "usage: mkmess SOURCE.txt FONTFILE OUT\n");
        return help ? 0 : 2;
    }
    std::vector<u8> src, font;
    if (!toolReadFile(argv[1], src)) {
        std::fprintf(stderr, "mkmess: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!toolReadFile(argv[2], font)) {
        std::fprintf(stderr, "mkmess: cannot read %s\n", argv[2]);
        return 1;
    }
    MessTables utf8, sjis;
    std::string err;
    // Conversion runs only if parsing succeeded, so err describes the stage that stopped.
    if (!messParse(std::string(src.begin(), src.end()), utf8, &err) || !messConvert(utf8, font, sjis, &err)) {
        std::fprintf(stderr, "mkmess: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::vector<u8> out = messTableFile(sjis, &err);
    // An empty container counts as a build failure. The write is not given err, so a failed write
    // adds no reason of its own.
    if (out.empty() || !toolWriteFile(argv[3], out)) {
        std::fprintf(stderr, "mkmess: cannot write %s %s\n", argv[3], err.c_str());
        return 1;
    }
    return 0;
}
