// mkscreen: the sprite animations of a front-end screen from its per-screen source.
//   mkscreen SOURCE OUTDIR     writes OUTDIR/ANIM.ssa for every anim of the source (errors name the
//                              file and the line, or the animation and the part)
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/screen_source.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mkscreen SOURCE OUTDIR\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkscreen SOURCE OUTDIR\n");
        return 2;
    }
    std::vector<u8> in;
    if (!toolReadFile(argv[1], in)) {
        std::fprintf(stderr, "mkscreen: cannot read %s\n", argv[1]);
        return 1;
    }
    ScreenSource src;
    std::string err;
    if (!screenParse(std::string(in.begin(), in.end()), argv[1], &src, &err)) {
        std::fprintf(stderr, "mkscreen: %s\n", err.c_str());
        return 1;
    }
    for (const ScreenAnim& a : src.anims) {
        const std::vector<u8> out = screenAnimFile(a, argv[1], &err);
        if (out.empty()) {
            std::fprintf(stderr, "mkscreen: %s\n", err.c_str());
            return 1;
        }
        const std::string path = std::string(argv[2]) + "/" + a.name + ".ssa";
        if (!toolWriteFile(path, out)) {
            std::fprintf(stderr, "mkscreen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
