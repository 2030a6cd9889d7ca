// The two-side team setting's split screen run frame by frame: readiness and its taking back, the
// decision pop-up, the program variant's cancel, the formation change and the online time limit.
#include <gtest/gtest.h>
#include <algorithm>

#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/wii_pad.h"
#include "library/klv_work.h"
#include "library/klv_retc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSetting.h"
#include "menu/MenuTeamSettingM.h"
#include "menu/MenuTeamSettingM_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/tests/team_testing.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"
#include "wifi/wifi.h"

namespace {

using namespace TSM;

// Calls f(layer, info, e, x0, x1) for every sprite e (texts included) on layers [first, last] of the
// ordering table: the sprite's page info and the screen pixels it spans in x.
template <class F>
void tsm_sprite_spans(int first, int last, F&& f) {
    for (int layer = first; layer <= last; layer++)
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const OT_TAG* tag = klvPtr<OT_TAG>(a);
            if (tag->type != OTP_SPR0) continue;
            const ENTRY_INFO* info = klvPtr<ENTRY_INFO>(tag->payload);
            for (int k = 0; k < info->count; k++) {
                const ENTRY_PRM& e = klvPtr<ENTRY_PRM>(info->prm)[k];
                f32 x0 = e.xy[0][0], x1 = e.xy[0][0];
                for (const auto& c : e.xy) x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]);
                f(layer, *info, e, x0, x1);
            }
        }
}

class TeamSettingMSteps : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(teamtest::boot_once());
        SprAnim_Initialize();  // the application's start-up makes the player's scratch pools
    }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        saved_ms = match_setting;
        saved[0] = app_wk.plydef_list[0], saved[1] = app_wk.plydef_list[1];
        for (int s = 0; s < 2; s++) {
            list[s].assign(20, PLAYER_DEF{});
            for (int k = 0; k < 16; k++) list[s][size_t(k)].ply_id = s16(1 + 20 * s + k);
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(list[s].data());
        }
        for (int c = 0; c < 4; c++) {
            MatchSetting_SetSide(c, MS_SIDE_NONE);
            app_wk.user_pad[c] = s8(c);
        }
        match_setting.game_mode = 1;
        match_setting.rule_flags &= u16(~MS_RULE_ONLINE);
        match_setting.formation_mask = -1;
        app_wk.wifi_flag = 0;
        app_wk.flag &= ~APPF_MCHG;
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        release();
    }
    void TearDown() override {
        if (gpTeamSettingM_Work != nullptr) MenuTeamSettingM_Match_Term_All();
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        release();
        match_setting = saved_ms;
        app_wk.plydef_list[0] = saved[0], app_wk.plydef_list[1] = saved[1];
    }
    // Opens the match variant with controllers on the given sides (others take no part).
    void open(std::initializer_list<std::pair<int, int>> users) {
        for (auto [c, side] : users) MatchSetting_SetSide(c, side);
        MenuTeamSettingM_Match_Init();
        ASSERT_NE(gpTeamSettingM_Work, nullptr);
        MenuTeamSettingM_Match_Restart();
        start_tasks();
    }
    // Opens the program variant (before the match) with controllers on the given sides.
    void open_program(std::initializer_list<std::pair<int, int>> users) {
        for (auto [c, side] : users) MatchSetting_SetSide(c, side);
        MenuCsrPointer_Init(false);
        MenuTeamSettingM_Init();
        ASSERT_NE(gpTeamSettingM_Work, nullptr);
        gpTeamSettingM_Work->flags |= TSM_FLAG_PROGRAM;
        start_tasks();
    }
    // The screen's tasks started, then through the entry animation to the main step.
    void start_tasks() {
        task.Create(8);
        task.Push(MenuTeamSettingM_MainTask, &task);
        task.Push(MenuTeamSettingM_Start, &task);
        // through the entry animation to the main step
        for (int k = 0; k < 120 && !(gpTeamSettingM_Work->flags & TSM_FLAG_RUNNING); k++) frame();
        ASSERT_NE(gpTeamSettingM_Work->flags & TSM_FLAG_RUNNING, 0u) << "the screen opened";
        for (int k = 0; k < 3; k++) frame();
    }
    static void release() {
        for (KLV_PAD& p : klvwk.pad) p.pressed = p.held = p.repeat = p.stick_pressed = p.stick_repeat = 0;
    }
    // One frame as the result screen runs it: its steps, then the screen's frame.
    void frame() {
        task.Update();
        MenuTeamSettingM_Exec();
        release();
    }
    static void hold(int user, int btn) { klvwk.pad[user].pressed |= appButtonMask(btn, wiiConGetExtension(user)); }
    static void hold_pad(int user, u32 bits) {
        klvwk.pad[user].pressed |= bits;
        klvwk.pad[user].repeat |= bits;
    }
    void press(int user, int btn) {
        hold(user, btn);
        frame();
    }
    void frames(int n) {
        for (int k = 0; k < n; k++) frame();
    }
    static u32 side_flags(int side) { return gpTeamSettingM_Work->side[side].sideFlags; }
    // The ready bit comes once the side's ready label has come in.
    void until_ready(int side) {
        for (int k = 0; k < 60 && !ready(side); k++) frame();
    }
    // Frames drawn as the result screen draws them (the sprites' parts report their places).
    void frames_drawn(int n) {
        for (int k = 0; k < n; k++) {
            frame();
            klvwk.frame_count++;
            MenuTeamSettingM_Draw();
            klvResetOT();
        }
    }
    static bool ready(int side) { return (side_flags(side) & TSM_SIDE_READY) != 0; }
    // One frame drawn on a 4:3 screen: every sprite (texts included) on layers [first, last] lies
    // within screen pixels [lo, hi]; the number of them.
    int drawn_within_on_43(int first, int last, f32 lo, f32 hi) {
        const s8 wide = klvwk.wide;
        klvwk.wide = 0;
        frame();
        klvwk.frame_count++;
        MenuTeamSettingM_Draw();
        int n = 0;
        tsm_sprite_spans(first, last, [&](int layer, const ENTRY_INFO& info, const ENTRY_PRM& e, f32 x0, f32 x1) {
            EXPECT_GE(x0, lo - 0.5f) << "layer " << layer << " page " << info.tex << " x " << x0 << " to " << x1 << " y " << e.xy[0][1];
            EXPECT_LE(x1, hi + 0.5f) << "layer " << layer << " page " << info.tex << " x " << x0 << " to " << x1 << " y " << e.xy[0][1];
            n++;
        });
        klvResetOT();
        klvwk.wide = wide;
        return n;
    }
    static bool popup() { return (gpTeamSettingM_Work->flags & TSM_FLAG_POPUP) != 0; }
    // The decision pop-up answered by controller 0 once it is open: yes is the first choice.
    void answer(bool yes) {
        const cPopup* p = gpTeamSettingM_Work->decidePopup;
        for (int k = 0; k < 30 && p->sPhase != cPopup::PHASE_OPEN; k++) frame();
        if (!yes) {
            hold_pad(0, PAD_DOWN);
            frame();
        }
        hold(0, BTN_OK);
        for (int k = 0; k < 60 && popup(); k++) frame();
    }

    cTASK task;
    std::vector<PLAYER_DEF> list[2];
    u8* saved[2] = {};
    MATCH_SETTING saved_ms{};
};

// A side without users is ready at once; the side with a user becomes ready with its ready button,
// both ready open the match's decision (message 70), and yes ends the main step.
TEST_F(TeamSettingMSteps, AComputerSideIsReadyAtOnceAndBothReadyAskTheDecision) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}}));
    EXPECT_TRUE(ready(1));
    EXPECT_FALSE(ready(0));
    EXPECT_FALSE(popup());
    press(0, BTN_READY);
    // ready once the ready label has come in
    for (int k = 0; k < 60 && !ready(0); k++) frame();
    frames(4);
    EXPECT_TRUE(ready(0));
    ASSERT_TRUE(popup());
    ASSERT_NE(gpTeamSettingM_Work->decidePopup, nullptr);
    EXPECT_EQ(gpTeamSettingM_Work->decidePopup->nItems, 3) << "offline: question, yes and no";
    answer(true);
    EXPECT_TRUE(task.IsEmpty()) << "the decision and the main step are gone";
    EXPECT_NE(gpTeamSettingM_Work->flags & TSM_FLAG_DECIDED, 0u);
}

// In the match Cancel never leaves; readiness is taken back while the other side is not ready, not
// once it is; the decision's no returns both sides to editing.
TEST_F(TeamSettingMSteps, ReadinessIsTakenBackOnlyWhileTheOtherSideIsNotReady) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    EXPECT_FALSE(ready(0) || ready(1));
    press(0, BTN_CANCEL);
    EXPECT_FALSE(task.IsEmpty()) << "cancel does not leave the match variant";

    press(1, BTN_READY);
    until_ready(1);
    ASSERT_TRUE(ready(1));
    press(1, BTN_CANCEL);
    frames(2);
    EXPECT_FALSE(ready(1)) << "taken back while side 0 is not ready";
    for (int k = 0; k < 60 && (side_flags(1) & TSM_SIDE_BUSY); k++) frame();

    press(0, BTN_READY);
    until_ready(0);
    ASSERT_TRUE(ready(0));
    press(1, BTN_READY);
    frame();  // side 1 shows its ready label: side 0 can no longer take back
    press(0, BTN_CANCEL);
    for (int k = 0; k < 60 && !popup(); k++) frame();
    EXPECT_TRUE(ready(0));
    ASSERT_TRUE(popup());
    answer(false);
    frames(2);
    EXPECT_FALSE(popup());
    EXPECT_FALSE(ready(0) || ready(1)) << "no: both sides edit again";
    EXPECT_FALSE(task.IsEmpty());
    EXPECT_EQ(gpTeamSettingM_Work->flags & TSM_FLAG_DECIDED, 0u);
}

// The formation change: a locked formation is shown but not applied, OK keeps the last usable one,
// Cancel restores the entry formation after several steps, and the ends do nothing.
TEST_F(TeamSettingMSteps, FormationChangeShowsLockedFormationsAndRestoresOnCancel) {
    match_setting.team[0].formation = 3;
    match_setting.formation_mask = ~(1 << 4);
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}}));
    MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[0];
    ASSERT_EQ(s.formation, 3);
    ASSERT_EQ(match_setting.team[0].formation, 3) << "opened on formation 3";
    auto enter = [&] {
        s.task->Push(Task_FormationLoop, side_work(0));
        s.task->Push(Task_FormationStart, side_work(0));
        frames(2);
        ASSERT_NE(side_flags(0) & TSM_SIDE_FORMATION, 0u);
        // the changes are taken once the panel has come in
        for (int k = 0; k < 60 && !ended(s.formationSsa, 3); k++) frame();
        frame();
    };
    auto step = [&](u32 dir) {
        hold_pad(0, dir);
        frame();
        frames(20);
    };
    auto applied = [] { return match_setting.team[0].formation; };

    ASSERT_NO_FATAL_FAILURE(enter());
    step(PAD_RIGHT);
    EXPECT_EQ(s.formation, 4) << "shown";
    EXPECT_EQ(applied(), 3) << "locked: not applied";
    press(0, BTN_OK);
    EXPECT_EQ(applied(), 3) << "OK keeps the last usable formation";

    s.formation = 1;
    SelectFormation_ChangeFormation(0, 1);
    ASSERT_NO_FATAL_FAILURE(enter());
    step(PAD_RIGHT);
    step(PAD_RIGHT);
    EXPECT_EQ(applied(), 3);
    step(PAD_RIGHT);
    EXPECT_EQ(s.formation, 4);
    EXPECT_EQ(applied(), 3);
    press(0, BTN_CANCEL);
    EXPECT_EQ(s.formation, 1);
    EXPECT_EQ(applied(), 1) << "cancel restores the entry formation";

    for (const auto& [at, dir] : {std::pair{1, PAD_LEFT}, std::pair{15, PAD_RIGHT}}) {
        s.formation = at;
        ASSERT_NO_FATAL_FAILURE(enter());
        hold_pad(0, dir);
        frame();
        EXPECT_EQ(s.formation, at);
        EXPECT_EQ(s.formationStep, 0);
        EXPECT_EQ(side_flags(0) & TSM_SIDE_BUSY, 0u) << "no step at " << at;
        press(0, BTN_OK);
    }
}

// The program variant's cancel: outside the tournament it closes everything with the full leave;
// in the tournament it asks, and a question asked while the other side is busy is withdrawn.
TEST_F(TeamSettingMSteps, ProgramCancelClosesOrAsksAndIsWithdrawnWhileTheOtherSideIsBusy) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    gpTeamSettingM_Work->flags = (gpTeamSettingM_Work->flags & ~TSM_FLAG_MATCH) | TSM_FLAG_PROGRAM;
    EXPECT_EQ(accept_main(1, 1), 0) << "modes 0 and 1: only controller 0 cancels";
    hold(1, BTN_CANCEL);
    EXPECT_EQ(accept_main(1, 1), 0);
    release();
    hold(0, BTN_CANCEL);
    EXPECT_EQ(accept_main(0, 0), -1);
    release();
    EXPECT_EQ(gpTeamSettingM_Work->flags & (TSM_FLAG_CLOSE | TSM_FLAG_FULL_OUT), TSM_FLAG_CLOSE | TSM_FLAG_FULL_OUT);
    frame();
    ASSERT_FALSE(task.IsEmpty());
    EXPECT_EQ(task.entries[task.top].step, &MenuTeamSettingM_AllOut) << "the leave animation replaces the main step";

    // the tournament asks; the other side's ready transition in the same frame withdraws it
    task.Clear();
    gpTeamSettingM_Work->flags &= ~(TSM_FLAG_CLOSE | TSM_FLAG_FULL_OUT);
    match_setting.game_mode = 2;
    for (int side = 0; side < 2; side++) gpTeamSettingM_Work->side[side].task->Clear();
    run(0, {Task_AcceptMain});
    run(1, {Task_AcceptMain});
    task.Push(MenuTeamSettingM_MainTask, &task);
    frames(2);
    hold(0, BTN_CANCEL);
    hold(1, BTN_READY);
    frame();
    EXPECT_EQ(side_flags(0) & TSM_SIDE_CANCEL, 0u);
    EXPECT_FALSE(popup());
    cTASK* t0 = gpTeamSettingM_Work->side[0].task;
    EXPECT_EQ(t0->entries[t0->top].step, &Task_AcceptMain) << "the question was withdrawn";
}

// Online: when the time limit ends with a sub-menu open, the local side drops it and becomes ready;
// its setting and standby go once; the peer's setting and standby make it ready; the one-answer
// decision is accepted when its time runs out.
TEST_F(TeamSettingMSteps, OnlineTimeLimitMakesTheLocalSideReady) {
    match_setting.rule_flags |= MS_RULE_ONLINE;
    app_wk.wifi_flag = APPW_MODE | 0x2;
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}}));
    WIFI_STANDIN& st = wifi_standin();
    EXPECT_FALSE(ready(0));
    EXPECT_TRUE(ready(1)) << "the peer's side waits for nothing here";
    press(0, BTN_SETTING);
    frames(2);
    ASSERT_NE(side_flags(0) & TSM_SIDE_TACTICS, 0u) << "the command list is open";
    gpTeamSettingM_Work->countdown = 3 * 32;
    frames(3);
    EXPECT_EQ(gpTeamSettingM_Work->countdown, 0);
    EXPECT_EQ(side_flags(0) & TSM_SIDE_TACTICS, 0u) << "dropped without its leave";
    // the standby goes once the ready label has come in
    for (int k = 0; k < 60 && st.match_standby_sent == 0; k++) frame();
    frames(4);
    EXPECT_EQ(st.match_setting_sent, 1);
    EXPECT_EQ(st.match_standby_sent, 1);
    EXPECT_FALSE(ready(0)) << "waiting for the peer's setting";
    st.peer_match_setting = true;
    frames(2);
    EXPECT_FALSE(ready(0)) << "waiting for the peer's standby";
    st.peer_match_standby = true;
    frames(2);
    EXPECT_TRUE(ready(0));
    frames(2);
    ASSERT_TRUE(popup());
    EXPECT_EQ(gpTeamSettingM_Work->decidePopup->nItems, 2) << "online: the question and one answer";
    gpTeamSettingM_Work->countdown = 2 * 32;
    frames(3);
    EXPECT_TRUE(task.IsEmpty()) << "accepted on time-out";
    EXPECT_EQ(st.match_setting_sent, 1);
    EXPECT_EQ(st.match_standby_sent, 1);
}

// Online, the field's countdown digits come from the one online page the screen loads, where the
// digit cuts find them; every picture of the field names a loaded page, offline too.
TEST_F(TeamSettingMSteps, TheFieldsPicturesAndTheOnlineDigitsAreOnLoadedPages) {
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (online) {
            match_setting.rule_flags |= MS_RULE_ONLINE;
            app_wk.wifi_flag = APPW_MODE | 0x2;
        }
        ASSERT_NO_FATAL_FAILURE(open({{0, 0}}));
        MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
        const CSprAnim* field = w->fieldSsa;
        ASSERT_TRUE(has_data(field, 1));
        ASSERT_GT(field->SSA_getTextureMax(), 0);
        bool digits = false;
        for (int i = 0; i < field->SSA_getTextureMax(); i++) {
            const int label = field->SSA_getFileLabel(i), page = field->SSA_getTexturePage(i);
            SCOPED_TRACE(testing::Message() << "picture " << i << " label " << label);
            EXPECT_GE(page, 1) << "mapped to a page";
            EXPECT_EQ(TEX_getFileLabel(page), label) << "the page holds it";
            digits |= label == 30867;
        }
        EXPECT_EQ(digits, online) << "the online page is one of the field's pictures";
        if (online) {
            ASSERT_NE(w->digitCut, nullptr);
            int tw = 0, th = 0;
            klvTexSize(w->tex[34], &tw, &th);
            for (int d = 0; d < 10; d++) {
                const KLV_TEXCUT& c = w->digitCut[d];
                EXPECT_LE(c.u + c.w, tw) << "digit " << d << " inside the page";
                EXPECT_LE(c.v + c.h, th) << "digit " << d;
            }
        }
        task.Clear();
        MenuTeamSettingM_Match_Term_All();
        app_wk.gwork_top = app_wk.gwork_reset;
    }
}

// The command list's entries open the real sub-screens on the side that chose them (the other side
// goes on untouched), and every one of them, left with cancel, brings the command list back.
TEST_F(TeamSettingMSteps, EachCommandOpensItsSubScreenOnItsOwnSideAndReturnsToTheList) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    struct Entry {
        const char* name;
        int entry;
        u32 bit;
    };
    const Entry entries[] = {{"member change", 0, TSM_SIDE_MEMBER},
                             {"key player", 1, TSM_SIDE_KEYMAN},
                             {"kickers", 3, TSM_SIDE_KICKER},
                             {"items", 4, TSM_SIDE_ITEM}};
    constexpr u32 kSub = TSM_SIDE_MEMBER | TSM_SIDE_KEYMAN | TSM_SIDE_KICKER | TSM_SIDE_ITEM | TSM_SIDE_FORMATION;
    for (int side = 0; side < 2; side++) {
        const int user = side;
        MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[side];
        press(user, BTN_SETTING);
        frames(30);
        ASSERT_NE(side_flags(side) & TSM_SIDE_TACTICS, 0u);
        for (const Entry& e : entries) {
            SCOPED_TRACE(testing::Message() << "side " << side << ", " << e.name);
            for (int k = 0; k < 20 && s.tactics.cursor != e.entry; k++) {
                hold_pad(user, s.tactics.cursor < e.entry ? PAD_DOWN : PAD_UP);
                frames(3);
            }
            ASSERT_EQ(s.tactics.cursor, e.entry);
            press(user, BTN_OK);
            for (int k = 0; k < 120 && !(side_flags(side) & e.bit); k++) frame();
            ASSERT_NE(side_flags(side) & e.bit, 0u) << "the sub-screen opened";
            frames(40);
            EXPECT_NE(side_flags(side) & e.bit, 0u) << "and stays open without input";
            EXPECT_EQ(side_flags(side) & TSM_SIDE_TACTICS, 0u);
            EXPECT_EQ(side_flags(1 - side) & (kSub | TSM_SIDE_TACTICS), 0u) << "the other side is untouched";
            for (int k = 0; k < 400 && !(side_flags(side) & TSM_SIDE_TACTICS); k++) {
                if (k % 20 == 0) hold(user, BTN_CANCEL);
                frame();
            }
            EXPECT_EQ(side_flags(side) & kSub, 0u) << "left";
            ASSERT_NE(side_flags(side) & TSM_SIDE_TACTICS, 0u) << "the command list is back";
            frames(30);
        }
        for (int k = 0; k < 200 && (side_flags(side) & TSM_SIDE_TACTICS); k++) {
            if (k % 20 == 0) hold(user, BTN_CANCEL);
            frame();
        }
        EXPECT_EQ(side_flags(side) & TSM_SIDE_TACTICS, 0u) << "the list closed to the idle step";
    }
}

// The split screen and each side's sub-screens draw from the sample disc's sprite sets, not in their
// plain forms: the name bands, the ready label and the staff board play, and each sub-screen's
// window, reported by its own sprite, stands in the half of the side that opened it.
TEST_F(TeamSettingMSteps, TheSubScreensDrawFromTheirSpriteSetsInTheirSidesHalf) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    ASSERT_TRUE(has_data(w->fieldSsa, 1)) << "the name bands";
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        const int user = side, lo = side == 0 ? 0 : 426, hi = lo + 426;
        MenuTeamSettingM_SIDE& s = w->side[side];
        EXPECT_TRUE(has_data(s.readySsa, 1));
        EXPECT_TRUE(has_data(s.benchSsa, 1));
        frames_drawn(30);
        for (int role = 0; role < 2; role++) {
            EXPECT_GT(s.staffX[role], lo) << "staff plate " << role << " from the board's sprite";
            EXPECT_LT(s.staffX[role], hi) << "staff plate " << role;
        }
        press(user, BTN_SETTING);
        frames_drawn(60);
        ASSERT_NE(s.tactics.listSsa, nullptr) << "the command list's plates";
        EXPECT_GT(s.tactics.entries[0].x, lo);
        EXPECT_LT(s.tactics.entries[0].x, hi);
        // every plate (the sample's are 254 pixels wide) inside the 320 pixels of the side's half
        // that a 4:3 screen shows (106 to 746 of the wide layout)
        for (int e = 0; e < s.tactics.count; e++) {
            EXPECT_GE(s.tactics.entries[e].x, 106 + 320 * side) << "plate " << e;
            EXPECT_LE(s.tactics.entries[e].x + 254, 426 + 320 * side) << "plate " << e;
        }
        struct Sub {
            const char* name;
            int entry;
            u32 bit;
            bool sprite;  // the sub-screen's own player has data
            int x;        // where its sprite put its window (pixels)
        };
        const auto sub = [&](int entry) -> Sub {
            switch (entry) {
            case 0: return {"member change", 0, TSM_SIDE_MEMBER, s.memberChange.ssa != nullptr, s.memberChange.areaX / 16};
            case 1: return {"key player", 1, TSM_SIDE_KEYMAN, s.keyman.ssa != nullptr, s.keyman.windowX};
            case 2: return {"formation", 2, TSM_SIDE_FORMATION, has_data(s.formationSsa, 0), s.formX};
            case 3: return {"kickers", 3, TSM_SIDE_KICKER, s.kicker.kickerSsa != nullptr, s.kicker.kickerX};
            default: return {"items", 4, TSM_SIDE_ITEM, s.item.menuSsa != nullptr, s.item.rowPos[0][0]};
            }
        };
        for (int entry : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << sub(entry).name);
            for (int k = 0; k < 20 && s.tactics.cursor != entry; k++) {
                hold_pad(user, s.tactics.cursor < entry ? PAD_DOWN : PAD_UP);
                frames(3);
            }
            ASSERT_EQ(s.tactics.cursor, entry);
            press(user, BTN_OK);
            for (int k = 0; k < 120 && !(side_flags(side) & sub(entry).bit); k++) frame();
            ASSERT_NE(side_flags(side) & sub(entry).bit, 0u);
            frames_drawn(60);
            const Sub now = sub(entry);
            EXPECT_TRUE(now.sprite) << "drawn from its sprite set";
            EXPECT_GT(now.x, lo);
            EXPECT_LT(now.x, hi);
            if (entry == 2 || entry == 4) {
                // the formation bar and the item rows (the sample's are 305 and 260 pixels wide)
                // inside the side's 4:3 band
                const int width = entry == 2 ? 305 : 260;
                EXPECT_GE(now.x, 106 + 320 * side);
                EXPECT_LE(now.x + width, 426 + 320 * side);
            }
            if (entry == 3) {
                // the kicker panel (its plates, role names, numbers and names: texts follow the
                // wide-laid plates) and, once a role is picked, its member panel within the side's
                // half of a 4:3 screen
                MENU_KICKER_SELECT::MenuKickerSelect_WORK& k = s.kicker;
                {
                    SCOPED_TRACE("the kicker panel");
                    EXPECT_GT(drawn_within_on_43(3852, 3857, 320.0f * side, 320.0f * side + 320), 20);
                }
                MenuCsrPointer_SetCsr(user, UtilityKit::PartTextX(k.kickerX + k.roleOffset[0][0] + 20), k.kickerY + k.roleOffset[0][1] + 20);
                frames(2);
                press(user, BTN_OK);
                frames_drawn(40);
                EXPECT_NE(k.memberShown, 0) << "the member panel for the penalty role";
                // its plates and faces (a name longer than its box runs a few pixels past its plate)
                SCOPED_TRACE("its member panel");
                EXPECT_GT(drawn_within_on_43(3852, 3856, 320.0f * side, 320.0f * side + 320), 40);
            }
            if (entry == 0) {
                // the bench row (as wide as its drop area) and each bench player's plate in it
                const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = s.memberChange;
                EXPECT_GE(now.x, 106 + 320 * side);
                EXPECT_LE(now.x + s16(m.dropArea.w), 426 + 320 * side) << "the row, " << s16(m.dropArea.w) << " wide";
                const STRUC_LAYOUT* plate = MenuCmnTeamMember_GetIndexIconsetLayout(1);
                ASSERT_NE(plate, nullptr);
                EXPECT_GT(m.reserveCount, 0);
                for (int k = 0; k < m.reserveCount; k++) {
                    const int px = now.x + m.reserve[k].x + s16(plate->x);
                    EXPECT_GE(px, 106 + 320 * side) << "bench plate " << k;
                    EXPECT_LE(px + s16(plate->dw), 426 + 320 * side) << "bench plate " << k;
                }
            }
            for (int k = 0; k < 400 && !(side_flags(side) & TSM_SIDE_TACTICS); k++) {
                if (k % 20 == 0) hold(user, BTN_CANCEL);
                frame();
            }
            ASSERT_NE(side_flags(side) & TSM_SIDE_TACTICS, 0u);
            frames(30);
        }
        for (int k = 0; k < 200 && (side_flags(side) & TSM_SIDE_TACTICS); k++) {
            if (k % 20 == 0) hold(user, BTN_CANCEL);
            frame();
        }
    }
}

// Before the match each side's staff board, its coach and manager plates and its assist button (and
// the button's pointer rectangle) stand in the part of the side's half a 4:3 screen shows, 106-426
// and 426-746 of the wide layout; drawn on a 4:3 screen nothing of them runs past its edges.
TEST_F(TeamSettingMSteps, BeforeTheMatchEachSidesStaffBoardAndAssistButtonFitA43Screen) {
    // two users a side, so that each may open the coach and manager choice
    ASSERT_NO_FATAL_FAILURE(open_program({{0, 0}, {2, 0}, {1, 1}, {3, 1}}));
    frames_drawn(40);
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        const int lo = 106 + 320 * side, hi = lo + 320;
        const MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[side];
        ASSERT_TRUE(has_data(s.benchSsa, 1)) << "the board's sprites";
        ASSERT_TRUE(has_data(s.assistSsa, 0)) << "the button's sprites";
        EXPECT_GE(s.areaX, lo) << "the board's left edge";
        const STRUC_LAYOUT* plate = main_entry(51);
        ASSERT_NE(plate, nullptr);
        for (int role = 0; role < 2; role++) {
            EXPECT_GE(s.staffX[role], lo) << "staff plate " << role;
            EXPECT_LE(s.staffX[role] + s16(plate->w), hi) << "staff plate " << role;
        }
        const STRUC_LAYOUT* button = main_entry(61 + side);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(s.assistX, s16(button->x)) << "the pointer's rectangle on the button";
        EXPECT_GE(s16(button->x), lo);
        EXPECT_LE(s16(button->x) + s16(button->w), hi);
    }
    // the boards, plates, frames and buttons
    EXPECT_GT(drawn_within_on_43(3843, 3849, 0, 640), 20);
    // the choice's window, its coach and manager windows and its end button, texts included
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(testing::Message() << "side " << side << ", the coach and manager choice");
        const int lo = 106 + 320 * side, hi = lo + 320, user = side;
        const MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[side];
        ASSERT_EQ(side_flags(side) & TSM_SIDE_NO_ASSIST, 0u);
        const STRUC_LAYOUT* button = main_entry(61 + side);
        MenuCsrPointer_SetCsr(user, UtilityKit::PartTextX(s16(button->x) + 10), s16(button->y) + 10);
        frames(2);
        press(user, BTN_OK);
        for (int k = 0; k < 120 && !(side_flags(side) & TSM_SIDE_ASSIST); k++) frame();
        ASSERT_NE(side_flags(side) & TSM_SIDE_ASSIST, 0u) << "the choice opened";
        frames_drawn(60);
        for (int role = 0; role < 2; role++) {
            EXPECT_GE(s.assist.assist[role].rect[0], lo) << "role window " << role;
            EXPECT_LE(s.assist.assist[role].rect[2], hi) << "role window " << role;
        }
        EXPECT_GE(s.assist.btnRect[0], lo) << "the end button";
        EXPECT_LE(s.assist.btnRect[2], hi) << "the end button";
        EXPECT_GT(drawn_within_on_43(3852, 3856, 320.0f * side, 320.0f * side + 320), 10);
        // left by its end button
        MenuCsrPointer_SetCsr(user, UtilityKit::PartTextX((s.assist.btnRect[0] + s.assist.btnRect[2]) / 2),
                              (s.assist.btnRect[1] + s.assist.btnRect[3]) / 2);
        frames(2);
        press(user, BTN_OK);
        for (int k = 0; k < 200 && (side_flags(side) & TSM_SIDE_ASSIST); k++) frame();
        EXPECT_EQ(side_flags(side) & TSM_SIDE_ASSIST, 0u) << "left";
        frames(30);
    }
}

// What the idle split screen draws of each side (the name band, the plates, the staff board and
// its plates, the ready label and the dim mask of a ready side, the bar over a side with users)
// stands in that side's half of the screen, on a 4:3 screen (which shows the middle 640 pixels of
// the wide layout) as on a wide one, texts included.
TEST_F(TeamSettingMSteps, EachSidesScreenStandsInItsHalfOnBothScreens) {
    const s8 wide = klvwk.wide;
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    press(1, BTN_READY);  // side 1's ready label too
    frames_drawn(60);
    ASSERT_TRUE(ready(1));
    for (const s8 screen : {s8(0), s8(1)}) {
        SCOPED_TRACE(screen ? "16:9" : "4:3");
        klvwk.wide = screen;
        const f32 width = screen ? 852.0f : 640.0f, mid = width / 2;
        frame();
        klvwk.frame_count++;
        MenuTeamSettingM_Draw();
        int left = 0, right = 0;
        // the screen's layers above the help bar and below the pointers
        tsm_sprite_spans(3843, 3899, [&](int layer, const ENTRY_INFO& info, const ENTRY_PRM& e, f32 x0, f32 x1) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << " page " << info.tex << " x " << x0 << " to " << x1
                                            << " y " << e.xy[0][1]);
            EXPECT_GE(x0, -0.5f) << "past the left edge";
            EXPECT_LE(x1, width + 0.5f) << "past the right edge";
            EXPECT_TRUE(x1 <= mid + 0.5f || x0 >= mid - 0.5f) << "over both halves";
            (x0 >= mid - 0.5f ? right : left)++;
        });
        klvResetOT();
        EXPECT_GE(left, 11) << "side 0's plates at least";
        EXPECT_GE(right, 11) << "side 1's plates at least";
    }
    klvwk.wide = wide;
}

// The item list of each side stands in its own half of the split screen, with its popups and the
// side's side-wide item mark.
TEST_F(TeamSettingMSteps, EachSidesItemListAndMarkStandInItsOwnHalf) {
    // on a wide screen, where the popups keep their layout places
    const s8 wide = klvwk.wide;
    klvwk.wide = 1;
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        const int user = side, lo = side == 0 ? 0 : 426, hi = lo + 426;
        MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[side];
        press(user, BTN_SETTING);
        frames(30);
        for (int k = 0; k < 20 && s.tactics.cursor != 4; k++) {
            hold_pad(user, s.tactics.cursor < 4 ? PAD_DOWN : PAD_UP);
            frames(3);
        }
        press(user, BTN_OK);
        for (int k = 0; k < 120 && !(side_flags(side) & TSM_SIDE_ITEM); k++) frame();
        ASSERT_NE(side_flags(side) & TSM_SIDE_ITEM, 0u);
        frames(40);
        klvwk.frame_count++;
        MenuTeamSettingM_Draw();
        klvResetOT();
        for (int r = 0; r < MENU_SELECT_ITEM::ROWS; r++) {
            EXPECT_GE(s.item.rowPos[r][0], lo) << "row " << r;
            EXPECT_LT(s.item.rowPos[r][0], hi) << "row " << r;
        }
        EXPECT_GE(s.item.wideX, lo);
        EXPECT_LT(s.item.wideX, hi);
        const MenuCmnTeamMember_SIDETASK& t = gpMenuCmnTeamMember_Work->sideTask[side];
        EXPECT_GE(t.itemMarkX, lo);
        EXPECT_LT(t.itemMarkX, hi);
        for (int k = 0; k < 400 && (side_flags(side) & (TSM_SIDE_ITEM | TSM_SIDE_TACTICS)); k++) {
            if (k % 20 == 0) hold(user, BTN_CANCEL);
            frame();
        }
    }
    klvwk.wide = wide;
}

// A member change on side 1's half of the split screen: the bench player dragged onto a starter
// takes his place in the side's list, which is what the match reads at the restart.
TEST_F(TeamSettingMSteps, AMemberChangeOnSideOneReachesTheSidesList) {
    ASSERT_NO_FATAL_FAILURE(open({{0, 0}, {1, 1}}));
    const int side = 1, user = 1;
    MenuTeamSettingM_SIDE& s = gpTeamSettingM_Work->side[side];
    const int outId = list[side][4].ply_id, inId = list[side][11].ply_id;
    press(user, BTN_SETTING);
    frames(30);
    press(user, BTN_OK);
    for (int k = 0; k < 120 && !(side_flags(side) & TSM_SIDE_MEMBER); k++) frame();
    ASSERT_NE(side_flags(side) & TSM_SIDE_MEMBER, 0u);
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = s.memberChange;
    frames(40);
    ASSERT_GT(m.reserveCount, 0);
    ASSERT_EQ(m.reserve[0].plyid, inId);
    // the bench row stands in side 1's half
    const STRUC_LAYOUT* face = MenuCmnTeamMember_GetIndexIconsetLayout(2);
    const int bx = m.areaX / 16 + m.reserve[0].x + (face != nullptr ? s16(face->x) : 0) + 4;
    const int by = m.areaY / 16 + m.reserve[0].y + (face != nullptr ? s16(face->y) : 0) + 4;
    EXPECT_GE(bx, 426);
    // the pointer is in screen pixels, the places in wide-screen ones
    MenuCsrPointer_SetCsr(user, UtilityKit::PartTextX(bx), by);
    frame();
    // the highlight is a wide-laid sprite: its place is the face's own, moved with it on 4:3
    EXPECT_EQ(MENUCSRPOINTER::GetWork()->user[user].nRollX, bx - 4) << (klvwk.wide ? "16:9" : "4:3");
    press(user, BTN_OK);
    frames(3);
    ASSERT_EQ(m.heldReserve, 0) << "the first bench player is held";
    int px = 0, py = 0, plate = -1;
    for (int k = 0; k < 11 && plate < 0; k++)
        if (MenuCmnTeamMember_GetIndexToPlyID(k, side) == outId) plate = k;
    ASSERT_GE(plate, 0);
    MenuCmnTeamMember_GetIndexToPos(plate, side, &px, &py);
    EXPECT_GE(px, 426) << "side 1's plates stand in its half";
    EXPECT_LT(px, 852);
    MenuCsrPointer_SetCsr(user, UtilityKit::PartTextX(px), py);
    frame();
    press(user, BTN_OK);
    frames(3);
    EXPECT_EQ(list[side][4].ply_id, inId) << "the bench player starts";
    int out[5] = {}, in[5] = {};
    ASSERT_EQ(MenuTeamSettingM_GetChangeMember(side, out, in), 1);
    EXPECT_EQ(out[0], outId);
    EXPECT_EQ(in[0], inId);
    int out0[5] = {}, in0[5] = {};
    EXPECT_EQ(MenuTeamSettingM_GetChangeMember(0, out0, in0), 0) << "side 0 unchanged";
}

}  // namespace
