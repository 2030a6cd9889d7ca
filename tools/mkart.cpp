// mkart: draws one of the project's UI pictures from its description (tools/lib/art_build.h).
//   mkart DESC OUT.png               the picture as a PNG
//   mkart DESC OUT --kvtx KIND       a "KVTX" texture (ST, MI, FS, F4, FF, FB), as texconv makes
//   [--font FILE.ttf]                the labels' font (default: the one the game's font is made of)
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/art_build.h"
#include "tools/lib/font_build.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    const char* usage = "usage: mkart DESC OUT.png | mkart DESC OUT --kvtx KIND [--font FILE.ttf]\n";
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string kind, ttf = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "--kvtx") && i + 1 < argc) kind = argv[++i];
        else if (!std::strcmp(argv[i], "--font") && i + 1 < argc) ttf = argv[++i];
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    std::vector<u8> in;
    if (!toolReadFile(argv[1], in)) {
        std::fprintf(stderr, "mkart: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text(in.begin(), in.end());
    FontRaster font;
    std::string err;
    // the font is opened only for a description with labels
    const bool labels = text.find("label") != std::string::npos;
    if (labels && !font.open(ttf, &err)) {
        std::fprintf(stderr, "mkart: %s\n", err.c_str());
        return 1;
    }
    texfmt::Image img;
    if (!artDraw(text, argv[1], labels ? &font : nullptr, &img, &err)) {
        std::fprintf(stderr, "mkart: %s\n", err.c_str());
        return 1;
    }
    if (kind.empty()) {
        if (!texfmt::writePng(argv[2], img, &err)) {
            std::fprintf(stderr, "mkart: %s\n", err.c_str());
            return 1;
        }
        return 0;
    }
    texfmt::Kvtx k;
    if (!texfmt::parseKvtxKind(kind, &k)) {
        std::fprintf(stderr, "mkart: unknown texture kind %s\n", kind.c_str());
        return 2;
    }
    const std::vector<u8> tex = texfmt::makeKvtx(img, k, &err);
    if (tex.empty() || !toolWriteFile(argv[2], tex)) {
        std::fprintf(stderr, "mkart: %s\n", err.empty() ? "cannot write the texture" : err.c_str());
        return 1;
    }
    return 0;
}
