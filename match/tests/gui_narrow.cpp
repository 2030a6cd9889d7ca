// The match GUI on a 4:3 display, over the sample disc: a text drawn at a part's or a layout
// entry's place lies inside the panel it is written on, and the panel inside the 640-pixel screen;
// the small cut-ins show their face.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/gui_cutin.h"
#include "match/gui_kickoff.h"
#include "match/gui_pause.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "platform/os/os.h"
#include "scene/tests/cut_frame.h"
#include "ui/Popup.h"
#include "ui/tests/shape_testing.h"

namespace {

struct Span {
    float x0 = 1e9f, x1 = -1e9f;
    void add(float a, float b) { x0 = std::min({x0, a, b}), x1 = std::max({x1, a, b}); }
    bool empty() const { return x0 > x1; }
};

struct Text {
    std::string s;
    int x, y, layer;  // 1/16 pixel
    Span glyphs;      // screen pixels
};
std::vector<Text> g_texts;
std::set<s16> g_glyphPages;

void on_text(const char* t, int x, int y, int layer) { g_texts.push_back({t != nullptr ? t : "", x, y, layer, {}}); }
void on_glyph(const PRIM_SPR& s) {
    if (g_texts.empty() || s.pos[0][0] < -1000 * 16) return;
    g_glyphPages.insert(s.tex);
    const float x = s.pos[0][0] / 16.0f;
    g_texts.back().glyphs.add(x, x + s.pos[1][0] / 16.0f);
}

class GuiNarrow : public guitest::DiscGuiTest {
protected:
    void SetUp() override {
        DiscGuiTest::SetUp();
        if (HasFatalFailure()) return;
        if (KICKOFF::gpKickoff_Work == nullptr) match_gui_texload();
        ASSERT_NE(KICKOFF::gpKickoff_Work, nullptr);
        wiiSetWideMode(0);
        klvwk.wide = 0;
        klvwk.frame_step = 32;
        klvwk.frame_count = 1;
        klvwk.frames_f = 1.0f;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u), app_wk.user_contype[u] = 0;
        zen_text_capture = on_text;
        zen_sprt_capture = on_glyph;
        fresh();
    }
    void TearDown() override {
        zen_text_capture = nullptr;
        zen_sprt_capture = nullptr;
        klvwk.wide = 1;
        wiiSetWideMode(1);
        klvResetOT();
    }
    static void fresh() {
        g_texts.clear();
        klvResetOT();
    }
    // The sprites of a layer across the height of a text at y (1/16 pixel; any height when
    // negative), glyphs and full-screen masks left out.
    static Span panel(int layer, int y) {
        Span s;
        const float ty = y / 16.0f + 4;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            if (g_glyphPages.count(i->tex)) continue;
            for (int k = 0; k < i->count; k++) {
                const ENTRY_PRM& p = klvPtr<ENTRY_PRM>(i->prm)[k];
                Span one;
                float y0 = p.xy[0][1], y1 = p.xy[0][1];
                for (auto& v : p.xy) y0 = std::min(y0, v[1]), y1 = std::max(y1, v[1]), one.add(v[0], v[0]);
                if (y >= 0 && (ty < y0 || ty > y1)) continue;
                if (one.x0 <= 0 && one.x1 >= 640 && y1 - y0 >= 480) continue;
                s.add(one.x0, one.x1);
            }
        }
        return s;
    }
    // The text lies inside its panel, the panel inside the screen.
    static void inside(const char* what, const Text& t, int layer, bool anyHeight = false) {
        SCOPED_TRACE(what);
        const Span p = panel(layer, anyHeight ? -1 : t.y);
        ASSERT_FALSE(p.empty()) << "no panel under the text";
        EXPECT_GE(p.x0, -0.5f) << "the panel starts off the screen";
        EXPECT_LE(p.x1, 640.5f) << "the panel runs past the screen";
        const float x = t.x / 16.0f;
        EXPECT_GE(x, p.x0) << "the text starts left of its panel " << p.x0 << ".." << p.x1;
        EXPECT_LE(x, p.x1) << "the text starts right of its panel " << p.x0 << ".." << p.x1;
        if (!t.glyphs.empty()) {
            EXPECT_GE(t.glyphs.x0, p.x0 - 0.5f);
            EXPECT_LE(t.glyphs.x1, p.x1 + 0.5f) << "the text runs past its panel";
        }
    }
    // Drawn on the wide screen and on 4:3, the text `find` picks keeps its place on its panel; on
    // 4:3 it lies inside the panel and the panel inside the screen.
    template <class Draw, class Find>
    static void same_place(const std::string& what, Draw draw, Find find, int panelLayer, bool anyHeight = false) {
        SCOPED_TRACE(what);
        float at[2] = {0, 0};
        for (int wide : {1, 0}) {
            klvwk.wide = s8(wide);
            fresh();
            draw();
            const Text* t = find();
            ASSERT_NE(t, nullptr) << (wide ? "wide" : "4:3");
            const Span p = panel(panelLayer, anyHeight ? -1 : t->y);
            ASSERT_FALSE(p.empty()) << (wide ? "wide" : "4:3");
            at[wide] = t->x / 16.0f - p.x0;
            if (!wide) inside(what.c_str(), *t, panelLayer, anyHeight);
        }
        EXPECT_NEAR(at[0], at[1], 0.5f) << "the text moves on its panel on 4:3";
    }
    static const Text* text_at(int layer, int y16) {
        for (const Text& t : g_texts)
            if (t.layer == layer && t.y == y16) return &t;
        return nullptr;
    }
};

TEST_F(GuiNarrow, TheKickoffNameIsWrittenOnItsPanel) {
    std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "Fentorta Athletic");
    match_setting.team[1] = match_setting.team[0];
    const auto draw = [] {
        match_gui_kickoff_start();
        for (int f = 0; f < 40; f++) {
            fresh();
            KICKOFF::Exec(GUI_FRAME_STEP);
            KICKOFF::Draw();
        }
        EXPECT_EQ(match_gui_kickoff_exec(), 1) << "the display still shows";
        KICKOFF::gpKickoff_Work->player->EndSsa(0);
    };
    const auto name = []() -> const Text* {
        for (const Text& t : g_texts)
            if (t.s.find("Fentorta") != std::string::npos) return &t;
        return nullptr;
    };
    same_place("kick-off name", draw, name, 0x1017);
}

// The pause menu's title plate and the controls guide's heading, counter, title and lines.
TEST_F(GuiNarrow, ThePauseTitleAndTheControlsGuideAreWrittenOnTheirPanels) {
    using namespace PAUSEMN;
    if (klvsys.tex_num < TPAGE_NUM) {
        klvsys.tex_num = TPAGE_NUM;
        klvTexInit(klvMemGet(0x80000, 32, 0));
    }
    cur_maph = 3;
    match_setting.game_mode = 1;
    match_setting.rule_flags = 0;
    mpTask->Clear();
    InitMenus();
    const auto frame = [](u32 press = 0) {
        fresh();
        klvwk.pad[0].pressed = press;
        GUI::g_Work.captured = 1;
        Exec();
        klvwk.pad[0].pressed = 0;
    };
    const auto top = [] { return mpTask->IsEmpty() ? nullptr : mpTask->entries[mpTask->top].step; };
    match_gui_pause_start(0);
    for (int k = 0; k < 60 && (top() != pause_Loop || PAUSEMN::mpWork->menu->sPhase != cPopup::PHASE_OPEN); k++) frame();
    const STRUC_LAYOUT& title = GUI::g_Work.layout[242];
    same_place("pause title", [&] { frame(); }, [&] { return text_at(0x1018, (title.y + PAUSEMN::mpWork->shift) * 16); }, 0x1018);
    klvwk.wide = 0;
    for (int k = 0; k < 30; k++) frame();
    disctest::endSprites();
    fronttest::expectNothingCut("exhibition_pause", fronttest::FrameSink::sprites());
    // the guide: the second choice
    for (int k = 0; k < 12 && PAUSEMN::mpWork->menu->nCursor != 1; k++) {
        klvwk.pad[0].repeat = PAD_DOWN;
        frame(PAD_DOWN);
        klvwk.pad[0].repeat = 0;
    }
    ASSERT_EQ(PAUSEMN::mpWork->menu->nCursor, 1);
    frame(appButtonMask(BTN_OK, wiiConGetExtension(0)));
    for (int k = 0; k < 400 && top() != pause_GuideLoop; k++) {
        frame();
        OSSleepMicroseconds(200);  // the room's loading thread
    }
    ASSERT_EQ(top(), pause_GuideLoop);
    for (int k = 0; k < 30; k++) frame();
    disctest::endSprites();
    fronttest::expectNothingCut("exhibition_pause_guide", fronttest::FrameSink::sprites());
    for (int e = 50; e <= 60; e++)
        same_place("guide entry " + std::to_string(e), [&] { frame(); },
                   [&] { return text_at(0x1018, (PAUSEMN::mpWork->layout[e].y + PAUSEMN::mpWork->guideY) * 16); }, 0x1017);
    mpTask->Clear();
    frame();
}

// The replay caption and its prompt on the replay box; the help guide's hint on the screen.
TEST_F(GuiNarrow, TheReplayCaptionAndTheHelpHintAreOnTheScreen) {
    const STRUC_LAYOUT* l = GUI::g_Work.layout;
    // the prompt is written under the box, within its width
    for (int e : {209, 211})
        same_place("replay entry " + std::to_string(e), [] { match_disp_replay(0); },
                   [&] { return text_at(0x1017, l[e].y * 16); }, 0x1014, e == 211);
    for (int kind : {0, 6}) {
        fresh();
        match_gui_helpguide_start(kind, 0, 0);
        match_gui_helpguide_exec();
        const int e = kind <= 5 ? 244 : 260;
        const Text* t = text_at(0x1018, l[e].y * 16);
        ASSERT_NE(t, nullptr) << kind;
        EXPECT_GE(t->x / 16, 0) << kind;
        EXPECT_LT(t->x / 16, 640) << kind;
        if (!t->glyphs.empty()) EXPECT_LE(t->glyphs.x1, 640.5f) << kind;
    }
}

// A supporter's whisper at either edge (slots 0 and 1): its face is on the screen.
TEST_F(GuiNarrow, TheSmallCutinsShowTheirFace) {
    using namespace CUTIN;
    ASSERT_NE(gpCutIn_Work, nullptr);
    for (int k = 0; k < 5000 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 0; k++) OSSleepMicroseconds(1000);
    for (int position : {0, 1}) {
        SCOPED_TRACE(position == 0 ? "left" : "right");
        GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_SHOW);
        match_gui_whisper_supporter(0, position, 0);
        for (int f = 0; f < 30; f++) {
            fresh();
            match_gui_cutin_exec();
            match_gui_cutin_draw();
        }
        ASSERT_NE(gpCutIn_Work->player->SlotFlags(position), 0u) << "still showing";
        // the background is the side's page; the face is the other part drawn (no caption)
        Span s;
        for (u32 a = klvsys.ot[0x1013].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            if (i->tex == 29 || i->tex == 30) continue;
            for (int k = 0; k < i->count; k++)
                for (auto& v : klvPtr<ENTRY_PRM>(i->prm)[k].xy) s.add(v[0], v[0]);
        }
        ASSERT_FALSE(s.empty()) << "the face is drawn";
        EXPECT_GE(s.x0, 0.0f);
        EXPECT_LE(s.x1, 640.0f);
        gpCutIn_Work->player->EndSsa(position);
        gpCutIn_Work->whisper[0]->Clear();
    }
}

// This console leaves an online match (the pause menu's leave answer) while a supporter's cut-in
// shows: its match frames stop for good, so nothing would end the cut-in; from the leave on the
// match draws nothing of it, on either shape, under the notice and the post-match menu.
TEST_F(GuiNarrow, NoCutinIsDrawnOnceThisConsoleHasLeftAnOnlineMatch) {
    using namespace CUTIN;
    ASSERT_NE(gpCutIn_Work, nullptr);
    for (int k = 0; k < 5000 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 0; k++) OSSleepMicroseconds(1000);
    const u32 wifi = app_wk.wifi_flag;
    app_wk.wifi_flag |= 0x3;  // online, logged in
    const auto draw = [] {
        fresh();
        match_cutin_draw();
    };
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide ? 1 : 0);
        GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_SHOW);
        match_gui_whisper_supporter(0, 0, 0);
        for (int f = 0; f < 30; f++) {
            fresh();
            match_gui_cutin_exec();
        }
        ASSERT_NE(gpCutIn_Work->player->SlotFlags(0), 0u) << "still showing";
        EXPECT_FALSE(shapetest::drawOn(wide, draw).on(0x1013, 0x1014).empty()) << "the cut-in shows in play";
        set_dropout(true);
        ASSERT_EQ(is_dialog, 2);
        const shapetest::Frame after = shapetest::drawOn(wide, draw);
        EXPECT_TRUE(after.pieces.empty()) << after.pieces.size() << " pieces of the cut-in drawn after the leave";
        is_dialog = 0;
        DIALOG::isOpen = 0;
        gpCutIn_Work->player->EndSsa(0);
        gpCutIn_Work->whisper[0]->Clear();
    }
    app_wk.wifi_flag = wifi;
}

// The pause title "ポーズ" stands right of the pause icon on its plate, whole, on both shapes.
// (Last of the suite: it loads the disc's message tables, which the others run without.)
TEST_F(GuiNarrow, ThePauseTitleStandsRightOfItsIcon) {
    using namespace PAUSEMN;
    if (klvsys.tex_num < TPAGE_NUM) {
        klvsys.tex_num = TPAGE_NUM;
        klvTexInit(klvMemGet(0x80000, 32, 0));
    }
    disctest::loadMessages();  // the title's text
    cur_maph = 3;
    match_setting.game_mode = 1;
    match_setting.rule_flags = 0;
    mpTask->Clear();
    InitMenus();
    const auto frame = [] {
        fresh();
        GUI::g_Work.captured = 1;
        Exec();
    };
    const auto top = [] { return mpTask->IsEmpty() ? nullptr : mpTask->entries[mpTask->top].step; };
    match_gui_pause_start(0);
    for (int k = 0; k < 60 && (top() != pause_Loop || PAUSEMN::mpWork->menu->sPhase != cPopup::PHASE_OPEN); k++) frame();
    const STRUC_LAYOUT* l = GUI::g_Work.layout;
    for (const int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        klvwk.wide = s8(wide);
        frame();
        const Text* t = text_at(0x1018, (l[242].y + PAUSEMN::mpWork->shift) * 16);
        ASSERT_NE(t, nullptr);
        const std::string text = t->s;
        const float x0 = t->x / 16.0f, x1 = x0 + disp_zenf(text.c_str(), ZEN_MEASURE_X, 0, 850) / 16.0f;
        ASSERT_GT(x1, x0);
        const float shift = wide ? 0.0f : 106.0f;
        EXPECT_GE(x0, l[241].x + l[241].dw - shift - 0.5f) << "the title starts on its icon";
        EXPECT_LE(x1, l[240].x + l[240].dw - shift + 0.5f) << "the title runs off its plate";
        wiiSetWideMode(wide);
        frame();
        disctest::shot(wide ? "pause_title_16x9.png" : "pause_title_4x3.png");
    }
    mpTask->Clear();
    frame();
}

}  // namespace
