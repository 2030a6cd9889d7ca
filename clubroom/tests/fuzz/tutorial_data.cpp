// The first-visit tutorial's container 40101: DCReloc and its checks over the input, then every
// path flown to its end, every per-record entry read and every label jumped to.
#include <cstdlib>

#include "app/file.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "clubroom/clubroom_menu_firstTutorial.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    CLUBROOM_TUTORIAL_DATA d{};
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40101);
            d = ClubroomTutorial_Check(blk.data(), blk.size(), 40101);
        }))
        return 0;
    volatile u32 sink = 0;
    for (u32 i = 0; i < d.scriptNum; i++) sink = sink + d.entries[i].action.get() + d.entries[i].icon.get() + d.entries[i].voice.get();
    // the flight over each path, and a place past the table
    auto* w = static_cast<ClubroomTutorialWork*>(std::calloc(1, sizeof(ClubroomTutorialWork)));
    w->data = d;
    klvwk.frames_f = 8.0f;
    for (int place = 0; place <= int(d.pathNum); place++) {
        w->startPath(ClubroomTutorial_Path(d, place));
        for (int f = 0; f < 4096 && w->cameraExec() != 0; f++) sink = sink + w->camFov;
    }
    std::free(w);
    stClubroomComment c;
    c.init(100);
    c.SetScript(d.script);
    for (const char* l : {"partA00", "partB00", "partC00"}) sink = sink + (c.JumpName(l, 0) ? 1 : 0);
    return 0;
}
