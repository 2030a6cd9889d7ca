// The special-move performance frame by frame on a fixture pitch, with the stand-in of the scene
// loader and the cut-in component (nothing loaded): the voice wait, the cut-in and the registered scene, an offside chain, the
// duel in both outcomes (the defender's win swapping the roles in the same frame), a refused answer
// and the online hand-shake.
#include <gtest/gtest.h>

#include <array>

#include "match/Result.h"
#include "match/gui.h"
#include "match/gui_btnguide.h"
#include "match/gui_cutin.h"
#include "match/assist_system.h"
#include "match/matchply.h"
#include "match/matchwaza.h"
#include "match/matchwaza_pfm.h"
#include "match/tests/presentation.h"
#include "match/tests/waza_moves.h"
#include "match/tests/waza_regist_testing.h"
#include "match/waza.h"

namespace {

using wztest::MoveSpec;

constexpr u32 LOADED = 0x4;

class Perform : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        moves.install();
        moves.add(MoveSpec{.id = 50, .rank = 1, .power = 60});
        moves.add(MoveSpec{.id = 51, .rank = 1, .power = 40});   // offense
        moves.add(MoveSpec{.id = 52, .rank = 1, .power = 70});   // defense
        moves.add(MoveSpec{.id = 53, .rank = 1, .power = 40});   // keeper
        moves.add(MoveSpec{.id = 54, .rank = 3, .power = 80, .performers = 3});
        wztest::give_move(9, wztest::SHOOT0, 50);
        wztest::give_move(9, wztest::OFFENSE, 51);
        wztest::give_move(14, wztest::DEFENSE, 52);
        wztest::give_move(11, wztest::KEEPER0, 53);
        const struct {
            int n;
            s32 v;
        } table[] = {{2627, 10}, {2628, 5}, {2641, 1}, {2642, 2}, {2643, 4}, {2656, 100}};
        for (const auto& t : table) param(t.n, t.v);
        for (int g = 0; g < 22; g++) {
            pl(g)->def_style = 4;
            pl(g)->pchr = 1;  // in use, so that the pitch can freeze it
        }
        waz_regist_log = WAZ_REGIST_LOG{};
        wrtest::reset();
        g_pWaza->failmode = 1;  // the performance sets it for every registered move
        // the button guide's work without its player: its prompts' state is what the duel drives
        static BTN_GUIDE::WORK guide;
        guide = BTN_GUIDE::WORK{};
        BTN_GUIDE::mpWork = &guide;
        GUI::g_Work.state = GUI_ST_CUTIN_INIT;
        // every face picture names its player and the way it faces (team 0's label, team 1's)
        for (int g = 0; g < 22; g++) {
            def(g).face_tex = kFace0 + 100 + g;
            def(g).face_tex2 = kFace1 + 100 + g;
        }
        wazapfm_log = WAZAPFM_LOG{};
        replay_waza_restart_num = 0;
        for (auto& m : as_p->mgr) m.shake_count = 0;
        match_info.off_tm = 0;
        match_info.mi_state = MI_STATE_DRIBBLE;
    }
    void TearDown() override {
        BTN_GUIDE::mpWork = nullptr;
        wztest::MoveTables::uninstall();
        for (auto& m : as_p->mgr) m.shake_count = 0;
        app_wk.wifi_flag = 0;
        prtest::PresentationTest::TearDown();
    }
    // The trigger's record and the state change it makes.
    void start(s8 kind, int user, int target, s8 level, int id, s8 phase = 0, s8 chain = 0) {
        QX_WAZA_DATA& w = match_mgr.waza;
        w = QX_WAZA_DATA{};
        w.user = pl(user);
        w.target = pl(target);
        w.kind = kind;
        w.level = level;
        w.waza_id = s16(id);
        w.phase = phase;
        w.chain = chain;
        MM_setStateF(MM_STATE_WAZAPFM);
    }
    // One match frame as the program runs it: the scene hand-over, the manager's logic, the cut-ins,
    // the manager's drawing pass and the scene loader.
    void frame() {
        waza_start();
        if (match_mgr.state == MM_STATE_WAZAPFM) mm_calc_wazapfm();
        match_gui_cutin_exec();
        MM_calc3(true);
        if (app_wk.flag & APPF_WAZ_REGIST) WAZRegistExec();
        wrtest::let_threads_run();
    }
    // Frames until the performance reaches `step` (or leaves the state); the frames it took.
    int until(s32 step, int limit = 200) {
        for (int n = 1; n <= limit; n++) {
            frame();
            if (match_mgr.state != MM_STATE_WAZAPFM || match_mgr.step == step) return n;
        }
        return -1;
    }
    static constexpr int kFace0 = 36000, kFace1 = 37000;
    // The face labels of a cut-in's record.
    std::array<s32, 3> faces(int slot) {
        const CUTIN::CSetCallback& r = cutin.rec(slot);
        return {r.faceLabel[0], r.faceLabel[1], r.faceLabel[2]};
    }
    const MATCH_PLAYER_RESULT& result(int g) { return *MatchSetting_GetPlayerResult(pl(g)->side, pl(g)->ply_id); }
    wztest::MoveTables moves;
};

TEST_F(Perform, StepTwoWaitsWhileAVoiceLoads) {
    start(0, 9, 11, 0, 50);
    channels(prtest::PLAYING, prtest::LOADING, prtest::IDLE);
    frame();
    // A playing voice is stopped; a loading one is left.
    EXPECT_EQ(g_Snd.vce[0].state, -1);
    EXPECT_EQ(g_Snd.vce[1].state, 0);
    frame();
    for (int n = 0; n < 5; n++) {
        frame();
        EXPECT_EQ(match_mgr.step, 2);
    }
    channels(prtest::IDLE, prtest::IDLE, prtest::IDLE);
    g_Snd.vce[4].state = 0;
    frame();
    EXPECT_EQ(match_mgr.step, 2);
    g_Snd.vce[4].state = -1;
    frame();
    EXPECT_EQ(match_mgr.step, 3);
}

TEST_F(Perform, ShotPlaysThroughTheLoadedSceneBackToPlay) {
    pl(3)->kind |= PW_KIND_NOFREEZE;
    start(0, 9, 11, 0, 50);
    ASSERT_GT(until(98), 0);
    // Frozen pitch (no player kept moving), the performer's cut-in, the move's scene registered for his side.
    EXPECT_NE(pl(3)->flag & PW_FREEZE, 0u);
    EXPECT_EQ(pl(3)->kind & PW_KIND_NOFREEZE, 0);
    // the one-player cut-in of team 0 with the performer's face, type 0; no ready-to-battle one
    EXPECT_EQ(cutin.rec(2).slot, 2);
    EXPECT_EQ(faces(2), (std::array<s32, 3>{kFace0 + pl(9)->ply_id, 0, 0}));
    EXPECT_EQ(cutin.rec(2).kind, 0);
    EXPECT_EQ(CUTIN::gpCutIn_Work->rtb.attacker, nullptr);
    EXPECT_EQ(g_pWaza->regist_id, 50);
    EXPECT_EQ(g_pWaza->side, 0);
    EXPECT_EQ(g_pWaza->failmode, 0) << "a move that does not fail";
    // Offline the cut-in outlasts the scene's preload, so the scene is loaded when step 98 comes;
    // step 98 still holds while it is not, then the drawing pass makes the state ready.
    EXPECT_NE(app_wk.flag & LOADED, 0u);
    int held = 0;
    while (match_mgr.step == 98) {
        const bool loaded = (app_wk.flag & LOADED) != 0;
        frame();
        EXPECT_EQ(match_mgr.step, loaded ? 99 : 98);
        held++;
    }
    EXPECT_EQ(held, 1);
    EXPECT_EQ(match_mgr.state_ready, 1);
    EXPECT_EQ(wazapfm_log.ready[0], 1);
    // The ready move's scene starts on the next frame.
    EXPECT_EQ(app_wk.flag & 0x8, 0u);
    frame();
    EXPECT_EQ(g_pWaza->start_id, 50) << "the ready move's scene started";
    EXPECT_NE(app_wk.flag & 0x8, 0u);
}

TEST_F(Perform, CutinTypesAndShownIds) {
    struct Case {
        s8 kind;
        int user;
        s8 level;
        u8 blocked;
        s8 chain;
        bool shake;
        int type;
        int id1, id2;
    };
    match_setting.team[1].manager_id = 197;
    const Case cases[] = {
        {0, 9, 0, 0, 0, false, 0, 0, 0},      {0, 9, 0, 1, 0, false, 7, 0, 0},
        {0, 9, 0, 0, 2, false, 25, 0, 0},     {0, 9, 3, 0, 0, false, 0, 107, 108},
        {1, 9, 0, 0, 0, false, 1, 0, 0},      {2, 14, 0, 0, 0, false, 2, 0, 0},
        {2, 14, 0, 1, 0, false, 4, 0, 0},     {3, 11, 0, 0, 0, false, 3, 0, 0},
        {3, 11, 0, 0, 0, true, 3, 197, 0},
    };
    // the manager, a player of side 1's list
    defs[1][11].ply_id = 197;
    defs[1][11].face_tex = kFace0 + 197;
    defs[1][11].face_tex2 = kFace1 + 197;
    match_info.union_work[9].union_pw[0] = pl(7);
    match_info.union_work[9].union_pw[1] = pl(8);
    for (const Case& c : cases) {
        start(c.kind, c.user, c.kind == 2 ? 9 : 11, c.level, c.kind == 0 && c.level == 3 ? 54 : 50);
        match_mgr.waza.blocked = c.blocked;
        match_mgr.waza.chain = c.chain;
        as_p->mgr[MM_getUiTm(pl(c.user)->team)].shake_count = c.shake ? 10 : 0;
        match_mgr.step = 4;
        mm_calc_wazapfm();
        EXPECT_EQ(match_mgr.step, 5);
        // the slot by the number of ids shown, the faces by id, facing the user's team's way
        const int team = pl(c.user)->team;
        const int slot = (c.id2 ? 6 : c.id1 ? 4 : 2) + team;
        const int base = team == 1 ? kFace1 : kFace0;
        const std::array<s32, 3> want = {base + pl(c.user)->ply_id, c.id1 ? base + c.id1 : 0, c.id2 ? base + c.id2 : 0};
        EXPECT_TRUE(cutin.showing());
        EXPECT_EQ(cutin.rec(slot).slot, slot) << int(c.kind) << " level " << int(c.level);
        EXPECT_EQ(cutin.rec(slot).kind, c.type) << int(c.kind) << " " << int(c.blocked) << " " << int(c.chain);
        EXPECT_EQ(faces(slot), want) << int(c.kind) << " level " << int(c.level);
        EXPECT_EQ(cutin.rec(slot).side, pl(c.user)->side);
    }
}

TEST_F(Perform, KeeperWithHisManagerCallsOutOnTheShownSide) {
    match_mgr.period = 1;  // team 1 is shown on side 0
    match_setting.team[0].manager_id = 197;
    as_p->mgr[0].shake_count = 10;
    as_voice_log = AS_VOICE_LOG{};
    start(3, 11, 9, 0, 53);
    until(3);
    EXPECT_EQ(as_voice_log.num, 1);
    EXPECT_EQ(as_voice_log.side, 0);
    EXPECT_EQ(as_voice_log.voice, 4342);
}

TEST_F(Perform, OffsideChainPlaysNoSceneAndGivesTheDefendersAFreeKick) {
    at(9, 4.0f, 30.0f);
    start(0, 9, 11, 0, 50, 0, -1);
    until(-1);
    EXPECT_EQ(g_pWaza->regist_id, 0) << "nothing registered";
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), 0u);
    EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
    EXPECT_EQ(match_mgr.next_state, MM_STATE_FREEKICK);
    EXPECT_EQ(match_mgr.setplay_team, 1);
    float want[3];
    float from[3] = {4.0f, 30.0f, 0.0f};
    make_setplay_pos(want, MM_STATE_FREEKICK, 1, from);
    EXPECT_FLOAT_EQ(match_mgr.setplay_pos[0], want[0]);
    EXPECT_FLOAT_EQ(match_mgr.setplay_pos[1], want[1]);
    EXPECT_EQ(match_mgr.waza_foul, 1);
    EXPECT_EQ(match_mgr.waza.chain, 0);
    EXPECT_EQ(replay_waza_restart_num, 1);
    EXPECT_EQ(wazapfm_log.ready[0], 0);
}

class Duel : public Perform {
protected:
    // An offense move of player 9 meets defender 14, who answers in the window.
    void answered_offense() {
        pl(14)->def_sp_time = 2;
        give(1, 14);  // his team's user, who holds no button: only the test answers
        cutin.frames(30);  // the attacker's animation: the answer window
        start(1, 9, 14, 0, 51, 1);
        ASSERT_GT(until(5), 0);
        // the window opens once the faces are loaded and the attacker plays
        for (int n = 0; n < 4 && !match_gui_check_cutin_rtb_enable_req(-1); n++) frame();
        for (int n = 0; n < 4 && !match_mgr.wazapfm_flag; n++) frame();
        // the ready-to-battle cut-in: attacker 9 of team 0 on slot 2, defender 14 on slot 3
        const CUTIN::CUTIN_RTB& b = CUTIN::gpCutIn_Work->rtb;
        ASSERT_EQ(b.attacker, pl(9));
        ASSERT_EQ(b.defender, pl(14));
        EXPECT_EQ(b.attackerSlot, 2);
        EXPECT_EQ(b.defenderSlot, 3);
        EXPECT_EQ(cutin.rec(2).kind, 1);
        EXPECT_EQ(cutin.rec(3).kind, 2);
        ASSERT_TRUE(match_gui_check_cutin_rtb_enable_req(-1));
        ASSERT_EQ(match_mgr.wazapfm_flag, 1);
        // the answer prompt shows for the defender's user
        EXPECT_TRUE(GUI::g_Work.state & GUI_ST_BTN_GUIDE);
        EXPECT_EQ(BTN_GUIDE::mpWork->kind, BTN_GUIDE::KIND_RTB);
        EXPECT_EQ(BTN_GUIDE::mpWork->controller, 1);
        EXPECT_EQ(BTN_GUIDE::mpWork->step, BTN_GUIDE::STEP_PLAY);
        // What the drawing pass does with an answer.
        match_mgr.waza.phase = 2;
        match_mgr.wazapfm_flag = 0;
    }
};

TEST_F(Duel, DefenderWinsAndPerformsHisMoveAsUser) {
    answered_offense();
    frame();
    EXPECT_EQ(match_mgr.step, 6);
    EXPECT_EQ(match_mgr.waza.won, 1);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_BATTLE_REQ);
    // the answer is taken: the prompt turns into its acceptance
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_BTN_GUIDE);
    EXPECT_EQ(BTN_GUIDE::mpWork->step, BTN_GUIDE::STEP_DECIDE);
    EXPECT_EQ(replay_se_log.se, 245);
    ASSERT_GT(until(7), 0);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_BATTLE_START);
    EXPECT_EQ(CUTIN::gpCutIn_Work->rtb.result, 0);
    EXPECT_EQ(match_mgr.waza.phase, 3);
    while (match_mgr.step == 7) frame();
    // The frame of the swap ran the cut-in step again with the new roles.
    const QX_WAZA_DATA& w = match_mgr.waza;
    EXPECT_EQ(match_mgr.step, 5);
    EXPECT_EQ(w.user, pl(14));
    EXPECT_EQ(w.target, pl(9));
    EXPECT_EQ(w.kind, 2);
    EXPECT_EQ(w.waza_id, 52);
    EXPECT_EQ(w.level, 2);
    EXPECT_EQ(w.blocked, 0);
    EXPECT_EQ(w.chain, 0);
    // The offense's scene was given up and the defender's registered for his side.
    EXPECT_EQ(waz_regist_log.release_num, 1);
    EXPECT_EQ(g_pWaza->regist_id, 52);
    EXPECT_EQ(g_pWaza->side, 1);
    EXPECT_EQ(result(9).tp_exp, 10);
    EXPECT_EQ(result(9).awake_exp, 1);
    EXPECT_EQ(result(14).tp_exp, 5);
    EXPECT_EQ(result(14).awake_exp, 2 + 4);
    EXPECT_EQ(wazapfm_log.duels[1], 1);
    EXPECT_EQ(wazapfm_log.duel_side[1], 1);
    ASSERT_GT(until(99), 0);
    EXPECT_EQ(wazapfm_log.ready[2], 1);
    EXPECT_EQ(app_wk.flag & 0x8, 0u);
    frame();
    EXPECT_NE(app_wk.flag & 0x8, 0u);
    EXPECT_EQ(g_pWaza->start_id, 52);
}

TEST_F(Duel, InitiatorWinsAndKeepsHisMove) {
    moves.add(MoveSpec{.id = 51, .rank = 1, .power = 95});
    answered_offense();
    ASSERT_GT(until(7), 0);
    EXPECT_EQ(match_mgr.waza.won, 0);
    EXPECT_EQ(CUTIN::gpCutIn_Work->rtb.result, 1);
    ASSERT_GT(until(99), 0);
    const QX_WAZA_DATA& w = match_mgr.waza;
    EXPECT_EQ(w.user, pl(9));
    EXPECT_EQ(w.waza_id, 51);
    EXPECT_EQ(g_pWaza->regist_id, 51) << "registered once, for the initiator";
    EXPECT_EQ(g_pWaza->side, 0);
    EXPECT_EQ(waz_regist_log.release_num, 0);
    EXPECT_EQ(result(9).tp_exp, 10 + 5);
    EXPECT_EQ(result(9).awake_exp, 1 + 4);
    EXPECT_EQ(result(14).tp_exp, 0);
    EXPECT_EQ(result(14).awake_exp, 2);
    EXPECT_EQ(wazapfm_log.duels[0], 1);
    EXPECT_EQ(wazapfm_log.duel_side[0], 1);
}

TEST_F(Duel, RefusedAnswerPlaysTheInitiatorsMoveWithoutAContest) {
    answered_offense();
    GUI::g_Work.state &= ~u32(GUI_ST_RTB_OPEN);  // the window has closed before the answer
    frame();
    EXPECT_EQ(match_mgr.waza.phase, 1);
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_BATTLE_REQ);
    ASSERT_GT(until(99), 0);
    EXPECT_EQ(match_mgr.waza.user, pl(9));
    EXPECT_EQ(match_mgr.waza.waza_id, 51);
    EXPECT_EQ(result(9).tp_exp, 0);
    EXPECT_EQ(MI_getPlInfo(pl(14))->velkor, MI_getPlInfo(pl(9))->velkor);
}

TEST_F(Duel, UnansweredWindowClosesAfterItsFrames) {
    pl(14)->def_sp_time = 2;
    give(1, 14);
    start(1, 9, 14, 0, 51, 1);
    cutin.frames(30);  // the attacker's animation: the answer window
    ASSERT_GT(until(5), 0);
    for (int n = 0; n < 4 && !match_mgr.wazapfm_flag; n++) frame();
    ASSERT_TRUE(match_gui_check_cutin_rtb_enable_req(-1));
    // the attacker's 30 frames, then the window's, the result's and the out step's frames
    const int frames = until(98);
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 34);
    EXPECT_EQ(match_mgr.wazapfm_flag, 0);
    EXPECT_FALSE(GUI::g_Work.state & (GUI_ST_BATTLE_REQ | GUI_ST_RTB_OPEN | GUI_ST_CUTIN_SHOW));
    // neither the overlay nor the defender played
    EXPECT_EQ(CUTIN::gpCutIn_Work->overlay->SlotFlags(0), 0u);
}

TEST_F(Perform, OnlineHandShakeBeforeTheScene) {
    app_wk.wifi_flag = 0x3;
    start(0, 9, 11, 0, 50);
    ASSERT_GT(until(93), 0);
    EXPECT_NE(app_wk.wifi_flag & 0x01000000u, 0u);
    EXPECT_EQ(app_wk.wifi_flag & 0x200u, 0u);
    // The hand-shake waits for the scene (online the cut-in does not wait for its preload, so a
    // slow one is played by taking its loaded flag away), then all consoles' mode and the frame sync.
    const u32 loaded = app_wk.flag & LOADED;
    app_wk.flag &= ~LOADED;
    frame();
    EXPECT_EQ(match_mgr.step, 93);
    app_wk.flag |= loaded;
    ASSERT_GT(until(94), 0);
    EXPECT_NE(app_wk.flag & LOADED, 0u);
    EXPECT_NE(app_wk.wifi_flag & 0x200u, 0u);
    frame();
    EXPECT_EQ(match_mgr.step, 98);
    frame();
    EXPECT_EQ(match_mgr.step, 99);
    EXPECT_EQ(match_mgr.state_ready, 1);
}

}  // namespace
