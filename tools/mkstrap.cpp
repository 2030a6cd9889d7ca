// mkstrap: writes the strap picture file from textures. Entry 0 is the header's own first word
// (unused); entries 1.. are the textures, packed, each starting on a 32-byte unit.
#include <cstdio>
#include <cstring>
#include <vector>
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

namespace {

constexpr u32 kUnit = 32;

void put32(std::vector<u8>& v, size_t at, u32 x) {
    for (int b = 0; b < 4; b++) v[at + b] = u8(x >> (8 * b));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::puts("usage: mkstrap OUT.bin PICTURE.tex...   entry i (1..) is the i-th picture, packed");
        return 0;
    }
    if (argc < 3) {
        std::fputs("usage: mkstrap OUT.bin PICTURE.tex...\n", stderr);
        return 2;
    }
    const int n = argc - 2;
    // header: entry count, unit, units in the file, shift 0, then a position word per entry
    size_t head = (16 + 4 * size_t(n + 1) + kUnit - 1) / kUnit * kUnit;
    std::vector<u8> out(head, 0);
    put32(out, 0, u32(n + 1));
    put32(out, 4, kUnit);
    put32(out, 12, 0);
    for (int i = 0; i < n; i++) {
        std::vector<u8> tex;
        if (!toolReadFile(argv[2 + i], tex)) {
            std::fprintf(stderr, "mkstrap: cannot read %s\n", argv[2 + i]);
            return 1;
        }
        std::vector<u8> packed = klvPack(tex.data(), tex.size());
        if (packed.empty()) {
            std::fprintf(stderr, "mkstrap: %s is too large\n", argv[2 + i]);
            return 1;
        }
        put32(out, 16 + 4 * size_t(i + 1), u32(out.size() / kUnit));
        out.insert(out.end(), packed.begin(), packed.end());
        out.resize((out.size() + kUnit - 1) / kUnit * kUnit, 0);
    }
    put32(out, 8, u32(out.size() / kUnit));
    if (!toolWriteFile(argv[1], out)) {
        std::fprintf(stderr, "mkstrap: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
