// mkssa: builds a sprite-animation file from its readable source, or dumps a file as source.
//   mkssa SOURCE OUT      refuses a source the game's player cannot show as meant (errors name
//                         the file, the line or the part); warnings go to the error stream
//   mkssa --dump FILE     prints FILE as source
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mkssa SOURCE OUT | mkssa --dump FILE\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkssa SOURCE OUT | mkssa --dump FILE\n");
        return 2;
    }
    std::vector<u8> in;
    const bool dump = !std::strcmp(argv[1], "--dump");
    const std::string path = dump ? argv[2] : argv[1];
    if (!toolReadFile(path, in)) {
        std::fprintf(stderr, "mkssa: cannot read %s\n", path.c_str());
        return 1;
    }
    SsaAnim a;
    std::string err;
    if (dump) {
        if (!ssaRead(in, &a, &err)) {
            std::fprintf(stderr, "mkssa: %s: %s\n", path.c_str(), err.c_str());
            return 1;
        }
        std::fputs(ssaSourceText(a).c_str(), stdout);
        return 0;
    }
    if (!ssaParseSource(std::string(in.begin(), in.end()), path, &a, &err)) {
        std::fprintf(stderr, "mkssa: %s\n", err.c_str());
        return 1;
    }
    std::vector<std::string> warnings;
    const std::vector<u8> out = ssaWrite(a, path, &err, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "mkssa: warning: %s\n", w.c_str());
    if (out.empty()) {
        std::fprintf(stderr, "mkssa: %s\n", err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[2], out)) {
        std::fprintf(stderr, "mkssa: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
