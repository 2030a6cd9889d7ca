// The in-map menu under a scripted pointer: balloons asked for and closed, icons hovered and
// decided, the save and easy-mode buttons, edge panning and the panels' parts; the questions that
// leave the map for another map or for the club room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_ssa.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "clubroom/clubroom_event_manager.h"
#include "clubroom/clubroom_resThread.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/addr.h"
#include "platform/nw4r/snd/snd_host.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"

namespace {

// Counts the start entries in the host's sound log. The count runs on from the last
// SndHostClearLog, so a test clears the log first and then compares running totals, not the sounds
// of a single frame.
int started_sounds() {
    int n = 0;
    for (const auto& e : nw4r::snd::SndHostLog()) n += e.op == nw4r::snd::SNDLOG_START;
    return n;
}

// Gives a part that carries nothing but its name, the rest zero. That is enough for the sprite
// callbacks tested here, which tell parts apart by name. A name too long for the field is cut, not
// overrun.
SSAL_PARTS part(const char* name) {
    SSAL_PARTS p{};
    std::snprintf(p.szName, sizeof p.szName, "%s", name);
    return p;
}
// A part's primitive in four-corner form over (x, y, w, h) pixels.
PRIM_SPR box(int x, int y, int w, int h) {
    PRIM_SPR q{};
    q.col = 0xFF808080u;
    // The corners go top left, bottom left, bottom right, top right, so pos[0] and pos[2] lie
    // diagonally opposite and their difference gives the size. Positions are in sixteenths of a
    // pixel: box(300, 40, 60, 60) has pos[0] at (4800, 640) and pos[2] at (5760, 1600).
    const int c[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    for (int k = 0; k < 4; k++) q.pos[k][0] = s16(c[k][0] * 16), q.pos[k][1] = s16(c[k][1] * 16);
    return q;
}

// Runs the map's task steps on a real task stack without drawing anything. A test writes pad state
// and pointer position, calls frame() for one update, then reads the stack, the work flags and the
// callbacks' fields. What the drawing would supply, such as the icons' boxes, is passed in by
// calling the callbacks directly. Work, grid, stack and callbacks belong to the fixture, while the
// pad, the screen shape and the save are globals that outlive it.
class CaravanMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The derived fixtures inherit this function and the framework calls it for each suite, so
        // the static keeps the master data from being loaded again. A failed boot returns before
        // the flag is set, and the next suite then tries once more.
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        booted = true;
    }
    void SetUp() override {
        work = caravantest::freshWork(grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        // A cell of -1 means no cell, for the targets here and for the balloon's cell below. The
        // first test relies on it when it checks that roll_cell is still -1.
        for (auto& c : work->target_cell) c[0] = c[1] = -1;
        work->roll_cell[0] = work->roll_cell[1] = -1;
        // The caravan stands at column 3, row 4. Later tests look for exactly these two numbers in
        // the saved cell, and the map jump test puts its event on the same grid cell.
        work->player_cell[0] = 3, work->player_cell[1] = 4;
        // Scale 1 is an icon at rest. The callback moves the scale step by step from its former
        // value, so it needs a sensible start before its first call.
        for (f32& f : icons.fScale) f = 1.0f;
        work->cb.pMenuTop = &icons;
        work->cb.pInfoBalloon = &balloon;
        gpCaravan_Work = work.get();
        // The pad, the no-save bit 0x8000 and the screen shape are globals that an earlier test
        // may have changed, so each test starts from a released pad, saving allowed and a 16:9
        // screen.
        app_wk.user_pad[0] = 0;
        klvwk.pad[0] = KLV_PAD{};
        app_wk.flag &= ~0x8000u;
        klvwk.wide = 1;
        MenuCsrPointer_Init(true);
    }
    // Some tests end with the screen at 4:3, so the shape is put back here. The stack is wound
    // down while work still exists, since the unique_ptr frees it only when the fixture itself is
    // destroyed.
    void TearDown() override {
        MenuCsrPointer_Term();
        klvwk.wide = 1;
        caravantest::leaveWork(task);
    }
    // Looks up the button's mask for the connected extension and writes it as newly pressed.
    // Nothing in frame() clears it, so the press counts again in each further frame until
    // release() or another write; some tests use this on purpose.
    void press(int btn) { klvwk.pad[0].pressed = appButtonMask(btn, wiiConGetExtension(0)); }
    // Clears the whole pad record, so held directions and stick input go along with the buttons.
    void release() { klvwk.pad[0] = KLV_PAD{}; }
    // The stack grows towards lower indices: entries[task.top] runs now and entries[task.top + 1]
    // is what it uncovers when it is popped. The tests read the planned order of steps this way.
    TASK_STEP top() const { return task.IsEmpty() ? nullptr : task.entries[task.top].step; }
    // The menu open on the stack with its opening played.
    void open_menu() {
        task.Push(Task_ControlMenu, nullptr);
        task.Update();
        // The menu's first update asks for its opening animation. No sprite player runs here to
        // finish it, so the request is cleared by hand, and the menu then takes input from the
        // next frame on.
        work->ui_request = 0;
        release();
    }
    void frame() { task.Update(); }
    // The icons' boxes as the drawn icons give them.
    void draw_icons() {
        // Left edges before the callback's own shift. On 16:9 it moves the first two icons 90 left
        // and the last two 90 right, so the boxes begin at 10, 110, 390 and 490, each 60 wide and
        // from 40 to 100 in height.
        const int x[4] = {100, 200, 300, 400};
        for (int k = 0; k < 4; k++) {
            char name[8];
            std::snprintf(name, sizeof name, "Icon0%d", k + 1);
            SSAL_PARTS p = part(name);
            PRIM_SPR q = box(x[k], 40, 60, 60);
            icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
        }
    }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    cTASK task;
    SSA::MENU_TOP::CSetCallback icons;
    SSA::INFO_BALLOON::CSetCallback balloon;
};

TEST_F(CaravanMenu, DecideOverNothingAsksForABalloonAndAgainClosesIt) {
    open_menu();
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_POINTER);
    EXPECT_EQ(work->ui_request & 0x200, 0u) << "the opening was asked for and has played";
    draw_icons();
    // This point lies below the icons' boxes, which end at y 100, so the decide goes to the map
    // and not to an icon.
    MenuCsrPointer_SetCsr(0, 320, 300);
    press(BTN_OK);
    frame();
    // the marker check that follows finds nothing: the request lapses and no balloon shows
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_MENU | CARAVAN_FLAG_ROLLOVER));
    EXPECT_EQ(work->roll_cell[0], -1);
    EXPECT_EQ(top(), Task_ControlMenu);
    // a balloon shown: the next decide ends it
    work->flag |= CARAVAN_FLAG_ROLLOVER;
    // The press from before is still in the pad, so this frame sees a second decide, now with a
    // balloon showing.
    frame();
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_ROLLOVER | CARAVAN_FLAG_MENU));
    // over an icon the balloon request goes
    work->flag |= CARAVAN_FLAG_MENU;
    release();
    // x comes to 130, inside the second icon's box, which runs from 110 to 170 after the 16:9
    // shift. No button is pressed, so hovering alone must drop the balloon request.
    MenuCsrPointer_SetCsr(0, 20 + 90 + 20, 60);
    frame();
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_MENU);
}

// The roster's sixteen face frames are copies of a wide-laid part placed on the grid that the
// marker parts give: on a 4:3 screen they move left once, with the panel, when they are drawn.
TEST_F(CaravanMenu, TheRostersFacesMoveWithTheirPanelOnA43Screen) {
    SSA::TEAM::CSetCallback roster;
    constexpr int kLayer = 3000;
    for (int wide : {1, 0}) {
        SCOPED_TRACE(wide);
        klvwk.wide = u8(wide);
        // Empties the ordering table on each pass, so that the sprites counted below come from
        // this screen shape alone.
        klvResetOT();
        klvSetSprtMend();
        // Three markers define the grid: FaceTop its origin, FaceX the step between columns and
        // FaceY the step between rows. Here both steps are 50, from 350 - 300 and from 150 - 100.
        for (const auto& [name, x, y] : {std::tuple{"FaceTop", 300, 100}, {"FaceX", 350, 100}, {"FaceY", 300, 150}}) {
            SSAL_PARTS p = part(name);
            PRIM_SPR q = box(x, y, 40, 40);
            roster.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
        }
        SSAL_PARTS p = part("FaceBase");
        PRIM_SPR q = box(10, 20, 40, 40);
        q.attr |= SPR_WIDE | SPR_FREE_POS | SPR_SUBPIXEL;  // as the sprite player hands a part over
        q.layer = kLayer;
        // A return of 1 tells the sprite player not to draw the part itself; the callback has
        // already queued its sixteen copies.
        EXPECT_EQ(roster.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q), 1);
        klvSetSprtMend();
        std::vector<ENTRY_PRM*> frames;
        // Walks the chain of tags on the test's layer. A tag points to an entry record, which can
        // hold several primitives, so the frames are gathered by primitive and not by tag. Address
        // 0 ends the chain.
        for (u32 a = klvsys.ot[kLayer].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* in = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            for (int i = 0; i < in->count; i++) frames.push_back(klvPtr<ENTRY_PRM>(in->prm) + i);
        }
        ASSERT_EQ(frames.size(), 16u);
        // four columns 50 apart from the marker's x, four rows 50 apart from its y
        f32 x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        // Takes the extremes of each frame's first corner. With sixteen frames counted above, the
        // outermost columns and rows show whether the grid has the right origin and spacing.
        for (const ENTRY_PRM* e : frames) {
            x0 = std::min(x0, e->xy[0][0]), x1 = std::max(x1, e->xy[0][0]);
            y0 = std::min(y0, e->xy[0][1]), y1 = std::max(y1, e->xy[0][1]);
        }
        // The base's own place adds to the marker's: 300 + 10 = 310 for the first column and three
        // steps of 50 more, 460, for the last. On 4:3 the grid stands 106 further left; a shift
        // applied twice would give -212 and fail.
        const f32 left = wide ? 0.0f : -106.0f;
        EXPECT_FLOAT_EQ(x0, 310.0f + left) << "the first column";
        EXPECT_FLOAT_EQ(x1, 460.0f + left) << "the last column";
        EXPECT_FLOAT_EQ(y0, 120.0f);
        EXPECT_FLOAT_EQ(y1, 270.0f);
    }
    // The queued entries are dropped so that no later test finds them in the table.
    klvResetOT();
}

TEST_F(CaravanMenu, MovingBetweenIconsSoundsOncePerChangeAndDecidesTheirScreens) {
    open_menu();
    draw_icons();
    // on 16:9 the first two icons stand 90 pixels left, the last two 90 right
    EXPECT_EQ(icons.nRect[0][0], 10);
    EXPECT_EQ(icons.nRect[2][0], 390);
    // The opening may have made sounds of its own, so counting starts here.
    nw4r::snd::SndHostClearLog();
    const struct {
        int x, hover;
        int sounds;
    } path[] = {{30, 0x1, 1}, {40, 0x1, 1}, {130, 0x2, 2}, {600, 0, 2}, {130, 0x2, 3}};
    for (const auto& p : path) {
        SCOPED_TRACE(p.x);
        MenuCsrPointer_SetCsr(0, p.x, 60);
        frame();
        EXPECT_EQ(icons.nHover, p.hover);
        EXPECT_EQ(started_sounds(), p.sounds);
    }
    EXPECT_EQ(icons.nActive & 0x2, 0x2);
    // One x inside each icon's box, with the two steps expected on top of the stack. The first
    // three icons play the menu out before their own step; the fourth puts its question straight
    // over the menu, which stays beneath for a refusal.
    const struct {
        int x;
        TASK_STEP first, below;
    } decide[] = {{30, Task_MenuOut, Task_EffectStartMatch},
                  {130, Task_MenuOut, Task_DispItemStart},
                  {400, Task_MenuOut, Task_DispInfoStart},
                  {500, Task_AskReturnBST, Task_ControlMenu}};
    for (const auto& d : decide) {
        SCOPED_TRACE(d.x);
        MenuCsrPointer_SetCsr(0, d.x, 60);
        press(BTN_OK);
        frame();
        EXPECT_EQ(top(), d.first);
        EXPECT_EQ(task.entries[task.top + 1].step, d.below);
        EXPECT_EQ(icons.nHover, 0);
        while (top() != Task_ControlMenu) task.Pop(true);
        release();
    }
}

TEST_F(CaravanMenu, SaveButtonNeedsSavingEasyButtonAlwaysWorks) {
    open_menu();
    // The button bits are written directly and stay set over the next two frames. Between those
    // frames only the no-save bit changes, so that bit alone decides whether the save question
    // opens.
    klvwk.pad[0].pressed = 0x2000;
    app_wk.flag |= 0x8000u;
    frame();
    EXPECT_EQ(top(), Task_ControlMenu);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_POINTER);
    app_wk.flag &= ~0x8000u;
    frame();
    EXPECT_EQ(top(), Task_AskSaveCaravan);
    // The work argument is not a pointer here but a help text number cast to one. The save
    // question shows that text again when it is refused, so the caller has to pass the number of
    // its own help.
    EXPECT_EQ(task.entries[task.top].work, reinterpret_cast<void*>(2628));
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_POINTER);
    // No frame runs between this pop and the check, so the pop itself has to give the uncovered
    // menu its pointer back.
    task.Pop(false);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_POINTER) << "uncovered, the pointer is back";
    const u32 was = u32(g_Savedata_Usr.flag);
    // Covers the four combinations of no-save and easy mode. Bit 0x2 of the saved flag means easy
    // mode is on, and it alone picks the step that opens; the no-save bit must make no difference.
    for (bool no_save : {true, false})
        for (bool easy : {false, true}) {
            app_wk.flag = no_save ? app_wk.flag | 0x8000u : app_wk.flag & ~0x8000u;
            g_Savedata_Usr.flag = easy ? was | 0x2 : was & ~0x2u;
            klvwk.pad[0].pressed = 0x1000;
            frame();
            EXPECT_EQ(top(), easy ? Task_EasyModeOff : Task_EasyModeOn);
            task.Pop(true);
        }
    g_Savedata_Usr.flag = was;
    app_wk.flag &= ~0x8000u;
}

// Pushed to a side of the screen with that direction held, the pointer stops there and the map
// pans, on both screen shapes; a direction held with the pointer away from that side does not pan.
TEST_F(CaravanMenu, AHeldDirectionPansOnlyAtAnEdge) {
    open_menu();
    const int margins[2] = {klvwk.deb_x, klvwk.deb_y};
    // The directions come in opposed pairs, 0x100 with 0x200 and 0x800 with 0x400. The last check
    // for each side swaps a direction for its partner.
    const u32 sides[] = {0x100, 0x200, 0x800, 0x400};
    for (const int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        klvwk.wide = s8(wide);
        klvwk.deb_x = wide ? 33 : 28, klvwk.deb_y = 10;  // the game's text margins
        // Read after the screen shape and margins are set, so the middle is that of the screen
        // being tested.
        const int cx = UtilityKit::getScreenSizeX() / 2;
        for (const u32 side : sides) {
            SCOPED_TRACE(side);
            // in the middle: no pan
            MenuCsrPointer_Start(0, 0x1018, cx, 240);
            // The speed is zeroed before each frame that is checked, so a value above 0 can come
            // only from that frame.
            work->pan_speed = 0.0f;
            klvwk.pad[0].held = side;
            frame();
            EXPECT_EQ(work->pan_speed, 0.0f) << "pointer in the middle";
            // pushed to that side, held against it
            for (int f = 0; f < 300; f++) MenuCsrPointer_Exec();
            int x = -1, y = -1;
            MenuCsrPointer_GetCsr(0, &x, &y);
            work->pan_speed = 0.0f;
            frame();
            EXPECT_GT(work->pan_speed, 0.0f) << "pointer stopped at " << x << "," << y;
            // the opposite direction there does not pan
            klvwk.pad[0].held = side == 0x100 ? 0x200 : side == 0x200 ? 0x100 : side == 0x800 ? 0x400 : 0x800;
            // Sets the pointer back to where it stopped, so the direction held is the one thing
            // that differs from the frame that panned.
            MenuCsrPointer_SetCsr(0, x, y);
            work->pan_speed = 0.0f;
            frame();
            EXPECT_EQ(work->pan_speed, 0.0f) << "the other way at " << x << "," << y;
            klvwk.pad[0].held = 0;
        }
    }
    // The margins are globals that the fixture does not reset, so the test puts them back itself.
    klvwk.deb_x = margins[0], klvwk.deb_y = margins[1];
}

TEST_F(CaravanMenu, IconBoxesOnAFourThreeScreenStandLeftOfTheDrawnIcon) {
    for (int wide : {1, 0}) {
        klvwk.wide = s8(wide);
        SSAL_PARTS p = part("Icon03");
        PRIM_SPR q = box(300, 40, 60, 60);
        // A return of 0 leaves the drawing to the sprite player. The callback changes q in place,
        // which is why the moved position can be read from it afterwards.
        EXPECT_EQ(icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q), 0);
        EXPECT_EQ(q.pos[0][0] / 16, wide ? 390 : 300) << "moved on 16:9 only";
        // On 16:9 part and box move together, from 300 to 390. On 4:3 the part stays at 300 but
        // the box is kept at 300 - 106 = 194, with its right edge at 254, so the pointer test and
        // the primitive use different positions.
        EXPECT_EQ(icons.nRect[2][0], wide ? 390 : 194);
        EXPECT_EQ(icons.nRect[2][2], wide ? 450 : 254);
    }
    // a hovered icon grows to 1.2 and pulses to at most 1.3; left, it shrinks back
    icons.nActive = icons.nHover = 0x4;
    f32 top_scale = 0.0f;
    for (int i = 0; i < 40; i++) {
        SSAL_PARTS p = part("Icon03");
        // A new primitive for every call: the callback scales the corners in place, so reusing one
        // would multiply the scales.
        PRIM_SPR q = box(300, 40, 60, 60);
        icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
        EXPECT_LE(icons.fScale[2], 1.3f + 1e-5f);
        // The growth has three calls to reach 1.2, so the lower bound holds from the third call
        // on. After that the pulse has to stay between 1.2 and 1.3.
        if (i >= 2) EXPECT_GE(icons.fScale[2], 1.2f - 1e-5f) << i;
        top_scale = std::fmax(top_scale, icons.fScale[2]);
        // the corners move out about the centre
        const int half = (q.pos[2][0] - q.pos[0][0]) / 2;
        // Half of 60 pixels is 480 sixteenths. At scale 1.2 the half width is therefore 576.
        // Taking the difference of opposite corners keeps the icon's place on the screen out of
        // the check.
        EXPECT_EQ(half, int(480 * icons.fScale[2])) << i;
    }
    EXPECT_GT(top_scale, 1.25f) << "it pulses";
    icons.nHover = 0;
    // Ten calls are enough for the icon to come back to exactly 1. Its active bit has to outlast
    // the hover until then and be clear at the end.
    for (int i = 0; i < 10; i++) {
        SSAL_PARTS p = part("Icon03");
        PRIM_SPR q = box(300, 40, 60, 60);
        icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
    }
    EXPECT_FLOAT_EQ(icons.fScale[2], 1.0f);
    EXPECT_EQ(icons.nActive, 0);
}

TEST_F(CaravanMenu, BalloonShowsSlotsAndIconsForItsToughness) {
    // Sends a fresh part through the balloon's callback and reports whether it returned 1, which
    // keeps the sprite player from drawing it.
    auto hidden = [&](const char* name) {
        SSAL_PARTS p = part(name);
        PRIM_SPR q = box(10, 10, 20, 20);
        return balloon.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q) == 1;
    };
    // With a toughness of 3 the five slots show and icons 4 and 5 are hidden; 5 shows everything.
    // With 0 the slots go too, so no empty row is left in the balloon.
    const struct {
        u16 toughness;
        bool slots;
        int icons;
    } cases[] = {{3, true, 3}, {0, false, 0}, {5, true, 5}};
    char name[32];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toughness);
        balloon.nToughness = c.toughness;
        for (int n = 1; n <= 5; n++) {
            std::snprintf(name, sizeof name, "toughness_slot_%02d", n);
            EXPECT_EQ(hidden(name), !c.slots);
            std::snprintf(name, sizeof name, "toughness_icon_%02d", n);
            EXPECT_EQ(hidden(name), n > c.icons) << n;
        }
    }
    balloon.nCorner = 0x11;
    EXPECT_TRUE(hidden("hige_LT"));
    EXPECT_FALSE(hidden("hige_RB"));
    // a single line without marks goes on the one-line part
    std::snprintf(balloon.szLine1, sizeof balloon.szLine1, "A");
    balloon.szLine2[0] = '\0';
    balloon.nToughness = 0;
    EXPECT_TRUE(hidden("text_dummy_row1of2"));
    EXPECT_TRUE(hidden("text_dummy_row2of2"));
    EXPECT_TRUE(hidden("text_dummy_row1of1"));  // drawn by the callback itself
    // The slot must be a shown one for the shift to be seen, and a toughness of 0 would hide it.
    // On 4:3 the part moves from 10 to 10 + 106 = 116.
    balloon.nToughness = 2;
    klvwk.wide = 0;
    SSAL_PARTS p = part("toughness_slot_01");
    PRIM_SPR q = box(10, 10, 20, 20);
    EXPECT_EQ(balloon.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q), 0);
    EXPECT_EQ(q.pos[0][0] / 16, 116) << "a shown part moves right on 4:3";
}

// ---- Leaving the map ----

class CaravanLeave : public CaravanMenu {
protected:
    // Answers the open question once it is open: moves to the item (1 yes, 2 no) and decides, or
    // cancels (-1).
    void answer(int item) {
        cPopup* p = static_cast<cPopup*>(work->popup);
        ASSERT_NE(p, nullptr);
        // Sets a full frame's step for the popup, so its opening and closing advance at a known
        // rate whatever value was left behind.
        klvwk.frames_f = 1.0f;
        // Input goes in on even passes only, with a released frame between, so each press is a new
        // one. For item 2 the cursor starts at 0: one pass moves down, and a later one decides at
        // cursor 1. The limit of 300 turns a popup that never closes into a failed check below,
        // not an endless loop.
        for (int i = 0; i < 300 && work->popup == p; i++) {
            release();
            if (p->sPhase == cPopup::PHASE_OPEN && i % 2 == 0) {
                if (item < 0) press(BTN_CANCEL);
                else if (p->nCursor == item - 1) press(BTN_OK);
                else klvwk.pad[0].stick_pressed = klvwk.pad[0].stick_repeat = p->nCursor < item - 1 ? PAD_DOWN : PAD_UP;
            }
            frame();
        }
        release();
        EXPECT_EQ(work->popup, nullptr) << "the question has closed";
    }
};

TEST_F(CaravanLeave, AMapJumpAcceptedMovesTheSaveAndEmptiesTheStack) {
    // The event under test is at index 1 because the grid cell's value is the event's index. The
    // cell is 3 + 10 * 4 = 43, where the caravan stands on a map ten cells wide. arg3 gives the
    // map to go to and arg4 the jump target there.
    std::vector<CARAVAN_EVENT_DATA> events(2);
    events[1].kind = CARAVAN_EV_OTHER;
    events[1].sub = CARAVAN_SUB_JUMP;
    events[1].arg3 = 2;
    events[1].arg4 = 7;
    work->event = events.data();
    work->event_num = 2;
    grid[3 + 10 * 4].value = 1;
    SV_CARAVAN& sv = caravan_sv();
    // The refusal goes first because it must leave the save on map 1; accepting moves it to map 2
    // and would spoil that check.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The saved cell starts as -1, so finding 3 and 4 later proves that it was written. That
        // happens as the question opens, before the answer, so it holds for both answers.
        sv.cell[0][0] = sv.cell[0][1] = -1;
        task.Push(Task_ControlPlayer, nullptr);
        task.Push(Task_AskJumpMap, nullptr);
        frame();
        cPopup* p = static_cast<cPopup*>(work->popup);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nCursor, 0) << "opens on its first choice, yes";
        // the question in the game's text encoding, as the message tables are
        EXPECT_NE(std::string(p->pItems[0].pText).find("\x82\xD6#R\x88\xDA\x93\xAE(\x82\xA2\x82\xC7\x82\xA4)\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"),
                  std::string::npos);
        EXPECT_EQ(sv.cell[0][0], 3);
        EXPECT_EQ(sv.cell[0][1], 4);
        answer(yes ? 1 : 2);
        EXPECT_EQ(sv.cur_map, yes ? 2 : 1);
        EXPECT_EQ(sv.jump_target, yes ? 7 : 0);
        // Flags are kept by map number less one, so map 2 is map_flags[1]. Only the accepted jump
        // may mark a position there as valid.
        EXPECT_EQ(u32(sv.map_flags[1]) & CARAVAN_MAP_POS_VALID, yes ? CARAVAN_MAP_POS_VALID : 0u);
        EXPECT_EQ(u32(sv.map_flags[0]) & CARAVAN_MAP_POS_VALID, 0u) << "not the map left";
        EXPECT_EQ(task.IsEmpty(), yes);
        task.Clear();
    }
}

TEST_F(CaravanLeave, TheReturnQuestionOpensOnYesAndRestoresTheHelpOnNo) {
    HelpBar_Init();
    for (bool no_save : {true, false}) {
        app_wk.flag = no_save ? app_wk.flag | 0x8000u : app_wk.flag & ~0x8000u;
        task.Push(Task_ControlPlayer, nullptr);
        task.Push(Task_AskReturnBST, reinterpret_cast<void*>(2));
        frame();
        cPopup* p = static_cast<cPopup*>(work->popup);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nCursor, 0) << "opens on yes";
        // Cancelling counts as no. The help that returns depends on saving: text 2627 without it
        // and 2626 with it.
        answer(-1);
        EXPECT_EQ(top(), Task_ControlPlayer);
        EXPECT_EQ(HelpBar_GetTextID(), caravan_pad_help(no_save ? 2627 : 2626));
        task.Clear();
    }
    app_wk.flag &= ~0x8000u;
    // yes: the cell is kept, the save runs first and the way back after it
    task.Push(Task_ControlMenu, nullptr);
    task.Push(Task_AskReturnBST, nullptr);
    frame();
    answer(1);
    // The save lies above the way back because the top of the stack runs first. In the other order
    // the map would be left before it was saved.
    EXPECT_EQ(top(), Task_SaveCaravan);
    EXPECT_EQ(task.entries[task.top + 1].step, Task_ReturnBST);
    EXPECT_EQ(caravan_sv().cell[0][0], 3);
    EXPECT_TRUE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_POS_VALID);
    HelpBar_Term();
}

}  // namespace

namespace {

// The fields start at -1, so a program change that never came shows up as a mismatch in the
// checks.
struct ChangeLog {
    int maph = -1, mapl = -1, flags = -1;
};
// The observers are lambdas without captures, held in a plain function pointer, so what they see
// has to go to a global.
ChangeLog g_change;

TEST_F(CaravanLeave, YesToTheReturnChangesToTheClubRoomOfTheSavedRoom) {
    auto* was = MCHGSet_Observer;
    g_change = {};
    MCHGSet_Observer = [](int h, int l, u8 f) { g_change = {h, l, f}; };
    task.Push(Task_ReturnBST, nullptr);
    frame();
    frame();
    MCHGSet_Observer = was;
    EXPECT_EQ(g_change.maph, 4);
    EXPECT_EQ(g_change.mapl, ClubroomEventManager::getMapLabel());
    EXPECT_EQ(g_change.flags, 15);
    EXPECT_EQ(top(), Task_ReturnBST) << "the program change ends it";
}

// Easy mode and the save.
class CaravanEasySave : public CaravanLeave {
protected:
    // Adds a main sprite with twelve animation slots built from the fixture's own arrays. No
    // player moves them forward; the tests set a slot's time themselves and see how the easy-mode
    // steps react.
    void SetUp() override {
        CaravanLeave::SetUp();
        main.pstPlay = slots;
        main.pstData = data;
        main.sSlotNum = 12;
        main.sPlayNum = 1;
        work->spr[CARAVAN_SPR_MAIN] = &main;
        work->cb.pInfo = &info;
        was = u32(g_Savedata_Usr.flag);
        HelpBar_Init();
    }
    void TearDown() override {
        HelpBar_Term();
        g_Savedata_Usr.flag = was;
        // slots and data are declared after main and so are destroyed before it. Clearing the
        // pointers keeps main from holding dead arrays, and work outlives main, so its pointer
        // goes too.
        work->spr[CARAVAN_SPR_MAIN] = nullptr;
        main.pstPlay = nullptr;
        main.pstData = nullptr;
        CaravanLeave::TearDown();
    }
    bool easy() const { return (u32(g_Savedata_Usr.flag) & 0x2) != 0; }
    // Puts a slot at a given frame as if it were playing. Slot times count in 32nds of a frame, so
    // frame 15 is 480. The whole slot is reset first, which also removes an earlier end flag.
    void slot_at(int slot, int frame, int end) {
        slots[slot] = SSA_PLAYSLOT{};
        slots[slot].lTime = frame * 32;
        slots[slot].lEndTime = end * 32;
        slots[slot].ulFlags = SSA_PLAY;
    }

    CSprAnim main;
    SSA_PLAYSLOT slots[12] = {};
    SSADATA data[12] = {};
    SSA::INFO::CSetCallback info;
    u32 was = 0;
};

TEST_F(CaravanEasySave, OnAtTheAnimationsLastFrameOffAtOnce) {
    g_Savedata_Usr.flag = was & ~0x2u;
    task.Push(Task_ControlMenu, nullptr);
    task.Push(Task_EasyModeOn, nullptr);
    frame();
    ASSERT_NE(work->popup, nullptr);
    const struct {
        int frame;
        bool on;
        s32 offset;
    } on[] = {{0, false, 0}, {15, false, -23 * 16}, {28, false, -42 * 16}, {29, true, -736}};
    for (const auto& c : on) {
        SCOPED_TRACE(c.frame);
        slot_at(10, c.frame, 30);
        frame();
        EXPECT_EQ(easy(), c.on);
        EXPECT_EQ(info.nOffsetX, c.offset);
    }
    // The end of the animation alone does not finish the step. It also waits for the popup, so the
    // stack stays unchanged until the answer.
    slots[10].ulFlags = SSA_END;
    frame();
    EXPECT_EQ(top(), Task_EasyModeOn) << "the popup is still open";
    answer(1);
    EXPECT_EQ(top(), Task_ControlMenu);
    EXPECT_EQ(HelpBar_GetTextID(), caravan_pad_help(2628));
    // off: at once, and the panel slides back
    task.Push(Task_EasyModeOff, nullptr);
    frame();
    EXPECT_FALSE(easy());
    // The way back uses slot 11, where the way on used slot 10. Halfway through, the panel is
    // again 23 pixels out, now on its way to 0.
    slot_at(11, 15, 30);
    frame();
    EXPECT_EQ(info.nOffsetX, -23 * 16);
    slots[11].ulFlags = SSA_END;
    answer(1);
    EXPECT_EQ(info.nOffsetX, 0);
    EXPECT_EQ(top(), Task_ControlMenu);
}

TEST_F(CaravanEasySave, TheSaveQuestionOpensOnYesAndANoWritesNothing) {
    SV_CARAVAN& sv = caravan_sv();
    // With -1 in the saved cell, a refusal that still wrote the position would be noticed.
    sv.cell[0][0] = sv.cell[0][1] = -1;
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2626));
    frame();
    ASSERT_NE(work->popup, nullptr);
    EXPECT_EQ(static_cast<cPopup*>(work->popup)->nCursor, 0) << "on yes";
    EXPECT_EQ(HelpBar_GetTextID(), caravan_pad_help(2531));
    answer(-1);
    EXPECT_EQ(top(), Task_ControlPlayer);
    EXPECT_EQ(sv.cell[0][0], -1) << "nothing written";
    EXPECT_EQ(u32(sv.map_flags[0]), 0u);
    EXPECT_EQ(HelpBar_GetTextID(), caravan_pad_help(2626)) << "the help text back";
    task.Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2628));
    frame();
    // On yes the help text number is passed on to the save step, which takes the question's place
    // above the step that asked.
    answer(1);
    EXPECT_EQ(top(), Task_SaveCaravan);
    EXPECT_EQ(task.entries[task.top].work, reinterpret_cast<void*>(2628));
    EXPECT_EQ(task.entries[task.top + 1].step, Task_ControlPlayer);
}

// ---- The menu's screens: team information, item use and map select ----

void idle_step(int, void*) {}

// Adds a roster for the team, item and map screens. The same players are kept in two lists: the
// saved room team, which may hold supporters, and side 0, which leaves them out. An index in one
// list therefore need not match the other. The save fields changed here are copied in SetUp and
// put back in TearDown.
class CaravanScreens : public CaravanLeave {
protected:
    void SetUp() override {
        CaravanLeave::SetUp();
        saved_list = app_wk.plydef_list[0];
        std::memset(static_cast<void*>(side), 0, sizeof side);
        app_wk.plydef_list[0] = reinterpret_cast<u8*>(side);
        saved_team = g_Savedata_Usr.team;
        for (int i = 18; i <= 27; i++) saved_items[i - 18] = Savedata_GetItemNum(i);
        roster.nMarked = -1;
        work->cb.pTeam = &roster;
        work->cb.pMapSelect = &mapsel;
        status = new stStatusWindow();
        status->initState(0xF1B);
        work->status_win = status;
        // the sample's first players, none a supporter
        for (s32 id = 1; id <= PLYDEF_ID_MAX && int(ids.size()) < 12; id++) {
            const PLAYER_DEF* d = GetPlayerDefMaster(id);
            if (d != nullptr && s32(d->ply_id) == id && !ChkPlyIDToSupporter(id)) ids.push_back(id);
        }
        for (s32 id = 1; id <= PLYDEF_ID_MAX && supporter == 0; id++)
            if (ChkPlyIDToSupporter(id)) supporter = id;
        // A fatal failure here skips the test's body, so no test runs with too few players.
        ASSERT_EQ(ids.size(), 12u);
        ASSERT_NE(supporter, 0);
        HelpBar_Init();
    }
    void TearDown() override {
        HelpBar_Term();
        delete status;
        app_wk.plydef_list[0] = saved_list;
        g_Savedata_Usr.team = saved_team;
        for (int i = 18; i <= 27; i++) Savedata_SetItemNum(i, saved_items[i - 18]);
        CaravanLeave::TearDown();
    }
    // A room team of these ids (0 a supporter), the member at `lead` leading; side 0 as the map
    // builds it (supporters take no slot), with status pages.
    void team(std::initializer_list<int> which, int lead) {
        SV_TEAM_INFO& t = g_Savedata_Usr.team;
        for (SV_TEAM_MEMBER& m : t.member) m = SV_TEAM_MEMBER{};
        std::memset(static_cast<void*>(side), 0, sizeof side);
        // Two counters, because a supporter takes a place in the room team but no slot on side 0.
        // With {1, 0, 2} the third member, index 2, lands in slot 1.
        int n = 0, slot = 0;
        for (int k : which) {
            const s32 id = k == 0 ? supporter : ids[size_t(k - 1)];
            t.member[n].player = u32(id);
            // The lead is marked in both lists, by 0x8 in the room team and by PLYDEF_SHOW_MARK on
            // side 0. The code under test has to keep the two in step.
            t.member[n].flags = n == lead ? 0x8 : 0;
            if (k != 0) {
                side[slot].ply_id = id;
                side[slot].flags = n == lead ? u32(PLYDEF_SHOW_MARK) : 0u;
                slot++;
            }
            n++;
        }
        // The status pages are built from the lists, so this comes after both are filled.
        caravan_regist_pages(false);
    }
    s32 member_id(int n) const { return s32(g_Savedata_Usr.team.member[n].player.get()); }
    s32 member_flags(int n) const { return g_Savedata_Usr.team.member[n].flags.get(); }
    // Sets the ten item counts, 18 to 27, to zero before giving one of each listed item, then
    // rebuilds the roster's list so that it agrees with the save.
    void list(std::initializer_list<int> items) {
        for (int i = 18; i <= 27; i++) Savedata_SetItemNum(i, 0);
        for (int i : items) Savedata_SetItemNum(i, 1);
        roster.nListNum = caravan_owned_items(roster.nList);
    }

    PLAYER_DEF side[20];
    u8* saved_list = nullptr;
    SV_TEAM_INFO saved_team{};
    long saved_items[10] = {};
    std::vector<s32> ids;
    s32 supporter = 0;
    stStatusWindow* status = nullptr;
    SSA::TEAM::CSetCallback roster;
    SSA::MAP_SELECT::CSetCallback mapsel;
};

TEST_F(CaravanScreens, ASwapWithSlotZeroChangesTheLeadInBothListsAndOtherSwapsDoNot) {
    // The lead starts at slot 1, which the swap of 3 and 0 does not touch. The swap must therefore
    // clear the mark of a third player as well as set the new one.
    team({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);
    caravan_swap_players(3, 0);
    EXPECT_EQ(s32(side[0].ply_id), ids[3]) << "the former slot-3 player leads";
    EXPECT_EQ(s32(side[3].ply_id), ids[0]);
    EXPECT_EQ(member_id(0), ids[3]);
    EXPECT_EQ(member_id(3), ids[0]);
    EXPECT_TRUE(u32(side[0].flags) & PLYDEF_SHOW_MARK);
    EXPECT_EQ(member_flags(0) & 0x8, 0x8);
    for (int k = 1; k < 10; k++) {
        EXPECT_FALSE(u32(side[k].flags) & PLYDEF_SHOW_MARK) << k;
        EXPECT_EQ(member_flags(k) & 0x8, 0) << k;
    }
    caravan_swap_players(4, 9);
    EXPECT_EQ(s32(side[0].ply_id), ids[3]) << "the lead stays";
    EXPECT_EQ(s32(side[4].ply_id), ids[9]);
    EXPECT_EQ(member_id(9), ids[4]);
    EXPECT_EQ(member_flags(0) & 0x8, 0x8);
}

TEST_F(CaravanScreens, ASupporterKeepsItsFlagsAndTheSameTwoPlayersSwapInBothLists) {
    team({1, 0, 2, 3, 4}, 0);
    // Gives the supporter the lead's bit 0x8 too, so a swap that cleared that bit for the whole
    // room team would be caught.
    g_Savedata_Usr.team.member[1].flags = 0x8 | 0x2000;
    // side 0: 1, 2, 3, 4; the room team: 1, supporter, 2, 3, 4
    caravan_swap_players(0, 2);
    EXPECT_EQ(s32(side[0].ply_id), ids[2]);
    // Slot 2 on side 0 holds the third player, who is at index 3 of the room team because of the
    // supporter. Swapping by index would have moved the wrong member.
    EXPECT_EQ(member_id(0), ids[2]) << "found by id, not by index";
    EXPECT_EQ(member_id(3), ids[0]);
    EXPECT_EQ(member_id(1), supporter);
    EXPECT_EQ(member_flags(1), 0x8 | 0x2000) << "the supporter's flags kept";
    EXPECT_EQ(member_flags(0) & 0x8, 0x8);
    EXPECT_EQ(member_flags(3) & 0x8, 0);
}

TEST_F(CaravanScreens, TheSwapStepChangesTheLeadOnlyWithSlotZero) {
    team({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);
    const struct {
        int marked, cursor;
        bool change;
    } cases[] = {{3, 0, true}, {0, 5, true}, {4, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.marked << "," << c.cursor);
        // The cases run on the same team without a reset, so the lead differs from case to case:
        // slot 1's player before the first, and the former slot 3 player before the second. It is
        // read here, ahead of the swap, because the next step is given the old lead's id.
        const s32 lead = [&] {
            for (const PLAYER_DEF& d : side)
                if (u32(d.flags) & PLYDEF_SHOW_MARK) return s32(d.ply_id);
            return 0;
        }();
        task.Push(Task_DispInfo, nullptr);
        task.Push(Task_SelectChangePlayer, nullptr);
        roster.nMarked = c.marked, roster.nCursor = c.cursor;
        // Lets the step run once without input, so the press that follows reaches a step already
        // under way.
        frame();
        press(BTN_OK);
        frame();
        release();
        EXPECT_EQ(roster.nMarked, -1);
        if (c.change) {
            ASSERT_EQ(top(), Task_ChangeCtrlPlayerPre);
            EXPECT_EQ(task.entries[task.top].work, reinterpret_cast<void*>(intptr_t(lead))) << "the lead before the swap";
            EXPECT_EQ(task.entries[task.top + 1].step, Task_ChangeCtrlPlayer);
        } else {
            EXPECT_EQ(top(), Task_DispInfo);
        }
        EXPECT_EQ(status->pageCount, 10) << "the pages made again";
        task.Clear();
    }
}

TEST_F(CaravanScreens, DecideAndStatusOnAnEmptySlotDoNothing) {
    team({1, 2, 3, 4, 5}, 0);
    task.Push(Task_DispInfo, nullptr);
    frame();
    for (int btn : {BTN_OK, BTN_STATUS}) {
        // Five players fill slots 0 to 4, so slot 7 is empty and slot 2 is taken. The same button
        // on both shows that the slot, and not the button, caused the refusal.
        roster.nCursor = 7;
        press(btn);
        frame();
        release();
        EXPECT_EQ(top(), Task_DispInfo) << btn;
        roster.nCursor = 2;
        press(btn);
        frame();
        release();
        EXPECT_EQ(top(), btn == BTN_OK ? Task_DispWaza : Task_DispKizuna);
        task.Pop(true);
    }
}

TEST_F(CaravanScreens, TheItemListScrollsAtTheSixthAndWrapsOnlyOnAPress) {
    // The selected item is top + sel, with six rows in view. Of seven items, down from row 4
    // scrolls to top 1 while more lie below; at top 1 the selection then goes on to row 5. There a
    // held repeat stops and a fresh press wraps to the first. Up scrolls in the same way at row 1.
    const struct {
        int count, top, sel;
        u32 repeat, pressed;
        int top2, sel2;
        bool moved;
    } cases[] = {
        {7, 0, 3, PAD_DOWN, 0, 0, 4, true},          {7, 0, 4, PAD_DOWN, 0, 1, 4, true},
        {7, 1, 4, PAD_DOWN, 0, 1, 5, true},          {7, 1, 5, PAD_DOWN, 0, 1, 5, false},
        {7, 1, 5, PAD_DOWN, PAD_DOWN, 0, 0, true},   {7, 0, 0, PAD_UP, 0, 0, 0, false},
        {7, 0, 0, PAD_UP, PAD_UP, 1, 5, true},       {7, 1, 1, PAD_UP, 0, 0, 1, true},
        {7, 1, 0, PAD_UP, 0, 0, 0, true},            {3, 0, 2, PAD_DOWN, PAD_DOWN, 0, 0, true},
        {3, 0, 0, PAD_UP, PAD_UP, 0, 2, true},       {1, 0, 0, PAD_DOWN, PAD_DOWN, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " items at " << c.top << "+" << c.sel);
        s32 t = c.top, s = c.sel;
        // The result tells whether anything changed. With one item a wrap comes back to the same
        // place and counts as no move.
        EXPECT_EQ(caravan_item_list_move(c.count, &t, &s, c.repeat, c.pressed), c.moved);
        EXPECT_EQ(t, c.top2);
        EXPECT_EQ(s, c.sel2);
    }
}

TEST_F(CaravanScreens, UsingTheLastCopyClosesTheGapAndKeepsTheSelectionInRange) {
    // After an item goes, six or fewer fit without scrolling, so top returns to 0. The row is kept
    // where it still exists: row 2 of three items becomes row 1 of two, while row 5 of seven stays
    // as row 5 of six. An emptied list gives zeros.
    const struct {
        std::initializer_list<int> owned;
        int top, sel, used;
        int count, top2, sel2;
    } cases[] = {{{18, 20, 21}, 0, 2, 21, 2, 0, 1}, {{18, 19, 20, 21, 22, 23, 24}, 1, 5, 24, 6, 0, 5},
                 {{18, 19, 20, 21, 22, 23, 24}, 1, 2, 20, 6, 0, 2}, {{22}, 0, 0, 22, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        list(c.owned);
        roster.nListTop = c.top, roster.nSelect = c.sel;
        task.Push(Task_DispItem, nullptr);
        frame();
        Savedata_SetItemNum(c.used, 0);
        // Covering the list with a step that does nothing and popping it acts out the return from
        // using an item. No frame follows, so the list has to be rebuilt as it is uncovered.
        task.Push(idle_step, nullptr);
        task.Pop(false);
        EXPECT_EQ(roster.nListNum, c.count);
        EXPECT_EQ(roster.nListTop, c.top2);
        EXPECT_EQ(roster.nSelect, c.sel2);
        task.Clear();
    }
}

TEST_F(CaravanScreens, ItemsGoToTheirOwnStepsOnDecide) {
    team({1, 2, 3}, 0);
    const struct {
        int item;
        TASK_STEP first;
    } cases[] = {{18, Task_DispItemDecide}, {24, Task_DispItemDecide}, {25, Task_DispItemConfirmEndingUse},
                 {26, Task_DispItemSelectNotUse}, {27, Task_DispItemSelectNotUse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        list({c.item});
        roster.nListTop = roster.nSelect = 0;
        task.Push(Task_DispItem, nullptr);
        frame();
        press(BTN_OK);
        frame();
        release();
        EXPECT_EQ(top(), c.first);
        if (c.item <= 24) {
            EXPECT_EQ(work->use_kind, c.item == 24 ? 6 : 0);
            // The amounts are four bytes apart from 0x227C, in item order: item 18 reads 0x227C
            // and item 24 reads 0x2294.
            EXPECT_EQ(work->use_amount, caravan_param(0x227C + 4 * (c.item - 18)));
            EXPECT_EQ(task.entries[task.top + 1].step, Task_DispItemStatusIn);
            EXPECT_EQ(task.entries[task.top + 2].step, Task_DispItemSelectPlayer);
        }
        if (c.item >= 26) {
            // Items 26 and 27 open a refusal. This frame brings it up, since answer() needs an
            // open popup to work on.
            frame();
            answer(1);
            EXPECT_EQ(top(), Task_DispItem) << "refused before a player is chosen";
        }
        EXPECT_EQ(Savedata_GetItemNum(c.item), 1) << "nothing taken";
        task.Clear();
        // Clearing the stack is not enough between cases; a question still open is closed too, so
        // the next item starts without one.
        caravan_question_close();
    }
}

TEST_F(CaravanScreens, APlayerAtHisMaximumIsRefusedAndARaiseEndsAtTheMaximum) {
    team({1, 2, 3}, 0);
    u8* rec = reinterpret_cast<u8*>(Savedata_getPlayerData(ids[0]));
    ASSERT_NE(rec, nullptr);
    // parameter 0 at its maximum: refused, the item kept
    rec[10] = rec[11] = 70;
    // The record was changed behind the roster's back, so the pages are made again from the new
    // values.
    caravan_regist_pages(false);
    list({18});
    work->use_kind = 0, work->use_amount = 10;
    roster.nCursor = 0;
    task.Push(Task_DispItem, nullptr);
    frame();
    task.Push(Task_DispItemSelectPlayer, nullptr);
    frame();
    EXPECT_FALSE(work->use_ok);
    press(BTN_OK);
    frame();
    release();
    EXPECT_EQ(top(), Task_DispItemSelectNotUse);
    EXPECT_EQ(task.entries[task.top + 1].step, Task_DispItemSelectPlayer) << "the choice again after the refusal";
    frame();
    answer(1);
    EXPECT_EQ(Savedata_GetItemNum(18), 1);
    EXPECT_EQ(rec[10], 70);
    task.Clear();
    // raises: never past the maximum, even where a byte would wrap
    const struct {
        int kind, cur, max, amount, now;
    } raises[] = {{0, 40, 60, 8, 48}, {0, 55, 60, 8, 60}, {0, 250, 255, 20, 255}, {6, 30, 40, 20, 40}, {5, 10, 10, 5, 10}};
    // Gives, for each kind, the place of its current value in the player's record, with the
    // maximum in the next byte. The places do not follow the order of the kinds: kind 0 is at 10,
    // kind 3 at 16 and kind 6 at 8.
    const int at[7] = {10, 14, 18, 16, 20, 12, 8};
    for (const auto& r : raises) {
        SCOPED_TRACE(::testing::Message() << r.kind << " " << r.cur << "+" << r.amount);
        rec[at[r.kind]] = u8(r.cur), rec[at[r.kind] + 1] = u8(r.max);
        EXPECT_EQ(caravan_raise_param(ids[0], r.kind, r.amount), r.now);
        EXPECT_EQ(rec[at[r.kind]], r.now);
        EXPECT_EQ(rec[at[r.kind] + 1], r.max);
    }
}

TEST_F(CaravanScreens, TheEndingItemFadesOutAndStartsTheStaffRollWithTheRoomTeam) {
    team({1, 2, 3, 4}, 2);
    list({25});
    g_Savedata_Usr.team.member[0].flags = 0x1;           // on the bench
    g_Savedata_Usr.team.member[1].flags = 0x2000;        // the key player
    task.Push(Task_DispItem, nullptr);
    task.Push(Task_DispItemConfirmEndingUse, nullptr);
    frame();
    // Zeroed so that the 60 checked below must have been set by the step.
    app_wk.fadeout_frames = 0;
    answer(1);
    ASSERT_EQ(top(), Task_FadeOut);
    EXPECT_EQ(task.entries[task.top + 1].step, Task_DispItemEndingUse);
    EXPECT_EQ(app_wk.fadeout_frames, 60);
    EXPECT_EQ(Savedata_GetItemNum(25), 1) << "the ending item is not used up";
    // Throws the fade away without playing it, so the ending step is on top for the next frame.
    task.Pop(true);
    auto* was = MCHGSet_Observer;
    g_change = {};
    MCHGSet_Observer = [](int h, int l, u8 f) { g_change = {h, l, f}; };
    app_wk.flag &= ~u32(APPF_MCHG);
    frame();
    MCHGSet_Observer = was;
    app_wk.flag &= ~u32(APPF_MCHG);
    EXPECT_EQ(g_change.maph, 2);
    EXPECT_EQ(g_change.mapl, 8);
    EXPECT_EQ(g_change.flags, 3);
    EXPECT_EQ(match_setting.game_mode, 7);
    // the players first, the bench after them
    const s32 order[4] = {ids[1], ids[2], ids[3], ids[0]};
    for (int k = 0; k < 4; k++) EXPECT_EQ(s32(side[k].ply_id), order[k]) << k;
    EXPECT_EQ(s32(side[4].ply_id), 0);
    EXPECT_EQ(u32(side[0].flags), u32(PLYDEF_KEYMAN));
    EXPECT_EQ(u32(side[1].flags), u32(PLYDEF_SHOW_MARK));
    EXPECT_EQ(u32(side[3].flags), 0u);
}

TEST_F(CaravanScreens, TheMapSelectWrapsRefusesTheCurrentMapAndSavesTheCellItLeaves) {
    for (const auto& c : {std::pair<int, TASK_STEP>{1, Task_SelectMapL}, std::pair<int, TASK_STEP>{3, Task_SelectMapR}}) {
        mapsel.nMap = c.first;
        task.Push(Task_SelectMap, nullptr);
        task.Push(c.second, nullptr);
        // One frame for each step's start and one for its end. The carousel has three maps, so
        // left from 1 gives 3 and right from 3 gives 1.
        frame();
        frame();
        EXPECT_EQ(top(), Task_SelectMap);
        EXPECT_EQ(mapsel.nMap, c.first == 1 ? 3 : 1);
        task.Clear();
    }
    // OK on the map the caravan stands on: refused, the carousel stays
    mapsel.nMap = 1;
    task.Push(Task_SelectMap, nullptr);
    press(BTN_OK);
    frame();
    EXPECT_EQ(top(), Task_SelectMap);
    // another map: the cell left is kept valid, then save, fade-out and the change, in that order
    mapsel.nMap = 2;
    frame();
    release();
    ASSERT_EQ(top(), Task_SelectMapDecide);
    frame();
    EXPECT_EQ(top(), Task_SaveCaravan);
    EXPECT_EQ(task.entries[task.top + 1].step, Task_FadeOut);
    EXPECT_EQ(task.entries[task.top + 2].step, Task_SelectMapChangeMap);
    const SV_CARAVAN& sv = caravan_sv();
    EXPECT_EQ(sv.cell[0][0], 3);
    EXPECT_EQ(sv.cell[0][1], 4);
    EXPECT_TRUE(u32(sv.map_flags[0]) & CARAVAN_MAP_POS_VALID);
    task.Clear();
    auto* was = MCHGSet_Observer;
    g_change = {};
    MCHGSet_Observer = [](int h, int l, u8 f) { g_change = {h, l, f}; };
    // Cleared before the step and again after it, so the change-of-program bit does not carry over
    // into this test or out of it.
    app_wk.flag &= ~u32(APPF_MCHG);
    task.Push(Task_SelectMapChangeMap, nullptr);
    frame();
    MCHGSet_Observer = was;
    app_wk.flag &= ~u32(APPF_MCHG);
    EXPECT_EQ(caravan_sv().cur_map, 2);
    EXPECT_EQ(g_change.maph, 492);
    EXPECT_EQ(g_change.mapl, 0);
    EXPECT_EQ(g_change.flags, 11);
}

TEST_F(CaravanScreens, TheLeadChangeWaitsForTheRoomsLoaderBeforeReleasingAModel) {
    team({1, 2, 3}, 0);
    SV_CARAVAN& sv = caravan_sv();
    sv.cell[0][0] = sv.cell[0][1] = -1;
    task.Push(Task_DispInfo, nullptr);
    task.Push(Task_ChangeCtrlPlayerPre, reinterpret_cast<void*>(intptr_t(ids[1])));
    // the room's loader shown as running
    OSThread& worker = ClubroomThread::getInstance()->thread.thread;
    const auto was = worker.state;
    worker.state = OS_THREAD_STATE_RUNNING;
    ASSERT_TRUE(ClubroomThread::isExec());
    // Three frames show a real wait: the step stays on top and the saved cell is still -1. Once
    // the loader is idle again, a single frame finishes it.
    for (int f = 0; f < 3; f++) frame();
    EXPECT_EQ(top(), Task_ChangeCtrlPlayerPre) << "waits";
    EXPECT_EQ(sv.cell[0][0], -1) << "nothing done yet";
    worker.state = was;
    frame();
    EXPECT_EQ(top(), Task_DispInfo);
    EXPECT_EQ(sv.cell[0][0], 3) << "the character's cell kept for the new one";
    EXPECT_EQ(sv.cell[0][1], 4);
}

}  // namespace
