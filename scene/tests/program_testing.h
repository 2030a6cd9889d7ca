// One scene program run in-process on the sample disc: its data set with the loader entry run in
// place, its top loop, frames of its exec and draw steps with scripted pads, its clean-up; and the
// state a fresh run starts from.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_video.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"
#include "scene/mapsys.h"
#include "app/data.h"
#include "scene/tests/cut_frame.h"
#include "scene/tests/front_testing.h"

namespace progtest {

// Call with ASSERT_NO_FATAL_FAILURE from SetUpTestSuite; the suites of one process share a boot.
inline void boot() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    SprAnim_Initialize();
    booted = true;
}

// The work pool, the application flags, the pads (controllers below `connected` present) and the
// frame step as a run starts.
inline void fresh(int connected) {
    static const s8 sp = app_wk.gwork_sp;
    app_wk.gwork_top = app_wk.gwork_reset;
    app_wk.gwork_sp = sp;
    app_wk.flag = 0;
    app_wk.fade_mode = 0;
    g_taskMCHG.Clear();
    for (int u = 0; u < 4; u++) {
        app_wk.user_pad[u] = s8(u);
        klvwk.pad[u] = KLV_PAD{};
        klvwk.pad[u].kind = u < connected ? PAD_KIND_WII : PAD_KIND_NONE;
    }
    wiiSetWideMode(1);
    klvwk.frame_step = 32;
    klvwk.frame_step_f = 32.0f;
    klvwk.frames_f = 1.0f;
}

class Program {
public:
    explicit Program(MAPPRG prg) : prg_(prg) {}
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void start(int h, int l, int fromH, int fromL) {
        cur_maph = h;
        cur_mapl = l;
        last_maph = fromH;
        last_mapl = fromL;
        app_wk.loader_a = nullptr;
        prg_(MAPPRG_DATASET);
        if (void (*f)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            f();
        }
        prg_(MAPPRG_TOPLOOP);
        running_ = true;
    }
    void stop() {
        if (!running_) return;
        prg_(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        running_ = false;
    }
    // One frame with these newly pressed words per controller (and repeated ones on controller 0);
    // false once the program asked for a change.
    bool frame(const u32 (&now)[4], u32 rep0 = 0) {
        for (int u = 0; u < 4; u++) {
            klvwk.pad[u].pressed = now[u];
            klvwk.pad[u].repeat = klvwk.pad[u].held = now[u] | (u == 0 ? rep0 : 0);
        }
        klvwk.frame_count++;
        appFadeExec();
        prg_(MAPPRG_EXEC);
        sink_.Frame();
        prg_(MAPPRG_DRAW);
        for (int u = 0; u < 4; u++) klvwk.pad[u].pressed = klvwk.pad[u].repeat = klvwk.pad[u].held = 0;
        return !(app_wk.flag & APPF_MCHG);
    }
    // Frames until the condition holds (false after `max` frames or a program change).
    bool until(const std::function<bool()>& cond, int max = 600) {
        const u32 none[4] = {};
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            if (!frame(none)) return cond();
        }
        return cond();
    }
    bool running() const { return running_; }
    // What the last frame drew: its texts and sprites.
    const fronttest::FrameSink& sink() const { return sink_; }
    // One more frame drawn in 16:9 and one in 4:3, kept as build/shots/NAME_wide.png and NAME_43.png;
    // drawing costs ten times as much under the sanitizers, so that build leaves the pictures to the
    // other.
    void shots(const char* name) {
        if (gametest::sanitized()) return;
        const u32 none[4] = {};
        for (int wide : {1, 0}) {
            wiiSetWideMode(wide);
            frame(none);
            disctest::endSprites();
            if (!wide) fronttest::expectNothingCut(name, fronttest::FrameSink::sprites());
            int w = 0, h = 0;
            std::vector<u8> rgb = libtest::renderRGB(w, h);
            const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(hostWritePng((dir / (std::string(name) + (wide ? "_wide.png" : "_43.png"))).string(), rgb.data(), w, h));
        }
        wiiSetWideMode(1);
    }

private:
    MAPPRG prg_;
    bool running_ = false;
    fronttest::FrameSink sink_;
};

}  // namespace progtest
