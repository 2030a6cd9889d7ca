// The team customisation in the room: the menu's cursor, the name entry and the team data it
// builds; the number change's grid, dial, swap and write-back; the uniform list, its cursor and
// decisions in both modes with the outfit versions and giving to all; the emblem grid.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "clubroom/clubroom_menu_change_emblem.h"
#include "clubroom/clubroom_menu_change_uniform.h"
#include "clubroom/clubroom_menu_team.h"
#include "clubroom/tests/room_program.h"
#include "ui/tests/shape_testing.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"

namespace {

using namespace clubroomtest;
using UNC = CLUBROOM_DATA::UNC_MEMBER_DATA;

// The sprites of texture page `tex` queued on the layers from `layer` on (the screen's steps) draw
// their pictures upright: each corner takes the texture corner on its own side, left or right, top
// or bottom.
int upright_sprites(int layer, int tex, int* wrong) {
    int n = 0;
    for (int l = layer; l < layer + 8; l++)
    for (u32 a = klvsys.ot[l].first; a; a = klvPtr<OT_TAG>(a)->next) {
        const OT_TAG* tag = klvPtr<OT_TAG>(a);
        if (tag->type != OTP_SPR0) continue;
        const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(tag->payload);
        if (i->tex != tex) continue;
        for (int k = 0; k < i->count; k++) {
            const ENTRY_PRM& p = klvPtr<ENTRY_PRM>(i->prm)[k];
            float cx = 0, cy = 0, cu = 0, cv = 0;
            for (int c = 0; c < 4; c++) cx += p.xy[c][0] / 4, cy += p.xy[c][1] / 4, cu += p.uv[c][0] / 4, cv += p.uv[c][1] / 4;
            for (int c = 0; c < 4; c++)
                if ((p.xy[c][0] > cx) != (p.uv[c][0] > cu) || (p.xy[c][1] > cy) != (p.uv[c][1] > cv)) {
                    (*wrong)++;
                    break;
                }
            n++;
        }
    }
    return n;
}

class TeamCustom : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        open();
        ASSERT_NO_FATAL_FAILURE(free_room());
    }
    CClubroomMenuTeamCustom& C() { return ClubroomTeamCustom(); }
    bool loaded_all(int limit = 600) {
        for (int i = 0; i < limit && !m->isAllActorLoaded(); i++) frame();
        return m->isAllActorLoaded();
    }
    // The hub, its top menu on the customisation, and the customisation's menu open.
    bool custom_ready() {
        m->reqMode(1, 23);
        if (!until(23, 600)) return false;
        for (int i = 0; i < 300 && ClubroomTeamTop().mode() != 4; i++) frame();
        while (ClubroomTeamTop().cursor() != 4) frame(0x400);
        frame(btn(BTN_OK));
        return menu_ready();
    }
    bool menu_ready() {
        for (int i = 0; i < 600; i++) {
            if (ClubroomMenu::teamSubMode() == 8 && C().mode() == CClubroomMenuTeamCustom::M_CHOOSE) return true;
            frame();
        }
        return false;
    }
    // The emblem change takes input: its grid step runs and the help bar is at rest.
    bool emblem_ready() {
        for (int i = 0; i < 600; i++) {
            const cTASK& t = CLUBROOM_CEMB_TASK::mpCEmbTccWork->task;
            if (!t.IsEmpty() && t.entries[t.top].step == CLUBROOM_CEMB_TASK::Task_Loop && HelpBar_IsDispLoop()) return true;
            frame();
        }
        return false;
    }
    // A held direction alone: an auto-repeat without a fresh press.
    void held(u32 dir) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = 0;
        klvwk.pad[0].repeat = klvwk.pad[0].held = dir;
        m->main();
        m->draw();
        klvwk.pad[0].repeat = klvwk.pad[0].held = 0;
    }
    void shot(const char* name) { roomShot(m, name); }
};

// ---- the menu ----

TEST_F(TeamCustom, CursorWrapsOnFreshPressOnlyAndSurvivesASubScreen) {
    ASSERT_TRUE(custom_ready());
    EXPECT_EQ(C().cursor(), 0);
    held(0x800);
    EXPECT_EQ(C().cursor(), 0) << "held up stays on the first choice";
    frame(0x800);
    EXPECT_EQ(C().cursor(), 4) << "a fresh press wraps";
    held(0x400);
    EXPECT_EQ(C().cursor(), 4);
    frame(0x400);
    EXPECT_EQ(C().cursor(), 0);
    // the emblem change runs and the menu reopens on it
    frame(0x400), frame(0x400);
    ASSERT_EQ(C().cursor(), 2);
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && C().mode() != CClubroomMenuTeamCustom::M_EMBLEM; i++) frame();
    ASSERT_EQ(C().mode(), CClubroomMenuTeamCustom::M_EMBLEM);
    ASSERT_TRUE(emblem_ready());
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
    EXPECT_EQ(C().cursor(), 2) << "the highlighted choice survives";
    // cancel tells the hub, which goes back to the top menu
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 300 && ClubroomMenu::teamSubMode() == 8; i++) frame();
    EXPECT_EQ(ClubroomMenu::teamSubMode(), 0);
}

// The name window: cancelled keeps the saved name, decided replaces it.
TEST_F(TeamCustom, NameEntryKeepsOrReplacesTheSavedName) {
    std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s", "OLD");
    ASSERT_TRUE(custom_ready());
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && C().mode() != CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_EQ(C().mode(), CClubroomMenuTeamCustom::M_NAME);
    // the quit answer of the name window finishes it undecided
    C().m_name.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    C().m_name.modeSwitch.lNextParam = 0;
    for (int i = 0; i < 300 && C().mode() == CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_TRUE(menu_ready());
    EXPECT_STREQ(g_Savedata_Usr.team_name, "OLD");
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && C().mode() != CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_EQ(C().mode(), CClubroomMenuTeamCustom::M_NAME);
    std::memset(C().m_name.name, 0, sizeof C().m_name.name);
    std::memcpy(C().m_name.name, "\x82\xA0\x82\xA2", 4);
    C().m_name.modeSwitch.lMode = stNameWindow::M_DECIDE;
    C().m_name.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    C().m_name.modeSwitch.lNextParam = 0;
    for (int i = 0; i < 300 && C().mode() == CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_TRUE(menu_ready());
    EXPECT_STREQ(g_Savedata_Usr.team_name, "\x82\xA0\x82\xA2");
}

TEST_F(TeamCustom, TeamDataPutsBenchLastFacesFrom100AndReservesFromTheTwelfth) {
    ASSERT_TRUE(loaded_all());
    SV_TEAM_INFO& t = g_Savedata_Usr.team;
    t.member[0].flags = t.member[0].flags.get() | SV_MEMBER_BENCH;
    std::vector<s32> want;
    for (int bench = 0; bench < 2; bench++)
        for (const SV_TEAM_MEMBER& s : t.member)
            if (s.player.get() > 0 && ((s.flags.get() & SV_MEMBER_BENCH) != 0) == (bench == 1)) want.push_back(s32(s.player.get()));
    ASSERT_GT(want.size(), 12u);
    CClubroomMenuTeamCustom::MakeTeamDefs();
    const PLAYER_DEF* l = PlyDefSideList(1);
    for (size_t n = 0; n < want.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(l[n].ply_id.get(), want[n]) << "the starters in slot order, then the bench";
        EXPECT_EQ(l[n].serial.get(), 100 + s32(n));
        EXPECT_EQ((l[n].flags.get() & PLYDEF_RESERVE) != 0, n > 10);
    }
    // the team pages go, the room's 41 and the emblem's 140 stay
    for (int p : {41, 43, 133, 140, 141, 157}) TEX_PageSet(p, 30116);
    CClubroomMenuTeamCustom::TexTerm();
    for (int p : {43, 133, 141, 157}) EXPECT_EQ(TEX_isUse(p), 0) << p;
    for (int p : {41, 140}) EXPECT_NE(TEX_isUse(p), 0) << p;
}

// ---- the number change ----

class NumberChange : public TeamCustom {
protected:
    CClubroomNumberChange& N() { return C().m_number; }
    UNC* list() { return g_pCustomWork->member; }
    int find(int id) {
        for (int i = 0; i < 16; i++)
            if (list()[i].id == id) return i;
        return -1;
    }
    bool dial_ready() {
        auto ready = [this] {
            const UtilityKit::CModeSwitch& s = N().m_mode;
            return s.lMode == CClubroomNumberChange::M_DIAL && s.lCount > 0 && s.lNextMode == -1;
        };
        for (int i = 0; i < 600 && !ready(); i++) frame();
        return ready();
    }
    bool grid_ready() {
        auto ready = [this] {
            const UtilityKit::CModeSwitch& s = N().m_mode;
            return s.lMode == CClubroomNumberChange::M_CHOOSE && s.lNextMode == -1;
        };
        for (int i = 0; i < 600 && !ready(); i++) frame();
        return ready();
    }
    bool open_numbers() {
        if (!custom_ready()) return false;
        frame(0x800), frame(0x800);
        frame(btn(BTN_OK));
        return grid_ready();
    }
};

// The team top, the customisation menu, its name entry, the number grid, the dial with its preview
// and the swap question, and the emblem window, each drawn on 16:9 and on 4:3.
TEST_F(NumberChange, OnFourThreeTheTeamScreensMoveOnce) {
    m->reqMode(1, 23);
    ASSERT_TRUE(until(23, 600));
    for (int i = 0; i < 300 && ClubroomTeamTop().mode() != 4; i++) frame();
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "team top", 200, 6);
    while (ClubroomTeamTop().cursor() != 4) frame(0x400);
    frame(btn(BTN_OK));
    ASSERT_TRUE(menu_ready());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "customisation menu", 200, 5);
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && C().mode() != CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_EQ(C().mode(), CClubroomMenuTeamCustom::M_NAME);
    for (int i = 0; i < 60; i++) frame();
    expect_moved_once(m, "team name entry", 200, 40);
    C().m_name.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    C().m_name.modeSwitch.lNextParam = 0;
    for (int i = 0; i < 300 && C().mode() == CClubroomMenuTeamCustom::M_NAME; i++) frame();
    ASSERT_TRUE(menu_ready());
    frame(0x800), frame(0x800);
    frame(btn(BTN_OK));
    ASSERT_TRUE(grid_ready());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "number grid", 200, 10);
    frame(btn(BTN_OK));
    ASSERT_TRUE(dial_ready());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "number dial", 200, 10);
    N().m_dial = MENU_TP_DATA::GetBackNumberIdxFromTNNumber(list()[1].tn);
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && N().m_mode.lMode != CClubroomNumberChange::M_CFM; i++) frame();
    ASSERT_EQ(N().m_mode.lMode, CClubroomNumberChange::M_CFM);
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "swap question", 200, 10);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(dial_ready());
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(grid_ready());
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
    while (C().cursor() != 2) frame(0x400);
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && C().mode() != CClubroomMenuTeamCustom::M_EMBLEM; i++) frame();
    ASSERT_TRUE(emblem_ready());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "emblem window", 200, 2);
}

// Number 0 last, ties by player id, empty slots last: an order a sort can rely on.
TEST_F(NumberChange, NumberOrderIsStrict) {
    UNC a{5, 0, 0, 0, 31, 1}, b{6, 0, 0, 0, 31, 1}, c{7, 3, 0, 0, 31, 1}, d{8, 3, 0, 0, 31, 1}, e{0, 0, 0, 0, 31, 0};
    auto cmp = CClubroomNumberChange::NumberCmp;
    struct Case {
        const UNC *x, *y;
        int sign;
    } cases[] = {{&a, &b, -1}, {&b, &a, 1}, {&a, &a, 0}, {&c, &a, -1}, {&a, &c, 1}, {&c, &d, -1}, {&b, &e, -1}, {&e, &e, 0}};
    for (const Case& k : cases) {
        const int r = cmp(k.x, k.y);
        EXPECT_EQ((r > 0) - (r < 0), k.sign) << k.x->id << " vs " << k.y->id;
    }
}

TEST_F(NumberChange, FreeNumberAtOnceTakenNumberSwapsOnYesOnly) {
    ASSERT_TRUE(open_numbers());
    const int idA = list()[0].id, idB = list()[1].id;
    const int tnB = list()[1].tn;
    ASSERT_GT(idA, 0);
    // a number nobody wears: 728 (the dial's last entry), given at once
    frame(btn(BTN_OK));
    ASSERT_TRUE(dial_ready());
    N().m_dial = MENU_TP_DATA::BACK_NUMBER_NUM - 1;
    frame(btn(BTN_OK));
    EXPECT_EQ(list()[find(idA)].tn, MENU_TP_DATA::GetBackNumberOfTNNumber(34));
    EXPECT_EQ(list()[find(idA)].mark, 1) << "still marked";
    EXPECT_EQ(find(idA), 15 - std::count_if(list(), list() + 16, [](const UNC& u) { return u.id == 0; })) << "re-sorted last";
    EXPECT_EQ(N().m_dial, MENU_TP_DATA::BACK_NUMBER_NUM - 1) << "the dial stays";
    // the dial wraps both ways
    ASSERT_TRUE(dial_ready());
    frame(0x200);
    EXPECT_EQ(N().m_dial, 0);
    frame(0x100);
    EXPECT_EQ(N().m_dial, 34);
    // B's number: the confirmation opens on no; no and cancel change nothing
    for (u32 answer : {btn(BTN_OK), btn(BTN_CANCEL)}) {
        ASSERT_TRUE(dial_ready());
        N().m_dial = MENU_TP_DATA::GetBackNumberIdxFromTNNumber(tnB);
        frame(btn(BTN_OK));
        for (int i = 0; i < 300 && N().m_mode.lMode != CClubroomNumberChange::M_CFM; i++) frame();
        ASSERT_EQ(N().m_mode.lMode, CClubroomNumberChange::M_CFM);
        EXPECT_EQ(N().m_cfm, 1);
        frame(answer);
        EXPECT_EQ(list()[find(idB)].tn, tnB);
        EXPECT_NE(list()[find(idA)].tn, tnB);
    }
    // yes swaps
    ASSERT_TRUE(dial_ready());
    const int tnA = list()[find(idA)].tn;
    N().m_dial = MENU_TP_DATA::GetBackNumberIdxFromTNNumber(tnB);
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && N().m_mode.lMode != CClubroomNumberChange::M_CFM; i++) frame();
    frame(0x800);
    EXPECT_EQ(N().m_cfm, 0);
    frame(btn(BTN_OK));
    EXPECT_EQ(list()[find(idA)].tn, tnB);
    EXPECT_EQ(list()[find(idB)].tn, tnA);
    for (int i = 0; i < 300 && N().m_mode.lMode != CClubroomNumberChange::M_DIAL; i++) frame();
    shot("team_numbers_dial.png");
    // leaving writes the numbers only and reloads the changed characters plus slot 0
    SV_TEAM_INFO before = g_Savedata_Usr.team;
    ASSERT_TRUE(dial_ready());
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(grid_ready());
    ClubroomActor::s_holdModelLoader = true;
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 300 && N().m_mode.lMode != CClubroomNumberChange::M_IDLE; i++) frame();
    std::vector<int> reloaded;
    for (int s = 0; s < 18; s++)
        if (m->m_actor[s].isLoadPending() || m->m_actor[s].getModelState() == ClubroomActor::MODEL_RELOAD) reloaded.push_back(s);
    ClubroomActor::s_holdModelLoader = false;
    int slotA = m->getActorIdx(idA), slotB = m->getActorIdx(idB);
    std::vector<int> want{0};
    for (int s : {slotA, slotB})
        if (s > 0) want.push_back(s);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(reloaded, want);
    for (int i = 0; i < 16; i++) {
        SV_TEAM_MEMBER& s = g_Savedata_Usr.team.member[i];
        const s32 id = s32(s.player.get());
        const int want_tn = id == idA ? tnB : id == idB ? tnA : before.member[i].number.get();
        EXPECT_EQ(s.number.get(), want_tn) << i;
        s.number = before.member[i].number;
    }
    EXPECT_EQ(std::memcmp(&before, &g_Savedata_Usr.team, sizeof before), 0) << "nothing but numbers";
}

// With 13 members the last row holds one cell: right wraps to itself; down into an empty cell
// wraps up only on a fresh press.
TEST_F(NumberChange, ThirteenMembersLastRowWraps) {
    for (int i = 13; i < 16; i++) g_Savedata_Usr.team.member[i] = {};
    ASSERT_TRUE(open_numbers());
    N().m_cursor = 12;
    frame(0x200);
    EXPECT_EQ(N().m_cursor, 12);
    N().m_cursor = 9;
    held(0x400);
    EXPECT_EQ(N().m_cursor, 9) << "held stays";
    frame(0x400);
    EXPECT_EQ(N().m_cursor, 1) << "fresh press wraps to row 0";
    shot("team_numbers.png");
}

// ---- the uniform change ----

class Uniforms : public TeamCustom {
protected:
    CLUBROOM_CUF_TASK::CUF_WORK* W() { return CLUBROOM_CUF_TASK::mpCufTccWork; }
    // The list of a mode built for the player in slot 0.
    void build(int mode) {
        W()->mode = mode;
        W()->player = s32(g_Savedata_Usr.team.member[0].player.get());
        W()->playerIdx = mode == 1 ? 0 : -1;
        CLUBROOM_CUF_TASK::CreateUniformList();
    }
    // The selection step takes input again: on top, the help bar at rest, no arrow flash.
    bool select_ready() {
        for (int i = 0; i < 600; i++) {
            const cTASK& t = W()->task;
            const bool top = !t.IsEmpty() && (t.entries[t.top].step == CLUBROOM_CUF_TASK::Task_T_Select ||
                                              t.entries[t.top].step == CLUBROOM_CUF_TASK::Task_Select);
            const CSprAnim* a = W()->arrow;
            if (top && t.entries[t.top].runs > 1 && HelpBar_IsDispLoop() && !W()->firstDelay &&
                (!a->HasParts() || (a->SlotEnded(1) && a->SlotEnded(2))))
                return true;
            frame();
        }
        return false;
    }
    int rows_with(int owner) {
        int n = 0;
        for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++) n += MENU_TP_DATA::GetUniformData(i)->owner == owner;
        return n;
    }
};

// The team's uniform list and its style window, drawn on 16:9 and on 4:3.
TEST_F(Uniforms, OnFourThreeTheListAndItsWindowsMoveOnce) {
    ASSERT_TRUE(custom_ready());
    frame(0x400);
    frame(btn(BTN_OK));
    ASSERT_TRUE(select_ready());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "uniform list", 200, 7);
}

TEST_F(Uniforms, ListsByModeAndOpensOnTheCurrentUniform) {
    const int player = s32(g_Savedata_Usr.team.member[0].player.get());
    build(0);
    EXPECT_EQ(W()->count, rows_with(-1));
    build(1);
    EXPECT_EQ(W()->count, rows_with(-1) + rows_with(0) + (player > 0 ? rows_with(player) : 0));
    // locked rows: text 4111, emblem 58
    for (int i = 0; i < W()->count; i++)
        if (!W()->list[i].owned) {
            EXPECT_STREQ(W()->list[i].name, MESSGet(1, 4111));
            EXPECT_EQ(W()->list[i].emblem, 58);
        }
    // the current uniform at s >= 6 opens with top min(s - 5, count - 7)
    build(0);
    const int count = W()->count;
    ASSERT_GE(count, 8);
    for (int s : {3, 6, 9, count - 1}) {
        SCOPED_TRACE(s);
        g_Savedata_Usr.team.emblem = u16(W()->list[s].uniform);
        build(0);
        const int top = s >= 6 ? std::min(s - 5, count - 7) : 0;
        EXPECT_EQ(W()->top, top);
        EXPECT_EQ(W()->top + W()->cursor, s);
    }
}

TEST_F(Uniforms, CursorStopsWhenHeldWrapsOnFreshAndShortListsNeverScroll) {
    build(0);
    W()->top = W()->cursor = 0;
    EXPECT_FALSE(CLUBROOM_CUF_TASK::MoveCursor(-1, false)) << "held up at the first row";
    EXPECT_TRUE(CLUBROOM_CUF_TASK::MoveCursor(-1, true));
    EXPECT_EQ(W()->top + W()->cursor, W()->count - 1);
    EXPECT_EQ(W()->cursor, 6);
    EXPECT_FALSE(CLUBROOM_CUF_TASK::MoveCursor(1, false));
    EXPECT_TRUE(CLUBROOM_CUF_TASK::MoveCursor(1, true));
    EXPECT_EQ(W()->top + W()->cursor, 0);
    // a short list: five rows
    W()->count = W()->visible = 5;
    W()->top = W()->cursor = 0;
    for (int i = 0; i < 8; i++) CLUBROOM_CUF_TASK::MoveCursor(1, false);
    EXPECT_EQ(W()->top, 0);
    EXPECT_EQ(W()->cursor, 4);
    W()->cursor = 0;
    CLUBROOM_CUF_TASK::MoveCursor(-1, true);
    EXPECT_EQ(W()->top, 0);
    EXPECT_EQ(W()->cursor, 4);
}

// Team mode in the room: Setting toggles away only on the current uniform, the match setting's
// side-2 byte follows, and a locked row cannot be decided.
TEST_F(Uniforms, TeamModeSettingAwayAndLockedRows) {
    ASSERT_TRUE(custom_ready());
    frame(0x400);
    frame(btn(BTN_OK));
    ASSERT_TRUE(select_ready());
    const int cur = g_Savedata_Usr.team.emblem.get();
    ASSERT_EQ(W()->list[W()->top + W()->cursor].uniform, cur);
    const int away = g_Savedata_Usr.team.head0.get() & 0xFF;
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(select_ready());
    EXPECT_EQ(g_Savedata_Usr.team.head0.get() & 0xFF, 1 - away);
    shot("team_uniform.png");
    {  // the rows' emblem icons stand upright
        klvResetOT();
        m->draw();
        int wrong = 0;
        EXPECT_GE(upright_sprites(W()->layer, W()->tex[15], &wrong), 7);
        EXPECT_EQ(wrong, 0);
    }
    // a row other than the current: Setting does nothing
    frame(0x400);
    ASSERT_TRUE(select_ready());
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(select_ready());
    EXPECT_EQ(g_Savedata_Usr.team.head0.get() & 0xFF, 1 - away);
    // switching the previewed player copies the choice into the match setting
    match_setting.team[1].uniform = 9;
    frame(0x200);
    EXPECT_EQ(match_setting.team[1].uniform, 1 - away);
    ASSERT_TRUE(select_ready());
    // a locked row: OK changes nothing
    int locked = -1;
    for (int i = 0; i < W()->count && locked < 0; i++)
        if (!W()->list[i].owned) locked = i;
    if (locked >= 0) {
        for (int i = 0; i < 300 && W()->top + W()->cursor != locked; i++) frame(0x400), select_ready();
        frame(btn(BTN_OK));
        ASSERT_TRUE(select_ready());
        EXPECT_EQ(g_Savedata_Usr.team.emblem.get(), cur);
    }
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
}

// The preview reloads only when (uniform, away, keeper) changes.
TEST_F(Uniforms, PreviewReloadsOnlyOnAChangedTriple) {
    ASSERT_TRUE(loaded_all());
    build(1);
    W()->preview.SetDrawActorNoFromChrID(W()->player);
    ASSERT_GE(W()->preview.slot(), 0);
    ClubroomActor& a = m->m_actor[W()->preview.slot()];
    ClubroomActor::s_holdModelLoader = true;
    CLUBROOM_CUF_TASK::SetModelReload();
    EXPECT_FALSE(a.isLoadPending()) << "the same triple";
    W()->cursor = W()->cursor == 0 ? 1 : 0;
    CLUBROOM_CUF_TASK::SetModelReload();
    EXPECT_TRUE(a.isLoadPending());
    ClubroomActor::s_holdModelLoader = false;
    ASSERT_TRUE(loaded_all());
}

// ---- outfits ----

TEST_F(Uniforms, StyleWindowRowsByVariantAndGivingToAll) {
    ASSERT_TRUE(loaded_all());
    build(1);
    struct Case {
        u8 variant;
        int row0, row1;
        bool twoRows;
    } cases[] = {{0, 1, 0, true}, {2, 1, -1, false}, {4, 0, -1, false}};
    for (const Case& c : cases) {
        W()->list[W()->top + W()->cursor].variant = c.variant;
        CLUBROOM_CUF_TASK::Task_SubIn(TASK_PHASE_START, nullptr);
        EXPECT_EQ(W()->subRow[0], c.row0);
        EXPECT_EQ(W()->subRow[1], c.row1);
        EXPECT_EQ(W()->subWinUsed == W()->subWin[0], c.twoRows);
        W()->flags &= ~CLUBROOM_CUF_TASK::F_MASK;
    }
    // giving to all: only changed players reload; four or more set the bulk flag
    const int uniform = W()->list[0].uniform;
    const u8 style[2] = {1, 0};
    SV_TEAM_INFO& t = g_Savedata_Usr.team;
    for (int i = 0; i < 16; i++) t.member[i].body = uniform, t.member[i].flags = (t.member[i].flags.get() & ~6) | 4;
    t.member[2].body = uniform + 1;
    ClubroomActor::s_holdModelLoader = true;
    CLUBROOM_CUF_TASK::SetAllModelReload(uniform, style);
    EXPECT_EQ(W()->bulk, 0);
    int pending = 0;
    for (int s = 0; s < 16; s++) pending += m->m_actor[s].isLoadPending();
    EXPECT_EQ(pending, 1);
    const u8 keeper[2] = {1, 1};
    CLUBROOM_CUF_TASK::SetAllModelReload(uniform, keeper);
    EXPECT_EQ(W()->bulk, 1);
    for (const SV_TEAM_MEMBER& s : t.member)
        if (s.player.get() > 0) EXPECT_EQ(s.flags.get() & 6, 6);
    ClubroomActor::s_holdModelLoader = false;
    ASSERT_TRUE(loaded_all());
}

// ---- a player's outfit, from his status ----

class Outfits : public Uniforms {
protected:
    void SetUp() override {
        Uniforms::SetUp();
        // every uniform owned, so that each kind of row can be decided
        for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++)
            Savedata_SetUniformFlagFromTeamID(MENU_TP_DATA::GetUniformData(i)->team, 2, true);
    }
    bool open_outfits() {
        m->m_selectActor = 0;
        m->reqMode(1, 29);
        if (!until(29, 600)) return false;
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
        frame(ClubroomManager::cnvKey(6, 0));
        return select_ready();
    }
    // The first list entry whose variant flags match.
    int find(u8 mask, u8 want) {
        for (int i = 0; i < W()->count; i++)
            if ((W()->list[i].variant & mask) == want && W()->list[i].uniform != saved().body.get()) return i;
        return -1;
    }
    void go_to(int i) {
        W()->top = i < 7 ? 0 : i - 6;
        W()->cursor = i - W()->top;
        CLUBROOM_CUF_TASK::ChangeUfcIcon();
    }
    SV_TEAM_MEMBER& saved() { return g_Savedata_Usr.team.member[W()->playerIdx]; }
    // The style window of list entry i, opened and waiting for the user.
    bool open_style(int i) {
        go_to(i);
        frame(btn(BTN_OK));
        for (int f = 0; f < 120 && top() != CLUBROOM_CUF_TASK::Task_SubLoop; f++) frame();
        return top() == CLUBROOM_CUF_TASK::Task_SubLoop;
    }
    TASK_STEP top() const {
        const cTASK& t = CLUBROOM_CUF_TASK::mpCufTccWork->task;
        return t.IsEmpty() ? nullptr : t.entries[t.top].step;
    }
};

// A player's outfit list from his status, drawn on 16:9 and on 4:3; then the two-row style window
// of a uniform with both versions, whose plates and option texts stand inside the 4:3 picture.
TEST_F(Outfits, OnFourThreeTheOutfitListMovesOnceAndItsStyleWindowFits) {
    ASSERT_TRUE(open_outfits());
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "outfit list", 200, 7);
    const int both = find(6, 0);
    ASSERT_GE(both, 0);
    ASSERT_TRUE(open_style(both));
    for (int i = 0; i < 30; i++) frame();
    expect_moved_once(m, "outfit style", 200, 7);
    shapetest::Frame wide, narrow;
    draw_both(m, wide, narrow);
    const int layer = W()->layer;
    shapetest::expectInsideNarrow(narrow, layer + 5, layer + 8, 10);
}

TEST_F(Outfits, VersionsWindowCancelSettingAndGivingToAll) {
    ASSERT_TRUE(open_outfits());
    ASSERT_GE(W()->playerIdx, 0);
    EXPECT_EQ(W()->mode, 1);
    shot("outfit_list.png");
    // both versions: the two-row window, nothing decided yet
    const SV_TEAM_MEMBER keep = saved();
    const int both = find(6, 0);
    ASSERT_GE(both, 0);
    ASSERT_TRUE(open_style(both));
    EXPECT_EQ(W()->subWinUsed, W()->subWin[0]);
    EXPECT_EQ(W()->subRow[0], 1) << "outfield/keeper first";
    EXPECT_EQ(saved().body.get(), keep.body.get()) << "not decided at once";
    // the keeper version while browsing, then cancel: uniform and flags as before
    frame(0x200);
    for (int i = 0; i < 300 && top() != CLUBROOM_CUF_TASK::Task_SubLoop; i++) frame();
    EXPECT_TRUE(saved().flags.get() & 0x2) << "written while browsing";
    for (int i = 0; i < 30; i++) frame();
    shot("outfit_style.png");
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(select_ready());
    EXPECT_EQ(saved().body.get(), keep.body.get());
    EXPECT_EQ(saved().flags.get(), keep.flags.get());
    // one version: the one-row window
    const int one = find(6, 2);
    if (one >= 0) {
        EXPECT_TRUE(open_style(one));
        EXPECT_EQ(W()->subWinUsed, W()->subWin[1]);
        EXPECT_EQ(W()->subRow[1], -1);
        frame(btn(BTN_CANCEL));
        ASSERT_TRUE(select_ready());
    }
    // Setting on a row without bit 0 does nothing
    const int own = find(1, 0);
    if (own >= 0) {
        go_to(own);
        frame(btn(BTN_SETTING));
        EXPECT_EQ(top(), CLUBROOM_CUF_TASK::Task_Select);
        EXPECT_EQ(saved().body.get(), keep.body.get());
    }
    // a uniform without versions given to all: decided at once, every player wears it, and the
    // loading pop-up shows while four or more reload
    const int plain = find(7, 7);
    ASSERT_GE(plain, 0) << "a uniform without versions that may be given to all";
    go_to(plain);
    frame(btn(BTN_SETTING));
    bool popup = false;
    for (int i = 0; i < 600 && top() != CLUBROOM_CUF_TASK::Task_Select; i++) {
        popup = popup || (W()->flags & CLUBROOM_CUF_TASK::F_LOADING);
        if (W()->flags & CLUBROOM_CUF_TASK::F_LOADING && i < 3) shot("outfit_loading.png");
        frame();
    }
    EXPECT_TRUE(popup);
    EXPECT_EQ(W()->bulk, 1);
    for (const SV_TEAM_MEMBER& p : g_Savedata_Usr.team.member)
        if (p.player.get() > 0) EXPECT_EQ(p.body.get(), W()->list[plain].uniform);
    ASSERT_TRUE(select_ready());
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 900 && !(m->m_mode.lMode == 2 && m->m_mode.lNextMode == -1); i++) frame(i % 30 == 29 ? btn(BTN_CANCEL) : 0);
    EXPECT_EQ(m->m_mode.lMode, 2) << "back to the room";
    for (int i = 0; i < 60; i++) frame();
    shot("outfit_room.png");
}

// Switching players when the copy holds no player stays on the current one.
TEST_F(Outfits, SwitchingWithoutPlayersStays) {
    ASSERT_TRUE(open_outfits());
    const int player = W()->player, idx = W()->playerIdx;
    std::memset(static_cast<void*>(W()->team), 0, sizeof W()->team);
    frame(0x200);
    EXPECT_EQ(W()->player, player);
    EXPECT_EQ(W()->playerIdx, idx);
}

// Team mode borrows the character of room slot 0; one who is not in the saved team comes back as
// himself when the screen closes.
TEST_F(Uniforms, ClosingGivesBackABorrowedOutsider) {
    int outsider = -1;
    for (int p = 100; p < 412 && outsider < 0; p++) {
        bool member = false;
        for (const SV_TEAM_MEMBER& s : g_Savedata_Usr.team.member) member = member || s32(s.player.get()) == p;
        if (!member && GetPlayerDefMaster(p) != nullptr) outsider = p;
    }
    ASSERT_GT(outsider, 0);
    m->m_actor[0].reqReLoad(outsider, -1, -1, 0, 31);
    ASSERT_TRUE(loaded_all());
    ASSERT_EQ(m->m_actor[0].playerId, outsider);
    ASSERT_TRUE(custom_ready());
    frame(0x400);
    frame(btn(BTN_OK));
    ASSERT_TRUE(select_ready());
    EXPECT_NE(m->m_actor[0].playerId, outsider) << "the preview shows a member";
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
    ASSERT_TRUE(loaded_all());
    EXPECT_EQ(m->m_actor[0].playerId, outsider);
}

// ---- the emblem ----

TEST_F(TeamCustom, EmblemGridOpensOnTheSavedEmblemAndWritesAtOnce) {
    auto* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    ASSERT_NE(w, nullptr);
    const int i = 30;
    const int e = MENU_TP_DATA::GetEmblemData(i)->emblem;
    g_Savedata_Usr.emblem = s16(e);
    CLUBROOM_CEMB_TASK::CreateEmblemList();
    EXPECT_EQ(w->cursor, i);
    EXPECT_EQ(w->scroll, MenuWork_CalcScrollY(i, 0, 56, 4, 4));
    // an emblem outside the table opens on entry 0
    g_Savedata_Usr.emblem = 300;
    CLUBROOM_CEMB_TASK::CreateEmblemList();
    EXPECT_EQ(w->cursor, 0);
    EXPECT_EQ(w->scroll, 0);
    // the thumb moves in 13 steps
    std::vector<int> thumbs;
    for (int c = 0; c < 56; c += 4) {
        w->cursor = c;
        CLUBROOM_CEMB_TASK::PlaceThumb();
        if (thumbs.empty() || thumbs.back() != w->thumb) thumbs.push_back(w->thumb);
    }
    EXPECT_EQ(thumbs.size(), 14u) << "13 steps from the top";
}

// The names the wall emblem's materials sample (empty when unbound).
std::vector<std::string> wall_emblem(ClubroomManager* m) {
    std::vector<std::string> out;
    _PDISP* d = m->m_emblem.isGenerate() && m->m_emblem.getWork() != nullptr ? m->m_emblem.getWork()->disp : nullptr;
    for (u32 i = 0; d != nullptr && d->mdl != nullptr && i < d->mdl->GetNumMat(); i++)
        if (d->mdl->GetMatState(i)->texBound != nullptr) out.push_back(d->mdl->GetMatTexName(i));
    return out;
}

// The wall binds, for every emblem of the table, the picture named like the emblem's resource; the
// emblems past team 24 have pictures of their own.
TEST_F(TeamCustom, TheWallWearsEveryEmblemOfTheTable) {
    _PDISP* d = m->m_emblem.isGenerate() && m->m_emblem.getWork() != nullptr ? m->m_emblem.getWork()->disp : nullptr;
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->texres[0], nullptr);
    nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(d->texres[0]));
    std::vector<std::string> pictures;
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++) {
        const MENU_TP_DATA::EmblemData* e = MENU_TP_DATA::GetEmblemData(i);
        SCOPED_TRACE(e->texture);
        g_Savedata_Usr.emblem = s16(e->emblem);
        m->changeEmblemTexture();
        const std::vector<std::string> wall = wall_emblem(m);
        ASSERT_FALSE(wall.empty());
        EXPECT_EQ(wall[0], e->texture);
        void* image = nullptr;
        u16 w = 0, h = 0;
        ASSERT_TRUE(file.GetResTex(e->texture).GetTexObjParam(&image, &w, &h, nullptr, nullptr));
        pictures.emplace_back(static_cast<const char*>(image), size_t(w) * h * 4);
    }
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++) {
        if (MENU_TP_DATA::GetEmblemData(i)->emblem <= 24) continue;
        for (int j = 0; j < MENU_TP_DATA::EMBLEM_NUM; j++)
            EXPECT_TRUE(i == j || pictures[size_t(i)] != pictures[size_t(j)])
                << MENU_TP_DATA::GetEmblemData(i)->texture << " looks like " << MENU_TP_DATA::GetEmblemData(j)->texture;
    }
}

TEST_F(TeamCustom, EmblemDecisionsAndTheRoomTexture) {
    // the club owns a few teams' uniforms, and with them their emblems (one of the first 24 teams,
    // two past them); it wears the first
    std::vector<int> own;
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM && own.size() < 3; i++) {
        const MENU_TP_DATA::EmblemData* e = MENU_TP_DATA::GetEmblemData(i);
        if (e->texture != nullptr && e->emblem >= 1 && (own.empty() ? e->emblem <= 24 : e->emblem > 24)) own.push_back(i);
    }
    ASSERT_EQ(own.size(), 3u);
    for (int i : own) Savedata_SetUniformFlagFromTeamID(MENU_TP_DATA::GetEmblemData(i)->emblem, 2, true);
    const s16 opening = s16(MENU_TP_DATA::GetEmblemData(own[0])->emblem);
    g_Savedata_Usr.emblem = opening;
    m->changeEmblemTexture();
    const std::vector<std::string> before = wall_emblem(m);
    ASSERT_FALSE(before.empty());
    auto open_emblems = [&] {
        ASSERT_TRUE(custom_ready());
        frame(0x400), frame(0x400);
        frame(btn(BTN_OK));
        ASSERT_TRUE(emblem_ready());
    };
    auto* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    ASSERT_NO_FATAL_FAILURE(open_emblems());
    EXPECT_EQ(w->cursor, own[0]) << "opens on the saved emblem";
    int locked = -1;
    for (int i = 0; i < w->count && locked < 0; i++)
        if (!w->list[i].owned) locked = i;
    // OK and Cancel wait for the help bar, the cursor moves already
    HelpBar_Start(4055);
    w->cursor = own[1];
    frame(btn(BTN_OK));
    EXPECT_EQ(g_Savedata_Usr.emblem.get(), opening) << "OK before the help bar is at rest";
    frame(btn(BTN_CANCEL));
    EXPECT_EQ(w->task.entries[w->task.top].step, CLUBROOM_CEMB_TASK::Task_Loop) << "Cancel too";
    frame(0x400);
    EXPECT_NE(w->cursor, own[1]) << "the cursor moves";
    ASSERT_TRUE(emblem_ready());
    if (locked >= 0) {
        w->cursor = locked;
        frame(btn(BTN_OK));
        EXPECT_EQ(g_Savedata_Usr.emblem.get(), opening) << "a locked emblem";
    }
    // another, then the first again: written at once; the wall keeps its texture
    w->cursor = own[1];
    frame(btn(BTN_OK));
    EXPECT_EQ(g_Savedata_Usr.emblem.get(), MENU_TP_DATA::GetEmblemData(own[1])->emblem) << "written at once";
    ASSERT_TRUE(emblem_ready());
    for (int i = 0; i < 30; i++) frame();
    shot("team_emblem.png");
    // the grid's emblem icons stand upright
    klvResetOT();
    m->draw();
    int wrong = 0;
    EXPECT_GE(upright_sprites(w->layer, w->tex[6], &wrong), 16);
    EXPECT_EQ(wrong, 0);
    w->cursor = own[0];
    frame(btn(BTN_OK));
    ASSERT_TRUE(emblem_ready());
    EXPECT_EQ(g_Savedata_Usr.emblem.get(), opening);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
    EXPECT_EQ(wall_emblem(m), before);
    shot("team_custom.png");
    // a new emblem: the wall wears it once the screen closes
    ASSERT_EQ(C().cursor(), 2) << "the menu reopens on the emblem";
    frame(btn(BTN_OK));
    ASSERT_TRUE(emblem_ready());
    w->cursor = own[2];
    frame(btn(BTN_OK));
    ASSERT_TRUE(emblem_ready());
    EXPECT_EQ(wall_emblem(m), before) << "not before it closes";
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(menu_ready());
    const std::vector<std::string> after = wall_emblem(m);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], MENU_TP_DATA::GetEmblemData(own[2])->texture);
}

}  // namespace
