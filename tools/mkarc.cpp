// mkarc: builds one disc archive from files given in label order (file 1 first).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "tools/lib/arc_build.h"
#include "tools/lib/tool_io.h"

static void usage(FILE* f) {
    std::fprintf(f,
                 "usage: mkarc OUT FILE...        archive of the files, file 1 first\n"
                 "       mkarc OUT --list LIST    files named one per line in LIST\n"
                 "Chooses the units, shift and mask so every entry fits; refuses what cannot fit.\n");
}

int main(int argc, char** argv) {
    // Help is tested before the argument count because "mkarc --help" alone would otherwise pass
    // as an archive name with no files.
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    std::vector<std::string> names;
    // The list form needs exactly four arguments; in any other call, everything after OUT is taken
    // as a file name.
    if (argc == 4 && !std::strcmp(argv[2], "--list")) {
        std::ifstream in(argv[3]);
        if (!in) {
            std::fprintf(stderr, "mkarc: cannot read %s\n", argv[3]);
            return 1;
        }
        // Blank lines are dropped and take no label: the lines "a", "", "b" make a file 1 and b
        // file 2.
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) names.push_back(line);
    } else {
        for (int i = 2; i < argc; i++) names.push_back(argv[i]);
    }
    // Sized up front so that files[i] belongs to names[i]; this order sets the labels, names[0]
    // becoming file 1.
    std::vector<std::vector<u8>> files(names.size());
    // All inputs are read before OUT is written, so one unreadable file ends the run with code 1
    // and an existing archive stays as it was.
    for (size_t i = 0; i < names.size(); i++) {
        if (!toolReadFile(names[i], files[i])) {
            std::fprintf(stderr, "mkarc: cannot read %s\n", names[i].c_str());
            return 1;
        }
    }
    std::vector<u8> out;
    std::string err;
    ArcLayout L;
    if (!arcBuild(files, out, &err, &L)) {
        std::fprintf(stderr, "mkarc: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[1], out)) {
        std::fprintf(stderr, "mkarc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
