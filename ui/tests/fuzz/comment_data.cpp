// Comment-script containers: DCReloc and the COMMENT_DATA check over the input, then every label
// jumped to and the script walked to its end as the comment window advances, the lines typed out.
#include <cstring>

#include "app/file.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "ui/ClubroomComment.h"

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
    fuzz::ArenaBlock blk(data, size);
    COMMENT_DATA* script = nullptr;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40095);
            script = ClubroomComment_Check(blk.data(), blk.size(), 40095);
        }))
        return 0;
    stClubroomComment c;
    c.init(100);
    c.SetScript(script);
    stClubroomCommentString s;
    s.init(1);
    volatile u32 sink = 0;
    for (COMMENT_DATA* d = script;; d++) {
        if (d->label != 0u) {
            const char* l = klvPtr<const char>(d->label);
            for (int n = 0; n < 3; n++) sink = sink + (c.JumpName(l, n) ? 1u : 0u);
            // the label's bytes as a line: every typewriter step stays inside it
            s.SetString(l, false);
            while (s.IsTyping()) s._Increment();
            sink = sink + u32(s.shownCount);
        }
        sink = sink + d->flags + u32(d->message[8]);
        if (d->flags & COMMENT_END) break;
    }
    return 0;
}
