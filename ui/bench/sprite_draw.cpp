// One play slot of a 64-part sprite animation (a chain of parents, per-part colours, rotation and
// corner offsets) evaluated and queued as sprites, against queuing 64 sprites already built: the
// time per slot is the counter "s_per_slot" (printed with its SI prefix, u for microseconds) (goal: under 50 on one core).
#include <benchmark/benchmark.h>

#include <string>

#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "tools/lib/ssa_build.h"
#include "tools/lib/tex_format.h"
#include "ui/SprAnim.h"

namespace {

// Measures what evaluating an animation costs on top of queuing its sprites. Both benchmarks call
// start, which sets up memory, graphics and one texture a single time per process. The first
// builds an animation as source text, turns it into file bytes, loads it into a player and times
// UpdateFrame plus Draw; the second times only the queuing of prepared sprites. Both reset the
// queue in each pass and report seconds per pass, so their figures can be compared directly.
constexpr int kParts = 64;

void start() {
    static bool done = false;
    if (done) return;
    done = true;
    OSInit();
    klvInitMem();
    klvInitGrp();
    klvsys.pkt_base = static_cast<u8*>(klvMemGet(klv_pktbf_sz, 64, 0));
    klvsys.ot_base = static_cast<OT_LAYER*>(klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, 0));
    klvsys.tex_num = 8;
    klvTexInit(klvMemGet(0x40000, 32, 0));
    // Static, so the texture bytes outlive this function and stay valid for the whole run.
    static std::vector<uint8_t> tex = [] {
        texfmt::Image img;
        img.w = img.h = 64;
        img.argb.assign(64 * 64, 0xFFFFFFFF);
        std::string err;
        return texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
    }();
    // Slot 3 is the one both benchmarks draw with, through SSA_set_texture and p.tex.
    klvTexOpen(tex.data(), 3);
    u8* pool = static_cast<u8*>(klvMemGet(0x100000, 64, 1));
    // Base, top and reset all start at the pool's beginning, which makes the 1 MB work area empty.
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x100000;
    SprAnim_Initialize();
}

// Sixteen arms of four parts each: every part follows the one before it, turns, and is coloured.
std::vector<u8> animation() {
    std::string src = "anim end 120 rate 60 unit 1000\nroot root\n  key posx 0 0 step\n";
    // Makes 63 image parts; the root is the 64th. The first part of an arm has no parent clause
    // and sets the arm's place.
    for (int i = 0; i < kParts - 1; i++) {
        const bool first = i % 4 == 0;
        src += "part p" + std::to_string(i) + (first ? "" : " parent p" + std::to_string(i - 1)) +
               " image 1 1 14 14 origin 8 8\n";
        if (first) {
            // Arms stand 45 apart: the first at x 60, the last, i / 4 = 15, at 735.
            src += "  key posx 0 " + std::to_string(60 + 45 * (i / 4)) + " step\n";
            src += "  key posy 0 240 linear\n  key posy 120 260 linear\n";
        } else {
            src += "  inherit posx\n  inherit posy\n  inherit angl\n  inherit scax\n  inherit tran\n";
            // Added to the inherited position, so each part sits 20 further along its parent.
            src += "  key posx 0 20 step\n";
        }
        // Nearly two pi over the whole animation, one full turn.
        src += "  key angl 0 0 linear\n  key angl 120 6.283 linear\n";
        src += "  key tran 0 1 linear\n  key tran 120 0.5 linear\n";
        src += "  colour 0 one 0xFF4080C0 linear\n  colour 120 one 0xFFC08040 step\n";
        src += "  vertex 0 0 0 2 0 2 2 0 2 step\n";
    }
    SsaAnim a;
    std::string err;
    // Stops the run, since a broken animation would give a meaningless time.
    if (!ssaParseSource(src, "bench", &a, &err)) std::abort();
    std::vector<u8> bytes = ssaWrite(a, "bench", &err);
    if (bytes.empty()) std::abort();
    return bytes;
}

}  // namespace

static void BM_EvaluateAndQueue64Parts(benchmark::State& st) {
    start();
    // The benchmark library may call this function several times, so the file is built just once.
    static std::vector<u8> file = animation();
    // Rewinds the work area before the player allocates from it, so repeated calls do not use it
    // up.
    app_wk.gwork_top = app_wk.gwork_reset;
    CSprAnim a;
    a.SSA_alloc(1);
    if (a.SSA_load_data(0, file.data(), int(file.size())) != 0) std::abort();
    a.SSA_set_texture(3, 1);
    a.PlaySsa(0, 100, 0, 0, 0x8, nullptr);
    a.Exec(32, 0);
    int t = 0;
    for (auto _ : st) {
        // Empties the queue on each pass, so it holds one frame's sprites only.
        klvResetOT();
        // Steps through 120 different times and wraps: pass 119 uses 3808, pass 120 uses 0 again.
        a.UpdateFrame(0, (t++ * 32) % 3840);
        a.Draw();
    }
    // every part is queued
    int queued = 0;
    // Follows the linked list of layer 100, the layer given to PlaySsa, as left by the last pass;
    // address 0 ends it.
    for (u32 p = klvsys.ot[100].first; p; p = klvPtr<OT_TAG>(p)->next) queued++;
    // One less than kParts because the root has no image.
    if (queued != kParts - 1) st.SkipWithError("not every part was queued");
    // Rate and invert together give elapsed time divided by passes: 10000 passes in 0.2 s show as
    // 20u.
    st.counters["s_per_slot"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateAndQueue64Parts);

static void BM_Queue64ReadySprites(benchmark::State& st) {
    start();
    PRIM_SPR prims[kParts];
    for (int i = 0; i < kParts; i++) {
        PRIM_SPR& p = prims[i];
        p = PRIM_SPR{};
        p.col = 0x80808080;
        p.attr = 0x1E1;
        p.tex = 3;
        p.layer = 100;
        // Wrapping at 600 keeps x on the screen: sprite 59 is at 590 pixels, sprite 60 back at 0.
        const s16 x = s16(16 * (10 * i % 600)), y = s16(16 * 240);
        // Four corners, going down the left side and back up the right, of a square of 256 / 16 =
        // 16 pixels.
        const s16 c[4][2] = {{x, y}, {x, s16(y + 256)}, {s16(x + 256), s16(y + 256)}, {s16(x + 256), y}};
        for (int k = 0; k < 4; k++) p.pos[k][0] = c[k][0], p.pos[k][1] = c[k][1], p.uv[k][0] = s16(16 * k), p.uv[k][1] = 16;
    }
    for (auto _ : st) {
        // Timed here as in the other benchmark, so both figures include the same reset.
        klvResetOT();
        for (PRIM_SPR& p : prims) klvSetSprt(&p);
    }
    st.counters["s_per_slot"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Queue64ReadySprites);
BENCHMARK_MAIN();
