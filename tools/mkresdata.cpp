// mkresdata: writes the texture pages' data of the sample disc into OUTDIR (see
// tools/lib/resdata_build.cpp for the files and their labels).
#include <cstdio>
#include <cstring>
#include <exception>
#include "tools/lib/resdata_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 2 || !std::strcmp(argv[1], "--help")) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: mkresdata OUTDIR\n");
        return argc == 2 ? 0 : 2;
    }
    try {
        for (const ResFile& f : resdataBuild()) {
            if (!toolWriteFile(std::string(argv[1]) + "/" + f.name, f.data)) {
                std::fprintf(stderr, "mkresdata: cannot write %s/%s\n", argv[1], f.name.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkresdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
