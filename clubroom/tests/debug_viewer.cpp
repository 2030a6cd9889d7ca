// The club room's debug viewer: its list values, the forced facing, the keys and what entering the
// room does to the save data and the event manager.
#include <array>
#include <vector>

#include "app/tests/disc_files.h"
#include "clubroom/clubroom_mot_view.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_pad.h"
#include "library/klv_retc.h"

namespace {

using namespace clubroomtest;

// Room changes seen so far, each as the three values the observer received. The list is at file
// scope because the lambda captures nothing, and SetUp empties it so that counts do not carry over
// between tests.
std::vector<std::array<int, 3>> s_changes;

// Drives the viewer through its program entry: data set, loader, exec and draw for each frame,
// then clean-up.
class DebugViewer : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        app_wk.user_pad[0] = 0;
        s_changes.clear();
        MCHGSet_Observer = [](int h, int l, u8 f) { s_changes.push_back({h, l, f}); };
        mpprg_clubroom_view(MAPPRG_DATASET);
        ASSERT_NE(app_wk.loader_a, nullptr);
        // The data-set step leaves a loader in loader_a, and g_pClubroomDebug is read once that
        // has run. The pointer is cleared before the call, so a loader installed during the call
        // would not be lost.
        void (*load)() = app_wk.loader_a;
        app_wk.loader_a = nullptr;
        load();
        v = g_pClubroomDebug;
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override {
        mpprg_clubroom_view(MAPPRG_CLEANUP);
        MCHGSet_Observer = nullptr;
        klvwk.pad[0] = {};
        RoomProgram::TearDown();
    }
    // One frame with these pads newly pressed (and repeated).
    void frame(u32 pads) {
        // All three fields get the same bits, so a key acts whether it is read as a fresh press, a
        // repeat or a hold. The pad is emptied after the draw, which makes the next call with the
        // same key a new press.
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pads;
        mpprg_clubroom_view(MAPPRG_EXEC);
        mpprg_clubroom_view(MAPPRG_DRAW);
        klvwk.pad[0] = {};
    }
    _stClubroomDebug* v = nullptr;
};

TEST_F(DebugViewer, ForcedFacingStepsByThreeThroughNoneAndWraps) {
    constexpr int N = _stClubroomDebug::FACING_NONE;
    // The values form a ring of 121 stops: -180 to 177 in steps of three, with FACING_NONE between
    // -3 and 0. One step up from -3 gives none, the next gives 0, and 177 goes on to -180.
    const struct {
        int from, dir, to;
    } cases[] = {{N, 1, 0}, {N, -1, -3}, {0, 1, 3}, {90, 1, 93}, {3, -1, 0},     {-3, 1, N},
                 {0, -1, N}, {177, 1, -180}, {-180, -1, 177}, {-177, -1, -180}, {174, 1, 177}};
    for (const auto& c : cases) EXPECT_EQ(_stClubroomDebug::stepFacing(c.from, c.dir), c.to) << c.from << " " << c.dir;
    // the list's item 9 through its keys
    EM::setForceCharRotationDeg(N);
    v->item = 9;
    frame(0x200);
    EXPECT_EQ(EM::getForceCharRotationDeg(), 0);
    frame(0x100);
    EXPECT_EQ(EM::getForceCharRotationDeg(), N);
    frame(0x100);
    EXPECT_EQ(EM::getForceCharRotationDeg(), -3);
    char line[160];
    v->itemLine(9, line, sizeof line);
    EXPECT_NE(std::string(line).find("[  -3]"), std::string::npos) << line;
}

TEST_F(DebugViewer, ListValuesWrapAtBothEnds) {
    v->item = 11;
    // The start-up mode runs from -2 to 10, so a step up from 10 lands on -2 and a step down
    // returns to 10.
    EM::setBstStartUpMode(BST_STARTUP(10));
    frame(0x200);
    EXPECT_EQ(int(EM::getBstStartUpMode()), -2);
    frame(0x100);
    EXPECT_EQ(int(EM::getBstStartUpMode()), 10);
    v->item = 2;
    v->ssnType = 4;
    frame(0x200);
    EXPECT_EQ(v->ssnType, 0);
    v->item = 0;
    frame(0x100);
    frame(0x100);
    EXPECT_EQ(EM::getDbgPossetNo(), EM::POSSET_NUM - 2) << "from -1 down to the last set, then one more";
    // the items wrap too
    v->item = 0;
    frame(0x800);
    EXPECT_EQ(v->item, 11);
}

TEST_F(DebugViewer, EnteringWithTutorialsOffMarksEveryRoomTutorialSeen) {
    ASSERT_EQ(int(EM::getBstStartUpMode()), -1) << "the viewer starts with the tutorials off";
    v->item = 11;
    v->detail = 1;
    frame(0x10);
    ASSERT_EQ(s_changes.size(), 1u);
    EXPECT_EQ(s_changes[0], (std::array<int, 3>{4, EM::getMapLabel(), 3}));
    std::vector<int> set;
    // The scan begins before 3277 and ends after 3378, the first and last flags marked, so a stray
    // mark in a gap such as 3304 to 3336, or just outside, fails as surely as a missing one.
    for (int f = 3270; f <= 3390; f++)
        if (Savedata_ChkFlag(f)) set.push_back(f);
    std::vector<int> want{3277, 3278, 3279, 3280, 3283, 3284};
    for (int f = 3286; f <= 3303; f++) want.push_back(f);
    for (int f = 3337; f <= 3342; f++) want.push_back(f);
    for (int f = 3344; f <= 3378; f++) want.push_back(f);
    EXPECT_EQ(set, want);
    EXPECT_EQ(int(EM::getBstStartUpMode()), -2) << "reset";
    EXPECT_TRUE(EM::isDbgIn());
}

TEST_F(DebugViewer, StartUpModesEightToTenGoToTheTutorialsAndThePhoto) {
    for (const auto& [mode, entry] : {std::pair{8, 25}, {9, 26}, {10, 23}}) {
        // The list is emptied so that the count of one belongs to this mode, and the flag and task
        // of the previous change are cleared as though it had run to its end.
        s_changes.clear();
        app_wk.flag = 0;  // the last change done
        g_taskMCHG.Clear();
        EM::setBstStartUpMode(BST_STARTUP(mode));
        v->enterRoom();
        ASSERT_EQ(s_changes.size(), 1u) << mode;
        EXPECT_EQ(s_changes[0], (std::array<int, 3>{2, entry, 3})) << mode;
        EXPECT_FALSE(Savedata_ChkFlag(3277)) << "no tutorial marked";
    }
}

TEST_F(DebugViewer, RoomTypeAndSeasonSettings) {
    // Setting 0 leaves the manager's value alone. Otherwise the season is the setting minus one,
    // so 4 gives 3, and room settings 1 and 2 give types 0 and 1. Room setting 3 ends with type 1
    // as well, but also with start map 1.
    const struct {
        int bst, ssn;
        int roomType, season, startMap;
    } cases[] = {{0, 0, 1, 2, 0}, {1, 0, 0, 2, 0}, {2, 4, 1, 3, 0}, {3, 1, 1, 0, 1}};
    for (const auto& c : cases) {
        // Seeded anew for each case, so that a value left alone shows as 1 or 2 and not as the
        // result of the case before.
        EM::setRoomType(1);
        EM::setSeason(2);
        EM::setBstStartUpMode(BST_STARTUP_NONE);
        v->bstType = c.bst;
        v->ssnType = c.ssn;
        v->enterRoom();
        EXPECT_EQ(EM::getRoomType(), c.roomType) << c.bst;
        EXPECT_EQ(EM::getSeason(), c.season) << c.ssn;
        EXPECT_EQ(EM::getStartMapType(), c.startMap) << c.bst;
    }
    // remembered for the next visit of the viewer
    EXPECT_EQ(EM::getDbgBSTType(), 3);
    EXPECT_EQ(EM::getDbgSSNType(), 1);
    v->initialize();
    EXPECT_EQ(v->bstType, 3);
    EXPECT_EQ(v->ssnType, 1);
}

TEST_F(DebugViewer, CharacterPageKeysAndTheJumpToTheConfirmation) {
    v->item = 7;
    frame(0x10);
    ASSERT_EQ(v->detail, 1);
    frame(0x4);
    constexpr int kLineUp[16] = {77, 17, 55, 87, 37, 59, 58, 1, 7, 23, 40, 51, 29, 30, 169, 0};
    for (int k = 0; k < 16; k++) EXPECT_EQ(int(g_Savedata_Usr.team.member[k].player.get()), kLineUp[k]) << k;
    EXPECT_EQ(g_Savedata_Usr.team.manager.get(), 196);
    EXPECT_EQ(g_Savedata_Usr.team.coach.get(), 202);
    // A and X step the slot's event parameter within 0..99
    v->row = 2;
    v->column = 4;
    frame(0x80);
    EXPECT_EQ(EM::getEventPlayerParam(2, 0), 99);
    frame(0x10);
    EXPECT_EQ(EM::getEventPlayerParam(2, 0), 0);
    // the away flag toggles
    v->column = 2;
    frame(0x10);
    EXPECT_TRUE(g_Savedata_Usr.team.member[2].flags.get() & 0x4);
    frame(0x2000);
    EXPECT_EQ(v->item, 11);
    EXPECT_EQ(v->detail, 1);
    EXPECT_TRUE(s_changes.empty()) << "only the confirmation's A enters";
    frame(0x20);
    EXPECT_EQ(v->detail, 0);
}

TEST_F(DebugViewer, EventConditionPageStepsTrophiesAndTheTrainingKind) {
    v->item = 8;
    v->detail = 1;
    v->row = 3;
    EXPECT_EQ(EM::getTrophyClass(3), -1);
    frame(0x10);
    EXPECT_EQ(EM::getTrophyClass(3), 0);
    frame(0x10);
    EXPECT_EQ(EM::getTrophyClass(3), -1) << "from 0 upwards wraps to none";
    frame(0x80);
    EXPECT_EQ(EM::getTrophyClass(3), 0) << "from none downwards wraps to 0";
    v->row = 9;
    EM::setDbgTokkunType(8);
    frame(0x10);
    EXPECT_EQ(EM::getDbgTokkunType(), -1);
    // Trophy class 3 was left at 0 above, so reading -1 afterwards shows that this row's key did
    // the reset.
    v->row = 10;
    frame(0x10);
    EXPECT_EQ(EM::getTrophyClass(3), -1) << "reset";
}

// The list and each page as a developer sees them.
TEST_F(DebugViewer, PagesAsDrawn) {
    disctest::loadMessages();
    _stClubroomDebug::loadTestLineUp();
    EM::setDbgPossetNo(0);
    const struct {
        int item, detail;
        const char* name;
    } pages[] = {{0, 0, "room_viewer_list.png"},  {6, 1, "room_viewer_placement.png"}, {7, 1, "room_viewer_characters.png"},
                 {8, 1, "room_viewer_conditions.png"}, {11, 1, "room_viewer_confirm.png"}};
    for (const auto& p : pages) {
        // The frame counter and the order table start afresh for each page, so no picture depends
        // on the one before it.
        v->item = p.item, v->detail = p.detail, v->frame = 0;
        klvResetOT();
        PRIM_SPR bg{};
        bg.tex = -1;
        bg.layer = 1;
        bg.col = 0x80102030;
        bg.pos[1][0] = 640, bg.pos[1][1] = 480;
        klvSetSprt(&bg);
        v->draw();
        disctest::shot(p.name);
    }
}

}  // namespace
