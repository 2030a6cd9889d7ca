// The photo room: the members' places, the captain and the uniform rule; the set's slots by pose;
// the timed script one event a frame; the trophy and the map by mode; the successors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_tokkun.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/Photo.h"
#include "scene/tests/front_testing.h"
#include "ui/SprAnim.h"

namespace {

using namespace MENU_PHOTO;

// Stands in for the uniform lookup that SetPlaces takes as a callback, so a number other than 0 in
// the results comes from the member's own entry or from the spare rule.
s32 uniform_zero(s32) { return 0; }
bool nobody(s32) { return false; }

// Fills only entry i. The tests start from a zeroed SV_TEAM_INFO, so entries not added keep player
// 0 and their places are expected to come out empty.
void add(SV_TEAM_INFO& t, int i, u32 id, s32 number, s32 flags) {
    t.member[i].player = id;
    t.member[i].number = number;
    t.member[i].flags = flags;
}

class PhotoRoom : public ::testing::Test {
protected:
    // The flag is set only after both steps succeed: a fatal failure in the boot returns early,
    // and a later call tries again.
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
        booted = true;
    }
    void SetUp() override {
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        NSClubroomMenuTraining::s_trainingType = 0;
        g_Savedata_Usr.rally = {};
        // One frame advances the clock by 32; the script test's expected time of 8 * 32 rests on
        // this.
        klvwk.frame_step = 32;
    }
    void TearDown() override {
        app_wk.flag = 0;
        g_taskMCHG.Clear();
        // SetUp does not reset this hook, so one left set here would carry over into the next
        // test.
        klvwk.post_eff_hook = nullptr;
    }
};

TEST_F(PhotoRoom, FrontMembersTakePlacesZeroAndOneLowerIdFirstAndTheCaptainFollows) {
    SV_TEAM_INFO t{};
    t.coach = 300;
    t.manager = 301;
    add(t, 0, 50, 7, 0);
    add(t, 1, 30, 5, kMemberFront | kMemberCaptain);
    add(t, 2, 20, 0, kMemberFront);
    add(t, 3, 60, 0, kMemberFront);  // a third front member is left out
    add(t, 4, 70, 9, 0);
    MEMBER m[kPlaces];
    // -2 is not an expected result, so the check fails if SetPlaces leaves the captain unwritten.
    s32 captain = -2;
    // Members 30 and 20 claim the two front places in list order; 20 is lower, so they swap and
    // the captain index goes from 0 to 1. Members 50 and 70 then fill places 2 and 3 in list
    // order.
    SetPlaces(t, m, &captain, uniform_zero, nobody);
    EXPECT_EQ(m[0].ply_id, 20);
    EXPECT_EQ(m[0].uniform, 0);
    EXPECT_EQ(m[1].ply_id, 30);
    EXPECT_EQ(m[1].uniform, 5);
    EXPECT_EQ(captain, 1) << "the mark went with the swap";
    EXPECT_EQ(m[2].ply_id, 50);
    EXPECT_EQ(m[3].ply_id, 70);
    for (int p = 4; p < 16; p++) EXPECT_EQ(m[p].ply_id, 0) << p;
    EXPECT_EQ(m[16].ply_id, 300) << "coach";
    EXPECT_EQ(m[17].ply_id, 301) << "manager";
    // place 0 keeps the only 0; the empty places and the staff get 34
    for (int p = 4; p < kPlaces; p++) EXPECT_EQ(m[p].uniform, kUniformSpare) << p;

    // already in order: no swap, the captain stays in front
    SV_TEAM_INFO u{};
    add(u, 0, 10, 3, kMemberFront | kMemberCaptain);
    add(u, 1, 40, 4, kMemberFront);
    // The array and the captain still hold the first call's results (20, 30 and 1), so this also
    // shows that SetPlaces overwrites them.
    SetPlaces(u, m, &captain, uniform_zero, nobody);
    EXPECT_EQ(m[0].ply_id, 10);
    EXPECT_EQ(m[1].ply_id, 40);
    EXPECT_EQ(captain, 0);
}

// The second uniform rule never takes effect: with every member numbered, the coach's place still
// holds the first 0, so no member whose own uniform is 0 gets it.
TEST_F(PhotoRoom, TheSecondUniformRuleNeverTakesEffect) {
    SV_TEAM_INFO t{};
    t.coach = 300;
    t.manager = 301;
    // Ids 100 to 115 get numbers 1 to 16, which leaves no member place with a 0. No one carries
    // the captain flag, hence the -1 below.
    for (int i = 0; i < 16; i++) add(t, i, u32(100 + i), 1 + i, i < 2 ? kMemberFront : 0);
    MEMBER m[kPlaces];
    s32 captain = 0;
    SetPlaces(t, m, &captain, uniform_zero, nobody);
    EXPECT_EQ(captain, -1);
    for (int p = 0; p < 16; p++) EXPECT_NE(m[p].uniform, 0) << p;
    EXPECT_EQ(m[16].uniform, 0);
    EXPECT_EQ(m[17].uniform, kUniformSpare);
}

TEST_F(PhotoRoom, PosesOneAndThreeTakeTheFirstFreeSlotsTheOthersTheLast) {
    // Static so that the lambda below can read it without a capture.
    static s32 kind[kPlaces];
    for (int p = 0; p < kPlaces; p++) kind[p] = p % 2 == 0 ? 1 : 0;  // 2, 4, ... front; 3, 5, ... back
    kind[6] = 3;
    MEMBER m[kPlaces] = {};
    s32 slot[kPlaces];
    // Places 2 and 3 take the two ends of the free list, 0 and 13, then places 4 and 5 take 7 and
    // 10. Place 6 has pose 3 and takes from the front like pose 1, getting 1. The ends meet at 3
    // and 4 for places 14 and 15.
    AssignSlots(m, [](s32 p) { return kind[p]; }, slot);
    // order 11, 12, 0, 7, 1, 6, 2, 5, 3, 4, 8, 15, 9, 14, 10, 13, 16, 17 without 11, 12, 16, 17
    const s32 want[kPlaces] = {11, 12, 0, 13, 7, 10, 1, 14, 6, 9, 2, 15, 5, 8, 3, 4, 16, 17};
    for (int p = 0; p < kPlaces; p++) EXPECT_EQ(slot[p], want[p]) << "place " << p;
}

TEST_F(PhotoRoom, MapAndTrophyByMode) {
    struct Case {
        int mode, stadium, map;
    } cases[] = {{1, 5, 19}, {7, 0, 19}, {5, 1, 1}, {5, 21, 21}, {5, 0, 10}, {5, 22, 10}, {5, -3, 10}};
    // Modes 1 and 7 give map 19 whatever the stadium. Mode 5 keeps the stadium at both ends of its
    // range, 1 and 21, and falls back to 10 for 0, 22 and -3.
    for (const Case& c : cases) EXPECT_EQ(MapOf(c.mode, c.stadium), c.map) << c.mode << " " << c.stadium;
    for (int mode : {1, 5}) {
        for (int rank = 0; rank < 9; rank++) {
            SCOPED_TRACE(mode * 100 + rank);
            match_setting.game_mode = s16(mode);
            g_Savedata_Usr.rally.rank = s8(rank);
            CMenuPhoto photo;
            photo.Load();
            EXPECT_EQ(photo.trophy_mdl, mode == 5 ? m_sTrophyTable[rank] : 0);
            EXPECT_EQ(photo.trophy_idx, mode == 5 ? rank : 0);
            // In mode 5 the map follows the stadium, which this loop does not choose, so only the
            // other mode's map is checked.
            if (mode != 5) {
                EXPECT_EQ(photo.map, 19);
            }
        }
    }
}

TEST_F(PhotoRoom, TheScriptRunsOneEventAFrameAtItsTime) {
    // words 1731 on: (time, code) pairs, ended by a negative time
    const u8* saved = app_wk.game_param;
    const s32 saved_num = app_wk.game_param_num;
    std::vector<u8> words(4 * 1760, 0);
    // Stores word n with its high byte first: 8 becomes 00 00 00 08, and -1 becomes four FF bytes.
    auto set = [&](int n, s32 v) {
        for (int b = 0; b < 4; b++) words[4 * n + b] = u8(u32(v) >> (24 - 8 * b));
    };
    const s32 script[][2] = {{0, 1}, {0, 4}, {3, 8}, {5, 7}, {-1, 0}};
    // Pair i lies at words 1731 + 2i and 1732 + 2i, so the ending -1 is word 1739, inside the 1760
    // allocated.
    for (int i = 0; i < 5; i++) set(1731 + 2 * i, script[i][0]), set(1732 + 2 * i, script[i][1]);
    app_wk.game_param = words.data();
    app_wk.game_param_num = 1760;
    CMenuPhoto photo;
    photo.pTask->Create(4);
    photo.pTask->Push(AlgoLoop, &photo);
    // Runs the loop once before any event, so it is already on the task's stack when event 7
    // comes.
    photo.pTask->Update();
    std::vector<int> counts;
    for (int f = 0; f < 8; f++) {
        photo.EventExec();
        counts.push_back(photo.event);
    }
    // two events due at once run on two frames; event 7 ends the loop
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 4, 4, 4, 4}));
    // The clock goes on after the script has ended: the event count stops at 4 on the fifth frame,
    // yet all eight frames are added.
    EXPECT_EQ(photo.time, 8 * 32);
    photo.pTask->Update();
    EXPECT_TRUE(photo.pTask->IsEmpty());
    // The vector dies with this test, so the global pointer must be put back before returning.
    app_wk.game_param = saved;
    app_wk.game_param_num = saved_num;
}

TEST_F(PhotoRoom, SuccessorsByModeAndItem25) {
    struct Case {
        int mode;
        bool item;
        fronttest::ProgramChange to;
        bool autosave;
    } cases[] = {
        {5, false, {2, 24, 15}, false}, {5, true, {2, 24, 15}, false}, {7, true, {492, 3, 15}, false},
        {1, true, {4, 6, 15}, false},   {1, false, {2, 24, 15}, true}, {7, false, {2, 24, 15}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.item);
        // Assigning the whole word also clears a pending autosave left by the previous case.
        app_wk.flag = APPF_AUTOSAVE_OK;
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Tmp, 0xFF, sizeof g_Savedata_Tmp);  // something to save
        match_setting.game_mode = s16(c.mode);
        Savedata_SetItemNum(25, c.item ? 1 : 0);
        g_Savedata_Usr.w228 = 0;  // the club room in autumn: label 6
        g_Savedata_Usr.w22c = 2;
        // Made anew for each case, so the count of one below covers this call alone.
        fronttest::ProgramLog log;
        Photo_Successor();
        // Fatal, because last() is only meaningful once a change has been logged.
        ASSERT_EQ(log.changes().size(), 1u);
        EXPECT_EQ(log.last(), c.to);
        EXPECT_EQ((app_wk.flag & APPF_AUTOSAVE_PEND) != 0, c.autosave);
    }
    Savedata_SetItemNum(25, 0);
}

}  // namespace
