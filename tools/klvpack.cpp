// klvpack: packs a file into the library's LZ format, or unpacks one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

// The stream is the caller's choice: stdout when help was asked for, stderr when the arguments
// were wrong.
static void usage(FILE* f) {
    std::fprintf(f,
                 "usage: klvpack pack IN OUT     pack IN (header with the unpacked size, then tokens)\n"
                 "       klvpack unpack IN OUT   unpack a packed file with its header\n"
                 "       klvpack --help\n");
}

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    // strcmp gives 0 on a match, so the inner test is true only when the mode is neither word.
    if (argc != 4 || (std::strcmp(argv[1], "pack") && std::strcmp(argv[1], "unpack"))) {
        usage(stderr);
        return 2;
    }
    std::vector<u8> in;
    if (!toolReadFile(argv[2], in)) {
        std::fprintf(stderr, "klvpack: cannot read %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::vector<u8> out;
    if (!std::strcmp(argv[1], "pack")) {
        // The header stores the unpacked size in 32 bits.
        if (in.size() > 0xFFFFFFFFu) {
            std::fprintf(stderr, "klvpack: %s is too large for the header\n", argv[2]);
            return 1;
        }
        out = klvPack(in.data(), in.size());
    } else {
        // The length is tested first, so the header is looked at only when the file is long enough
        // to hold one.
        if (in.size() < KLV_MELT_HEADER_SIZE || !klvUnpackHasHeader(in.data(), u32(in.size()))) {
            std::fprintf(stderr, "klvpack: %s has no packed-data header\n", argv[2]);
            return 1;
        }
        // The unpacked size is the little-endian word at byte 4 of the header.
        const u32 size = get_le32(in.data() + 4);
        // A size no stream of this length can reach is refused before anything is allocated.
        if (size > klvPackMaxOutput(in.size() - KLV_MELT_HEADER_SIZE)) {
            std::fprintf(stderr, "klvpack: %s: its header promises %u bytes, more than %zu packed bytes can hold\n",
                         argv[2], size, in.size() - KLV_MELT_HEADER_SIZE);
            return 1;
        }
        out.resize(size + size_t(8));  // slack: the decoder may store 8 bytes at once
        // The room passed leaves out the 8 bytes of slack, so it equals the size promised by the
        // header.
        klvUnpack(in.data(), out.data(), u32(in.size()), u32(out.size() - 8));
        // klvUnpackSize is read only after the decoder has run; cutting to it also drops the
        // slack.
        out.resize(klvUnpackSize);
    }
    if (!toolWriteFile(argv[3], out)) {
        std::fprintf(stderr, "klvpack: cannot write %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    return 0;
}
