// The staging of a match or duel: the characters' entrance, the freeze, the blur and the closing
// camera's hand-over, and what the versus card and the name plate draw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"

namespace {

// A word of the game parameter block changed for one test.
class ParamOverride {
public:
    ParamOverride(int byte, s32 value) : at_(const_cast<u8*>(app_wk.game_param) + byte), old_(s32(get_be32(at_))) { put_be32(at_, u32(value)); }
    ~ParamOverride() { put_be32(at_, u32(old_)); }

private:
    u8* at_;
    s32 old_;
};

class CaravanVs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
        g_Savedata_Usr.work_67788.cur_map = 1;
        work = std::make_unique<Caravan_WORK>();
        std::memset(static_cast<void*>(work.get()), 0, sizeof(Caravan_WORK));
        work->map = 1;
        work->grid = grid;
        std::memset(grid, 0, sizeof grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        player.crv_cell[0] = 4, player.crv_cell[1] = 6;
        gpCaravan_Work = work.get();
        klvwk.frame_step_f = 32.0f;
        klvwk.frame_step = 32;
        klvwk.post_eff_hook = nullptr;
    }
    void TearDown() override {
        klvwk.post_eff_hook = nullptr;
        Blur_FreeWork();
        gpCaravan_Work = nullptr;
        MEMFree(task.entries);
    }
    // Runs the top step until it pops (at most `limit` frames); the frames it took.
    int run(TASK_STEP step, void* arg, int limit = 600) {
        task.Push(step, arg);
        const s32 depth = task.top;
        step(TASK_PHASE_START, arg);
        int frames = 0;
        while (task.top == depth && frames < limit) {
            step(TASK_PHASE_EXEC, arg);
            appFadeExec();
            frames++;
        }
        return frames;
    }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    cTASK task;
    _PWORK player{};
};

TEST_F(CaravanVs, TheTwoCharactersSlideInToTheStandOff) {
    _PWORK opp{}, mp{};
    work->marker[6][4].chara = &opp;
    work->match_player = &mp;
    const ParamOverride d(0x1EA4, 120);
    opp.pos[0] = 3.5f, mp.pos[0] = -3.5f;
    task.Push(Task_CharaStartMatch, nullptr);
    const s32 depth = task.top;
    int frames = 0;
    f32 last = opp.pos[0];
    for (; task.top == depth && frames < 200; frames++) {
        Task_CharaStartMatch(TASK_PHASE_EXEC, nullptr);
        EXPECT_LE(opp.pos[0], last);
        EXPECT_FLOAT_EQ(opp.pos[0], -mp.pos[0]) << "both move alike";
        last = opp.pos[0];
    }
    EXPECT_EQ(opp.pos[0], 1.2f);
    EXPECT_EQ(mp.pos[0], -1.2f);
    // 2.3 units in 0.3 seconds: 18 frames at 60 a second, the last one placing them exactly
    EXPECT_NEAR(frames, 19, 1);
}

TEST_F(CaravanVs, TheBlurStartsWithTheWaitOrTheCloseUpAndIsFreedAtTheEnd) {
    for (int sw : {1, 0}) {
        SCOPED_TRACE(sw);
        const ParamOverride blur(0x1EC4, sw);
        work->flag = CARAVAN_FLAG_CHARACTER;
        klvwk.post_eff_hook = nullptr;
        task.Push(Task_CameraStartMatch, nullptr);
        task.Push(Task_CameraStartWait, nullptr);
        Task_CameraStartWait(TASK_PHASE_START, nullptr);
        EXPECT_EQ(klvwk.post_eff_hook == Blur_Exec, sw == 1);
        task.Pop(true);
        Task_CameraStartMatch(TASK_PHASE_START, nullptr);
        EXPECT_TRUE(klvwk.post_eff_hook == Blur_Exec);
        task.Pop(true);
        Task_CameraStartMatch(TASK_PHASE_END, nullptr);
        EXPECT_TRUE(klvwk.post_eff_hook == nullptr);
        task.Clear();
    }
}

TEST_F(CaravanVs, TheCloseUpEndsWithTheWholeStackEmptiedAndTheMapMarked) {
    const ParamOverride close(0x1EC8, 500);
    app_wk.fade_mode = 0;
    task.Push(Task_ControlPlayer, nullptr);  // what ran below the staging
    klvwk.cam_dist = f32(caravan_param(0x1EB8)) / 100.0f;
    const int frames = run(Task_CameraStartMatch, nullptr);
    EXPECT_TRUE(task.IsEmpty()) << "setup_select runs next";
    EXPECT_NEAR(frames, 30, 16) << "half a second, and the fade";
    EXPECT_LT(klvwk.cam_dist, 0.2f) << "the camera closed in";
    EXPECT_EQ(u32(caravan_sv().map_flags[0]) & 0x6, 0x6u);
    Task_CameraStartMatch(TASK_PHASE_END, nullptr);
    appFadeIn(1);
    for (int i = 0; i < 10 && (app_wk.fade_mode & FADE_BUSY_MASK); i++) appFadeExec();
}

TEST_F(CaravanVs, FreezingTheMapTouchesTheInterfaceOnlyForAnEvent) {
    for (intptr_t kind : {0, 2}) {
        SCOPED_TRACE(kind);
        work->ui_request = 0;
        work->flag = 0;
        player.flag = 0;
        task.Push(Task_EffectStartMatch, reinterpret_cast<void*>(kind));
        const s32 depth = task.top;
        Task_EffectStartMatch(TASK_PHASE_START, reinterpret_cast<void*>(kind));
        EXPECT_EQ(work->ui_request, kind == 0 ? 0x40u : 0u);
        Task_EffectStartMatch(TASK_PHASE_EXEC, reinterpret_cast<void*>(kind));
        EXPECT_EQ(task.top, depth) << "waits for the capture";
        work->flag |= CARAVAN_FLAG_CAPTURE;
        Task_EffectStartMatch(TASK_PHASE_EXEC, reinterpret_cast<void*>(kind));
        EXPECT_TRUE(task.IsEmpty());
        EXPECT_EQ(player.flag & 0x81, 0x81u) << "the map character hidden";
        EXPECT_TRUE(klvwk.post_eff_hook == nullptr);
    }
}

TEST_F(CaravanVs, TheCardDrawsOnlyWhatItsKindShows) {
    // a team whose rating word is 3, for the stars
    int team = -1, level = 0;
    for (int t = 0; t < TEAM_NUM && team < 0; t++)
        for (int l = 0; l < 4 && team < 0; l++)
            if (const TEAM_DEF* d = getTeamDef(t, l); d != nullptr && d->team_w14 == 3) team = t, level = l;
    ASSERT_GE(team, 0) << "the sample teams carry ratings";
    CARAVAN_EVENT_DATA match{}, duel{};
    match.kind = CARAVAN_EV_MATCH, match.team = team, match.sub = level;
    duel.kind = CARAVAN_EV_DUEL, duel.sub = 2;
    SSA::VS_DIALOGUE::CSetCallback cb;
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    prim.pos[2][0] = 200 * 16;
    auto call = [&](const CARAVAN_EVENT_DATA* e, int kind, int arg) {
        cb.pEvent = e;
        ud.lRect[0] = kind, ud.lRect[1] = arg;
        return cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim);
    };
    EXPECT_EQ(call(nullptr, 0, 0), 1) << "no event: nothing drawn";
    for (int k : {2, 3, 4, 5}) EXPECT_EQ(call(&duel, k, 1), 1) << "a duel shows no team, emblem or stars: " << k;
    for (int k : {6, 7, 8}) EXPECT_EQ(call(&match, k, 1), 1) << "a match shows no mini-game: " << k;
    for (int star = 1; star <= 5; star++) {
        SCOPED_TRACE(star);
        EXPECT_EQ(call(&match, 4, star), star <= 3 ? 0 : 1) << "full star";
        EXPECT_EQ(call(&match, 5, star), star <= 3 ? 1 : 0) << "empty star";
    }
    work->duel_icon[0][1] = 77;
    EXPECT_EQ(call(&duel, 6, 0), 0);
    EXPECT_EQ(prim.tex, 77) << "the picture of mini-game 2";
    prim.pos[0][1] = 300 * 16;
    EXPECT_EQ(call(&match, 9, 2), 1);
    EXPECT_EQ(cb.nNoRow, 300) << "the no option's row";
}

TEST_F(CaravanVs, TheMatchNamePlateIsLeftOutOnANarrowScreen) {
    SSA::VS_EFFECT::CSetCallback cb;
    PRIM_SPR prim{};
    const u8 wide = klvwk.wide;
    const struct {
        u8 wide, wide_only;
        s32 page;
        int result;
    } cases[] = {{0, 1, 5, 1}, {0, 0, 5, 0}, {1, 1, 5, 0}, {1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wide) << " " << int(c.wide_only) << " " << c.page);
        klvwk.wide = c.wide;
        cb.bWideOnly = c.wide_only;
        cb.nTexPage = c.page;
        prim.tex = 0;
        EXPECT_EQ(cb.CallbackFunction(nullptr, nullptr, 0, 0, 1.0f, &prim), c.result);
        if (c.result == 0) EXPECT_EQ(prim.tex, c.page);
    }
    klvwk.wide = wide;
}

}  // namespace
