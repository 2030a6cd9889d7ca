// Sprite-animation files: SSA_load_data over the input, then the loaded parts evaluated and drawn
// at the start, the middle and the end, and laid out.
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "ui/SprAnim.h"

namespace {

// Feeds arbitrary bytes to the sprite-animation loader, then lays out, plays and draws whatever it
// accepts. The graphics buffers and work pool are set up once per process, while each input starts
// with the pool rewound and the ordering table reset.
constexpr u32 kPool = 0x400000;

void startOnce() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    klvInitGrp();
    klvsys.pkt_base = static_cast<u8*>(klvMemGet(klv_pktbf_sz, 64, KLV_MEM1));
    klvsys.ot_base = static_cast<OT_LAYER*>(klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, KLV_MEM1));
    fuzz::startWorkPool(kPool);
    SprAnim_Initialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startOnce();
    // Rewinds the pool, so allocations of earlier inputs do not pile up until it is full.
    app_wk.gwork_top = app_wk.gwork_reset;
    klvResetOT();
    fuzz::ArenaBlock in(data, size);
    CSprAnim a;
    a.SSA_alloc(1);
    // A nonzero result is a refused file, which leaves no parts to play.
    if (a.SSA_load_data(0, in.data(), int(in.size())) != 0) return 0;
    for (int i = 0; i < 64; i++) a.SSA_set_texture(i, i);
    const s32 end = a.pstData[0].stData.lEndTime;
    long n = 0;
    a.GetLayoutData(0, &n);
    // Times run from 0 to end - 1.
    for (s32 t : {0, end / 2, end - 1}) {
        a.PlaySsa(0, 100, 10, 10, 0x4A, nullptr);
        a.Exec(32, 0);
        a.UpdateFrame(0, t);
        a.Draw();
    }
    return 0;
}
