// mkeffect DESCRIPTION EFFECT_OUT TEXTURE_OUT: an effect project and its texture project from a
// description (tools/lib/effect_build.cpp gives the words).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/effect_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkeffect DESCRIPTION EFFECT_OUT TEXTURE_OUT\n");
        return 2;
    }
    std::vector<u8> src;
    if (!toolReadFile(argv[1], src)) {
        std::fprintf(stderr, "mkeffect: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<u8> eff, tex;
    std::string err;
    if (!effbuild::build(std::string(src.begin(), src.end()), &eff, &tex, &err)) {
        std::fprintf(stderr, "mkeffect: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[2], eff) || !toolWriteFile(argv[3], tex)) {
        std::fprintf(stderr, "mkeffect: cannot write the projects\n");
        return 1;
    }
    return 0;
}
