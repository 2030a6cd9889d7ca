// The free room: the menu layer's icons, balloon, arrows and hint panel, the menu cameras and the
// capture, the room's mode machine, its pop-ups, start-up requests and tutorials.
#include <cmath>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/ClubroomMenuItem.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/wii_thread.h"
#include "library/wii_pad.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"
#include "scene/tests/front_testing.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

namespace {

using namespace clubroomtest;

using FreeRoom = RoomFrames;

// ---- the layer ----

TEST_F(FreeRoom, IconSlotsSpreadOnAWideScreenAndTheRiverbedsEmptySlotIsNeitherDrawnNorHit) {
    // Place 1 is the riverbed. The second half of the test turns to the club room by writing
    // m_mapType directly, without a reload, so the layout and the slides stay the same and the
    // slot table alone changes.
    open(1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(m->m_menu.m_icon[i].offsetX, i < 3 ? -100 : 100) << i;
    // Null covers three cases here: a slot the riverbed leaves empty (1, 4), a place with no table
    // (2), and a slot past the six in use (6). Callers have to check for it before reading message
    // or param.
    EXPECT_EQ(ClubroomManager::getIconDataFromIdx(1, 4), nullptr);
    EXPECT_EQ(ClubroomManager::getIconDataFromIdx(2, 0), nullptr);
    EXPECT_EQ(ClubroomManager::getIconDataFromIdx(0, 6), nullptr);
    EXPECT_EQ(ClubroomManager::getIconDataFromIdx(1, 5)->message, 4216);
    free_room();
    // the middle of each slot's picture: slot 4 answers only in the club room
    const auto centre = [&](int i, int* x, int* y) {
        // The layout holds the picture's top-left corner. The offset for the screen shape and the
        // current slide are added before half the size, so the point follows the icon even while
        // it is still sliding.
        const STRUC_LAYOUT& l = m->m_menu.m_lot[0][i];
        *x = l.x.get() + m->m_menu.m_icon[i].offsetX + int(m->m_menu.m_icon[i].slideX) + l.dw.get() / 2;
        *y = l.y.get() + int(m->m_menu.m_icon[i].slideY) + l.dh.get() / 2;
    };
    for (int i = 0; i < 6; i++) {
        int x, y;
        centre(i, &x, &y);
        EXPECT_EQ(m->m_menu.chkMenuIconCollision(x, y), i == 4 ? -1 : i) << i;
    }
    // five icon pictures are queued on the riverbed, six in the club room
    static int drawn = 0;
    // Counts the icon pictures without drawing them: the handler for entry type 0 is swapped for
    // one that adds up the entry's count, the table is emptied, the menu queues itself and the
    // icon layer, 3874, is rendered alone. The kept handler has to go back before returning, or
    // later drawing would be counted instead of shown.
    const auto icons = [&] {
        void (*keep)(void*) = otp_exec[0];
        otp_exec[0] = [](void* p) { drawn += static_cast<ENTRY_INFO*>(p)->count; };
        drawn = 0;
        klvResetOT();
        m->m_menu.draw();
        render_ot(3874, 3875);
        otp_exec[0] = keep;
        return drawn;
    };
    EXPECT_EQ(icons(), 5);
    m->m_mapType = 0;
    EXPECT_EQ(icons(), 6);
    int x, y;
    centre(4, &x, &y);
    EXPECT_EQ(m->m_menu.chkMenuIconCollision(x, y), 4) << "the club room's scout icon";
}

// Pushed to the screen's side at an icon's height, the pointer lands on the icon: its hit point
// is its picture's left edge, held 87 pixels short of the right edge, on both screen shapes.
TEST_F(FreeRoom, ThePointerReachesEveryIconAtTheScreensSide) {
    open();
    free_room();
    // The pointer may already be running when the room is open. The test starts it only if it is
    // not, and ends it at the bottom only in that case, so a pointer it did not start is left as
    // it was.
    const bool own = !MenuCsrPointer_IsExec();
    if (own) MenuCsrPointer_Init(true);
    ASSERT_GE(app_wk.user_pad[0], 0);
    const int margins[2] = {klvwk.deb_x, klvwk.deb_y};
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        klvwk.wide = wide ? 1 : 0;
        klvwk.deb_x = wide ? 33 : 28, klvwk.deb_y = 10;  // the game's text margins
        for (int i = 0; i < 6; i++) {
            auto& ic = m->m_menu.m_icon[i];
            // The slots took their offsets when the room opened on a wide screen, so changing
            // klvwk.wide afterwards does not move them. They are set by hand for the shape under
            // test: 100 pixels outward on 16:9, none on 4:3.
            ic.offsetX = wide ? (i < 3 ? -100 : 100) : 0;
            const STRUC_LAYOUT& l = m->m_menu.m_lot[0][i];
            // The pointer starts on the icon's middle, so its height is already right and the push
            // sideways is what is tested: left (0x100) for slots 0 to 2, right (0x200) for slots 3
            // to 5. 200 frames give it time to come to rest against the side.
            MenuCsrPointer_Start(0, 0x1018, l.x.get() + ic.offsetX + l.dw.get() / 2, l.y.get() + l.dh.get() / 2);
            klvwk.pad[app_wk.user_pad[0]].held = i < 3 ? 0x100 : 0x200;
            for (int f = 0; f < 200; f++) MenuCsrPointer_Exec();
            klvwk.pad[app_wk.user_pad[0]].held = 0;
            int cx = -1, cy = -1;
            MenuCsrPointer_GetCsr(0, &cx, &cy);
            EXPECT_EQ(m->m_menu.chkMenuIconCollision(cx, cy), i) << "icon " << i << ", pointer at " << cx << "," << cy;
        }
    }
    // The shape and the text margins are globals that outlive this room, so they are put back for
    // the tests that follow.
    klvwk.wide = 1;
    klvwk.deb_x = margins[0], klvwk.deb_y = margins[1];
    if (own) MenuCsrPointer_Term();
}

// Held against each side of the screen with that direction held, the pointer pans the room's
// camera that way at full speed or nearly, on both screen shapes.
TEST_F(FreeRoom, ThePointerPansTheCameraAtEverySideOfTheScreen) {
    open();
    free_room();
    const bool own = !MenuCsrPointer_IsExec();
    if (own) MenuCsrPointer_Init(true);
    ASSERT_GE(app_wk.user_pad[0], 0);
    const int margins[2] = {klvwk.deb_x, klvwk.deb_y};
    // One row for each side: the direction button and the sign its pan must have. A zero marks the
    // axis that side does not pan.
    const struct {
        u32 button;
        f32 dx, dy;  // the pan's sign
    } sides[] = {{0x100, -1, 0}, {0x200, 1, 0}, {0x800, 0, -1}, {0x400, 0, 1}};
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        klvwk.wide = wide ? 1 : 0;
        klvwk.deb_x = wide ? 33 : 28, klvwk.deb_y = 10;  // the game's text margins
        for (const auto& s : sides) {
            SCOPED_TRACE(s.button);
            MenuCsrPointer_Start(0, 0x1018, UtilityKit::getScreenSizeX() / 2, 240);
            klvwk.pad[app_wk.user_pad[0]].held = s.button;
            for (int f = 0; f < 300; f++) MenuCsrPointer_Exec();
            f32 px = 0.0f, py = 0.0f;
            // The pan is read while the direction is still held, since the check is about a
            // pointer pressed against the side. The button is released only afterwards.
            const bool pans = m->m_menu.chkCursorCameraMovePos(&px, &py);
            klvwk.pad[app_wk.user_pad[0]].held = 0;
            int cx = -1, cy = -1;
            MenuCsrPointer_GetCsr(0, &cx, &cy);
            EXPECT_TRUE(pans) << "pointer stopped at " << cx << "," << cy;
            // Multiplying by the expected sign turns both directions into one test: at the left
            // side a pan of -1 times -1 gives 1, which passes 0.8, while a pan to the wrong side
            // gives a negative number. Where the sign is 0 the product is 0 and passes, so the
            // other axis is not judged.
            EXPECT_GE(px * s.dx, s.dx != 0 ? 0.8f : 0.0f) << "pointer at " << cx << "," << cy;
            EXPECT_GE(py * s.dy, s.dy != 0 ? 0.8f : 0.0f) << "pointer at " << cx << "," << cy;
        }
    }
    klvwk.wide = 1;
    klvwk.deb_x = margins[0], klvwk.deb_y = margins[1];
    if (own) MenuCsrPointer_Term();
}

// The balloon's modes frame by frame as the pointed object changes (10000 is nothing).
TEST_F(FreeRoom, TheBalloonOpensShowsClosesAndReopensOnAChangeMidOpening) {
    open();
    free_room();
    ClubroomMenu& l = m->m_menu;
    // Runs the menu layer alone for one frame and returns the balloon's mode: 1 idle, 2 opening, 3
    // shown, 4 closing. Passing -1 brings no change of object and just lets a frame go by, whereas
    // kNone is itself a change, to nothing.
    const auto step = [&](int next) {
        l.m_nextObject = next;
        l.execute();
        return l.m_fukidashiSwitch.lMode;
    };
    l.resetBalloon();
    step(-1);
    ASSERT_EQ(step(ClubroomMenu::kNone), 1) << "idle";
    // A change takes two frames: the first notes the new object while the mode is still 1, and the
    // second begins the opening and makes it m_prevObject, the object the balloon shows.
    EXPECT_EQ(step(1000), 1) << "the change is seen";
    EXPECT_EQ(step(-1), 2) << "opening";
    EXPECT_EQ(l.m_prevObject, 1000);
    // a change while it opens: the old object stays until the opening ends
    step(1002);
    // The limit of 60 frames here and in the loops below makes a balloon that is stuck in one mode
    // fail the next check instead of hanging the test.
    int opening = 0;
    while (l.m_fukidashiSwitch.lMode == 2 && opening < 60) step(-1), opening++;
    EXPECT_GT(opening, 0);
    EXPECT_EQ(l.m_fukidashiSwitch.lMode, 3);
    EXPECT_EQ(l.m_prevObject, 1000) << "shown one frame with the old object";
    step(-1);
    EXPECT_EQ(l.m_fukidashiSwitch.lMode, 4) << "then it closes";
    for (int i = 0; i < 60 && l.m_fukidashiSwitch.lMode == 4; i++) step(-1);
    EXPECT_EQ(l.m_fukidashiSwitch.lMode, 1);
    step(-1);
    EXPECT_EQ(l.m_fukidashiSwitch.lMode, 2) << "and reopens on the new object";
    // Object 1002 was asked for once, during the opening, and not again since. That it appears now
    // shows the request is remembered through showing and closing the old object.
    EXPECT_EQ(l.m_prevObject, 1002);
    for (int i = 0; i < 60 && l.m_fukidashiSwitch.lMode != 3; i++) step(-1);
    EXPECT_NE(std::string(l.m_name).find(MESSGet(1, 2779)), std::string::npos) << "the rack's name";
    // 10000 closes it
    step(ClubroomMenu::kNone);
    step(-1);
    EXPECT_EQ(l.m_fukidashiSwitch.lMode, 4);
}

// The callback is called directly with a made-up part and sprite, so no room or animation is
// needed. The part's name decides the shift: an L as second letter goes left by the spread, an R
// goes right, and a part such as "ring" stays.
TEST(RoomMenuArrows, TheLeftAndRightPartsSpreadToTheEdgesAndFade) {
    NSClubroomMenu::stArrowCtrl::CSetCallback cb;
    cb.spread = 1600;
    cb.alpha = 0.5f;
    const struct {
        const char* name;
        int dx;
    } cases[] = {{"TL", -1600}, {"ML", -1600}, {"BL", -1600}, {"TR", 1600}, {"MR", 1600}, {"BR", 1600}, {"ring", 0}};
    for (const auto& c : cases) {
        SSAL_PARTS part{};
        std::snprintf(part.szName, sizeof part.szName, "%s", c.name);
        PRIM_SPR p{};
        // The top byte is the alpha. At 0.5 the callback must turn 0x80 into 0x40, and it must
        // fade the unmoved part as well as the others.
        p.col = 0x80FFFFFFu;
        // The four corners get different x values, so the check proves that the whole sprite is
        // shifted and not set to one place. The y of 7 must come through unchanged.
        for (int k = 0; k < 4; k++) p.pos[k][0] = s16(100 * k), p.pos[k][1] = 7;
        EXPECT_EQ(cb.CallbackFunction(&part, nullptr, 0, 0, 1.0f, &p), 0);
        for (int k = 0; k < 4; k++) EXPECT_EQ(p.pos[k][0], 100 * k + c.dx) << c.name << k;
        EXPECT_EQ(p.pos[0][1], 7);
        EXPECT_EQ(p.col >> 24, 0x40u) << "half faded";
    }
}

TEST_F(FreeRoom, TheHintPanelShowsTheCameraButtonOfTheAttachment) {
    open();
    ClubroomMenu& l = m->m_menu;
    ASSERT_NE(l.m_actorCameraInfo.cut, nullptr);
    l.m_actorCameraInfo.setMode(1);
    // The attachment is changed while the panel is already showing, and one execute() must be
    // enough to swap the picture. Both 0 and -1, the remote without an attachment in use, take cut
    // 3.
    for (const auto& [ext, cut] : {std::pair{1, 0}, {2, 9}, {0, 3}, {-1, 3}}) {
        extension_typ[0] = s8(ext);
        l.execute();
        // The sprite's texture coordinates are in sixteenths, hence the factor of 16 on the cut's
        // values. The second corner is compared with w alone, not with u plus w.
        EXPECT_EQ(l.m_actorCameraInfo.prim[3].uv[0][0], l.m_actorCameraInfo.cut[cut].u.get() * 16) << ext;
        EXPECT_EQ(l.m_actorCameraInfo.prim[3].uv[1][0], l.m_actorCameraInfo.cut[cut].w.get() * 16) << ext;
    }
}

// ---- menu camera and capture ----

TEST(RoomMenuCamera, TurnsAboutTheOriginAndPlacesTheEye) {
    // Sets a fixed eye and target, turns by the given degrees and returns the eye's x and y. The
    // eye starts 2 from the origin and must stay at that distance. The target is away from the
    // origin at (5, 5), so a turn about the target would change the distance and be caught.
    const auto turned = [](f32 deg) {
        klvwk.cam_eye[0] = 2.0f, klvwk.cam_eye[1] = 0.0f, klvwk.cam_eye[2] = 1.5f;
        klvwk.cam_trg[0] = 5.0f, klvwk.cam_trg[1] = 5.0f, klvwk.cam_trg[2] = 1.0f;
        ClubroomMenu::addCameraRot(deg);
        EXPECT_FLOAT_EQ(klvwk.cam_trg[0], 5.0f) << "the target stays: the turn is about the origin";
        EXPECT_FLOAT_EQ(klvwk.cam_eye[2], 1.5f);
        EXPECT_NEAR(std::hypot(klvwk.cam_eye[0], klvwk.cam_eye[1]), 2.0f, 5e-3f);  // the library's sine table
        return std::pair{klvwk.cam_eye[0], klvwk.cam_eye[1]};
    };
    const auto near = [](std::pair<f32, f32> a, std::pair<f32, f32> b) {
        return std::fabs(a.first - b.first) < 5e-3f && std::fabs(a.second - b.second) < 5e-3f;
    };
    // Angles outside 0 to 360 must wrap: -30 equals 330 and 400 equals 40. The comparison of -30
    // with 30 guards against a turn that drops the sign, which the first check alone could miss.
    EXPECT_TRUE(near(turned(-30.0f), turned(330.0f)));
    EXPECT_FALSE(near(turned(-30.0f), turned(30.0f)));
    EXPECT_TRUE(near(turned(400.0f), turned(40.0f)));
    const auto q = turned(90.0f);
    EXPECT_NEAR(q.first, 0.0f, 5e-3f) << "a quarter turn";
    // The size alone is compared, so the test does not fix which way a positive angle turns.
    EXPECT_NEAR(std::fabs(q.second), 2.0f, 5e-3f);
    // The distance is measured along the sloping view line, so its level part is dist divided by
    // the square root of 1 + dz * dz. For 5 and 0.5 that is 5 / 1.118 = 4.472, and for 3 and 2 it
    // is 3 / 2.236 = 1.342. The last value raises or lowers the eye from the height of 1.2.
    for (const auto& [dist, dz, up] : {std::tuple{5.0f, 0.0f, 0.0f}, {5.0f, 0.5f, 0.3f}, {3.0f, 2.0f, -0.2f}}) {
        ClubroomMenu::setMenuCameraParm(dist, dz, up);
        EXPECT_FLOAT_EQ(klvwk.cam_eye[2], 1.2f + up);
        EXPECT_NEAR(klvwk.cam_eye[1], dist / std::sqrt(1.0f + dz * dz), 1e-5f);
        EXPECT_FLOAT_EQ(klvwk.cam_eye[0], -1.0f);
        EXPECT_EQ(klvwk.cam_fov, 30);
    }
    // This variant shortens the distance it is given: 4.0 acts as 3.6, with a slope of 0.5, since
    // 1.25 is 1 + 0.5 * 0.5. The eye's y is therefore about 3.22, with eye and target both at
    // height 1.2.
    ClubroomMenu::setMenuCameraParm_ManagerKantoku(4.0f);
    EXPECT_NEAR(klvwk.cam_eye[1], 3.6f / std::sqrt(1.25f), 1e-5f);
    EXPECT_FLOAT_EQ(klvwk.cam_eye[2], 1.2f);
    EXPECT_FLOAT_EQ(klvwk.cam_trg[2], 1.2f);
}

TEST_F(FreeRoom, ACaptureShowsFromTheNextFrameAndEndingItHidesItAtOnce) {
    open();
    ClubroomMenu& l = m->m_menu;
    // The order table is emptied first so that rendering it runs what the capture queued and
    // nothing left over from opening the room. The ready flag is raised by that rendering, not by
    // the request, which keeps a picture that does not exist yet from being shown.
    klvResetOT();
    l.makeScreeCaptureSprite();
    EXPECT_FALSE(l.m_bCaptureReady) << "nothing before the frame is drawn";
    render_ot(0, 4096);
    EXPECT_TRUE(l.m_bCaptureReady) << "the room's frame is in the picture";
    l.endScreeCaptureSprite();
    EXPECT_FALSE(l.m_bCaptureReady);
}

// ---- the mode machine ----

TEST_F(FreeRoom, StartUpThenTheFreeRoom) {
    open();
    // Counts the frames left of mode 0 and includes the one that enters mode 6. It stops at 30,
    // and the 3 added below stand for the frames of mode 0 run before this loop: 32 frames of mode
    // 0 and one of mode 6 make 33.
    int mode0 = 0;
    while (m->m_mode.lMode == 0 && mode0 < 100) frame(), mode0++;
    EXPECT_EQ(m->m_mode.lMode, 6);
    EXPECT_EQ(m->m_mode.lPrevMode, 0);
    EXPECT_EQ(mode0 + 3, 33) << "mode 0 runs counts 0-31, the next frame is mode 6's";
    frame();
    EXPECT_EQ(m->m_mode.lMode, 2) << "nothing due: mode 6 lasts one frame";
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS);
}

TEST_F(FreeRoom, OkOnlyAfterFiveFramesAndOnlyOnSomethingThatOpens) {
    open();
    ASSERT_TRUE(until(2));
    // Waiting for mode 2 may already have used up some of its count, so the mode is requested
    // again to start the count at 0. OK is then pressed on counts 0 to 5, and none of those six
    // frames may request a menu.
    m->reqMode(2);  // count 0 on the next frame
    for (int c = 0; c <= 5; c++) {
        m->m_menu.m_curObject = 1000;
        frame(btn(BTN_OK));
        EXPECT_EQ(m->m_mode.lNextMode, -1) << "count " << c;
        EXPECT_EQ(m->m_mode.lMode, 2);
    }
    // The count is past the wait by now, so OK is listened to. These three values must be refused
    // because nothing opens for them.
    for (int obj : {2003, ClubroomMenu::kNone, -1}) {
        m->m_menu.m_curObject = obj;
        frame(btn(BTN_OK));
        EXPECT_EQ(m->m_mode.lMode, 2) << obj;
    }
    // an empty icon slot does nothing even over a character
    m->m_mapType = 1;
    // Character 0 on its own would open mode 29, as the table below shows. The selected icon comes
    // first, and as its slot is empty the press is used up without falling through to the
    // character.
    m->m_menu.m_selectIcon = 4;
    m->m_menu.m_curObject = 0;
    frame(btn(BTN_OK));
    EXPECT_EQ(m->m_mode.lMode, 2);
    m->m_mapType = 0;
    m->m_menu.m_selectIcon = -1;
    const struct {
        // What OK opens for each object. Characters pass their own slot on as the actor, while the
        // room's things, from 1000 up, give -1. The menu numbers do not follow the object numbers:
        // 1001 opens 32 but 1004 opens 31.
        int object, child, actor;
    } opens[] = {{0, 29, 0}, {16, 27, 16}, {17, 28, 17}, {1000, 30, -1}, {1001, 32, -1}, {1002, 33, -1}, {1003, 34, -1}, {1004, 31, -1}};
    for (const auto& o : opens) {
        // A count of 10 skips the wait after entering the mode. The selected actor is set to 5,
        // which no row expects, so the check proves that the press wrote it, also where the result
        // is -1.
        m->m_mode.lCount = 10;
        m->m_menu.m_curObject = o.object;
        m->m_selectActor = 5;
        klvwk.pad[0].pressed = btn(BTN_OK);
        m->main();
        klvwk.pad[0].pressed = 0;
        EXPECT_EQ(m->m_mode.lNextMode, 1) << o.object;
        EXPECT_EQ(m->m_mode.lNextParam, o.child) << o.object;
        EXPECT_EQ(m->m_selectActor, o.actor) << o.object;
        // Dropping the request before another step keeps the room in mode 2. Otherwise the next
        // case would run inside the menu that this one asked for.
        m->m_mode.lNextMode = -1;
    }
}

TEST_F(FreeRoom, TheCalendarOpensOverTheCaptureAndTheRoomComesBack) {
    open();
    free_room();
    m->m_menu.m_curObject = 1000;
    frame(btn(BTN_OK));
    EXPECT_EQ(m->m_mode.lNextMode, 1);
    // Cancel is pressed on one frame in ten, and only in mode 30. The calendar gets separate
    // presses instead of a held button, and a press that comes too early is followed by another.
    const std::vector<int> modes = trace(200, [](int f, int mode) -> u32 {
        return mode == 30 && f % 10 == 9 ? appButtonMask(BTN_CANCEL, wiiConGetExtension(0)) : 0;
    });
    // The whole way through a child menu: mode 1 leads in and goes on to the mode given as its
    // parameter, here 30; then 35, 38 and 39 lead back to the free room. A new child menu is
    // expected to use the same way.
    EXPECT_EQ(modes, (std::vector<int>{2, 1, 30, 35, 38, 39, 2}));
    EXPECT_EQ(m->m_menuViewKind, 5);
    EXPECT_EQ(m->m_menu.m_loadedChildMode, 30);
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS) << "back at 30 frames per second";
    EXPECT_FALSE(m->m_menu.m_bCaptureReady) << "the capture ends with the menu";
    EXPECT_FALSE(m->m_bPause);
}

TEST_F(FreeRoom, ChildMenusRunAtSixtyFramesPerSecond) {
    open();
    free_room();
    // Asks for the item shop as its icon would: mode 1 with the child's mode, 22, as the
    // parameter.
    m->reqMode(1, 22);
    ASSERT_TRUE(until(22));
    frame();
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);
    EXPECT_TRUE(m->m_bPause) << "the captured backdrop pauses the room";
    // the shop opens and closes over a few frames, then asks for the room
    for (int i = 0; i < 200 && ClubroomMenu::itemShop().sw.lMode != 3; i++) frame();
    frame(btn(BTN_CANCEL));
    bool back = false;
    for (int i = 0; i < 200 && !back; i++) {
        frame();
        // The way back counts whether 35 is still a request or already the current mode, because
        // one frame can do both steps and a check of the request alone could miss it.
        back = m->m_mode.lNextMode == 35 || m->m_mode.lMode == 35;
    }
    EXPECT_TRUE(back);
    ASSERT_TRUE(until(2));
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS);
}

TEST_F(FreeRoom, FreeLookFocusAndBrowsing) {
    open();
    free_room();
    const u32 camera = 0x10, focus = 0x8000;  // the remote alone
    frame(camera);
    ASSERT_TRUE(until(8, 10));
    for (int i = 0; i < 40 && HelpBar_IsDisp(); i++) frame();
    // Cancel and focus together: the later request wins
    frame(btn(BTN_CANCEL) | focus);
    // Both buttons write their request into the same field in one frame, so the one handled later
    // stands. Changing the order of the two checks would change what this combination does.
    EXPECT_EQ(m->m_mode.lNextMode, 10);
    ASSERT_TRUE(until(11, 200)) << m->m_mode.lMode << " camera " << m->m_camera.getMode() << " actor " << m->m_selectActor;
    // browsing: wraps both ways and skips slots without a character
    for (int i = 0; i < 40 && !m->m_menu.m_actorArrow.isModeEnd(); i++) frame();
    const s32 keep = m->m_def[0].ply_id;
    // A ply_id of 0 marks a slot without a character. The slot itself stays in the list, so
    // browsing has to step over it.
    m->m_actor[0].def->ply_id = 0;  // slot 0 empty
    m->m_selectActor = 17;
    // The next press has to wait until the arrows have finished moving and the help bar is either
    // steady or gone.
    for (int i = 0; i < 40 && !(m->m_menu.m_actorArrow.isModeEnd() && (HelpBar_IsDispLoop() || !HelpBar_IsDisp())); i++) frame();
    frame(0x200);
    // There are 18 slots, 0 to 17. From 17 the step to the right wraps to 0, finds it empty and
    // goes on to 1. The step to the left from 1 passes 0 again and wraps to 17.
    EXPECT_EQ(m->m_selectActor, 1) << "17 wraps to 0, which is empty, so 1";
    EXPECT_EQ(m->m_menu.m_actorArrow.mode, 3);
    for (int i = 0; i < 40 && !m->m_menu.m_actorArrow.isModeEnd(); i++) frame();
    frame(0x100);
    EXPECT_EQ(m->m_selectActor, 17) << "1 back over the empty 0 to 17";
    m->m_actor[0].def->ply_id = keep;
    // nobody to show: one round and the slot stays
    std::vector<s32> ids;
    // A slot without a definition is noted as 0, so that ids[s] still belongs to slot s when the
    // values are written back.
    for (ClubroomActor& a : m->m_actor) ids.push_back(a.def != nullptr ? s32(a.def->ply_id) : 0);
    for (ClubroomActor& a : m->m_actor)
        if (a.def != nullptr) a.def->ply_id = 0;
    for (int i = 0; i < 40 && !m->m_menu.m_actorArrow.isModeEnd(); i++) frame();
    // With no character in any slot the search has no place to stop, so it must give up after one
    // round. Without that limit this press would hang the game.
    frame(0x200);
    EXPECT_EQ(m->m_selectActor, 17);
    for (int s = 0; s < 18; s++)
        if (m->m_actor[s].def != nullptr) m->m_actor[s].def->ply_id = ids[s];
    for (int i = 0; i < 40 && !m->m_menu.m_actorArrow.isModeEnd(); i++) frame();
    frame(btn(BTN_CANCEL));
    EXPECT_EQ(m->m_mode.lNextMode, 13);
    ASSERT_TRUE(until(2, 60));
}

TEST_F(FreeRoom, TheReturnQuestionSavesThenLeavesForTheMainMenu) {
    open();
    free_room();
    // The first pass leaves with a save file and the second without one. The room is closed and
    // opened again for the second, because the first pass has already left it.
    for (bool nosave : {false, true}) {
        SCOPED_TRACE(nosave);
        if (nosave) {
            leave();
            open();
            free_room();
            app_wk.flag |= APPF_NOSAVE;
        }
        fronttest::ProgramLog log;
        frame(btn(BTN_CANCEL));
        ASSERT_TRUE(until(3, 40));
        EXPECT_EQ(m->m_menu.popup()->nCursor, 1) << "opened on its second choice";
        int r = 0;
        for (int i = 0; i < 300 && m->m_mode.lMode == 3; i++) {
            const bool ready = m->m_menu.popup() != nullptr && m->m_menu.popup()->sPhase == cPopup::PHASE_OPEN;
            // The question opens with its second choice under the cursor, which means staying. The
            // cursor is first moved up, and OK is pressed on a later frame, once it is on the
            // first choice.
            if (ready && m->m_menu.popup()->nCursor == 1) klvwk.pad[0].pressed = klvwk.pad[0].repeat = PAD_UP;
            else if (ready) klvwk.pad[0].pressed = btn(BTN_OK);
            r = m->main();
            klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
        }
        EXPECT_EQ(m->m_mode.lMode, 56);
        if (nosave) {
            EXPECT_FALSE(SavingInfo_IsExec()) << "no save file: the save does nothing and is over";
        } else {
            EXPECT_TRUE(SavingInfo_IsExec());
            // A return of 0 means the room goes on running. While the save is under way it has to
            // stay 0, with no program change logged, so that the game does not leave in the middle
            // of saving.
            for (int i = 0; i < 5; i++) EXPECT_EQ(frame(), 0) << "waits for the save";
            EXPECT_TRUE(log.empty());
            SavingInfo_Stop();  // the indicator's end, as the frame loop reports it
        }
        for (int i = 0; i < 600 && r == 0; i++) r = frame();
        EXPECT_EQ(r, 1) << "the room has left";
        EXPECT_EQ(log.str(), "(2,7)");
        EXPECT_EQ(log.last().flags, 14);
        // One more frame after leaving still reports 1, and the log must still hold a single
        // change: the finished room does not ask for the main menu again.
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(log.changes().size(), 1u) << "one change";
        // Clears the mark of the pending program change, so that the next pass does not open its
        // room with one already under way.
        app_wk.flag &= ~u32(APPF_MCHG);
    }
}

TEST_F(FreeRoom, ThePlaceButtonFirstVisitsTheRiverbedThenReloads) {
    open();
    free_room();
    {
        fronttest::ProgramLog log;
        // Flag 3278, which the riverbed's first visit sets at its end, is not set here. The place
        // button therefore goes through mode 48 to another program, where the next test, with the
        // flag set, reloads inside this one.
        frame(0x1000);
        ASSERT_TRUE(until(48, 10));
        EXPECT_EQ(log.str(), "(2,26)");
        EXPECT_EQ(log.last().flags, 15);
    }
}

TEST_F(FreeRoom, AChangeOfPlaceReloadsBehindTheHomeBlockEvenWithoutALoaderThread) {
    Savedata_SetFlag(3278, true);
    open();
    free_room();
    // The first pass has its loader thread and the second is refused one, and both must end alike.
    // The place flips in each pass, so the change is tested in both directions.
    for (bool fault : {false, true}) {
        SCOPED_TRACE(fault);
        const int map = m->m_mapType;
        frame(0x1000);
        ASSERT_TRUE(until(43, 30));
        EXPECT_EQ(app_wk.mchg_nest, 1) << "the HOME button menu is kept away";
        EXPECT_TRUE(app_wk.flag & APPF_NOWLOADING) << "the now-loading mark";
        // The failure is armed only once mode 43 is reached, so it strikes the reload's own thread
        // and no thread made earlier.
        if (fault) hostFaultSet("os.createthread", 0, 1);
        frame();
        frame();
        if (fault) {
            EXPECT_FALSE(m->m_bLoadBusy) << "reloaded on this thread, in the same frame";
        }
        ASSERT_TRUE(until(47, 600)) << m->m_mode.lMode << " busy " << int(m->m_bLoadBusy);
        // The nesting count goes up once for the whole change and is still 1 in mode 47. It must
        // be back at 0 in the free room: a missed release would keep the HOME button menu away for
        // good, and a second one would upset the count.
        EXPECT_EQ(app_wk.mchg_nest, 1);
        ASSERT_TRUE(until(2, 600));
        EXPECT_EQ(app_wk.mchg_nest, 0);
        EXPECT_EQ(m->m_mapType, map ^ 1);
        EXPECT_FALSE(app_wk.flag & APPF_NOWLOADING);
        free_room();
    }
    // a season change: no now-loading mark, the sound groups stay
    const s32 groups = app_wk.snd_grp_word;
    m->reqMode(45);
    ASSERT_TRUE(until(46, 30));
    EXPECT_EQ(app_wk.mchg_nest, 1);
    // The mark is checked on every frame of mode 46 and not just at its end, because it could
    // otherwise be set and cleared again unseen.
    for (int i = 0; i < 600 && m->m_mode.lMode == 46; i++) {
        EXPECT_FALSE(app_wk.flag & APPF_NOWLOADING);
        frame();
    }
    ASSERT_TRUE(until(2, 600));
    EXPECT_EQ(app_wk.snd_grp_word, groups);
    EXPECT_EQ(app_wk.mchg_nest, 0);
}

// The new place's sound groups load on this thread when their loader thread cannot be made, alone
// or with the room's own loader: the change ends and the room comes back.
TEST_F(FreeRoom, AChangeOfPlaceEndsWhenTheSoundGroupsThreadCannotBeMade) {
    Savedata_SetFlag(3278, true);
    // the groups' loader as the sound start-up makes it
    SEGRP::thLoadSeGrp.entry = SEGRP::cbLoadSeGrp;
    // The stack and the task queue are made only if they are missing, so the test works on its own
    // and does not allocate them again when they are already there.
    if (SEGRP::thLoadSeGrp.stack == nullptr) SEGRP::thLoadSeGrp.stack = klvMemGet(0x8000, 64, 0);
    SEGRP::thLoadSeGrp.stack_size = 0x8000;
    SEGRP::thLoadSeGrp.priority = 31;
    if (SEGRP::taskSeGrp.capacity == 0) SEGRP::taskSeGrp.Create(8);
    open();
    free_room();
    for (int failing : {1, 2}) {  // the groups' thread; then the room's loader too
        SCOPED_TRACE(failing);
        const int map = m->m_mapType;
        frame(0x1000);
        // Stops at the request for mode 43, before that mode has run. The failure has to be in
        // place by its first frame, where the sound groups' thread is asked for.
        for (int i = 0; i < 30 && m->m_mode.lNextMode != 43; i++) frame();
        ASSERT_EQ(m->m_mode.lNextMode, 43);
        hostFaultSet("os.createthread", 0, failing);
        frame();
        EXPECT_TRUE(SEGRP::taskSeGrp.IsEmpty()) << "the groups loaded on this thread";
        ASSERT_TRUE(until(47, 600)) << m->m_mode.lMode << " busy " << int(m->m_bLoadBusy);
        ASSERT_TRUE(until(2, 600));
        EXPECT_EQ(m->m_mapType, map ^ 1);
        s32 unused = 0;
        // If a failure were still armed, fewer threads would have been asked for than the case
        // expects, and the way without a thread would not have been tested. The count is cleared
        // afterwards so that it cannot strike a later thread.
        EXPECT_FALSE(hostFaultTake("os.createthread", &unused)) << "every creation asked for failed";
        hostFaultClear("os.createthread");
        free_room();
    }
}

TEST_F(FreeRoom, TheTeamIconOpensTheTeamSettingAndItsEndReturnsToTheRoom) {
    open();
    free_room();
    waitThreads = true;
    m->reqMode(1, 23);
    ASSERT_TRUE(until(23, 300)) << m->m_mode.lMode << " loaded " << NSClubroomMenu::ChildMenu_TexSyncIsLoaded() << " scroll " << m->m_menu.isIconScrollEnd();
    frame();
    EXPECT_EQ(m->m_mode.lMode, 23);
    // B leaves the team screen once it is up
    for (int i = 0; i < 600 && m->m_mode.lMode == 23; i++) frame(i % 20 == 19 ? btn(BTN_CANCEL) : 0);
    EXPECT_NE(m->m_mode.lMode, 23);
    ASSERT_TRUE(until(2, 300));
}

// ---- pop-ups ----

TEST_F(FreeRoom, PopUpResultsAndTheirMemory) {
    open();
    ClubroomMenu& l = m->m_menu;
    // Cancelling and taking the second choice both give -1, so a caller of the return question has
    // one value for staying. The save question gives 2 for its first choice, unlike the notices,
    // which give 1.
    EXPECT_EQ(answer(&ClubroomMenu::execReturnPopUp, true), -1) << "cancelled";
    EXPECT_EQ(answer(&ClubroomMenu::execReturnPopUp), -1) << "the second choice is under the cursor";
    EXPECT_EQ(answer(&ClubroomMenu::execAskSave), 2) << "the first";
    EXPECT_EQ(answer(&ClubroomMenu::execZukanPopUp), 1);
    EXPECT_EQ(answer(&ClubroomMenu::execSyugyoEndPopUp), 1);
    EXPECT_EQ(answer(&ClubroomMenu::execBraskStartPopUp), 1);
    for (auto fn : {&ClubroomMenu::execIBoxStartPopUp, &ClubroomMenu::execSignboardStartPopUp}) {
        // The free space of the work pool is compared before and after, since a pop-up that kept
        // its block would use up a little more of the pool at each showing.
        const s32 rest = gwork_rest();
        EXPECT_EQ(answer(fn), 1);
        EXPECT_EQ(gwork_rest(), rest) << "the work pool is given back";
    }
    const s32 rest = gwork_rest();
    int r = 0;
    for (int i = 0; i < 200 && r == 0; i++) {
        klvwk.pad[0].pressed = l.popup() != nullptr && l.popup()->sPhase == cPopup::PHASE_OPEN ? btn(BTN_OK) : 0;
        // The tutorial pop-up is stepped by hand, with i counting up from 0 and topic 3. It
        // returns 0 while it is open and 1 when it is over, and by then it must have freed its
        // memory and cleared the pointer to the pop-up.
        r = l.execTutoPopup(i, 3);
    }
    klvwk.pad[0].pressed = 0;
    EXPECT_EQ(r, 1);
    EXPECT_EQ(gwork_rest(), rest);
    EXPECT_EQ(l.popup(), nullptr);
}

std::string joined(std::initializer_list<int> ids) {
    std::string s;
    for (int n : ids) s += MESSGet(1, n);
    return s;
}

TEST_F(FreeRoom, TutorialLinesByTopic) {
    open();
    char lines[5][160];
    ASSERT_EQ(ClubroomMenu::tutoLines(3, lines, 160), 5);
    EXPECT_EQ(std::string(lines[0]), joined({4822, 4828}));
    EXPECT_EQ(std::string(lines[1]), joined({4834, 4840}));
    EXPECT_EQ(std::string(lines[2]), joined({4846, 4847, 4865}));
    EXPECT_EQ(std::string(lines[4]), joined({4846, 4849, 4867}));
    ASSERT_EQ(ClubroomMenu::tutoLines(11, lines, 160), 5);
    EXPECT_EQ(std::string(lines[0]), joined({4883, 4885}));
    EXPECT_EQ(std::string(lines[2]), joined({4891, 4892, 4898}));
    for (const auto& [topic, msg] : {std::pair{20, 2844}, {21, 2845}, {30, 4227}, {31, 4228}}) {
        ASSERT_EQ(ClubroomMenu::tutoLines(topic, lines, 160), 1) << topic;
        EXPECT_EQ(std::string(lines[0]), MESSGet(1, msg)) << topic;
    }
}

TEST_F(FreeRoom, JoinedLinesAreBoundedAtACharacterBoundary) {
    open();
    const std::string full = joined({4822, 4828});
    // A size of 1 has room for the terminator alone and must give an empty string. The small sizes
    // on either side of an even number force cuts in the middle of two-byte characters.
    for (int size : {1, 2, 5, 8, 9, 10, 64}) {
        char out[64];
        // The buffer is filled with x so that a missing terminator shows: the text would run on
        // into the x's and fail both the length check and the comparison with the full text.
        std::memset(out, 'x', sizeof out);
        ClubroomMenu::joinMessages(out, size, 4822, 4828, -1);
        const std::string s(out);
        EXPECT_LT(int(s.size()), size) << size;
        EXPECT_EQ(full.compare(0, s.size(), s), 0) << size;
        // a cut never splits a two-byte character: what is left is whole characters of the text
        size_t at = 0;
        while (at < s.size()) {
            const u8 c = u8(s[at]);
            // The two ranges are the lead bytes of two-byte characters in Shift_JIS. If a cut left
            // a lone lead byte, the walk would step past the end: with 3 bytes left of two such
            // characters it goes 0, 2, 4 and does not stop at 3.
            at += (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
        }
        EXPECT_EQ(at, s.size()) << size;
    }
}

// ---- start-up requests and tutorials ----

class StartUp : public FreeRoom {
protected:
    // mode 6 entered afresh; the mode the room asks for next and the tutorial chosen
    void visit() {
        // The request is written directly and replaces one that is waiting. The single frame then
        // enters mode 6 at count 0 and makes its choice, so the result can be read before the
        // requested mode begins.
        m->m_mode.lNextMode = 6;
        m->m_mode.lNextParam = 0;
        frame();
    }
};

TEST_F(StartUp, StartUpModesRequestTheirMenusAndOthersAreConsumed) {
    open();
    ASSERT_TRUE(until(2));
    const struct {
        // The start-up value, the mode it must request and that mode's parameter. The first four
        // open child menus through mode 1; the others go straight to a mode of their own.
        int startup, mode, param;
    } table[] = {{0, 1, 20}, {1, 1, 21}, {2, 1, 25}, {3, 1, 26}, {4, 15, 0}, {5, 16, 0}, {6, 14, 0}, {7, 41, 0}};
    for (const auto& t : table) {
        EM::setBstStartUpMode(BST_STARTUP(t.startup));
        m->m_menu.m_selectIcon = 2;
        visit();
        EXPECT_EQ(m->m_mode.lNextMode, t.mode) << t.startup;
        EXPECT_EQ(m->m_mode.lNextParam, t.param) << t.startup;
        EXPECT_EQ(m->m_menu.m_selectIcon, -1);
        EXPECT_EQ(EM::getBstStartUpMode(), BST_STARTUP_NONE);
        // The request is dropped so that the next case starts without the menu being opened.
        m->m_mode.lNextMode = -1;
    }
    EM::setBstStartUpMode(BST_STARTUP_DEBUG);
    visit();
    EXPECT_EQ(EM::getBstStartUpMode(), BST_STARTUP_NONE) << "consumed";
    EXPECT_EQ(m->m_mode.lNextMode, 2) << "and the choice ran on the same frame (nothing due)";
}

TEST_F(StartUp, TheTutorialChoiceByFlags) {
    open();
    ASSERT_TRUE(until(2));
    // a fresh table of flags for each case
    const auto clear = [] {
        // Both kinds of flag are cleared: those that make a tutorial due and those that record it
        // as shown. One left over from an earlier case would change which tutorial is chosen next.
        for (int f : {1, 2, 3286, 3287, 3344, 3354, 2036, 2037, 2038}) Savedata_SetFlag(f, false);
        for (int f = 3288; f <= 3294; f++) Savedata_SetFlag(f, false);
        for (int f = 3338; f <= 3381; f++) Savedata_SetFlag(f, false);
    };
    clear();
    Savedata_SetFlag(1, true);
    visit();
    EXPECT_EQ(m->m_tutorialId, 0);
    EXPECT_TRUE(Savedata_ChkFlag(3286));
    // ids 2-8 only after a visit that chose none; 30 for the flags 1-24 seen first
    Savedata_SetFlag(3287, true);
    visit();
    EXPECT_EQ(m->m_tutorialId, 30) << "not 2: the last visit chose one";
    // Two marks are set: 3354 for tutorial 30 itself, and 3354 + n for each flag n it covered,
    // here 3355 for flag 1. Flag 2 then counts as new until 3356 is set, which is what makes 31
    // due.
    EXPECT_TRUE(Savedata_ChkFlag(3354) && Savedata_ChkFlag(3355));
    Savedata_SetFlag(2, true);
    visit();
    EXPECT_EQ(m->m_tutorialId, -1) << "31 not right after 30";
    visit();
    EXPECT_EQ(m->m_tutorialId, 2);
    // Tutorials 2 to 8 are recorded at 3286 plus their number, so 2 sets 3288. Flags 3289 to 3294
    // are set next to take 3 to 8 out of the way of tutorial 20.
    EXPECT_TRUE(Savedata_ChkFlag(3288));
    // 20 marks every matching training in one visit, then 21 only for a new one
    for (int f = 3289; f <= 3294; f++) Savedata_SetFlag(f, true);
    Savedata_SetFlag(2036, true), Savedata_SetFlag(2038, true);
    visit();
    EXPECT_EQ(m->m_tutorialId, 20);
    // 3344 records tutorial 20, and each training flag has its mark 1309 higher: 2036 gives 3345
    // and 2038 gives 3347. 2037 was not set, so 3346 stays clear, and that is what brings up 21
    // later.
    EXPECT_TRUE(Savedata_ChkFlag(3344) && Savedata_ChkFlag(3345) && Savedata_ChkFlag(3347) && !Savedata_ChkFlag(3346));
    Savedata_SetFlag(2037, true);
    visit();
    // Unlike 11 and 31, tutorial 21 may come straight after its first part, without a visit that
    // chooses nothing in between.
    EXPECT_EQ(m->m_tutorialId, 21);
    EXPECT_TRUE(Savedata_ChkFlag(3346));
    visit();
    EXPECT_EQ(m->m_tutorialId, 31) << "flag 2 is new";
    EXPECT_TRUE(Savedata_ChkFlag(3356));
    Savedata_SetFlag(3, true);
    visit();
    EXPECT_EQ(m->m_tutorialId, -1) << "31 not right after 31";
    // the riverbed: 11 never right after 10
    clear();
    tutorials_seen();
    for (int f = 3338; f <= 3342; f++) Savedata_SetFlag(f, false);
    Savedata_SetFlag(1, true);
    m->m_mapType = 1;
    // The last tutorial was 31 in the club room. It is reset along with the flags because the
    // choice depends on the visit before as well as on the flags.
    m->m_lastTutorialId = -1;
    visit();
    EXPECT_EQ(m->m_tutorialId, 10);
    EXPECT_TRUE(Savedata_ChkFlag(3340));
    visit();
    EXPECT_EQ(m->m_tutorialId, -1) << "11 not right after 10";
    visit();
    EXPECT_EQ(m->m_tutorialId, 11);
    m->m_mapType = 0;
}

TEST_F(StartUp, AChainOfTutorialsThenTheRoom16FramesAfterTheLast) {
    // Leaves tutorials 2 and 3 unseen and one training, 2040, without its mark. Tutorial 3 must
    // stay unseen at the end, because it needs a visit before it that chose none.
    Savedata_SetFlag(3288, false);
    Savedata_SetFlag(3289, false);
    Savedata_SetFlag(3344, false);
    Savedata_SetFlag(2040, true);
    open();
    ASSERT_TRUE(until(6));
    int frames = 0, shown = 0, after = -1;
    while (m->m_mode.lMode != 2 && frames < 2000) {
        const bool ready = m->m_menu.popup() != nullptr && m->m_menu.popup()->sPhase == cPopup::PHASE_OPEN;
        frame(ready ? btn(BTN_OK) : 0);
        frames++;
        // Each pop-up is counted on the frame it is open and OK is pressed, which also closes it,
        // so shown is the number of pop-ups. An open pop-up also stops the count of frames after
        // the last one.
        if (ready) shown++, after = -1;
        // Starts counting when mode 6 is entered again from itself, the frame after a pop-up has
        // closed. Count 0 gives 0 and count 16 gives 16, so the first frame of mode 2 gives 17.
        if (m->m_mode.lMode == 6 && m->m_mode.lCount == 0 && m->m_mode.lPrevMode == 6) after = 0;
        else if (after >= 0) after++;
    }
    EXPECT_EQ(m->m_mode.lMode, 2);
    EXPECT_EQ(shown, 2) << "tutorial 2, then 20 (ids 2-8 one a visit)";
    EXPECT_TRUE(Savedata_ChkFlag(3349));
    EXPECT_TRUE(Savedata_ChkFlag(3288));
    EXPECT_FALSE(Savedata_ChkFlag(3289));
    EXPECT_EQ(after, 17) << "the room is free on the 17th frame after the last pop-up closed (counts 0-16)";
}

TEST_F(StartUp, TheSignboardIntroductionLeadsToTheItemBoxOneOnce) {
    open();
    ASSERT_TRUE(until(2));
    // The signboard's introduction leads on to the item box only while the box's own, flag 3280,
    // has not been shown. That is why the trace goes from 16 to 15 before returning to mode 6.
    Savedata_SetFlag(3279, true);
    Savedata_SetFlag(3280, false);
    EM::setBstStartUpMode(BST_STARTUP_5);
    visit();
    std::vector<int> modes = trace(3000, [](int, int) -> u32 {
        ClubroomManager* r = ClubroomManager::getInstance();
        return r->m_menu.popup() != nullptr && r->m_menu.popup()->sPhase == cPopup::PHASE_OPEN
                   ? appButtonMask(BTN_OK, wiiConGetExtension(0))
                   : 0;
    });
    EXPECT_EQ(modes, (std::vector<int>{6, 16, 15, 6, 2})) << "the signboard hands on to the item box";
    EXPECT_TRUE(Savedata_ChkFlag(3284));
    EXPECT_TRUE(Savedata_ChkFlag(3280));
    EXPECT_GE(m->m_itemBox.effect().getId(), 0) << "the item box's effect runs";
    // it starts only once: a second introduction keeps the running effect
    const int id = m->m_itemBox.effect().getId();
    // Mode 15 is requested directly, so the introduction runs again although its flag is set. The
    // effect's id must stay the same, since a second start would lose hold of the effect already
    // running.
    m->reqMode(15);
    for (int i = 0; i < 40; i++) frame();
    EXPECT_EQ(m->m_itemBox.effect().getId(), id);
}

OSTime g_now;
OSTime test_clock() { return g_now; }

TEST_F(StartUp, AJourneyThatEndsShowsItsPopUp) {
    // The clock stands still unless the test moves it, so the journey cannot end by itself during
    // the frames in between. The two hours added later carry it past its end in one step.
    g_now = OSSecondsToTicks(OSTime(86400) * 400);
    EM::s_clock = test_clock;
    open();
    free_room();
    EM::setSyugyo(2, 1, 0);
    frame();
    EXPECT_EQ(m->m_syugyoState, 1) << "under way: the hint marks show";
    EXPECT_EQ(m->m_mode.lNextMode, -1);
    g_now += OSSecondsToTicks(OSTime(2 * 3600));
    frame();
    EXPECT_EQ(m->m_mode.lNextMode, 4);
    EXPECT_EQ(m->m_syugyoState, 2);
    ASSERT_TRUE(until(4, 5));
    int r = 0;
    for (int i = 0; i < 300 && m->m_mode.lMode == 4; i++) {
        const bool ready = m->m_menu.popup() != nullptr && m->m_menu.popup()->sPhase == cPopup::PHASE_OPEN;
        // OK is pressed only while the notice is open, and r counts those frames, so a mode 4 that
        // ended without showing anything would leave r at 0.
        frame(ready ? btn(BTN_OK) : 0);
        r += ready;
    }
    EXPECT_GT(r, 0) << "its notice was shown";
    EXPECT_TRUE(until(2, 5));
    EXPECT_FALSE(m->execSyugyo()) << "an ended journey is announced once";
    // The clock is a static pointer that outlives the room, so the system's time has to be put
    // back for later tests.
    EM::s_clock = OSGetTime;
}

}  // namespace
