// The staff roll on the sample disc: the strips' speed and places, the strip three places on queued
// into the page of the one that left, a short roll without its card, the runners' events, the
// outline colour given back, the state machine's one-frame delay and the skip.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/os/os.h"
#include "scene/StaffRoll.h"

namespace {

// The sample disc's credit strips and other pictures of its as further strips.
constexpr s32 kLabels[] = {30080, 30081, 30082, 30083, 30014, 30015, 30006, 30007, 30012, 30091};

class StaffRoll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        wiiInitMutex();
    }
    void SetUp() override {
        w = std::make_unique<stStaffRollWork>();
        fresh();
        gpStaffRollWork = w.get();
        NSClubroomMenu::ChildMenu_TexInit();
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        app_wk.fade_mode = 0;
    }
    void TearDown() override {
        NSClubroomMenu::ChildMenu_TexRel();
        freeStrips();
        gpStaffRollWork = nullptr;
    }
    void freeStrips() {
        for (int k = 0; k <= w->card; k++)
            if (w->strip[k].loaded) TEXFree(int(w->strip[k].slot)), w->strip[k].loaded = 0;
    }
    // A work as the program's start leaves it.
    void fresh() {
        std::memset(static_cast<void*>(w.get()), 0, sizeof *w);
        w->mode = UtilityKit::CModeSwitch{};
        for (STAFFROLL_RUNNER& r : w->runner) r.anm_no = r.slot = -1;
    }
    void regist(int n) {
        std::vector<s32> l(kLabels, kLabels + n);
        l.push_back(0);
        w->regist_img(l.data());
    }
    // One scroll frame; the loader thread is given its time so that a queued page is in.
    bool scroll() {
        const bool done = w->scroll_img();
        for (int i = 0; i < 5000 && !NSClubroomMenu::ChildMenu_TexSyncIsLoaded(); i++) OSSleepMicroseconds(200);
        return done;
    }
    std::unique_ptr<stStaffRollWork> w;
};

TEST_F(StaffRoll, SpeedAndPlacesFollowTheNumberOfStrips) {
    for (int n : {1, 2, 3, 7, 10}) {
        SCOPED_TRACE(n);
        regist(n);
        EXPECT_EQ(w->strip_num, n);
        EXPECT_EQ(w->speed, n * 480 * 16 / 6600);
        EXPECT_EQ(w->card, n);
        EXPECT_EQ(w->strip[n].tex, u32(STAFFROLL_CARD_TEX));
        for (int k = 0; k <= n; k++) {
            EXPECT_EQ(w->strip[k].y, 7680 + 7328 * k);
            EXPECT_EQ(w->strip[k].loaded != 0, k < 3 && k < n) << "strip " << k;
        }
        for (int k = 0; k < 3 && k < n; k++) EXPECT_EQ(w->strip[k].slot, u32(133 + k));
        freeStrips();
    }
}

TEST_F(StaffRoll, TheStripThreeOnIsQueuedIntoThePageOfTheOneThatLeft) {
    regist(5);  // speed 5
    std::vector<int> left;
    for (int f = 0; f < 20000 && left.size() < 3; f++) {
        const bool was[3] = {w->strip[0].loaded != 0, w->strip[1].loaded != 0, w->strip[2].loaded != 0};
        ASSERT_FALSE(scroll());
        for (int k = 0; k < 3; k++) {
            if (!was[k] || w->strip[k].loaded) continue;
            left.push_back(k);
            EXPECT_LT(w->strip[k].y + 7680, 0) << "only once above the top";
            EXPECT_GE(w->strip[k].y + 7680 + w->speed, 0) << "on the frame it left";
            ASSERT_TRUE(w->strip[k + 3].loaded) << "strip " << k + 3;
            EXPECT_EQ(w->strip[k + 3].slot, u32(133 + k));
            EXPECT_EQ(TEX_isUse(133 + k), int(w->strip[k + 3].tex));
            if (k + 4 <= w->card) {
                EXPECT_FALSE(w->strip[k + 4].loaded);
            }
        }
    }
    ASSERT_EQ(left, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w->strip[5].slot, 135u) << "the card came with the third strip leaving";
    // the card stops centred and never leaves: the roll is ended by the sound animation
    int h = 0, tw = 0;
    klvTexSize(135, &tw, &h);
    for (int f = 0; f < 20000; f++) ASSERT_FALSE(scroll());
    EXPECT_TRUE(w->strip[5].loaded);
    EXPECT_EQ(w->strip[5].y, (480 - (h > 0 ? h : 448)) / 2 * 16);
}

TEST_F(StaffRoll, WithFewerThanThreeStripsAllLoadAtOnceAndTheCardNeverComes) {
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        freeStrips();
        regist(n);
        int f = 0;
        while (f < 20000 && !scroll()) {
            EXPECT_FALSE(w->strip[n].loaded);
            f++;
        }
        ASSERT_LT(f, 20000);
        EXPECT_LT(w->strip[n - 1].y + 7680, 0) << "ended when the last strip had left";
        EXPECT_GE(w->strip[n - 1].y + 7680 + w->speed, 0);
        EXPECT_FALSE(w->strip[n].loaded);
    }
}

TEST_F(StaffRoll, SoundEventsPickTheRunnerAndItsAnimation) {
    struct Case {
        int id;
        bool moves;
        int runner, anm, slot;
    } cases[] = {
        {0, false, 0, 0, 0},     {99, false, 0, 0, 0},    {100, true, 0, 10, 0}, {101, true, 0, 10, 0},
        {102, true, 0, 12, 1},   {103, true, 0, 13, 2},   {104, true, 0, 14, 3}, {105, true, 0, 10, 0},
        {199, true, 0, 10, 0},   {200, true, 1, 10, 0},   {202, true, 1, 12, 1}, {203, true, 1, 13, 2},
        {204, true, 1, 14, 3},   {299, true, 1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int r = -1, anm = -1, slot = -1;
        ASSERT_EQ(StaffRoll_EventAnim(c.id, &r, &anm, &slot), c.moves);
        if (!c.moves) continue;
        EXPECT_EQ(r, c.runner);
        EXPECT_EQ(anm, c.anm);
        EXPECT_EQ(slot, c.slot);
    }
    // a runner that is not there is left alone
    ending_cb_snd_anim(nullptr, 102, nullptr, 0);
    ending_cb_snd_anim(nullptr, 203, nullptr, 0);
    EXPECT_EQ(w->runner[0].anm_no, -1);
    EXPECT_EQ(w->runner[1].anm_no, -1);
}

TEST_F(StaffRoll, TheOutlineColourIsGivenBack) {
    klvwk.outline_col[0] = 0x12345678u;
    w->preExec();
    EXPECT_EQ(klvwk.outline_col[0], 0x64000000u);
    w->term();
    EXPECT_EQ(klvwk.outline_col[0], 0x12345678u);
}

TEST_F(StaffRoll, ANewStateTakesEffectOnTheNextFrameAndTheButtonSkipsWithItem25) {
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        freeStrips();
        fresh();
        app_wk.fade_mode = 0;
        regist(10);
        w->end_time = 100000.0f;
        Savedata_SetItemNum(25, owned ? 1 : 0);
        const int user = MatchSetting_GetMainUser();
        ASSERT_GE(user, 0);
        EXPECT_EQ(w->exec(false), 0);
        EXPECT_EQ(w->mode.lMode, 0) << "asked for, not yet in";
        EXPECT_EQ(w->mode.lNextMode, 1);
        EXPECT_NE(app_wk.fade_mode & FADE_BUSY_MASK, 0) << "fading in";
        w->exec(false);
        EXPECT_EQ(w->mode.lMode, 1);
        for (int i = 0; i < 200 && (app_wk.fade_mode & FADE_BUSY_MASK); i++) appFadeExec();
        w->exec(false);
        EXPECT_EQ(w->mode.lMode, 1);
        w->exec(false);
        EXPECT_EQ(w->mode.lMode, 2);
        klvwk.pad[user].pressed = 0x10;
        w->exec(false);
        klvwk.pad[user].pressed = 0;
        w->exec(false);
        EXPECT_EQ(w->mode.lMode, owned ? 4 : 2);
        EXPECT_FLOAT_EQ(w->time, owned ? 1.0f : 1.5f) << "half a 60 Hz frame per scrolling frame";
    }
    Savedata_SetItemNum(25, 0);
}

TEST_F(StaffRoll, TheRollEndsWithTheSoundAnimationsTime) {
    regist(10);
    w->end_time = 2.0f;
    app_wk.fade_mode = 0;
    int f = 0;
    for (; f < 100 && w->mode.lMode != 4; f++) {
        w->exec(false);
        app_wk.fade_mode = 0;  // no fade holds the states
    }
    EXPECT_FLOAT_EQ(w->time, 2.0f);
    EXPECT_EQ(f, 7) << "two frames to scrolling, four of time, one to change";
}

// The team's places: two front-row members in places 0 and 1 (a third is left out), nine more in
// 2-10 (a tenth left out), one 0 uniform (a later 0 wears 34), the captain swapped into place 0 or,
// without one, the lower id first; the staff in 11 and 12.
TEST_F(StaffRoll, TheTeamsPlacesUniformsAndCaptain) {
    auto team = [](bool captain, bool zero) {
        SV_TEAM_INFO t{};
        int i = 0;
        auto add = [&](u32 id, s32 number, s32 flags) {
            t.member[i].player = id;
            t.member[i].number = number;
            t.member[i].body = s32(id) + 1000;
            t.member[i].flags = flags;
            i++;
        };
        add(30, 5, 0x4000);
        add(20, zero ? 0 : 6, 0x4000);
        add(40, 7, 0x4000);
        for (u32 id = 101; id <= 110; id++) add(id, id == 105 && zero ? 0 : s32(id - 100), id == 103 && captain ? 0x1 : 0);
        t.manager = 300;
        t.coach = 301;
        return t;
    };
    struct Case {
        bool captain, zero;
        s32 own_zero;  // the player whose own number is 0 (0 none)
        s32 ids[13], uniforms[11];
    } cases[] = {
        {true, true, 0, {103, 20, 101, 102, 30, 104, 105, 106, 107, 108, 109, 300, 301}, {3, 0, 1, 2, 5, 4, 34, 6, 7, 8, 9}},
        {false, true, 0, {20, 30, 101, 102, 103, 104, 105, 106, 107, 108, 109, 300, 301}, {0, 5, 1, 2, 3, 4, 34, 6, 7, 8, 9}},
        {false, false, 102, {20, 30, 101, 102, 103, 104, 105, 106, 107, 108, 109, 300, 301}, {6, 5, 1, 0, 3, 4, 5, 6, 7, 8, 9}},
        {false, false, 0, {20, 30, 101, 102, 103, 104, 105, 106, 107, 108, 109, 300, 301}, {6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    static s32 own_zero;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.captain << c.zero << c.own_zero);
        own_zero = c.own_zero;
        s32 ids[13], uni[13], tv[13];
        StaffRoll_SetPlaces(team(c.captain, c.zero), ids, uni, tv, [](s32 id) { return id == own_zero ? 0 : 9; });
        for (int p = 0; p < 13; p++) EXPECT_EQ(ids[p], c.ids[p]) << "place " << p;
        for (int p = 0; p < 11; p++) EXPECT_EQ(uni[p], c.uniforms[p]) << "place " << p;
        for (int p = 0; p < 11; p++) EXPECT_EQ(tv[p], ids[p] + 1000) << "the team value follows";
    }
}

// The path's slots: place 0 the first, the staff their own, poses 1 and 3 from the back (10 down),
// the others from the front (1 up); an empty place none.
TEST_F(StaffRoll, PosesOneAndThreeStandAtTheBackOfThePath) {
    static const s32 kinds[13] = {1, 1, 0, 3, 2, 0, 1, 0, 3, 0, 0, 0, 0};
    s32 ids[13];
    for (int p = 0; p < 13; p++) ids[p] = p == 7 ? 0 : 100 + p;
    s32 slot[13];
    StaffRoll_AssignSlots(ids, [](s32 p) { return kinds[p]; }, slot);
    const s32 want[13] = {0, 10, 1, 9, 2, 3, 8, -1, 7, 4, 5, 11, 12};
    for (int p = 0; p < 13; p++) EXPECT_EQ(slot[p], want[p]) << "place " << p;
}

}  // namespace

// A member's team value (the team whose outfit he is down for) goes with him into the roll: his
// character is of that team, in the club's kit (the special outfits key on it); the staff keep
// their own.
TEST_F(StaffRoll, AMembersTeamValueGoesWithHim) {
    SV_TEAM_INFO team{};
    const u32 ids[2] = {20, 30};
    for (int i = 0; i < 2; i++) {
        team.member[i].player = ids[i];
        team.member[i].number = 7 + i;
        team.member[i].body = 41 + i;
        team.member[i].flags = 0x4000;
    }
    team.manager = 195;
    team.coach = 200;
    cur_maph = 2;  // the staff roll's program
    w->SetTeam(team);
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        ASSERT_EQ(w->ply_id[p], s32(ids[p]));
        EXPECT_EQ(s32(w->def[p].team_id), 41 + p);
    }
    EXPECT_EQ(s32(w->def[11].team_id), s32(GetPlayerDefMaster(195)->team_id)) << "the manager keeps his own";
}

// The skip is read from the controller the main user plays with, not from the pad of his number.
TEST_F(StaffRoll, TheSkipIsTheMainUsersControllers) {
    regist(10);
    w->end_time = 100000.0f;
    Savedata_SetItemNum(25, 1);
    const int user = MatchSetting_GetMainUser();
    ASSERT_GE(user, 0);
    const s8 keep = app_wk.user_pad[user];
    const int pad = (user + 2) % 4;
    app_wk.user_pad[user] = s8(pad);
    for (int i = 0; i < 300 && w->mode.lMode != 2; i++) {
        w->exec(false);
        app_wk.fade_mode = 0;
    }
    ASSERT_EQ(w->mode.lMode, 2);
    klvwk.pad[user].pressed = 0x10;  // the pad of his number: another user's
    w->exec(false);
    klvwk.pad[user].pressed = 0;
    w->exec(false);
    EXPECT_EQ(w->mode.lMode, 2) << "not his controller";
    klvwk.pad[pad].pressed = 0x10;
    w->exec(false);
    klvwk.pad[pad].pressed = 0;
    w->exec(false);
    EXPECT_EQ(w->mode.lMode, 4) << "skipped from his controller";
    app_wk.user_pad[user] = keep;
    Savedata_SetItemNum(25, 0);
}
