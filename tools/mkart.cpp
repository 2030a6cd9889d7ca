// mkart: draws one of the project's UI pictures from its description (tools/lib/art_build.h).
//   mkart DESC OUT.png               the picture as a PNG
//   mkart DESC OUT --kvtx KIND       a "KVTX" texture (ST, MI, FS, F4, FF, FB), as texconv makes
//   [--font FILE.ttf]                the labels' font (default: the one the game's font is made of)
//   Several DESC OUT pairs before the options make one picture each, all of the same form.
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/art_build.h"
#include "tools/lib/font_build.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"

namespace {

// One description to one file in the given form (empty: PNG); the font opens at the first labels.
// Returns 0, or the exit code after saying why.
int draw(const char* desc, const char* outPath, const std::string& kind, const std::string& ttf,
         FontRaster* font, bool* fontOpen) {
    std::vector<u8> in;
    if (!toolReadFile(desc, in)) {
        std::fprintf(stderr, "mkart: cannot read %s\n", desc);
        return 1;
    }
    const std::string text(in.begin(), in.end());
    std::string err;
    // the font is opened only for a description with labels
    const bool labels = text.find("label") != std::string::npos;
    if (labels && !*fontOpen) {
        if (!font->open(ttf, &err)) {
            std::fprintf(stderr, "mkart: %s\n", err.c_str());
            return 1;
        }
        *fontOpen = true;
    }
    texfmt::Image img;
    if (!artDraw(text, desc, labels ? font : nullptr, &img, &err)) {
        std::fprintf(stderr, "mkart: %s\n", err.c_str());
        return 1;
    }
    if (kind.empty()) {
        if (!texfmt::writePng(outPath, img, &err)) {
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
    if (tex.empty() || !toolWriteFile(outPath, tex)) {
        std::fprintf(stderr, "mkart: %s\n", err.empty() ? "cannot write the texture" : err.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: mkart DESC OUT.png [DESC OUT.png...] | mkart DESC OUT [DESC OUT...] --kvtx KIND [--font FILE.ttf]\n";
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // The pairs, then the options for all of them.
    int pairsEnd = 1;
    while (pairsEnd < argc && std::strncmp(argv[pairsEnd], "--", 2)) pairsEnd++;
    if (pairsEnd < 3 || (pairsEnd - 1) % 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string kind, ttf = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    for (int i = pairsEnd; i < argc; i++) {
        if (!std::strcmp(argv[i], "--kvtx") && i + 1 < argc) kind = argv[++i];
        else if (!std::strcmp(argv[i], "--font") && i + 1 < argc) ttf = argv[++i];
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // The disc's build hands over its pictures in batches: one process, not one per picture.
    FontRaster font;
    bool fontOpen = false;
    int code = 0;
    for (int i = 1; i + 1 < pairsEnd; i += 2) {
        const int c = draw(argv[i], argv[i + 1], kind, ttf, &font, &fontOpen);
        if (c == 2) return 2;
        if (c && !code) code = c;
    }
    return code;
}
