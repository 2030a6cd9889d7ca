// mkcaravan: a caravan map's container (or with --items the prize table) from its readable source (tools/lib/caravan_build.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/caravan_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    const bool items = argc == 4 && !std::strcmp(argv[1], "--items");
    // Drops the option so that SOURCE is argv[1] and OUT is argv[2] in both forms: "--items a b"
    // goes from argc 4 to 3, which the next check expects.
    if (items) argv++, argc--;
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        bool help = argc >= 2 && !std::strcmp(argv[1], "--help");
        std::fprintf(help ? stdout : stderr, "usage: mkcaravan [--items] SOURCE OUT\n");
        return help ? 0 : 2;
    }
    std::vector<u8> src;
    if (!toolReadFile(argv[1], src)) {
        std::fprintf(stderr, "mkcaravan: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<DcSection> secs;
    std::string err;
    const std::string text(src.begin(), src.end());
    // Both parsers fill the same section list, so building and writing below are shared by maps
    // and prize tables.
    if (!(items ? caravanParseItems(text, secs, &err) : caravanParseMap(text, secs, &err))) {
        std::fprintf(stderr, "mkcaravan: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::vector<u8> out = dcBuild(secs, &err);
    // An empty result counts as a failed build and is tested first, so nothing is written over
    // OUT; err then follows the path in the message.
    if (out.empty() || !toolWriteFile(argv[2], out)) {
        std::fprintf(stderr, "mkcaravan: cannot write %s %s\n", argv[2], err.c_str());
        return 1;
    }
    return 0;
}
