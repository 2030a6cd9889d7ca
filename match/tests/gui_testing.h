// The in-match GUI's components over a small match: the 22 players and match information of the
// match-information suites, the drawing order table, a work pool, and the frame's layout and cut
// tables made here (only the rows the components use are filled).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "match/gui.h"
#include "match/tests/match_info.h"
#include "library/klv_tex.h"
#include "platform/addr.h"
#include "tools/lib/tex_format.h"
#include "ui/SprAnim.h"
#include "platform/testing/test_tree.h"

namespace guitest {

constexpr int kLayoutRows = 312;
constexpr int kPartCuts = 140;
constexpr int kButtonCuts = 91;
constexpr int kPage = 256;  // texels a side of the test pages

// The match GUI as the boot makes it on the sample disc: the files started, the texture list set, the
// sprite animations and the GUI created. False when the files would not start.
inline bool startDiscGui() {
    if (!disctest::startFiles(TPAGE_NUM, 0x400000)) return false;
    wiiInitMutex();
    u8* tl = static_cast<u8*>(DCLoad(40105, -1));
    TEXListSet(tl, 0x100000);
    SprAnim_Initialize();
    match_gui_init();
    return true;
}

// A suite over the match GUI on the sample disc (see startDiscGui); each test needs the disc built.
class DiscGuiTest : public testing::Test {
protected:
    static void SetUpTestSuite() { startDiscGui(); }
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/UI.BIN")) << "sample disc not built"; }
};

class GuiTest : public mitest::MatchInfoTest {
protected:
    static void SetUpTestSuite() {
        static bool once = false;
        if (once) return;
        once = true;
        libtest::start2D(32);
        pool() = static_cast<u8*>(klvMemGet(kPool, 64, 1));
        SprAnim_Initialize();
        // the main page and the button page, one colour each
        static std::vector<u8> tex = [] {
            texfmt::Image img;
            img.w = img.h = kPage;
            img.argb.assign(size_t(kPage) * kPage, 0xFFFFFFFF);
            std::string err;
            return texfmt::makeKvtx(img, texfmt::Kvtx::F4, &err);
        }();
        for (int page : {int(GUI_TEX_MAIN), int(GUI_TEX_BUTTONS)})
            if (!klvIsTexEnable(page)) klvTexOpen(tex.data(), page);
    }
    void SetUp() override {
        MatchInfoTest::SetUp();
        ASSERT_NE(pool(), nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool());
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        SprAnim_ResetCalcBuff();
        g_ssaCallbackNeed_f = 0;
        klvResetOT();
        klvSetSprtMend();
        klvwk.pause_a = klvwk.pause_b = 0;
        klvwk.frame_count = 1;
        klvwk.frame_step = 32;
        klvwk.wide = 1;
        GUI_WORK& g = GUI::g_Work;
        g.layout = layout.data();
        g.cutParts = parts.data();
        g.cutButtons = buttons.data();
        g.state = 0;
        g.phaseValue = -1;
        g.firstUser = -1;
        for (int s = 0; s < 2; s++) {
            g.humanCount[s] = g.listCount[s] = 0;
            for (s8& u : g.listUser[s]) u = -1;
        }
        for (s8& c : g.sideCode) c = GUI_SIDE_NONE_A;
        // every cut a distinct 8 x 8 cell of its page, so a sprite's texture names its cut
        for (int i = 0; i < kPartCuts; i++) cut(parts, i, 8 * (i % 16), 8 * (i / 16), 8, 8);
        for (int i = 0; i < kButtonCuts; i++) cut(buttons, i, 8 * (i % 16), 8 * (i / 16), 8, 8);
    }
    void TearDown() override {
        GUI_WORK& g = GUI::g_Work;
        g.layout = nullptr;
        g.cutParts = g.cutButtons = nullptr;
        klvResetOT();
        MatchInfoTest::TearDown();
    }

    static void cut(std::vector<KLV_TEXCUT>& t, int n, s16 u, s16 v, s16 w, s16 h) {
        KLV_TEXCUT& c = t[size_t(n)];
        c = KLV_TEXCUT{};
        c.u = u, c.v = v, c.w = w, c.h = h;
        c.col = 0x80808080u;
    }
    void row(int n, s16 x, s16 y, s16 w, s16 h) {
        STRUC_LAYOUT& r = layout[size_t(n)];
        r = STRUC_LAYOUT{};
        r.x = x, r.y = y, r.w = w, r.h = h, r.dw = w, r.dh = h;
        r.col = 0x80808080u;
    }
    // Whether a sprite shows cut c of a table (inset by a texel, as most modes take a cut).
    static bool shows(const PRIM_SPR& p, const std::vector<KLV_TEXCUT>& t, int c, bool inset = true) {
        const KLV_TEXCUT& k = t[size_t(c)];
        const int in = inset ? 1 : 0;
        return p.uv[0][0] == (k.u + in) * 16 && p.uv[0][1] == (k.v + in) * 16 && p.uv[1][0] == (k.w - 2 * in) * 16 &&
               p.uv[1][1] == (k.h - 2 * in) * 16;
    }
    // The same of a queued sprite that takes its cut exactly.
    static bool shows(const ENTRY_PRM& e, const std::vector<KLV_TEXCUT>& t, int c) {
        const KLV_TEXCUT& k = t[size_t(c)];
        const auto at = [](f32 uv, int texel) { return std::abs(uv * kPage - f32(texel)) < 1e-3f; };
        return at(e.uv[0][0], k.u) && at(e.uv[0][1], k.v) && at(e.uv[2][0], k.u + k.w) && at(e.uv[2][1], k.v + k.h);
    }

    // The packets of a layer, in queuing order (the layer itself is a stack: the last one queued
    // is drawn first).
    static std::vector<ENTRY_INFO*> queued(int layer) {
        std::vector<ENTRY_INFO*> v;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next)
            v.insert(v.begin(), klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload));
        return v;
    }
    // The sprites of a layer, in queuing order.
    static std::vector<ENTRY_PRM> sprites(int layer) {
        std::vector<ENTRY_PRM> v;
        for (ENTRY_INFO* i : queued(layer))
            for (int k = 0; k < i->count; k++) v.push_back(klvPtr<ENTRY_PRM>(i->prm)[k]);
        return v;
    }

    std::vector<STRUC_LAYOUT> layout = std::vector<STRUC_LAYOUT>(kLayoutRows);
    std::vector<KLV_TEXCUT> parts = std::vector<KLV_TEXCUT>(kPartCuts);
    std::vector<KLV_TEXCUT> buttons = std::vector<KLV_TEXCUT>(kButtonCuts);

    static constexpr u32 kPool = 0x200000;
    static u8*& pool() {
        static u8* p = nullptr;
        return p;
    }
};

}  // namespace guitest
