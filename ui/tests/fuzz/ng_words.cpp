// The forbidden-word container: DCReloc and the word list's check and folding over the input, then
// a few names tested against the folded words.
#include "app/file.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "ui/NameWindow.h"

namespace {

constexpr u32 kPool = 0x100000;

void startOnce() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::startWorkPool(kPool);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startOnce();
    app_wk.gwork_top = app_wk.gwork_reset;
    fuzz::ArenaBlock blk(data, size);
    stNameWindow w{};
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40117);
            w.ngWords = stNameWindow::loadNgWords(blk.data(), blk.size(), 40117, &w.ngCount);
        }))
        return 0;
    volatile unsigned sink = 0;
    for (const char* name : {"\x83\x4A\x83\x62\x83\x63\x81\x40", "\x82\xA0\x82\xA2\x82\xA4", "AB\x83", ""})
        sink = sink + (w.isNgWord(name) ? 1 : 0);
    return 0;
}
