// mkanimtbl's source: a refused table is a CsvError; an accepted one keeps every contact frame
// below its length, and the model builder reads the animations written for it.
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
    for (const AnimRow& a : rows)
        if (a.contact && (a.contact_frame < 0 || a.contact_frame >= a.frames)) std::abort();
    try {
        mdlb::parseModelText("file a.glb\nmodel m\nnode center - 0 0 0\n" + animTableModelText(rows));
    } catch (const std::exception&) {
        std::abort();  // the tool wrote what the model builder refuses
    }
    return 0;
}
