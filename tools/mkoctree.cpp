// mkoctree: writes the collision octrees named in a model description (data/models/README.md,
// block layout colli/FORMAT.md), from the collision parts of the models they place.
//   mkoctree DESCRIPTION OUTDIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkoctree DESCRIPTION OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkoctree: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        const mdlb::Desc d = mdlb::parseModelDesc(ss.str());
        for (const mdlb::OctreeDesc& o : d.octrees) {
            const std::vector<uint8_t> blk = mdlb::buildCollisionOctree(d, o, o.depth);
            const std::string path = std::string(argv[2]) + "/" + o.name;
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(blk.data()), (std::streamsize)blk.size());
            if (!out) {
                std::fprintf(stderr, "mkoctree: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkoctree: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
