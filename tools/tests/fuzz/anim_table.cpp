// mkanimtbl's source: a refused table is a CsvError; an accepted one keeps every contact frame
// below its length, the dribble moves' check accepts only tables holding their one-shots, and its
// clips and animation-source table are written without a failure.
#include <cstdlib>
#include <string>

#include "tools/lib/anim_table.h"
#include "tools/lib/model_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<AnimRow> rows;
    try {
        rows = animTableRows(csvParse(std::string(reinterpret_cast<const char*>(data), size), "anims.csv"));
    } catch (const CsvError&) {
        return 0;
    }
    // The dribble moves' one-shots: refused tables name the number, accepted ones hold them all.
    try {
        animTableCheckOneShots(rows);
        for (int n : {73, 148, 160, 170, 187}) {
            bool once = false;
            for (const AnimRow& a : rows) once |= a.no == n && !a.loop;
            if (!once) std::abort();
        }
    } catch (const CsvError&) {
    }
    for (const AnimRow& a : rows)
        if (a.contact && (a.contact_frame < 0 || a.contact_frame >= a.frames)) std::abort();
    mdlb::Model skeleton;
    skeleton.name = "m";
    // every node the clips key, as the players' skeleton has them: the root "trn" moves in walks
    for (const char* n : {"trn", "waist", "spine", "leg_l", "knee_l", "leg_r", "knee_r", "arm_l", "arm_r"})
        skeleton.nodes.push_back({n, -1, {}, {}, true});
    try {
        if (mdlb::writeGlb(animTableFile(rows, skeleton, "a.glb")).empty()) std::abort();
        if (!rows.empty() && animTableSource(rows).empty()) std::abort();
    } catch (const std::exception&) {
        std::abort();  // the tool refused what its table accepted
    }
    return 0;
}
