// mkmotion: writes a motion pack from a text description.
//   mkmotion IN.txt OUT.mpk
// Description lines: order big|little; joints N; joint ID NAME; motion SET; set; name ID NAME;
// channel USER JOINT...; key TIME FLAGS x y z r (one sphere per joint of the channel).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/lib/motion_pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkmotion IN.txt OUT.mpk\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkmotion: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    mkmotion::MotionPackDesc desc;
    bool bigEndian;
    std::string err;
    if (!mkmotion::ParseMotionPackText(ss.str(), &desc, &bigEndian, &err)) {
        std::fprintf(stderr, "mkmotion: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    std::vector<u8> pack = mkmotion::WriteMotionPack(desc, bigEndian);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    if (!out) {
        std::fprintf(stderr, "mkmotion: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
