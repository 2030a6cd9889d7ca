// Start-up and the frame loop, run headless with a recording game side.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "library/tests/scene_testing.h"
#include "library/klv_eff.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/ef/ef.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_host.h"
#include "tools/lib/effect_build.h"

namespace {
std::vector<std::string> g_calls;
bool g_gx_ready;
void rec(const char* s) { g_calls.push_back(s); }

void hInit1() {
    rec("init1");
    g_gx_ready = klvsys.fifo != nullptr;  // the GPU is not set up yet
}
void hInit2() { rec("init2"); }
void hLoop1() { rec("loop1"); }
void hLoop2() { rec("loop2"); }
void hLoop3() { rec("loop3"); }
void hPost() { rec("post"); }
void hLoop4() { rec("loop4"); }

int count(const std::string& what) {
    int n = 0;
    for (const std::string& s : g_calls) n += s == what;
    return n;
}

// One start-up per process: the heaps and the video exist once.
void start_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    hostOptions().headless = true;
    hostOptions().frames = 100000;
    hostPresentOpen();
    OSInit();
    DVDInit();
    VIInit();
    klvAppHooks = KLV_APP_HOOKS{hInit1, hInit2, hLoop1, hLoop2, hLoop3, hPost, hLoop4};
    ASSERT_EQ(klvStartUp(), 1);
}
}  // namespace

TEST(KlvFrameLoop, HeadlessRunOrderStepsRateAndBlack) {
    start_up_once();
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "init1");
    EXPECT_FALSE(g_gx_ready);
    EXPECT_EQ(g_calls[1], "init2");
    EXPECT_EQ(klvwk.units_per_frame, 32);
    EXPECT_EQ(klvwk.scr_w, 640);
    EXPECT_EQ(klvwk.scr_h, 456);
    // Library defaults the application's start-up finds.
    EXPECT_EQ(klvwk.pad_count, 4);
    EXPECT_EQ(klvwk.vib_off, 0);
    EXPECT_EQ(klvwk.speed, 128);
    for (u16 v : klvwk.volume) EXPECT_EQ(v, 1000);
    EXPECT_EQ(klvwk.clear_col, 0x606060u);
    EXPECT_EQ(klvsys.zcmp_layer, 4101);

    // 60 frames of logic and drawing; no scene root, so no scene passes.
    g_calls.clear();
    for (int i = 0; i < 60; i++) {
        u32 r0 = VIGetRetraceCount();
        klvFrame();
        EXPECT_EQ(VIGetRetraceCount() - r0, 1u);
        EXPECT_EQ(klvwk.frame_step, 32) << "frame " << i;
        EXPECT_TRUE(VIHostIsBlack());
    }
    ASSERT_EQ(g_calls.size(), 180u);
    for (size_t i = 0; i < g_calls.size(); i += 3) {
        EXPECT_EQ(g_calls[i], "loop1");
        EXPECT_EQ(g_calls[i + 1], "loop2");
        EXPECT_EQ(g_calls[i + 2], "loop3");
    }
    EXPECT_EQ(klvwk.frame_count, 60);

    // TV output: the next swap lifts the black.
    wiiTVoutput(true);
    klvFrame();
    EXPECT_FALSE(VIHostIsBlack());

    // With a scene root the scene passes run after appLoop3.
    klvsys.scn_root = scenetest::hostScnRoot();
    g_calls.clear();
    klvFrame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"loop1", "loop2", "loop3", "post", "loop4"}));
    // A covered scene runs its passes and is not drawn (the hook after its opaque models is not
    // reached); uncovered it is drawn again.
    static int drawn = 0;
    klvwk.post_opa_hook = [] { drawn++; };
    klvFrame();
    EXPECT_EQ(drawn, 1);
    klvwk.flag |= KLV_FLAG_NO_SCENE_DRAW;
    g_calls.clear();
    klvFrame();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"loop1", "loop2", "loop3", "post", "loop4"}));
    klvwk.flag &= ~KLV_FLAG_NO_SCENE_DRAW;
    klvFrame();
    EXPECT_EQ(drawn, 2);
    klvwk.post_opa_hook = nullptr;
    klvsys.scn_root = nullptr;

    // 30 frames per second: two retraces a swap and a step of 64.
    klvwk.flag |= KLV_FLAG_30FPS;
    klvFrame();
    for (int i = 0; i < 58; i++) {
        u32 r0 = VIGetRetraceCount();
        klvFrame();
        EXPECT_EQ(VIGetRetraceCount() - r0, 2u);
        EXPECT_EQ(klvwk.frame_step, 64);
    }
    klvwk.flag &= ~KLV_FLAG_30FPS;
    EXPECT_EQ(klvwk.frame_count, 124);
}

TEST(KlvFrameLoop, DiscErrorStopsTheSceneAndReturns) {
    start_up_once();
    int start = hostFrame() + 2;
    hostFaultSetAtFrame("dvd.status", DVD_STATE_NO_DISK, start, 10);
    int shown = 0;
    for (int i = 0; i < 20; i++) {
        g_calls.clear();
        bool showing = klvwk.disc_err != 0;
        klvFrame();
        if (klvwk.disc_err != 0) {
            shown++;
            EXPECT_EQ(klvwk.disc_err, 4);
        }
        // The logic hooks still run (the game skips its own steps); the drawing hook does not
        // while a code is showing from an earlier frame.
        EXPECT_EQ(count("loop1"), 1);
        EXPECT_EQ(count("loop3"), showing ? 0 : 1) << "frame " << i;
    }
    EXPECT_EQ(shown, 10);
    EXPECT_EQ(klvwk.disc_err, 0);
    g_calls.clear();
    klvFrame();
    EXPECT_EQ(count("loop3"), 1);
    hostFaultsClearAll();
}

TEST(KlvFrameStep, FromTheMeasuredFrame) {
    start_up_once();
    s8 units = klvwk.units_per_frame;
    s16 speed = klvwk.speed;
    u32 flag = klvwk.flag;
    struct Case {
        s8 units;
        s16 speed;
        u32 flag;
        u32 us;
        s32 step;
    } cases[] = {
        {32, 128, 0, 16683, 32}, {39, 128, 0, 20000, 38}, {32, 128, 0, 1000000, 128},
        {39, 128, 0, 1000000, 156}, {32, 64, 0, 16683, 16}, {32, 64, 0, 515, 0},
        {32, 128, KLV_FLAG_FIXED_STEP, 100, 64}, {39, 128, KLV_FLAG_FIXED_STEP, 900000, 78},
    };
    for (const Case& c : cases) {
        klvwk.units_per_frame = c.units;
        klvwk.speed = c.speed;
        klvwk.flag = c.flag;
        klvSetFrameStep(c.us);
        EXPECT_EQ(klvwk.frame_step, c.step) << c.us << " us";
        EXPECT_FLOAT_EQ(klvwk.frames_f, (f32)vcnted / 4096.0f);
    }
    klvwk.units_per_frame = units;
    klvwk.speed = speed;
    klvwk.flag = flag;
}

TEST(KlvFrameLoop, DiscCheckShowsTheCodesOwnPictureOnTheFrameItClears) {
    start_up_once();
    hostFaultsClearAll();
    struct Case {
        s32 status;
        s8 code;
    } cases[] = {{DVD_STATE_FATAL_ERROR, 4}, {DVD_STATE_NO_DISK, 4}, {DVD_STATE_WRONG_DISK, 6}, {DVD_STATE_RETRY, 11}};
    for (const Case& c : cases) {
        hostFaultSet("dvd.status", c.status, 1);
        EXPECT_EQ(klvDiscCheck(), c.code) << c.status;
        EXPECT_EQ(klvwk.disc_err, c.code);
        // Drive back to normal, nothing streams: cleared, but this frame still shows its picture.
        EXPECT_EQ(klvDiscCheck(), c.code) << c.status;
        EXPECT_EQ(klvwk.disc_err, 0);
        EXPECT_EQ(klvDiscCheck(), 0);
    }
}

TEST(KlvFrameLoop, ProgramChangeCleanupClearsTheWiiRemotePadBytesOnly) {
    start_up_once();
    for (KLV_PAD& p : klvwk.pad) p.no_dpad_stick = 1;
    klvMchgCleanup();
    for (int i = 0; i < KLV_PAD_MAX; i++) EXPECT_EQ(klvwk.pad[i].no_dpad_stick, i < 4 ? 0 : 1) << "pad " << i;
    for (KLV_PAD& p : klvwk.pad) p.no_dpad_stick = 0;
}

// A program change leaves the effects running and drawn whatever switch the last program turned off.
TEST(KlvFrameLoop, ProgramChangeCleanupShowsAndRunsTheEffects) {
    start_up_once();
    const u32 keep = klvwk.flag;
    for (int hidden = 0; hidden < 8; hidden++) {
        klvEffPause(hidden & 1);
        klvEffDisp(!(hidden & 2));
        klvEffDisp2(!(hidden & 4));
        klvMchgCleanup();
        EXPECT_EQ(klvwk.flag & (KLV_FLAG_NO_EFF_CALC | KLV_FLAG_NO_EFF_DRAW1 | KLV_FLAG_NO_EFF_DRAW2), 0u) << hidden;
    }
    klvwk.flag = keep;
}

// Particles age, end and go back to their pools on every frame, drawn or not: a run that draws
// nothing creates as many effects, and gets the same pool slots, as one that draws.
TEST(KlvFrameLoop, EffectsLiveAndEndWhetherOrNotTheFrameIsDrawn) {
    start_up_once();
    std::vector<u8> eff, tex;
    std::string err;
    // Three frames of emission, particles of four: about nine frames from creation to the pool.
    ASSERT_TRUE(effbuild::build("emitter PUFF frames=3 rate=2 life=4\n", &eff, &tex, &err)) << err;
    constexpr int kPool = 16, kFrames = kPool * 12;
    std::vector<u32> slots[2];  // handles as offsets from the first: the pools move between runs
    for (int noRender = 0; noRender < 2; noRender++) {
        SCOPED_TRACE(noRender ? "undrawn" : "drawn");
        klvEffReset();
        klvEffInit(nullptr, kPool, kPool, kPool, kPool * 8);
        u8* e = static_cast<u8*>(klvMemGet(u32(eff.size()), 32, 0));
        u8* t = static_cast<u8*>(klvMemGet(u32(tex.empty() ? 32 : tex.size()), 32, 0));
        std::memcpy(e, eff.data(), eff.size());
        if (!tex.empty()) std::memcpy(t, tex.data(), tex.size());
        klvEffAddPrj(e, u32(eff.size()), t, u32(tex.size()));
        klvEffRelocate();
        klvsys.scn_root = scenetest::hostScnRoot();
        GXHostSetNoRender(noRender != 0);
        auto* mm = nw4r::ef::EffectSystem::GetInstance()->GetMemoryManager();
        u32 first = 0;
        for (int f = 0; f < kFrames; f++) {
            const f32 at[3] = {0.0f, 0.0f, 0.0f};
            const u32 h = klvEffCreate("PUFF", 0.0f, at);
            if (h == 0) {
                ADD_FAILURE() << "no handle at frame " << f << ", free effects " << mm->GetNumFreeEffect();
                break;
            }
            if (f == 0) first = h;
            slots[noRender].push_back(h - first);
            klvFrame();
        }
        for (int f = 0; f < 12; f++) klvFrame();
        EXPECT_EQ(mm->GetNumFreeEffect(), kPool);
        EXPECT_EQ(mm->GetNumFreeParticle(), kPool * 8);
        GXHostSetNoRender(false);
        klvsys.scn_root = nullptr;
        klvEffReset();
        klvMemFree(t);
        klvMemFree(e);
    }
    EXPECT_EQ(slots[0], slots[1]);
    g_calls.clear();
}
