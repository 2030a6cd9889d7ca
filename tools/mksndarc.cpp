// mksndarc LIST OUT: builds a sound archive from a list of groups and sounds.
#include <cstdio>
#include <string>

#include "tools/lib/sndarc_build.h"
#include "tools/lib/tool_io.h"

// Parses the list into an SndArchiveSrc and writes the bytes built from it, with exit status 2 for
// wrong arguments and 1 when reading, parsing or writing fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mksndarc LIST OUT\n");
        return 2;
    }
    std::vector<u8> text;
    if (!toolReadFile(argv[1], text)) {
        std::fprintf(stderr, "mksndarc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string list(text.begin(), text.end());
    std::string dir = argv[1];
    size_t slash = dir.rfind('/');
    // The parser is given the list's own directory: sounds/a.txt yields "sounds", and a bare a.txt
    // yields ".".
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    SndArchiveSrc src;
    std::string err;
    if (!sndParseList(list, dir, argv[1], src, &err)) {
        std::fprintf(stderr, "mksndarc: %s\n", err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[2], sndBuildArchive(src))) {
        std::fprintf(stderr, "mksndarc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
