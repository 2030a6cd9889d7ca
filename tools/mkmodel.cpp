// mkmodel: writes the .glb files described in a model description (data/models/README.md).
//   mkmodel DESCRIPTION OUTDIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/lib/model_build.h"

// Parses the whole description before writing anything, then encodes and writes one .glb per
// parsed file. A parse error therefore produces no output, while a later failure leaves the files
// already written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkmodel DESCRIPTION OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkmodel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        for (const mdlb::File& f : mdlb::parseModelText(ss.str())) {
            std::vector<unsigned char> glb = mdlb::writeGlb(f);
            std::string path = std::string(argv[2]) + "/" + f.name;
            // Binary mode keeps bytes equal to a newline from being translated on platforms that
            // do so.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(glb.data()), (std::streamsize)glb.size());
            // This also catches a failed open, since write does nothing on a stream already in
            // error.
            if (!out) {
                std::fprintf(stderr, "mkmodel: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmodel: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
