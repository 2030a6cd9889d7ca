// mkgoalscene: the goal cut-scenes of the sample disc from their table (tools/lib/goalscene_build.h):
// the scene files goal01.glb ... goal34.glb and the goal-scene list dc40131.bin.
//   mkgoalscene TABLE.csv OUTDIR
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/lib/goalscene_build.h"
#include "tools/lib/tool_io.h"

// Turns each table row into a .glb scene file, then packs the same rows into one list container
// written last. Because the scenes are written as they are built, a failure part-way leaves the
// earlier ones in OUTDIR and the list unwritten. Bad usage returns 2, any reported failure 1.
int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is compared only when two arguments exist. A lone
    // --help has argc 2, enters through the count and still prints to stdout with status 0.
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        const bool help = argc >= 2 && !std::strcmp(argv[1], "--help");
        std::fprintf(help ? stdout : stderr, "usage: mkgoalscene TABLE.csv OUTDIR\n");
        return help ? 0 : 2;
    }
    try {
        const std::vector<GoalSceneRow> rows = goalSceneRows(csvRead(argv[1]));
        for (const GoalSceneRow& r : rows) {
            const mdlb::File f = goalSceneFile(r);
            const std::vector<unsigned char> glb = mdlb::writeGlb(f);
            const std::string path = std::string(argv[2]) + "/" + f.name;
            if (!toolWriteFile(path, std::vector<u8>(glb.begin(), glb.end()))) {
                std::fprintf(stderr, "mkgoalscene: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::string err;
        const std::vector<u8> list = goalSceneList(rows, &err);
        // An empty list means failure; throwing sends its message through the handler below.
        if (list.empty()) throw std::runtime_error("the list: " + err);
        const std::string path = std::string(argv[2]) + "/dc" + std::to_string(GOALSCENE_CONTAINER) + ".bin";
        if (!toolWriteFile(path, list)) {
            std::fprintf(stderr, "mkgoalscene: cannot write %s\n", path.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkgoalscene: %s\n", e.what());
        return 1;
    }
    return 0;
}
