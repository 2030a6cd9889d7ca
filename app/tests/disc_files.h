// What tests of screens need of the boot to read the sample disc without running it: the disc root
// without latency, the graphics heaps, a work pool, the load-cache buffer and the file tables; and,
// for screens with text, the font and both message tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/endian.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"

namespace disctest {

inline std::string disc() { return std::string(GAME_BINARY_DIR) + "/disc"; }
inline bool discBuilt() { return std::filesystem::exists(disc() + "/UI.BIN"); }

// False (and nothing started) when the sample disc is not built; the tests then fail in SetUp.
inline bool startFiles(int texPages, u32 texBytes, u32 poolSize = 0x800000) {
    if (!discBuilt()) return false;
    libtest::start2D(texPages, texBytes);
    DVDHostSetRoot(disc());
    DVDHostSetLatency(0);
    klvwk.mode = 0;
    klvwk.flag = 0;
    u8* pool = static_cast<u8*>(klvMemGet(poolSize + 64, 64, 1));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + poolSize;
    app_wk.gwork_sp = 32;
    klvsys.mcb_buf = static_cast<u8*>(klvMemGet(0x10000, 32, 1));
    klvsys.mcb_buf_size = 0x10000;
    file_init();
    return true;
}

inline void loadMessages() {
    load_zfont();
    // the tables with their block, so that a block an earlier load left does not hide the strings
    u32 size = 0;
    u8* mt = static_cast<u8*>(DCLoad(40001, -1, &size));
    for (int t = 0; t < 2; t++) MESSTableSet(t, mt, size, t, 40001);
}

// The packets queued on a drawing layer, first queued first.
inline std::vector<OT_TAG*> packets(int layer) {
    std::vector<OT_TAG*> v;
    for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) v.push_back(klvPtr<OT_TAG>(a));
    return v;
}

// Ends the frame's sprites and sends the text renderer's glyph pages, as the frame's end does.
inline void endSprites() {
    klvSetSprtMend();
    for (int t = 0; t < 2; t++)
        if (app_wk.tex_trns[t]) {
            klvTexSetTrns(ZEN_TEX_SLOT + t, 1);
            app_wk.tex_trns[t] = 0;
        }
}

// Ends the frame, renders it and writes it to build/shots/NAME for a person to look at.
inline std::string shot(const std::string& name) {
    endSprites();
    int W = 0, H = 0;
    std::vector<u8> rgb = libtest::renderRGB(W, H);
    const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(hostWritePng(path, rgb.data(), W, H));
    std::printf("picture: %s\n", path.c_str());
    return path;
}

}  // namespace disctest
