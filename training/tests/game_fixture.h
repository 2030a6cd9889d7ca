// The ground the game runs share: the resident data and the frame services booted once, and a
// fresh frame at the training ground before each run, the program left cleaned after it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/host/present.h"
#include "platform/vi/vi.h"
#include "ui/SprAnim.h"

namespace trtest {

// The program the games return to: does nothing.
inline void neighbour(int) {}

inline void boot_games() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    ASSERT_NO_FATAL_FAILURE(g3dtest::startScene());
    VIInit();  // the retraces the frame's buffer swap waits for
    SprAnim_Initialize();
    wiiInitMutex();
    booted = true;
}

inline void enter_ground() {
    app_wk.gwork_top = app_wk.gwork_reset;
    app_wk.flag = 0;
    app_wk.fade_mode = 0;
    g_taskMCHG.Clear();
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    klvwk.frame_step = 32;
    klvwk.frame_step_f = 32.0f;
    klvwk.frames_f = 1.0f;
    cur_maph = 2, cur_mapl = 7, last_maph = 2, last_mapl = 7;
    mapprg = neighbour;
}

inline void leave_ground() {
    if (mapprg != nullptr && mapprg != neighbour) mapprg(MAPPRG_CLEANUP);
    mapprg = nullptr;
    g_taskMCHG.Clear();
    app_wk.flag = 0;
}

// The frame last copied out, once the graphics processor is done, kept as shots/<name> too.
inline std::vector<u8> drawn_frame(const std::string& name) {
    GXDrawDone();  // the copy to the frame buffer is the graphics processor's
    GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
    const int w = rm->fbWidth, h = rm->xfbHeight;
    std::vector<u8> rgb(size_t(w) * h * 3);
    GXHostXfbToRGB(FrameBuffer[FrameBufferNo ^ 1], w, h, rgb.data());
    const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    return rgb;
}

}  // namespace trtest
