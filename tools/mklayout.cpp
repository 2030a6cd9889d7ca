// mklayout DESCRIPTION OUT: a layout archive from its description (tools/lib/lyt_build.h gives
// the words).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/lyt_build.h"
#include "tools/lib/tool_io.h"

// Passes the whole description through the layout builder in memory and writes the archive only
// once that succeeds, so a rejected description never touches OUT.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mklayout DESCRIPTION OUT\n");
        return 2;
    }
    std::vector<u8> src;
    if (!toolReadFile(argv[1], src)) {
        std::fprintf(stderr, "mklayout: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<u8> arc;
    std::string err;
    // The iterator pair carries the length, so a zero byte in the description does not cut the
    // text short.
    if (!lytbuild::build(std::string(src.begin(), src.end()), &arc, &err)) {
        std::fprintf(stderr, "mklayout: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[2], arc)) {
        std::fprintf(stderr, "mklayout: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
