// The bond chart on the sample disc: a five-member team given as setup data, its lines and partner
// order, the start member, the bonus rows, the skill-list cursor, the chart's drawing and its close.
#include <set>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "platform/host/present.h"
#include "library/wii_pad.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "menu/MenuKizunaTask.h"
#include "menu/tests/team_testing.h"
#include "scene/tests/front_testing.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "ui/tests/shape_testing.h"

namespace {

using W = MENU_KZ_TASK;

class KizunaChart : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_with_sprites()); }
    void SetUp() override {
        teamtest::fresh_help_menu();
        klvwk.wide = 1;
        // five members whose key-player rows bring bonuses, keys out of id order
        int found = 0;
        for (int id = 1; id < 400 && found < 5; id++) {
            KIZUNA_PARAMUP up{};
            if (!MatchSetting_GetKizunaParamUp(id, &up)) continue;
            bool any = false;
            for (int g = 0; g < 6; g++) any = any || up.up[g][1] >= 1;
            if (any) ids[found++] = id;
        }
        ASSERT_EQ(found, 5);
        setup = MENU_KZ_SET::SETUP_DATA{};
        for (int i = 0; i < 5; i++) {
            setup.pair[i][0] = ids[i];
            setup.pair[i][1] = 10 + i;
        }
        press(0);
    }
    void TearDown() override {
        press(0);
        MenuKizunaTask_Term();
        HelpBar_Term();  // its work lies in the pool the next test empties
    }
    static void press(u32 bits, bool fresh = true) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.held = p.repeat = bits;
        p.pressed = fresh ? bits : 0;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    static void bond(int a, int b, int level) { Savedata_getPlayeData_KizunaData(a, b)->level = s16(level); }
    void open(int start, MENU_KZ_SET::MODE mode = MENU_KZ_SET::MODE_STANDARD) {
        MenuKizunaTask_Init(3853, mode, false);
        MenuKizunaTask_SetSetupData(&setup);
        MenuKizunaTask_Start(start, true);
        ASSERT_EQ(MenuKizunaTask_Exec(), 1);  // the member list and lines are built
    }
    // Frames until the chart waits for the user on the current member.
    void settle() {
        for (int f = 0; f < 120 && W::mpMenuKzWork->task->entries[W::mpMenuKzWork->task->top].step != W::Task_CurrentChange; f++)
            MenuKizunaTask_Exec();
        ASSERT_EQ(W::mpMenuKzWork->task->entries[W::mpMenuKzWork->task->top].step, W::Task_CurrentChange);
    }
    static W::WORK* wk() { return W::mpMenuKzWork; }
    int ids[5] = {};
    MENU_KZ_SET::SETUP_DATA setup{};
};

TEST_F(KizunaChart, LinesFollowTheBondBandsAndThePartnerOrderHasASlotPerTeamMate) {
    bond(ids[0], ids[1], 0);
    bond(ids[0], ids[2], 24);
    bond(ids[0], ids[3], 25);
    bond(ids[0], ids[4], 100);
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    const int expect[4] = {6, 5, 4, 1};
    for (int k = 0; k < 4; k++) {
        ASSERT_NE(wk()->line[k], nullptr);
        for (int a = 0; a < 7; a++)
            EXPECT_EQ(wk()->line[k]->SlotFlags(a) != 0, a == expect[k]) << "line " << k << " animation " << a;
    }
    for (int k = 4; k < W::LINES; k++)
        for (int a = 0; a < 7; a++) EXPECT_EQ(wk()->line[k]->SlotFlags(a), 0u) << "line " << k;
    for (int s = 0; s < 4; s++) EXPECT_EQ(wk()->order[s], s + 1);
    for (int s = 4; s < 16; s++) EXPECT_EQ(wk()->order[s], -1);
    EXPECT_EQ(wk()->team[0].partner, -1);
}

TEST_F(KizunaChart, BandsOfTheLevels) {
    const struct {
        int level, line, band;
    } cases[] = {{0, 6, 0}, {1, 5, 0}, {24, 5, 0}, {25, 4, 1}, {49, 4, 1}, {50, 3, 2}, {74, 3, 2},
                 {75, 2, 3}, {99, 2, 3}, {100, 1, 4}, {120, 1, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(MenuKizuna_LineAnm(c.level), c.line) << c.level;
        EXPECT_EQ(MenuKizuna_Band(c.level), c.band) << c.level;
    }
}

TEST_F(KizunaChart, StartMemberAndSortOrder) {
    // keys reversed: the list runs from the last id to the first; equal keys order by id
    setup.pair[0][1] = 50;
    setup.pair[1][1] = 40;
    setup.pair[2][1] = 30;
    setup.pair[3][1] = 30;
    setup.pair[4][1] = 10;
    for (int start : {0, 9999, ids[3]}) {
        ASSERT_NO_FATAL_FAILURE(open(start));
        const int order[5] = {ids[4], ids[2], ids[3], ids[1], ids[0]};
        for (int i = 0; i < 5; i++) EXPECT_EQ(wk()->team[i].ply_id, order[i]) << i;
        for (int i = 5; i < 16; i++) EXPECT_EQ(wk()->team[i].ply_id, 0);
        EXPECT_EQ(wk()->current, start == ids[3] ? 2 : 0) << "start " << start;
        MenuKizunaTask_Term();
    }
}

TEST_F(KizunaChart, OneMemberTeamHasNoPartner) {
    setup.pair[1][0] = 0;
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    for (int s = 0; s < 16; s++) EXPECT_EQ(wk()->order[s], -1);
    EXPECT_EQ(W::PartnerIndex(), -1);
    EXPECT_EQ(wk()->skill_num, 0);
    ASSERT_NO_FATAL_FAILURE(settle());
    fronttest::FrameSink sink;
    sink.Frame();
    MenuKizunaTask_Draw();
}

TEST_F(KizunaChart, BonusRowsOfAPairAt74) {
    bond(ids[0], ids[1], 74);
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    wk()->partner_csr = 0;
    fronttest::FrameSink sink;
    const std::string locked = MESSGet(1, 446);
    for (int row = 0; row < 3; row++) {
        sink.Frame();
        W::DrawParamBonus(row, 0, 0, 3860);
        bool label = false;
        for (int g = 0; g < 6; g++) label = label || sink.hasText(MESSGet(1, 440 + g));
        EXPECT_EQ(sink.hasText(locked), row > 0) << "row " << row;
        EXPECT_EQ(label, row == 0) << "row " << row;
    }
}

TEST_F(KizunaChart, SkillCursorWrapsOnlyWithThreeEntriesOnAFreshPress) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    W::WORK* w = wk();
    auto list = [&](int n) {
        w->skill_num = n;
        for (int k = 0; k < W::SKILLS; k++) w->skill[k] = W::SKILL{u8(k < n), 0, 1, "", 100 + k, 2};
        w->view |= W::VF_SKILL | W::VF_SKILL_CSR;
        w->skill_csr = 0;
        w->list_changed = 0;
    };
    constexpr u32 UP = 0x800, DOWN = 0x400;
    const struct {
        int n;
        u32 dir;
        bool fresh;
        int from, to;
    } cases[] = {
        {2, UP, true, 0, 0},     // two entries: up at the first stays
        {2, DOWN, true, 1, 1},   // and down at the last
        {2, DOWN, true, 0, 1},
        {3, UP, true, 0, 2},     // three wrap on a fresh press
        {3, UP, false, 0, 0},    // not on key repeat
        {3, DOWN, true, 2, 0},
        {3, DOWN, false, 2, 2},
        {3, DOWN, false, 1, 2},  // a plain step needs no fresh press
    };
    for (const auto& c : cases) {
        list(c.n);
        w->skill_csr = c.from;
        press(c.dir, c.fresh);
        W::InputWazaList();
        EXPECT_EQ(w->skill_csr, c.to) << c.n << " entries from " << c.from << (c.dir == UP ? " up" : " down")
                                      << (c.fresh ? " fresh" : " repeat");
    }
    // the first input of a list only starts its cursor
    list(3);
    w->view &= ~W::VF_SKILL_CSR;
    press(DOWN);
    W::InputWazaList();
    EXPECT_EQ(w->skill_csr, 0);
    EXPECT_NE(w->view & W::VF_SKILL_CSR, 0u);
}

TEST_F(KizunaChart, ExecReturnsOneInTheFrameTheCloseStepPops) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    ASSERT_NO_FATAL_FAILURE(settle());
    press(button(BTN_CANCEL));
    EXPECT_EQ(MenuKizunaTask_Exec(), 1);
    press(0);
    int frames = 0;
    while (!wk()->task->IsEmpty() && frames < 200) {
        EXPECT_EQ(MenuKizunaTask_Exec(), 1) << "frame " << frames;
        frames++;
    }
    ASSERT_TRUE(wk()->task->IsEmpty());
    EXPECT_EQ(wk()->view & W::VF_DRAW, 0u);
    EXPECT_EQ(MenuKizunaTask_Exec(), 0);
    EXPECT_EQ(MenuKizunaTask_Exec(), 0);
}

// The game opens the chart many times in one run: again on the same work after its close (the
// caravan, the mini-game select) and on a new work after the last one ended (each growth result).
TEST_F(KizunaChart, OpensAgainAfterItsCloseAndOnANewWork) {
    bond(ids[0], ids[1], 74);
    fronttest::FrameSink sink;
    const auto shown = [&](int member, int lineAnm) {
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(wk()->team[wk()->current].ply_id, member);
        EXPECT_NE(wk()->line[0]->SlotFlags(lineAnm), 0u) << member;  // the line toward ids[0]
        for (int f = 0; f < 10; f++) MenuKizunaTask_Exec();
        sink.Frame();
        MenuKizunaTask_Draw();
        EXPECT_FALSE(fronttest::FrameSink::sprites(3853, 3870).empty()) << member;
    };
    const auto close = [&] {
        press(button(BTN_CANCEL));
        MenuKizunaTask_Exec();
        press(0);
        for (int f = 0; f < 200 && MenuKizunaTask_Exec() == 1; f++) {
        }
        ASSERT_TRUE(wk()->task->IsEmpty());
    };
    ASSERT_NO_FATAL_FAILURE(open(ids[1]));
    ASSERT_NO_FATAL_FAILURE(shown(ids[1], 3));
    ASSERT_NO_FATAL_FAILURE(close());
    MenuKizunaTask_Start(ids[2], true);
    ASSERT_EQ(MenuKizunaTask_Exec(), 1);
    ASSERT_NO_FATAL_FAILURE(shown(ids[2], 6));
    ASSERT_NO_FATAL_FAILURE(close());
    MenuKizunaTask_Term();
    ASSERT_NO_FATAL_FAILURE(open(ids[1]));
    ASSERT_NO_FATAL_FAILURE(shown(ids[1], 3));
    ASSERT_NO_FATAL_FAILURE(close());
}

TEST_F(KizunaChart, PartnerStepAndBack) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    ASSERT_NO_FATAL_FAILURE(settle());
    press(button(BTN_OK));
    MenuKizunaTask_Exec();
    press(0);
    MenuKizunaTask_Exec();
    EXPECT_EQ(wk()->task->entries[wk()->task->top].step, W::Task_KizunaMode);
    EXPECT_NE(wk()->view & W::VF_PARTNER, 0u);
    EXPECT_EQ(wk()->view & W::VF_ONE_PARTNER, 0u);
    const int before = wk()->partner_csr;
    press(0x200);  // right
    MenuKizunaTask_Exec();
    EXPECT_EQ(wk()->partner_csr, (before + 1) % 4);
    press(0x100);  // left twice wraps to the last partner
    MenuKizunaTask_Exec();
    MenuKizunaTask_Exec();
    EXPECT_EQ(wk()->partner_csr, (before + 3) % 4);
    press(button(BTN_CANCEL));
    MenuKizunaTask_Exec();
    press(0);
    MenuKizunaTask_Exec();
    EXPECT_EQ(wk()->task->entries[wk()->task->top].step, W::Task_CurrentChange);
    EXPECT_EQ(wk()->view & W::VF_PARTNER, 0u);
}

TEST_F(KizunaChart, ResultsModeRiseEffectsAndGlow) {
    // the current member rose by 5 toward member 1 (two bands), by 1 toward member 2; member 3 has
    // no growth entry; member 4 did not rise
    const int now[4] = {60, 31, 80, 40};
    for (int i = 1; i < 5; i++) bond(ids[0], ids[i], now[i - 1]);
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    const int entry[5] = {0, 1, 2, -1, 3};
    for (int i = 0; i < 5; i++)
        if (entry[i] >= 0) r.info[entry[i]].ply_id = ids[i];
    r.info_num = 4;
    r.info[0].kizuna_before[1] = 55;
    r.info[0].kizuna_lvup[1] = 2;
    r.info[0].kizuna_before[2] = 30;
    r.info[0].kizuna_before[3] = 40;
    ASSERT_NO_FATAL_FAILURE(open(ids[0], MENU_KZ_SET::MODE_RESULT));
    // line k toward member k + 1: the effect slot playing (0 rise >= 3, 1 rise 2, 2 rise 1)
    const int effect[4] = {0, 2, -1, -1};
    for (int k = 0; k < 4; k++) {
        ASSERT_NE(wk()->effect[k], nullptr);
        for (int a = 0; a < 6; a++)
            EXPECT_EQ(wk()->effect[k]->SlotFlags(a) != 0, a == effect[k]) << "line " << k << " effect " << a;
        EXPECT_EQ(wk()->cb_line[k]->rise, k == 0 ? 2 : 0) << "line " << k;
    }
    r = PLAYER_RESULT_TABLES{};
}

// ---- Drawing ----

TEST_F(KizunaChart, GaugeIsDrawnAtTheBondShare) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    ASSERT_NE(wk()->layout[0], nullptr);
    const STRUC_LAYOUT& g = wk()->layout[0][137];
    const int page = wk()->tex[4];
    ASSERT_GT(page, 0);
    fronttest::FrameSink sink;
    for (int level : {74, 100, 0}) {
        bond(ids[0], ids[1], level);
        wk()->partner_csr = 0;
        sink.Frame();
        W::DrawKizuna(s16(wk()->layout[0][0].x), s16(wk()->layout[0][0].y), 3860);
        const int want = s16(g.dw) * level / 100;
        bool seen = false;
        for (const fronttest::QueuedSprite& s : fronttest::FrameSink::spritesOfPage(page)) {
            const int width = int(std::lround(s.x1 - s.x0));
            if (std::abs(int(s.y0) - s16(g.y)) > 1 || std::abs(int(s.x0) - s16(g.x)) > 1) continue;
            EXPECT_NEAR(width, want, 1) << level;
            seen = true;
        }
        if (level > 0) {
            EXPECT_TRUE(seen) << level;  // at 0 an empty gauge at most
        }
    }
}

// Where the partner card stands only its band's frame is drawn; the current card's frame stays on
// the current card.
TEST_F(KizunaChart, PartnerCardFrameTakesItsBandColour) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    const STRUC_LAYOUT* lo = wk()->layout[0];
    ASSERT_NE(lo, nullptr);
    const int page = wk()->tex[13];
    ASSERT_GT(page, 0);
    const int partner_x = s16(lo[72].x), current_x = partner_x + s16(lo[71].x) - s16(lo[70].x);
    fronttest::FrameSink sink;
    for (const auto& [level, band] : {std::pair{10, 0}, {30, 1}, {74, 2}, {100, 4}}) {
        bond(ids[0], ids[1], level);
        wk()->partner_csr = 0;
        sink.Frame();
        W::DrawKizuna(s16(lo[0].x), s16(lo[0].y), 3860);
        std::set<int> at_partner, at_current;
        for (const fronttest::QueuedSprite& s : fronttest::FrameSink::spritesOfPage(page)) {
            if (std::abs(int(s.y0) - s16(lo[72].y)) > 1) continue;  // the top strips only
            const int u = int(std::lround(s.u0 * 64));
            if (std::abs(int(s.x0) - partner_x) <= 1) at_partner.insert(u);
            if (std::abs(int(s.x0) - current_x) <= 1) at_current.insert(u);
        }
        EXPECT_EQ(at_partner, std::set<int>{s16(lo[72 + 3 * band].tu)}) << level;
        EXPECT_EQ(at_current.count(s16(lo[78].tu)), 1u) << level;
    }
}

TEST_F(KizunaChart, LinePartTurnsBy24DegreesPerLine) {
    SSAL_USER_DATA ud{};
    ud.lFlags = 2;
    for (int k : {0, 1, 3, 14}) {
        MKZ_CB::LINE::CSetCallback cb(k);
        PRIM_SPR p{};
        // a bar 4 wide and 100 high, corners top-left, bottom-left, bottom-right, top-right (1/16 px)
        const s16 c[4][2] = {{1600, 800}, {1600, 2400}, {1664, 2400}, {1664, 800}};
        std::memcpy(p.pos, c, sizeof c);
        ud.lRect[0] = 0;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0);
        // the bottom centre stays, the top centre turns by 24 degrees per line
        const f32 pivot[2] = {1632.0f, 2400.0f};
        const f32 topx = (p.pos[0][0] + p.pos[3][0]) / 2.0f - pivot[0], topy = (p.pos[0][1] + p.pos[3][1]) / 2.0f - pivot[1];
        f32 angle = std::atan2(topx, -topy) * 180.0f / 3.14159265f;
        if (angle < 0) angle += 360.0f;
        EXPECT_NEAR(angle, std::fmod(24.0f * k, 360.0f), 0.5f) << "line " << k;
        EXPECT_NEAR(std::hypot(topx, topy), 1600.0f, 2.0f);
        EXPECT_NEAR((p.pos[1][0] + p.pos[2][0]) / 2.0f, pivot[0], 1.0f);
        EXPECT_NEAR((p.pos[1][1] + p.pos[2][1]) / 2.0f, pivot[1], 1.0f);
    }
    // the glow shows only while the band rose
    MKZ_CB::LINE::CSetCallback glow(2);
    PRIM_SPR p{};
    ud.lRect[0] = 100;
    EXPECT_EQ(glow.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 1);
    glow.rise = 1;
    EXPECT_EQ(glow.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0);
}

TEST_F(KizunaChart, ExplanationWindowStandsFurtherLeftOnFourThree) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    MKZ_CB::EXPLAIN::CSetCallback cb;
    SSAL_USER_DATA ud{};
    ud.lFlags = 2;
    klvwk.wide = 1;
    EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 3200, 480, 1.0f, nullptr), 1);
    const int wide = wk()->explain_pos[0];
    EXPECT_EQ(wk()->explain_pos[1], 30);
    klvwk.wide = 0;
    cb.CallbackFunction(nullptr, &ud, 3200, 480, 1.0f, nullptr);
    EXPECT_EQ(wide - wk()->explain_pos[0], 106);
    klvwk.wide = 1;
}

// Drawn on 16:9 and on 4:3, details and skill list: the cards, ring and rows move 106 pixels left
// once, and so do the texts (one marked with the renderer's wide code is moved by the renderer
// alone); the ring and its frame stand inside the 4:3 picture.
TEST_F(KizunaChart, OnFourThreeTextsAndPiecesMoveOnceInsideThePicture) {
    const int levels[4] = {10, 30, 74, 100};
    for (int i = 1; i < 5; i++) bond(ids[0], ids[i], levels[i - 1]);
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    ASSERT_NO_FATAL_FAILURE(settle());
    for (int f = 0; f < 30; f++) MenuKizunaTask_Exec();
    const auto draw = [] {
        klvResetOT();
        MenuKizunaTask_Draw();
    };
    for (const char* view : {"details", "skills"}) {
        SCOPED_TRACE(view);
        const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
        shapetest::expectTextsMoveOnce(narrow, wide, 3853, 3870, 4);
        shapetest::expectPiecesMoveOnce(narrow, wide, 3853, 3870, 20);
        shapetest::expectInsideNarrow(narrow, 3853, 3870, 20);
        wk()->view |= W::VF_SKILL;
    }
}

TEST_F(KizunaChart, MenuCallbackPartsAreNeverDrawn) {
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    MKZ_CB::MENU::CSetCallback cb;
    SSAL_USER_DATA ud{};
    ud.lFlags = 2;
    PRIM_SPR p{};
    p.layer = 3853;
    fronttest::FrameSink sink;
    for (int key : {1, 2, 3}) {
        ud.lRect[0] = key;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 640 * 16, 246 * 16, 1.0f, &p), 1) << key;
    }
}

// The chart as a person sees it, details and skill list, saved for a look (temp folder).
TEST_F(KizunaChart, PictureOfTheChart) {
    const int levels[4] = {10, 30, 74, 100};
    for (int i = 1; i < 5; i++) bond(ids[0], ids[i], levels[i - 1]);
    ASSERT_NO_FATAL_FAILURE(open(ids[0]));
    ASSERT_NO_FATAL_FAILURE(settle());
    wiiSetWideMode(1);
    for (int f = 0; f < 30; f++) MenuKizunaTask_Exec();
    const auto dir = std::filesystem::temp_directory_path() / ("kizuna_chart_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const char* view : {"details", "skills"}) {
        klvResetOT();
        MenuKizunaTask_Draw();
        EXPECT_FALSE(fronttest::FrameSink::sprites(3853, 3864).empty()) << view;
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::string shot = (dir / (std::string("chart_") + view + ".png")).string();
        EXPECT_TRUE(hostWritePng(shot, rgb.data(), u32(w), u32(h)));
        std::printf("picture: %s\n", shot.c_str());
        wk()->view |= W::VF_SKILL;
    }
}

}  // namespace
