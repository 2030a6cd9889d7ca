// The commentary line table: a sound-table container (relocated as DCLoad does) set as the boot
// sets it, then every line of both commentators looked up as the commentary does, with lines and
// columns beside the table as well.
#include <cstring>

#include "app/file.h"
#include "app/master.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"

namespace {

APP_WORK g_clean;

void start() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    std::memcpy(&g_clean, &app_wk, sizeof app_wk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    fuzz::ArenaBlock blk(data, size);
    const bool accepted = fuzz::run([&] {
        DCReloc(blk.data(), blk.size(), 40103);
        MasterContainerSet(40103, blk.data(), blk.size());
    });
    if (accepted) {
        volatile u32 sink = 0;
        for (int line = -1; line <= app_wk.brd_line_num + 1; line++)
            for (int column = -1; column <= 2; column++)
                if (const char* l = SNDBroadcastLabel(line, column)) sink = sink + u32(std::strlen(l));
    }
    std::memcpy(&app_wk, &g_clean, sizeof app_wk);
    return 0;
}
