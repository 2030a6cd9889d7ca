// mkanimtbl TABLE.csv OUT.txt: checks the players' animation table and writes its animations as
// model-description lines (the humanoid's animation statements).
#include <cstdio>
#include <fstream>

#include "tools/lib/anim_table.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkanimtbl TABLE.csv OUT.txt\n");
        return 2;
    }
    try {
        const std::vector<AnimRow> rows = animTableRows(csvRead(argv[1]));
        std::ofstream out(argv[2], std::ios::binary);
        out << animTableModelText(rows);
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkanimtbl: %s\n", e.what());
        return 1;
    }
    return 0;
}
