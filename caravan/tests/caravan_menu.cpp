// The in-map menu under a scripted pointer: balloons asked for and closed, icons hovered and
// decided, the save and easy-mode buttons, edge panning and the panels' parts; the questions that
// leave the map for another map or for the club room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "clubroom/clubroom_event_manager.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/nw4r/snd/snd_host.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace {

int started_sounds() {
    int n = 0;
    for (const auto& e : nw4r::snd::SndHostLog()) n += e.op == nw4r::snd::SNDLOG_START;
    return n;
}

SSAL_PARTS part(const char* name) {
    SSAL_PARTS p{};
    std::snprintf(p.szName, sizeof p.szName, "%s", name);
    return p;
}
// A part's primitive in four-corner form over (x, y, w, h) pixels.
PRIM_SPR box(int x, int y, int w, int h) {
    PRIM_SPR q{};
    q.col = 0xFF808080u;
    const int c[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    for (int k = 0; k < 4; k++) q.pos[k][0] = s16(c[k][0] * 16), q.pos[k][1] = s16(c[k][1] * 16);
    return q;
}

class CaravanMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        booted = true;
    }
    void SetUp() override {
        work = caravantest::freshWork(grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        for (auto& c : work->target_cell) c[0] = c[1] = -1;
        work->roll_cell[0] = work->roll_cell[1] = -1;
        work->player_cell[0] = 3, work->player_cell[1] = 4;
        for (f32& f : icons.fScale) f = 1.0f;
        work->cb.pMenuTop = &icons;
        work->cb.pInfoBalloon = &balloon;
        gpCaravan_Work = work.get();
        app_wk.user_pad[0] = 0;
        klvwk.pad[0] = KLV_PAD{};
        app_wk.flag &= ~0x8000u;
        klvwk.wide = 1;
        MenuCsrPointer_Init(true);
    }
    void TearDown() override {
        MenuCsrPointer_Term();
        gpCaravan_Work = nullptr;
        klvwk.pad[0] = KLV_PAD{};
        klvwk.wide = 1;
        MEMFree(task.entries);
    }
    void press(int btn) { klvwk.pad[0].pressed = appButtonMask(btn, wiiConGetExtension(0)); }
    void release() { klvwk.pad[0] = KLV_PAD{}; }
    TASK_STEP top() const { return task.IsEmpty() ? nullptr : task.entries[task.top].step; }
    // The menu open on the stack with its opening played.
    void open_menu() {
        task.Push(Task_ControlMenu, nullptr);
        task.Update();
        work->ui_request = 0;
        release();
    }
    void frame() { task.Update(); }
    // The icons' boxes as the drawn icons give them.
    void draw_icons() {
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
    MenuCsrPointer_SetCsr(0, 320, 300);
    press(BTN_OK);
    frame();
    // the marker check that follows finds nothing: the request lapses and no balloon shows
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_MENU | CARAVAN_FLAG_ROLLOVER));
    EXPECT_EQ(work->roll_cell[0], -1);
    EXPECT_EQ(top(), Task_ControlMenu);
    // a balloon shown: the next decide ends it
    work->flag |= CARAVAN_FLAG_ROLLOVER;
    frame();
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_ROLLOVER | CARAVAN_FLAG_MENU));
    // over an icon the balloon request goes
    work->flag |= CARAVAN_FLAG_MENU;
    release();
    MenuCsrPointer_SetCsr(0, 20 + 90 + 20, 60);
    frame();
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_MENU);
}

TEST_F(CaravanMenu, MovingBetweenIconsSoundsOncePerChangeAndDecidesTheirScreens) {
    open_menu();
    draw_icons();
    // on 16:9 the first two icons stand 90 pixels left, the last two 90 right
    EXPECT_EQ(icons.nRect[0][0], 10);
    EXPECT_EQ(icons.nRect[2][0], 390);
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
    klvwk.pad[0].pressed = 0x2000;
    app_wk.flag |= 0x8000u;
    frame();
    EXPECT_EQ(top(), Task_ControlMenu);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_POINTER);
    app_wk.flag &= ~0x8000u;
    frame();
    EXPECT_EQ(top(), Task_AskSaveCaravan);
    EXPECT_EQ(task.entries[task.top].work, reinterpret_cast<void*>(2628));
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_POINTER);
    task.Pop(false);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_POINTER) << "uncovered, the pointer is back";
    const u32 was = u32(g_Savedata_Usr.flag);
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

TEST_F(CaravanMenu, AHeldDirectionPansOnlyAtAnEdge) {
    open_menu();
    klvwk.scr_x = klvwk.scr_y = 0;
    klvwk.scr_w = 640, klvwk.scr_h = 480;
    const struct {
        int x, y;
        u32 held;
        bool pans;
    } cases[] = {{320, 240, 0x100, false}, {10, 240, 0x100, true},  {10, 240, 0x200, false},
                 {575, 240, 0x200, true},  {320, 10, 0x800, true},  {320, 420, 0x400, true},
                 {320, 417, 0x400, false}, {10, 240, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.held);
        work->pan_speed = 0.0f;
        MenuCsrPointer_SetCsr(0, c.x, c.y);
        klvwk.pad[0].held = c.held;
        frame();
        EXPECT_EQ(work->pan_speed > 0.0f, c.pans);
    }
}

TEST_F(CaravanMenu, IconBoxesOnAFourThreeScreenStandLeftOfTheDrawnIcon) {
    for (int wide : {1, 0}) {
        klvwk.wide = s8(wide);
        SSAL_PARTS p = part("Icon03");
        PRIM_SPR q = box(300, 40, 60, 60);
        EXPECT_EQ(icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q), 0);
        EXPECT_EQ(q.pos[0][0] / 16, wide ? 390 : 300) << "moved on 16:9 only";
        EXPECT_EQ(icons.nRect[2][0], wide ? 390 : 194);
        EXPECT_EQ(icons.nRect[2][2], wide ? 450 : 254);
    }
    // a hovered icon grows to 1.2 and pulses to at most 1.3; left, it shrinks back
    icons.nActive = icons.nHover = 0x4;
    f32 top_scale = 0.0f;
    for (int i = 0; i < 40; i++) {
        SSAL_PARTS p = part("Icon03");
        PRIM_SPR q = box(300, 40, 60, 60);
        icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
        EXPECT_LE(icons.fScale[2], 1.3f + 1e-5f);
        if (i >= 2) EXPECT_GE(icons.fScale[2], 1.2f - 1e-5f) << i;
        top_scale = std::fmax(top_scale, icons.fScale[2]);
        // the corners move out about the centre
        const int half = (q.pos[2][0] - q.pos[0][0]) / 2;
        EXPECT_EQ(half, int(480 * icons.fScale[2])) << i;
    }
    EXPECT_GT(top_scale, 1.25f) << "it pulses";
    icons.nHover = 0;
    for (int i = 0; i < 10; i++) {
        SSAL_PARTS p = part("Icon03");
        PRIM_SPR q = box(300, 40, 60, 60);
        icons.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q);
    }
    EXPECT_FLOAT_EQ(icons.fScale[2], 1.0f);
    EXPECT_EQ(icons.nActive, 0);
}

TEST_F(CaravanMenu, BalloonShowsSlotsAndIconsForItsToughness) {
    auto hidden = [&](const char* name) {
        SSAL_PARTS p = part(name);
        PRIM_SPR q = box(10, 10, 20, 20);
        return balloon.CallbackFunction(&p, nullptr, 0, 0, 1.0f, &q) == 1;
    };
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
        klvwk.frames_f = 1.0f;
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
    std::vector<CARAVAN_EVENT_DATA> events(2);
    events[1].kind = CARAVAN_EV_OTHER;
    events[1].sub = CARAVAN_SUB_JUMP;
    events[1].arg3 = 2;
    events[1].arg4 = 7;
    work->event = events.data();
    work->event_num = 2;
    grid[3 + 10 * 4].value = 1;
    SV_CARAVAN& sv = caravan_sv();
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        sv.cell[0][0] = sv.cell[0][1] = -1;
        task.Push(Task_ControlPlayer, nullptr);
        task.Push(Task_AskJumpMap, nullptr);
        frame();
        cPopup* p = static_cast<cPopup*>(work->popup);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nCursor, 0) << "opens on its first choice, yes";
        EXPECT_EQ(sv.cell[0][0], 3);
        EXPECT_EQ(sv.cell[0][1], 4);
        answer(yes ? 1 : 2);
        EXPECT_EQ(sv.cur_map, yes ? 2 : 1);
        EXPECT_EQ(sv.jump_target, yes ? 7 : 0);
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
        answer(-1);
        EXPECT_EQ(top(), Task_ControlPlayer);
        EXPECT_EQ(HelpBar_GetTextID(), no_save ? 2627 : 2626);
        task.Clear();
    }
    app_wk.flag &= ~0x8000u;
    // yes: the cell is kept, the save runs first and the way back after it
    task.Push(Task_ControlMenu, nullptr);
    task.Push(Task_AskReturnBST, nullptr);
    frame();
    answer(1);
    EXPECT_EQ(top(), Task_SaveCaravan);
    EXPECT_EQ(task.entries[task.top + 1].step, Task_ReturnBST);
    EXPECT_EQ(caravan_sv().cell[0][0], 3);
    EXPECT_TRUE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_POS_VALID);
    HelpBar_Term();
}

}  // namespace

namespace {

struct ChangeLog {
    int maph = -1, mapl = -1, flags = -1;
};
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
        work->spr[CARAVAN_SPR_MAIN] = nullptr;
        main.pstPlay = nullptr;
        main.pstData = nullptr;
        CaravanLeave::TearDown();
    }
    bool easy() const { return (u32(g_Savedata_Usr.flag) & 0x2) != 0; }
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
    slots[10].ulFlags = SSA_END;
    frame();
    EXPECT_EQ(top(), Task_EasyModeOn) << "the popup is still open";
    answer(1);
    EXPECT_EQ(top(), Task_ControlMenu);
    EXPECT_EQ(HelpBar_GetTextID(), 2628);
    // off: at once, and the panel slides back
    task.Push(Task_EasyModeOff, nullptr);
    frame();
    EXPECT_FALSE(easy());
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
    sv.cell[0][0] = sv.cell[0][1] = -1;
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2626));
    frame();
    ASSERT_NE(work->popup, nullptr);
    EXPECT_EQ(static_cast<cPopup*>(work->popup)->nCursor, 0) << "on yes";
    EXPECT_EQ(HelpBar_GetTextID(), 2531);
    answer(-1);
    EXPECT_EQ(top(), Task_ControlPlayer);
    EXPECT_EQ(sv.cell[0][0], -1) << "nothing written";
    EXPECT_EQ(u32(sv.map_flags[0]), 0u);
    EXPECT_EQ(HelpBar_GetTextID(), 2626) << "the help text back";
    task.Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2628));
    frame();
    answer(1);
    EXPECT_EQ(top(), Task_SaveCaravan);
    EXPECT_EQ(task.entries[task.top].work, reinterpret_cast<void*>(2628));
    EXPECT_EQ(task.entries[task.top + 1].step, Task_ControlPlayer);
}

}  // namespace
