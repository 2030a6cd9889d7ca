// mkanimtbl TABLE.csv MODELS.txt OUTDIR: checks the players' animation table and writes the players'
// animation set: OUTDIR/anims.glb (the generated clips on the skeleton of the description's model
// "humanoid") and OUTDIR/dc40077.bin (the animation-source table naming a clip per number).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/lib/anim_table.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkanimtbl TABLE.csv MODELS.txt OUTDIR\n");
        return 2;
    }
    try {
        const std::vector<AnimRow> rows = animTableRows(csvRead(argv[1]));
        animTableCheckOneShots(rows);
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[2]);
        std::stringstream ss;
        ss << in.rdbuf();
        const mdlb::Model* skeleton = nullptr;
        const std::vector<mdlb::File> files = mdlb::parseModelText(ss.str());
        for (const mdlb::File& f : files)
            for (const mdlb::Model& m : f.models)
                if (m.name == "humanoid") skeleton = &m;
        if (skeleton == nullptr) throw std::runtime_error(std::string(argv[2]) + ": no model humanoid");
        const std::string dir = argv[3];
        const std::vector<unsigned char> glb = mdlb::writeGlb(animTableFile(rows, *skeleton, "anims.glb"));
        const std::vector<u8> src = animTableSource(rows);
        if (!toolWriteFile(dir + "/anims.glb", std::vector<u8>(glb.begin(), glb.end())))
            throw std::runtime_error("cannot write " + dir + "/anims.glb");
        if (!toolWriteFile(dir + "/dc40077.bin", src)) throw std::runtime_error("cannot write " + dir + "/dc40077.bin");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkanimtbl: %s\n", e.what());
        return 1;
    }
    return 0;
}
