// texconv: a PNG into a "KVTX" texture or a one-image TPL.
//   texconv IN.png OUT --kvtx ST|MI|FS|F4|FF|FB
//   texconv IN.png OUT --tpl I4|I8|IA4|IA8|RGB565|RGB5A3|RGBA8 [--wrap clamp|repeat|mirror] [--nearest]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"

// The GPU's largest texture side: a larger picture is refused before its pixels are read.
constexpr int kMaxTextureSide = 1024;

// Returns 2 for a wrong command line; failures in reading, converting or writing return 1 from
// main.
static int usage() {
    std::fprintf(stderr,
                 "usage: texconv IN.png OUT --kvtx ST|MI|FS|F4|FF|FB\n"
                 "       texconv IN.png OUT --tpl I4|I8|IA4|IA8|RGB565|RGB5A3|RGBA8 "
                 "[--wrap clamp|repeat|mirror] [--nearest]\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 5) return usage();
    std::string in = argv[1], out = argv[2], mode = argv[3], kind = argv[4];
    texfmt::TplParams params;
    // Options are checked before any file is opened. They are accepted with --kvtx too, but only
    // makeTpl receives them.
    for (int i = 5; i < argc; i++) {
        // A --wrap without a value fails this test and ends in the usage text.
        if (!std::strcmp(argv[i], "--wrap") && i + 1 < argc) {
            std::string w = argv[++i];
            // 99 marks an unknown word; 0, 1 and 2 are the numbers stored in the TPL header.
            uint32_t v = w == "clamp" ? 0 : w == "repeat" ? 1 : w == "mirror" ? 2 : 99;
            if (v == 99) return usage();
            params.wrapS = params.wrapT = v;
        } else if (!std::strcmp(argv[i], "--nearest")) {
            params.minFilter = params.magFilter = 0;
        } else {
            return usage();
        }
    }
    texfmt::Image img;
    std::string err;
    if (!texfmt::readPng(in, &img, &err, kMaxTextureSide)) {
        std::fprintf(stderr, "texconv: %s\n", err.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (mode == "--kvtx") {
        texfmt::Kvtx k;
        if (!texfmt::parseKvtxKind(kind, &k)) return usage();
        bytes = texfmt::makeKvtx(img, k, &err);
    } else if (mode == "--tpl") {
        texfmt::Fmt f;
        // C4 and C8 are valid format names but need a palette, which makeTpl is not given here.
        if (!texfmt::parseFmt(kind, &f) || f == texfmt::C4 || f == texfmt::C8) return usage();
        bytes = texfmt::makeTpl(img, f, params, &err);
    } else {
        return usage();
    }
    // An empty result means the conversion was refused. The output is opened only after this, so a
    // refusal leaves an existing file as it was.
    if (bytes.empty()) {
        std::fprintf(stderr, "texconv: %s: %s\n", in.c_str(), err.c_str());
        return 1;
    }
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also leaves the stream in a failed state, so one check covers opening and
    // writing.
    if (!f) {
        std::fprintf(stderr, "texconv: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
