// mkmaster: the master data of the sample disc (player and team definitions, formations, special
// moves, game parameters, names, ...) from the readable sources in a folder; see
// tools/lib/master_build.cpp for the sources, the files written and their layouts.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/master_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        bool help = argc >= 2 && !std::strcmp(argv[1], "--help");
        std::fprintf(help ? stdout : stderr, "usage: mkmaster SOURCE_DIR OUT_DIR\n");
        return help ? 0 : 2;
    }
    try {
        for (const MasterFile& f : masterBuildDir(argv[1])) {
            const std::string path = std::string(argv[2]) + "/" + f.name;
            if (!toolWriteFile(path, f.data)) {
                std::fprintf(stderr, "mkmaster: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const CsvError& e) {
        std::fprintf(stderr, "mkmaster: %s\n", e.what());
        return 1;
    }
    return 0;
}
