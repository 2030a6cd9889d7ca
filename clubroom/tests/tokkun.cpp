// The special training carousel at the riverbed: turns and their wrap, the camera of each type, the
// marks, the confirmation and the hand-over to the mini-game program.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "clubroom/clubroom_menu_tokkun.h"
#include "clubroom/tests/room_program.h"
#include "colli/klv_colli.h"
#include "library/klv_pad.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

using namespace clubroomtest;
using namespace NSClubroomMenuTraining;
using Training = ClubroomMenuTraining;

// One program change as the observer saw it, kept so a test can look at it after the frames have
// run.
struct Change {
    int h, l, flags;
};
// Global because the observer is a plain function and carries no fixture pointer; SetUp empties it
// so that a test sees only its own changes.
std::vector<Change> g_changes;
void observe(int h, int l, u8 f) { g_changes.push_back({h, l, f}); }

class SpecialTraining : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        g_changes.clear();
        MCHGSet_Observer = observe;
        s_trainingType = 0;
    }
    // Undoes the globals that SetUp and the tests touch, so that no test inherits a training type
    // or a game mode. The observer is removed before the room is left, which keeps changes made
    // while leaving out of the record. Not each test opens a room, hence the check for a manager.
    void TearDown() override {
        MCHGSet_Observer = nullptr;
        s_trainingType = 0;
        match_setting.game_mode = 0;
        // what the program change clears, for the next room
        if (ClubroomManager::getInstance() != nullptr) leave();
        RoomFrames::TearDown();
    }
    static Training& T() { return NSClubroomMenu::TrainingPart(); }
    // The riverbed's menu opened and ready to choose.
    void choose() {
        // A failed assertion here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        open(1);
        free_room();
        m->reqMode(1, 25);
        ASSERT_TRUE(until(25));
        // The wait is bounded, so a menu that gets stuck fails the assertion below instead of
        // hanging the run.
        for (int i = 0; i < 300 && !choosing(); i++) frame();
        ASSERT_TRUE(choosing());
    }
    // One turn (or none) with these pads, to the next choice.
    void turn(u32 pads) {
        // The pads are held for this one frame only. If they start no turn, the menu is still
        // choosing and the loop ends at once.
        frame(pads);
        for (int i = 0; i < 200 && !choosing(); i++) frame();
    }
    // The mode alone is not enough: a pending request (lNextMode not negative) means the menu is
    // about to leave, and a zero count means the choice has only just been entered.
    static bool choosing() {
        const UtilityKit::CModeSwitch& s = T().m_mode;
        return s.lMode == Training::MODE_CHOOSE && s.lNextMode < 0 && s.lCount > 0;
    }
    // The training parameter table: each type's three values and the six thresholds.
    std::vector<u8> params = std::vector<u8>(4 * 1284);
    // Takes a word index, not a byte offset, and stores big-endian: word 13 goes to bytes 52 to 55
    // of the 5136.
    void put(int word, s32 v) { put_be32(&params[4 * word], u32(v)); }
};

TEST_F(SpecialTraining, CarouselWrapsBothWaysAndIgnoresBothDirectionsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(choose());
    EXPECT_EQ(s_work.cursor, 0);
    turn(PAD_LEFT);
    EXPECT_EQ(s_work.cursor, 8) << "left from 0";
    turn(PAD_RIGHT);
    EXPECT_EQ(s_work.cursor, 0) << "right from 8";
    turn(PAD_RIGHT);
    EXPECT_EQ(s_work.cursor, 1);
    // Uses frame() and not turn(), so that the mode is looked at right after the press, before a
    // wrongly started turn could finish.
    frame(PAD_LEFT | PAD_RIGHT);
    EXPECT_EQ(T().m_mode.lMode, Training::MODE_CHOOSE) << "no turn";
    EXPECT_EQ(T().m_turn, 0);
    EXPECT_EQ(s_work.cursor, 1);
    // More than one full round back: -10 over nine positions leaves -1, which wraps to 8. Adding
    // nine just once would give -1.
    EXPECT_EQ(Position(0, -10), 8);
    EXPECT_EQ(Position(8, 1), 0);
}

TEST_F(SpecialTraining, TheCameraTakesTheNewViewOnceTheTurnPassesHalfItsEnd) {
    ASSERT_NO_FATAL_FAILURE(choose());
    ASSERT_NE(T().m_frame, nullptr);
    ASSERT_TRUE(T().m_frame->HasParts()) << "the carousel's animations are on the disc";
    const f32 before = klvwk.cam_eye[0];
    // The press only requests the turn; the second frame lets the turn become the current mode.
    frame(PAD_RIGHT);
    frame();
    ASSERT_EQ(T().m_mode.lMode, Training::MODE_TURN);
    const int end = T().m_frame->SSM_SSA_GetEndFrame(0);
    // Guarantees frames on both sides of the half, without which the loop could pass having
    // checked nothing.
    ASSERT_GT(end, 4);
    bool sawOld = false, sawNewWhilePlaying = false;
    while (T().m_mode.lMode == Training::MODE_TURN) {
        // Playing state, frame and switch are all read before the next frame() so that they
        // describe the same moment.
        const bool playing = T().m_frame->SSM_isSsaPlayExcludeLoop(0) != 0;
        const int now = T().m_frame->SSM_SSA_GetNowFrame(0);
        const bool switched = T().m_cameraSwitched != 0;
        // The half itself still belongs to the old view: with an end of 10, frames up to 5 must
        // show it, and from 6 on the switch is allowed.
        if (playing && now * 2 <= end) {
            EXPECT_FALSE(switched) << "frame " << now << " of " << end;
            EXPECT_FLOAT_EQ(klvwk.cam_eye[0], before) << "frame " << now;
            sawOld = true;
        }
        // A switch seen while the animation still plays rules out one that merely happens when the
        // turn is over.
        if (playing && switched) sawNewWhilePlaying = true;
        frame();
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNewWhilePlaying) << "before the turn's end";
    EXPECT_NE(klvwk.cam_eye[0], before) << "type 1's view";
}

TEST_F(SpecialTraining, CameraFromAimAndTurnedResults) {
    using nw4r::g3d::CameraAnmResult;
    // Expected points go through the same coordinate conversion as the camera, so the test does
    // not depend on how that conversion maps the axes.
    auto klv = [](f32 x, f32 y, f32 z) {
        colli::_Vec3D in{x, y, z}, out;
        colli::CoordinateCollisionToKlv(&out, &in);
        return out;
    };
    CameraAnmResult aim{};
    aim.flags = CameraAnmResult::FLAG_AIM;
    // The rotation is filled in as a decoy: with the aim flag set, the target must come from aim
    // and the roll from twist. A twist of 90 degrees becomes a roll of -pi/2, and the field of
    // view 35.7 is cut to 35, not rounded to 36.
    aim.pos = {1, 2, 3}, aim.aim = {4, 5, 6}, aim.twist = 90, aim.rot = {30, 40, 50};
    aim.fovy = 35.7f, aim.nearZ = 0.5f, aim.farZ = 900;
    const CameraView a = CameraFromResult(aim);
    const colli::_Vec3D ae = klv(1, 2, 3), at = klv(4, 5, 6);
    EXPECT_FLOAT_EQ(a.eye[0], ae.x);
    EXPECT_FLOAT_EQ(a.eye[1], ae.y);
    EXPECT_FLOAT_EQ(a.eye[2], ae.z);
    EXPECT_FLOAT_EQ(a.target[0], at.x);
    EXPECT_FLOAT_EQ(a.target[1], at.y);
    EXPECT_FLOAT_EQ(a.target[2], at.z);
    EXPECT_NEAR(a.roll, -3.14159265f / 2, 1e-5f);
    EXPECT_EQ(a.fov, 35);
    EXPECT_FLOAT_EQ(a.nearZ, 0.5f);
    EXPECT_FLOAT_EQ(a.farZ, 900.0f);

    struct Case {
        f32 rx, ry, rz;
        f32 dx, dy, dz;  // where (0, 0, -10) points after the turns
    } const cases[] = {
        {0, 0, 0, 0, 0, -10},
        {0, 90, 0, -10, 0, 0},
        {90, 0, 0, 0, 10, 0},
        {0, 180, 45, 0, 0, 10},
    };
    // Without the aim flag the target is a point ten units ahead, turned by rot and added to the
    // position. A z turn leaves a point on the z axis in place, so the 45 in the last case shows
    // only in the roll.
    for (const Case& c : cases) {
        CameraAnmResult r{};
        // Here aim and twist are the decoys: a target near 100 or a roll from 10 degrees would
        // show that the wrong fields were read.
        r.pos = {1, 2, 3}, r.aim = {100, 100, 100}, r.twist = 10, r.rot = {c.rx, c.ry, c.rz};
        const CameraView v = CameraFromResult(r);
        const colli::_Vec3D t = klv(1 + c.dx, 2 + c.dy, 3 + c.dz);
        EXPECT_NEAR(v.target[0], t.x, 1e-4f) << c.rx << "," << c.ry;
        EXPECT_NEAR(v.target[1], t.y, 1e-4f) << c.rx << "," << c.ry;
        EXPECT_NEAR(v.target[2], t.z, 1e-4f) << c.rx << "," << c.ry;
        EXPECT_NEAR(v.roll, -c.rz * 3.14159265f / 180, 1e-5f) << "the z turn, not the twist";
    }
}

TEST_F(SpecialTraining, MarksByTheThresholdsAndTypesOutsideTheTableReadTypeZero) {
    ASSERT_NO_FATAL_FAILURE(open(1));
    m->m_pTrainingParamTbl = params.data();
    // Each word has a pair of thresholds, starting at 506 + 2 * word. Reaching a threshold counts:
    // with 10 and 20, a value of 10 gives two marks, 19 still two and 20 three, while zero and
    // negative values give none.
    put(506, 10), put(507, 20);  // word 0's thresholds
    put(510, 5), put(511, 6);    // word 2's
    struct Case {
        int type, word;
        s32 value;
        int marks;
    } const cases[] = {
        {0, 0, 0, 0}, {0, 0, -3, 0}, {1, 0, 1, 1}, {2, 0, 10, 2}, {3, 0, 19, 2}, {4, 0, 20, 3}, {8, 2, 6, 3}, {7, 2, 5, 2},
    };
    for (const Case& c : cases) {
        // Types are 48 words apart, so type 8's word 2 is at 13 + 384 + 2 = 399.
        put(13 + 48 * c.type + c.word, c.value);
        EXPECT_EQ(PanelMarks(c.type, c.word), c.marks) << c.type << "/" << c.value;
    }
    // No other word of the table holds 7, so reading it proves that type 0 was used. Type 9 would
    // otherwise read word 445, which is inside the table but zero.
    put(13, 7);
    EXPECT_EQ(PanelValue(-1, 0), 7);
    EXPECT_EQ(PanelValue(9, 0), 7);
    // The vector belongs to the fixture, so the manager lets go of it before TearDown leaves the
    // room.
    m->m_pTrainingParamTbl = nullptr;
}

TEST_F(SpecialTraining, ConfirmingStoresTheTypeAndLeavesForTheMiniGames) {
    ASSERT_NO_FATAL_FAILURE(choose());
    turn(PAD_LEFT);
    ASSERT_EQ(s_work.cursor, 8);
    // declining and cancelling return to the choice with its help, the type kept
    for (u32 answer : {u32(PAD_DOWN), btn(BTN_CANCEL)}) {
        frame(btn(BTN_OK));
        // Waits until the popup is fully open, so that the answer is given to it and not during
        // its opening.
        for (int i = 0; i < 200 && (T().m_popup == nullptr || T().m_popup->sPhase != cPopup::PHASE_OPEN); i++) frame();
        ASSERT_NE(T().m_popup, nullptr);
        frame(answer);
        // Down only moves to the declining answer, which still has to be confirmed; cancel needs
        // no second press.
        if (answer == PAD_DOWN) frame(btn(BTN_OK));
        for (int i = 0; i < 100 && !choosing(); i++) frame();
        EXPECT_EQ(T().m_mode.lMode, Training::MODE_CHOOSE);
        EXPECT_EQ(HelpBar_GetTextID(), 4448);
        // The type is stored on confirmation only, so both ways of backing out must leave it at 0
        // although the cursor stands at 8.
        EXPECT_EQ(s_trainingType, 0);
    }
    frame(btn(BTN_OK));
    for (int i = 0; i < 200 && (T().m_popup == nullptr || T().m_popup->sPhase != cPopup::PHASE_OPEN); i++) frame();
    // Without moving first, OK takes the popup's initial answer, which accepts.
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && g_changes.empty(); i++) frame();
    ASSERT_FALSE(g_changes.empty());
    EXPECT_EQ(s_trainingType, TypeAt(8));
    EXPECT_EQ(NSClubroomMenu::BSTTrainingType(), GameParam(305));
    EXPECT_EQ(m->m_mode.lMode, 52);
    EXPECT_EQ(g_changes.back().h, 2);
    EXPECT_EQ(g_changes.back().l, 12);
    EXPECT_EQ(g_changes.back().flags, 14);
    EXPECT_EQ(match_setting.game_mode, 6);
    // Only this bit is compared, since other flags in the word may be set or not.
    EXPECT_EQ(g_Savedata_Usr.flag.get() & 0x100u, 0x100u);
}

// The game mode goes back to 0 only when flag 2100 is set and the mode is 6; either condition
// alone leaves it as it was. The flag is set afterwards in all three cases, even where it started
// clear.
TEST_F(SpecialTraining, ReopeningAfterATrainingResetsTheGameMode) {
    struct Case {
        bool flag;
        int mode, after;
    } const cases[] = {{true, 6, 0}, {false, 6, 6}, {true, 4, 4}};
    for (const Case& c : cases) {
        Savedata_SetFlag(2100, c.flag);
        match_setting.game_mode = c.mode;
        Training& t = T();
        t.init(3842, 3938);
        // Puts the menu straight into its ready step and runs it once, without opening a room.
        t.m_mode.lNextMode = Training::MODE_READY;
        t.exec();
        EXPECT_EQ(match_setting.game_mode, c.after) << c.flag << "," << c.mode;
        EXPECT_TRUE(Savedata_ChkFlag(2100));
        EXPECT_EQ(t.m_mode.lNextMode, Training::MODE_CHOOSE);
    }
}

}  // namespace

namespace {

// Takes one picture of the carousel at rest and one seven frames after a press to the right; apart
// from reaching the choice, nothing is asserted.
TEST_F(SpecialTraining, Pictures) {
    ASSERT_NO_FATAL_FAILURE(choose());
    for (int i = 0; i < 10; i++) frame();
    roomShot(m, "training_carousel.png");
    frame(PAD_RIGHT);
    for (int i = 0; i < 6; i++) frame();
    roomShot(m, "training_turning.png");
}

}  // namespace
