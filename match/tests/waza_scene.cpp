// The special-move scene hand-over on a fixture pitch: the scene type and reported ball state by
// kind and outcome, the experience of one, two and three performers, moves 85 and 86, the state
// and commentary when the scene ends, the spirit shot's mashing window, count and power, and the
// stand-in scene player's frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "library/klv_scene.h"
#include "clubroom/clubroom.h"
#include "match/Result.h"
#include "match/assist_system.h"
#include "match/broadcast.h"
#include "match/input.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchply.h"
#include "match/stats.h"
#include "match/tests/presentation.h"
#include "match/waza.h"
#include "match/tests/waza_moves.h"
#include "match/tests/waza_regist_testing.h"
#include "match/gui_gkwaza.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "ui/tests/ssad_testing.h"

namespace {

constexpr int kMoves = 200;
constexpr u32 SCENE = 0x8, CLOSE = 0x10, LOADED = 0x4;

// Global indices: team 0 attacks +y.
constexpr int USER = 9, MATE1 = 7, MATE2 = 8, GK1 = 11, DEF = 14;

enum Move { SHOOT = 50, SHOOT3 = 51, OFFENSE = 52, DEFENSE = 53, KEEPER = 54, OFFENSE3 = 55, SPIRIT1 = 60, SPIRIT2 = 61,
            FUSE = 62 };

class Handover : public prtest::PresentationTest {
protected:
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    wztest::LowBytes scene{WAZ_KIND_SIZE * size_t(kMoves)};

    void SetUp() override {
        prtest::PresentationTest::SetUp();
        const struct {
            int n;
            s32 v;
        } table[] = {{2610, 6}, {2611, 4}, {2612, 3}, {2613, 5}, {2624, 7}, {2625, 15}, {2637, 2}, {2638, 20},
                     {2075, 30}, {2076, 12}, {2077, 3}, {2078, 4}, {2079, 8}, {2080, 12}, {2081, 40}, {2082, 16},
                     {2083, 3}, {2084, 5}, {2085, 10}, {2086, 16}};
        for (const auto& t : table) param(t.n, t.v);
        wztest::install_tables(kinds, defs2, scene, kMoves);
        move(SHOOT, 0, 1, {1, 3});
        move(SHOOT3, 0, 3, {1, 2, 2, 3});
        move(OFFENSE, 1, 1, {1, 3});
        move(OFFENSE3, 1, 3, {1, 2, 2, 3});
        move(DEFENSE, 2, 1, {1, 3});
        move(KEEPER, 3, 1, {1, 3});
        for (int id : {85, 86}) move(id, 3, 1, {1, 3});
        move(SPIRIT1, 0, 1, {1, 3}, 0x1, 50);
        move(SPIRIT2, 0, 1, {1, 3}, 0x2, 60);
        move(FUSE, 4, 1, {5});
        for (auto& m : as_p->mgr) m.shake_count = 0;
        waz_regist_log = WAZ_REGIST_LOG{};
        wrtest::reset();
        replay_waza_log = REPLAY_WAZA_LOG{};
        *broadcast = BROADCAST_WORK{0, -1};
        ClubroomEventManager::initEventPlayerParam();
        StatsInit();
        match_info.off_tm = 0;
        match_info.main_pl[0] = USER;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        after_waza_end = 0;
    }
    void TearDown() override {
        wztest::uninstall_tables();
        for (auto& m : as_p->mgr) m.shake_count = 0;
        klvwk.pad[0].kind = 0;
        klvwk.pad[0].pressed = 0;
        prtest::PresentationTest::TearDown();
    }
    // A move: kind (word 0 of its kind record), performers, the scene's slot target kinds, the flag
    // half-word and the mashing delay.
    void move(int id, int kind, int performers, std::initializer_list<int> slots, u16 flags = 0, s16 delay = 0) {
        put_be32(&kinds[100 * size_t(id)], u32(kind));
        put_be32(&kinds[100 * size_t(id) + 20], u32(id));
        u8* d = &defs2[140 * size_t(id)];
        put_be16(d + 20, u16(performers));
        put_be16(d + 132, u16(delay));
        put_be16(d + 134, flags);
        int k = 0;
        for (int t : slots) put_be32(&scene[WAZ_KIND_SIZE * size_t(id) + 48 + 4 * size_t(k++)], u32(t));
    }
    // The performance's ready move, and the players the scene loader was given for its slots.
    void ready(s8 kind, int user, int target, int id, u8 blocked = 0, u8 won = 0, s8 chain = 0,
               std::initializer_list<int> slot_players = {}) {
        QX_WAZA_DATA& w = match_mgr.waza;
        w = QX_WAZA_DATA{};
        w.user = pl(user);
        w.target = pl(target);
        w.kind = kind;
        w.waza_id = s16(id);
        w.blocked = blocked;
        w.won = won;
        w.chain = chain;
        MM_setStateF(MM_STATE_WAZAPFM);
        match_mgr.state_ready = 1;
        int list[5] = {};
        int k = 0;
        for (int g : slot_players) list[k++] = pl(g)->ply_id;
        WAZSetPlayerList(list);
    }
    const MATCH_PLAYER_RESULT& result(int g) { return *MatchSetting_GetPlayerResult(pl(g)->side, pl(g)->ply_id); }
    s16 bond(int a, int b) { return result(a).kizuna_exp[MatchSetting_GetPlyidToDef(pl(b)->side, pl(b)->ply_id)]; }
    // The performance's end: the scene asks to close and the pitch is handed back.
    void close_scene() {
        app_wk.flag |= CLOSE;
        waza_end();
    }
};

// (kind, blocked, won) -> scene type and the ball state reported for the user's team.
TEST_F(Handover, SceneTypeAndReportedBallState) {
    struct Case {
        s8 kind;
        int id;
        u8 blocked, won;
        int type;
        u8 state;
    } cases[] = {
        {0, SHOOT, 0, 0, 0, 1},   {0, SHOOT, 1, 1, 0, 1}, {0, SHOOT, 1, 0, 6, 9},  {1, OFFENSE, 0, 0, 1, 1},
        {2, DEFENSE, 0, 0, 2, 1}, {2, DEFENSE, 1, 1, 5, 1}, {2, DEFENSE, 1, 0, 6, 9}, {3, KEEPER, 0, 1, 7, 1},
        {3, KEEPER, 0, 0, 8, 9},
    };
    for (const Case& c : cases) {
        const int user = c.kind == 3 ? GK1 : c.kind == 2 ? DEF : USER;
        match_info.mi_state = MI_STATE_SHOOT;
        ready(c.kind, user, c.kind >= 2 ? USER : 3, c.id, c.blocked, c.won);
        ASSERT_TRUE(waza_start()) << int(c.kind);
        EXPECT_EQ(g_nSceneType, c.type) << int(c.kind) << " " << int(c.blocked) << int(c.won);
        EXPECT_EQ(match_info.mi_state, c.state) << int(c.kind) << " " << int(c.blocked) << int(c.won);
        EXPECT_EQ(g_pWaza->start_id, c.id);
        EXPECT_EQ(g_pWaza->side, pl(user)->side);
        EXPECT_NE(app_wk.flag & SCENE, 0u);
        app_wk.flag = 0;
    }
    // Offense moves 156-159: lost 3, won 4 with the target's team shown as owner.
    move(157, 1, 1, {1, 3});
    ready(1, USER, DEF, 157, 0, 0);
    waza_start();
    EXPECT_EQ(g_nSceneType, 3);
    ready(1, USER, DEF, 157, 0, 1);
    waza_start();
    EXPECT_EQ(g_nSceneType, 4);
    EXPECT_EQ(match_info.off_tm, 1);
    // No ready move, no scene.
    match_mgr.state_ready = 0;
    EXPECT_FALSE(waza_start());
}

// A three-performer shoot bonds (p0, p1), (p1, p2), (p2, p0) with P2610 and gives each TP 2625 in
// place of the user's own; the other kinds bond with P2611; a blocked shoot that lost bonds nobody
// and shares no TP.
TEST_F(Handover, PerformersShareBondsAndExperience) {
    ready(0, USER, 3, SHOOT3, 0, 0, 0, {USER, MATE1, MATE2, 3});
    ASSERT_TRUE(waza_start());
    EXPECT_EQ(bond(USER, MATE1), 6);
    EXPECT_EQ(bond(MATE1, MATE2), 6);
    EXPECT_EQ(bond(MATE2, USER), 6);
    EXPECT_EQ(bond(MATE1, USER), 6);
    for (int g : {USER, MATE1, MATE2}) EXPECT_EQ(result(g).tp_exp, 15) << g;
    EXPECT_EQ(result(USER).awake_exp, 0);
    EXPECT_EQ(replay_waza_log.num, 1);
    EXPECT_EQ(replay_waza_log.waza_id, SHOOT3);
}

TEST_F(Handover, OtherKindsBondWithTheirOwnWord) {
    ready(1, USER, DEF, OFFENSE3, 0, 0, 0, {USER, MATE1, MATE2, DEF});
    ASSERT_TRUE(waza_start());
    EXPECT_EQ(g_nSceneType, 1);
    // The pair bonds (4 each way, three pairs) and the offense scene's bond to every team-mate (3).
    EXPECT_EQ(bond(USER, MATE1), 4 + 3);
    EXPECT_EQ(bond(MATE1, MATE2), 4);
    EXPECT_EQ(bond(USER, 5), 3);
    EXPECT_EQ(result(USER).tp_exp, 7);
    EXPECT_EQ(result(USER).awake_exp, 2);
    EXPECT_EQ(result(MATE1).tp_exp, 0);
}

TEST_F(Handover, BlockedShootThatLostEarnsNoSharedExperience) {
    ready(0, USER, 3, SHOOT3, 1, 0, 0, {USER, MATE1, MATE2, 3});
    ASSERT_TRUE(waza_start());
    EXPECT_EQ(g_nSceneType, 6);
    for (int a : {USER, MATE1, MATE2})
        for (int b : {USER, MATE1, MATE2})
            if (a != b) EXPECT_EQ(bond(a, b), 0) << a << " " << b;
    EXPECT_EQ(result(MATE1).tp_exp, 0);
    EXPECT_EQ(result(MATE2).tp_exp, 0);
    // The user keeps the TP and level experience of a move of his own.
    EXPECT_EQ(result(USER).tp_exp, 7);
    EXPECT_EQ(result(USER).awake_exp, 2);
}

// The keeper's own moves 85 and 86 give the user no TP or level experience, count no special move
// and make no club-room report; another keeper move does all three.
TEST_F(Handover, KeeperOwnMovesAreNotBooked) {
    give(0, GK1);
    // the room counts its players' moves in its own matches
    const s16 mode = match_setting.game_mode;
    const SV_TEAM_INFO team = g_Savedata_Usr.team;
    match_setting.game_mode = 4;
    g_Savedata_Usr.team.member[0].player = u32(pl(GK1)->ply_id);
    auto room_events = [] {
        int n = 0;
        for (int m = 0; m < 16; m++)
            for (int p = 0; p < 7; p++) n += ClubroomEventManager::getEventPlayerParam(m, p);
        return n;
    };
    for (int id : {85, 86, int(KEEPER)}) {
        const MATCH_PLAYER_RESULT before = result(GK1);
        const int specials = stats->team[1].special, room = room_events();
        ready(3, GK1, USER, id, 0, 1);
        ASSERT_TRUE(waza_start());
        const bool booked = id == KEEPER;
        EXPECT_EQ(result(GK1).tp_exp - before.tp_exp, booked ? 7 : 0) << id;
        EXPECT_EQ(result(GK1).awake_exp - before.awake_exp, booked ? 2 : 0) << id;
        EXPECT_EQ(stats->team[1].special - specials, booked ? 1 : 0) << id;
        EXPECT_EQ(room_events() - room, booked ? 1 : 0) << id;
        app_wk.flag = 0;
    }
    match_setting.game_mode = mode;
    g_Savedata_Usr.team = team;
}

// Without supporters every kind ends in play (state 0); a keeper move with both supporters ready
// still does. The commentary by scene type.
TEST_F(Handover, EndStateAndCommentary) {
    struct Case {
        s8 kind;
        int id;
        u8 blocked, won;
        s8 chain;
        unsigned long code;  // 0: one of 13-15 by the draw; 99: none
    } cases[] = {
        {0, SHOOT, 0, 0, 1, 16},   {0, SHOOT, 0, 0, 2, 17},  {0, SHOOT, 0, 0, 0, 0},   {0, SHOOT, 0, 0, -1, 0},
        {1, OFFENSE, 0, 0, 0, 18}, {2, DEFENSE, 0, 0, 0, 19}, {2, DEFENSE, 1, 1, 0, 19}, {2, DEFENSE, 1, 0, 0, 21},
        {0, SHOOT, 1, 0, 0, 21},   {3, KEEPER, 0, 1, 0, 20},  {3, KEEPER, 0, 0, 0, 99},
    };
    for (const Case& c : cases) {
        const int user = c.kind == 3 ? GK1 : c.kind == 2 ? DEF : USER;
        ready(c.kind, user, c.kind >= 2 ? USER : 3, c.id, c.blocked, c.won, c.chain);
        ASSERT_TRUE(waza_start());
        *broadcast = BROADCAST_WORK{0, -1};  // idle, nothing posted
        close_scene();
        EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY) << int(c.kind);
        EXPECT_EQ(match_mgr.waza_after, 1);
        if (c.code == 99) {
            EXPECT_EQ(broadcast->step, -1) << int(c.kind);
            EXPECT_EQ(broadcast->request, 0u) << int(c.kind);
        } else {
            EXPECT_EQ(broadcast->step, 0) << int(c.kind) << " chain " << int(c.chain);
            if (c.code == 0) {
                EXPECT_GE(broadcast->request, 13u) << "chain " << int(c.chain);
                EXPECT_LE(broadcast->request, 15u) << "chain " << int(c.chain);
            } else {
                EXPECT_EQ(broadcast->request, c.code) << int(c.kind) << " chain " << int(c.chain);
            }
        }
        app_wk.flag = 0;
    }
    for (auto& m : as_p->mgr) m.shake_count = 10;
    ready(3, GK1, USER, KEEPER, 0, 1);
    waza_start();
    close_scene();
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
}

// A user team's spirit shot: the power is count x M / N (truncated), M from a count of N on, none
// for 0; without flag bit 1 the user pays stamina. A computer team draws its power.
TEST_F(Handover, SpiritShotPowerFromTheMashing) {
    give(0, USER);
    struct Case {
        int id;
        s32 count;
        f32 power;
        u8 stamina;
    } cases[] = {
        {SPIRIT1, 12, 30.0f, 1}, {SPIRIT1, 0, 0.0f, 1},  {SPIRIT1, 6, 15.0f, 1},  {SPIRIT1, 5, 12.0f, 1},
        {SPIRIT1, 40, 30.0f, 1}, {SPIRIT2, 16, 40.0f, 0}, {SPIRIT2, 8, 20.0f, 0}, {SPIRIT2, 1, 2.0f, 0},
        {SHOOT, 12, 0.0f, 0},
    };
    for (const Case& c : cases) {
        ready(0, USER, 3, c.id);
        ASSERT_TRUE(waza_start());
        match_info.mash_count = c.count;
        match_info.extra_power = 0.0f;
        match_info.stamina_use[4][USER] = 0;
        close_scene();
        EXPECT_EQ(match_info.extra_power, c.power) << c.id << " count " << c.count;
        EXPECT_EQ(match_info.stamina_use[4][USER], c.stamina) << c.id;
        app_wk.flag = 0;
    }
    // The computer's power: a draw between two words of its level (both 17 here).
    pl(USER)->user = 8;
    MI_setUserBit();
    for (int n = 2389; n <= 2436; n++) param(n, 17);
    ready(0, USER, 3, SPIRIT2);
    waza_start();
    match_info.mash_count = 16;
    match_info.extra_power = 0.0f;
    close_scene();
    EXPECT_EQ(match_info.extra_power, 17.0f);
}

// The mashing window opens once the move's delay has run down (2.0 a frame); a local user's press of
// action 14 counts, and reaching a mark shows its effect with sound 275.
// The keeper avatar's prompt (slot 1, looping) and its hit (slot 0, once): two 40-frame animations
// of one part in the avatar's player, as the GUI loads them.
void avatar_player(std::vector<std::vector<u8>>& files) {
    static u8* pool = [] {  // the fixture made the heaps
        SprAnim_Initialize();
        return static_cast<u8*>(klvMemGet(0x40000, 64, 1));
    }();
    ASSERT_NE(pool, nullptr);
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x40000;
    app_wk.gwork_sp = 32;
    SprAnim_ResetCalcBuff();
    CSprAnim& a = GK_AVATAR::mSs3;
    new (&a) CSprAnim;
    a.SSA_alloc(2);
    files.clear();
    for (int i = 0; i < 2; i++) {
        ssadtest::Ssad f(40, 2);
        f.part(1, 0, -1);
        f.part(0, 0, -1, {0, 0, 16, 16}, 0, 0, 0);
        files.push_back(f.b);
        ASSERT_EQ(a.SSA_load_data(i, files.back().data(), int(files.back().size())), 0);
    }
}

TEST_F(Handover, MashingWindowAndCount) {
    std::vector<std::vector<u8>> files;
    avatar_player(files);
    const CSprAnim& av = GK_AVATAR::mSs3;
    give(0, USER);
    ready(0, USER, 3, SPIRIT1);
    ASSERT_TRUE(waza_start());
    EXPECT_EQ(match_info.mash_count, 0);
    EXPECT_EQ(match_mgr.avatar_timer, 50.0f);
    EXPECT_EQ(av.SlotFlags(1) & SSA_LOOP, SSA_LOOP) << "the prompt loops from the scene's start";
    EXPECT_EQ(av.SlotFlags(0), 0u);
    klvwk.pad[0].kind = 0;
    klvwk.pad[0].pressed = btn_assign[14][0] & 0x0fffffff;
    int frames = 0;
    while (!MM_chkAvatarShootSceneTimerRenda()) {
        ctrl_avatar_renda();
        MM_stepAvatarShootSceneTimer();
        frames++;
    }
    EXPECT_EQ(frames, 25);
    EXPECT_EQ(match_mgr.avatar_timer, 0.0f);
    EXPECT_EQ(match_info.mash_count, 0);  // nothing counts before the window opens
    EXPECT_LE(av.pstPlay[1].lTime, 0) << "the prompt waits for the window";
    for (int n = 1; n <= 12; n++) {
        replay_se_log = REPLAY_SE_LOG{};
        ctrl_avatar_renda();
        EXPECT_EQ(match_info.mash_count, n);
        const bool mark = n == 4 || n == 8 || n == 12;
        // a mark (re)starts the hit, which then runs with the prompt
        if (n < 4) EXPECT_EQ(av.SlotFlags(0), 0u) << n;
        if (mark) EXPECT_EQ(av.pstPlay[0].lTime, 0) << n;
        if (n > 4 && !mark) EXPECT_GT(av.pstPlay[0].lTime, 0) << n;
        EXPECT_EQ(replay_se_log.se, mark ? 275 : 0) << n;
    }
    EXPECT_EQ(av.pstPlay[1].lTime, 11 * 32) << "the prompt runs only while the window is open";
    // Without a press nothing counts; a shoot that does not mash counts nothing.
    klvwk.pad[0].pressed = 0;
    ctrl_avatar_renda();
    EXPECT_EQ(match_info.mash_count, 12);
    klvwk.pad[0].pressed = btn_assign[14][0] & 0x0fffffff;
    match_mgr.waza.waza_id = SHOOT;
    ctrl_avatar_renda();
    EXPECT_EQ(match_info.mash_count, 12);
    close_scene();
    EXPECT_EQ(match_mgr.avatar_timer, -1.0f);
    EXPECT_EQ(av.SlotFlags(0), 0u);
    EXPECT_EQ(av.SlotFlags(1), 0u);
}

// The scene's participants are the registered players. A scene whose files give it no scene
// animation ends at once: it fades out, is released, lets play resume and fades back in.
TEST_F(Handover, SceneWithoutAnimationEndsReleasesAndHandsBack) {
    ready(0, USER, 3, SHOOT3, 0, 0, 0, {USER, MATE1, MATE2, 3});
    int registered[4];
    std::memcpy(registered, g_pWaza->players, sizeof registered);
    int ids[8];
    for (int& v : ids) v = -1;
    WAZStart(SHOOT3, ids, 0, 0);
    for (int k = 0; k < 4; k++) EXPECT_EQ(ids[k], registered[k]);
    EXPECT_EQ(ids[0], pl(USER)->ply_id);
    EXPECT_EQ(ids[4], 0);
    EXPECT_NE(app_wk.flag & SCENE, 0u);
    if (klvGetScnRoot() == nullptr) ASSERT_EQ(klvCreateScene(64, 128, 8, 8), 1);
    klvwk.frame_step = 32;
    int frames = 0, closed_at = -1;
    while ((app_wk.flag & SCENE) && frames < 400) {
        if (app_wk.flag & APPF_WAZ_REGIST) WAZRegistExec();
        WAZExec();
        appFadeExec();
        wrtest::let_threads_run();
        if ((app_wk.flag & CLOSE) && closed_at < 0) {
            closed_at = frames;
            // Released before play resumes: nothing loaded or registered is left.
            EXPECT_EQ(app_wk.flag & (LOADED | APPF_WAZ_REGIST), 0u);
            EXPECT_EQ(g_pWaza->start_id, 0);
            EXPECT_EQ(g_pWaza->group, nullptr);
        }
        frames++;
    }
    EXPECT_GT(closed_at, 0);
    EXPECT_LT(frames, 400);
    EXPECT_EQ(app_wk.flag & SCENE, 0u);
    EXPECT_EQ(app_wk.fade_mode, 0) << "faded back in";
}

}  // namespace
