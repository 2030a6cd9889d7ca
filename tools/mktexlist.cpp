// mktexlist: builds the texture-list table (container 40105) from its source.
//   mktexlist SOURCE OUT
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/texlist_build.h"
#include "tools/lib/tool_io.h"

// Turns the source text into a TexListTable and that into the bytes of the output file. It stops
// at the first step that fails, so the output is not touched until parsing and building have both
// succeeded.
int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mktexlist SOURCE OUT\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mktexlist SOURCE OUT\n");
        return 2;
    }
    std::vector<u8> in;
    if (!toolReadFile(argv[1], in)) {
        std::fprintf(stderr, "mktexlist: cannot read %s\n", argv[1]);
        return 1;
    }
    TexListTable t;
    std::string err;
    if (!texlistParse(std::string(in.begin(), in.end()), argv[1], &t, &err)) {
        std::fprintf(stderr, "mktexlist: %s\n", err.c_str());
        return 1;
    }
    const std::vector<u8> out = texlistBuild(t, &err);
    // An empty result is how the build reports failure, with the reason in err.
    if (out.empty()) {
        std::fprintf(stderr, "mktexlist: %s\n", err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[2], out)) {
        std::fprintf(stderr, "mktexlist: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
