// The room's calendar, change-room menu and caravan select, run inside the room as the player
// meets them.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "clubroom/ClubroomMenuItem.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_pad.h"
#include "library/klv_retc.h"
#include "library/wii_pad.h"
#include "library/wii_thread.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/os/os.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"

namespace {

using namespace clubroomtest;

// Drives one room by hand, a frame at a time. `openChild` fills `m`, and the frame, wait and
// picture helpers all go through it, so a test opens its menu before using them. A test that
// enters the room twice calls `leave()` and nulls `m` between the visits.
class RoomMenus : public RoomProgram {
protected:
    // The base set-up runs first and this one writes its own values over it. The pad state set
    // here is what `btn` and `frame` rely on for user 0.
    void SetUp() override {
        RoomProgram::SetUp();
        klvwk.frames_f = 2.0f;
        app_wk.user_pad[0] = 0;
        extension_typ[0] = 0;
        for (int f : {3286, 3287, 3344, 3354}) Savedata_SetFlag(f, true);
        for (int f = 3288; f <= 3294; f++) Savedata_SetFlag(f, true);
        for (int f = 3338; f <= 3342; f++) Savedata_SetFlag(f, true);
    }
    // Undoes the pad state and leaves the room while the base fixture is still up. Some tests have
    // already left by themselves, so the manager's instance is asked for rather than `m`.
    void TearDown() override {
        klvwk.pad[0] = {};
        extension_typ[0] = -1;
        app_wk.mchg_nest = 0;
        // what the program change clears, for the next room
        if (ClubroomManager::getInstance() != nullptr) leave();
        RoomProgram::TearDown();
    }
    ClubroomManager* m = nullptr;
    // Turns a logical button into the mask for the extension now on controller 0, so tests name OK
    // or CANCEL without knowing pad bits. Directions are passed to `frame` as raw PAD_ values.
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    // The buttons count as pressed, repeated and held for this one frame and are cleared after it,
    // so two calls in a row with PAD_RIGHT are two separate presses, not one long one.
    void frame(u32 pressed = 0) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pressed;
        // Loading goes on in real time while the waits count frames. Without the short sleep a
        // loop could use up its frame limit before the textures or the program-change thread are
        // done.
        if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded() || !klvIsFinishedThread(&app_wk.mchg_thread)) OSSleepMilliseconds(2);
        m->main();
        m->draw();
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = 0;
        // Drops any fade the frame has set, so that it does not carry over into the next one.
        app_wk.fade_mode = 0;
    }
    // Tests the condition before each frame and once more after the last. `done` is a plain
    // function pointer, so the lambdas given to it cannot capture; that is why the shop tests
    // reach the shop through `ClubroomMenu::itemShop()` there and not through their local
    // reference.
    bool until(bool (*done)(RoomMenus*), int limit = 600) {
        for (int i = 0; i < limit; i++) {
            if (done(this)) return true;
            frame();
        }
        return done(this);
    }
    bool untilMode(int mode, int limit = 600) {
        for (int i = 0; i < limit; i++) {
            // Being in the mode is not enough: no change may be waiting either (-1), or the room
            // could move on in the next frame. Unlike `until`, there is no further look after the
            // last frame.
            if (m->m_mode.lMode == mode && m->m_mode.lNextMode == -1) return true;
            frame();
        }
        return false;
    }
    // The room at rest, then the child menu of `mode` opened as its icon or object does.
    void openChild(int mode, int mapType = 0) {
        m = enter(EM::getMapLabel(), mapType);
        ASSERT_NE(m, nullptr);
        // The request below is made from mode 2, the room at rest, once nothing else is pending.
        ASSERT_TRUE(untilMode(2));
        // The child menu is asked for as mode 1 with its own number as the parameter, and the room
        // then reports that number as its mode: `openChild(30)` writes 1 and 30 and waits for mode
        // 30.
        m->m_mode.lNextMode = 1, m->m_mode.lNextParam = mode;
        ASSERT_TRUE(untilMode(mode));
    }
    // The modes the room passes through in `frames` frames.
    std::vector<int> modes(int frames) {
        // The list starts with the mode before the first frame and grows only on a change. A room
        // that stays in 30 for a while, then goes through 35 to 2, gives {30, 35, 2}, so `seen[1]`
        // is the first mode after the menu.
        std::vector<int> seen{m->m_mode.lMode};
        for (int i = 0; i < frames; i++) {
            frame();
            if (m->m_mode.lMode != seen.back()) seen.push_back(m->m_mode.lMode);
        }
        return seen;
    }
    // The menu layer's 2D as drawn this frame, for a person to look at.
    void picture(const char* name) {
        // Taking a picture moves the room on by one frame. The drawing list is reset after that
        // frame and the room drawn again, so the shot is made from a single draw.
        disctest::loadMessages();
        frame();
        klvResetOT();
        m->draw();
        disctest::shot(name);
    }
    // The sound ids started by `f`.
    template <class F> static std::vector<u32> sounds(F f) {
        // Clears the log first, so sounds from before the call are not counted, and keeps start
        // entries alone, in the order they were logged.
        nw4r::snd::SndHostClearLog();
        f();
        std::vector<u32> ids;
        for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog())
            if (e.op == nw4r::snd::SNDLOG_START) ids.push_back(e.soundId);
        return ids;
    }
    // One shared id is enough. An empty `want` gives false, so a reference sound that started
    // nothing makes the check fail instead of passing unnoticed.
    static bool has(const std::vector<u32>& v, const std::vector<u32>& want) {
        for (u32 w : want)
            for (u32 x : v)
                if (x == w) return true;
        return false;
    }
    // Answers the open pop-up `p()` with OK on its first (confirming) or second choice.
    template <class P> void answer(P p, bool confirm) {
        // `p` is called afresh each time because the menu can replace or clear its pointer while
        // frames run. The wait ends at once on a null pointer, so the caller must first bring the
        // menu to where the pop-up exists.
        for (int i = 0; i < 200 && p() != nullptr && p()->sPhase != cPopup::PHASE_OPEN; i++) frame();
        ASSERT_NE(p(), nullptr);
        // Counts on the pop-up's cursor starting on the first choice; one step down reaches the
        // second, the declining one.
        if (!confirm) frame(PAD_DOWN);
        frame(btn(BTN_OK));
    }
};

// ---- the calendar ----

using Cal = ClubroomMenuSelCalendar;

TEST_F(RoomMenus, CalendarRefusesTheCurrentSeasonAndLeavesBackToTheRoom) {
    EM::setSeason(2);
    openChild(30);
    Cal& c = m->m_menu.m_selCalendar;
    // Waits for the switch's count to leave zero as well as for the choosing mode before any
    // button is sent.
    for (int i = 0; i < 300 && !(c.mode() == Cal::MODE_CHOOSE && c.m_switch.lCount > 0); i++) frame();
    ASSERT_EQ(c.mode(), Cal::MODE_CHOOSE);
    EXPECT_EQ(c.m_cursor, 2) << "the cursor starts on the current season";
    EXPECT_TRUE(c.m_item[2].current);
    // The bad sound is played once directly to learn its ids, which are then looked for among
    // those the refused press starts. No id has to be written into the test.
    const std::vector<u32> bad = sounds([] { SNDSeSysBAD(-1); });
    EXPECT_TRUE(has(sounds([&] { frame(btn(BTN_OK)); }), bad)) << "the bad sound";
    frame();
    EXPECT_EQ(c.mode(), Cal::MODE_CHOOSE);
    frame(btn(BTN_CANCEL));
    const std::vector<int> seen = modes(300);
    ASSERT_GE(seen.size(), 2u);
    // Mode 35 is the way out without a change; a confirmed season or room type goes through 45
    // instead.
    EXPECT_EQ(seen[1], 35) << "back to the room, no reload";
    EXPECT_EQ(seen.back(), 2);
    EXPECT_EQ(EM::getSeason(), 2);
}

TEST_F(RoomMenus, CalendarCursorMovesOverTheTwoByTwoGrid) {
    EM::setSeason(0);
    openChild(30);
    Cal& c = m->m_menu.m_selCalendar;
    for (int i = 0; i < 300 && !(c.mode() == Cal::MODE_CHOOSE && c.m_switch.lCount > 0); i++) frame();
    // The buttons lie as 0 1 over 2 3, so up and down change the index by 2, left and right by 1,
    // and a move off the grid leaves it alone. In the last row right comes with one more bit set,
    // and the cursor must stay on 2.
    const struct {
        int from;
        u32 pad;
        int to;
    } moves[] = {{0, PAD_UP, 0},   {2, PAD_UP, 0},   {3, PAD_UP, 1},    {1, PAD_DOWN, 3}, {3, PAD_DOWN, 3},
                 {3, PAD_LEFT, 2}, {1, PAD_LEFT, 0}, {0, PAD_LEFT, 0},  {2, PAD_RIGHT, 3}, {1, PAD_RIGHT, 1},
                 {2, PAD_RIGHT | 0x1, 2}};
    for (const auto& mv : moves) {
        // The cursor is set directly, so each row stands by itself and a wrong move in one does
        // not upset the next.
        c.m_cursor = s16(mv.from);
        frame(mv.pad);
        EXPECT_EQ(c.m_cursor, mv.to) << mv.from << " pad " << mv.pad;
    }
}

TEST_F(RoomMenus, CalendarDecliningKeepsTheButtonAndConfirmingReloadsTheRoomForTheSeason) {
    EM::setSeason(0);
    openChild(30);
    Cal& c = m->m_menu.m_selCalendar;
    for (int i = 0; i < 300 && !(c.mode() == Cal::MODE_CHOOSE && c.m_switch.lCount > 0); i++) frame();
    frame(PAD_DOWN);
    ASSERT_EQ(c.m_cursor, 2);
    frame(btn(BTN_OK));
    for (int i = 0; i < 200 && c.mode() != Cal::MODE_CONFIRM; i++) frame();
    // First round: the question is declined, which must bring back the choosing mode with the
    // cursor and the stored season as they were. The second round confirms the same button.
    answer([&] { return c.m_popup; }, false);
    for (int i = 0; i < 200 && c.mode() != Cal::MODE_CHOOSE; i++) frame();
    EXPECT_EQ(c.m_cursor, 2) << "back on the same button";
    EXPECT_EQ(c.m_item[2].ctrl.getAnm(), 1) << "lit again";
    EXPECT_EQ(EM::getSeason(), 0);
    frame();
    frame(btn(BTN_OK));
    for (int i = 0; i < 200 && c.mode() != Cal::MODE_CONFIRM; i++) frame();
    answer([&] { return c.m_popup; }, true);
    bool loadingMark = false;
    std::vector<int> seen{m->m_mode.lMode};
    // The size test asks for at least one mode between the menu and the room at rest, as in {30,
    // 45, 2}, before the loop may stop.
    for (int i = 0; i < 900 && !(m->m_mode.lMode == 2 && seen.size() > 2); i++) {
        frame();
        // Gathered over all the frames of the reload, so a mark shown for a single frame is still
        // caught.
        loadingMark = loadingMark || (app_wk.flag & APPF_NOWLOADING) != 0;
        if (m->m_mode.lMode != seen.back()) seen.push_back(m->m_mode.lMode);
    }
    EXPECT_EQ(EM::getSeason(), 2);
    // `EM::getSeason()` is the stored choice, `m_season` the one the room holds; both have to
    // agree after the reload.
    EXPECT_EQ(m->m_season, 2) << "the room reloaded for it";
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], 45);
    EXPECT_EQ(seen.back(), 2);
    EXPECT_FALSE(loadingMark) << "no now-loading mark over the reload";
}

TEST_F(RoomMenus, CalendarButtonsShowTheSeasonPicturesOfTheRoomTypeInUse) {
    for (int type : {0, 1}) {
        // The type is set before the room is entered, so that the menu opens in a room of that
        // type.
        EM::setRoomType(type);
        openChild(30);
        for (int s = 0; s < 4; s++) {
            const int page = g_RoomMenuSelCalendarWork.season[s];
            ASSERT_GE(page, 0);
            // Page numbers depend on what is loaded, so the page is turned back into its file
            // label and that is compared with the table, indexed by room type and then season.
            EXPECT_EQ(TEXGetTPageToFlab(ClubroomMenuSelCalendarData::SeasonTextureList[type][s]), page) << type << " " << s;
        }
        ASSERT_NO_FATAL_FAILURE(leave());
        m = nullptr;
    }
}

// ---- the change-room menu ----

using Room = ClubroomMenuChangeRoom;

TEST_F(RoomMenus, ChangeRoomRefusesTheTypeInUseAndDecliningKeepsMenuAndCursor) {
    EM::setRoomType(1);
    openChild(31);
    Room& r = m->m_menu.m_changeRoom;
    // The step on top of the menu's task stack tells where it stands; buttons are sent once that
    // is the selecting loop.
    for (int i = 0; i < 300 && !(r.m_task.entries[r.m_task.top].step == Room::_task_IconSelectLoop); i++) frame();
    ASSERT_EQ(r.m_task.entries[r.m_task.top].step, Room::_task_IconSelectLoop);
    EXPECT_EQ(r.m_cursor, 1) << "the cursor starts on the type in use";
    picture("room_change_menu.png");
    EXPECT_FALSE(r.m_button[1].selectable);
    EXPECT_TRUE(r.m_button[0].selectable);
    const std::vector<u32> bad = sounds([] { SNDSeSysBAD(-1); });
    EXPECT_TRUE(has(sounds([&] { frame(btn(BTN_OK)); }), bad));
    // A refusal is told by two things together: the bad sound starts and no pop-up is created.
    EXPECT_EQ(r.m_popup, nullptr) << "no confirmation";
    frame(PAD_LEFT);
    EXPECT_EQ(r.m_cursor, 0);
    frame(btn(BTN_OK));
    // `answer` gives up on a null pointer, so the pop-up's creation is awaited here.
    for (int i = 0; i < 200 && r.m_popup == nullptr; i++) frame();
    answer([&] { return r.m_popup; }, false);
    for (int i = 0; i < 200 && r.m_popup != nullptr; i++) frame();
    frame();
    EXPECT_EQ(r.m_task.entries[r.m_task.top].step, Room::_task_IconSelectLoop) << "the menu stays open";
    EXPECT_EQ(r.m_cursor, 0) << "where it was";
    EXPECT_EQ(m->m_mode.lMode, 31);
    EXPECT_EQ(EM::getRoomType(), 1);
}

TEST_F(RoomMenus, ChangeRoomConfirmedTogglesTheTypeAndCancelLeavesItAlone) {
    // Both ways out start from type 0. Confirming moves right to type 1 and leaves through 45 with
    // the room rebuilt; cancelling leaves through 35 with the type still 0.
    for (const bool confirm : {true, false}) {
        EM::setRoomType(0);
        openChild(31);
        Room& r = m->m_menu.m_changeRoom;
        for (int i = 0; i < 300 && !(r.m_task.entries[r.m_task.top].step == Room::_task_IconSelectLoop); i++) frame();
        if (confirm) {
            frame(PAD_RIGHT);
            frame(btn(BTN_OK));
            for (int i = 0; i < 200 && r.m_popup == nullptr; i++) frame();
            answer([&] { return r.m_popup; }, true);
        } else {
            frame(btn(BTN_CANCEL));
        }
        const std::vector<int> seen = modes(400);
        // Guards the read of `seen[1]`, which does not exist if the room stayed in the menu.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[1], confirm ? 45 : 35) << confirm;
        EXPECT_EQ(EM::getRoomType(), confirm ? 1 : 0) << confirm;
        if (confirm) EXPECT_EQ(m->m_roomType, 1) << "the room rebuilt for it";
        leave();
        m = nullptr;
    }
}

// ---- the caravan select ----

using Caravan = ClubroomMenuCaravan;

TEST_F(RoomMenus, CaravanCarouselWrapsBothWaysAndADecisionIsStoredBeforeLeavingForTheCaravan) {
    openChild(19);
    Caravan& c = m->m_menu.m_caravan;
    // The stack is checked for being empty first, as there is no top entry to read then.
    const auto looping = [&] { return !c.m_task.IsEmpty() && c.m_task.entries[c.m_task.top].step == Caravan::_task_SelectLoop; };
    for (int i = 0; i < 300 && !looping(); i++) frame();
    ASSERT_TRUE(looping());
    EXPECT_EQ(c.m_index, 0);
    picture("room_caravan_select.png");
    // With three maps, left from index 0 wraps to 2, and further down right from 2 wraps to 0.
    frame(PAD_LEFT);
    for (int i = 0; i < 100 && !looping(); i++) frame();
    EXPECT_EQ(c.m_index, 2) << "left from the first shows the third";
    // the name of the map in the middle, centred under it at the screen's key point (426, 330)
    static std::vector<std::array<int, 2>> names;  // where the third map's name starts, in 1/16 pixels
    // The list is static so that the capture hook, a lambda without captures, can reach it; being
    // static it also has to be emptied before use.
    names.clear();
    // The hook sees every text drawn, so the name is picked out by comparing the whole string, its
    // "#W" prefix included.
    zen_text_capture = [](const char* t, int x, int y, int) {
        if (std::string(t) == std::string("#W") + MESSGet(1, 2843)) names.push_back({x, y});
    };
    klvResetOT();
    m->draw();
    zen_text_capture = nullptr;
    // An empty message would leave just the prefix to look for, and the position checks would say
    // nothing about a name.
    EXPECT_STRNE(MESSGet(1, 2843), "");
    ASSERT_EQ(names.size(), 1u) << "the third map's name drawn";
    const int width = disp_zenf((std::string("#W") + MESSGet(1, 2843)).c_str(), ZEN_MEASURE_X, 0, 1000);
    // Start and width are both in 1/16 pixels. A name 200 pixels wide measures 3200 and starts at
    // 5216; 5216 + 1600 = 6816, and 6816 / 16 = 426.
    EXPECT_EQ((names[0][0] + width / 2) / 16, 426) << "centred";
    EXPECT_EQ(names[0][1] / 16, 330);
    frame(PAD_RIGHT);
    for (int i = 0; i < 100 && !looping(); i++) frame();
    EXPECT_EQ(c.m_index, 0) << "right from the third shows the first";
    frame(PAD_LEFT);
    for (int i = 0; i < 100 && !looping(); i++) frame();
    ASSERT_EQ(c.m_index, 2);
    static std::vector<std::array<int, 3>> changes;
    changes.clear();
    // Records each program change asked for while the room hands over. It is taken off again after
    // the last frames, before the list is checked.
    MCHGSet_Observer = [](int h, int l, u8 f) { changes.push_back({h, l, f}); };
    frame(btn(BTN_OK));
    bool outPlayed = false, storedFirst = false;
    for (int i = 0; i < 300 && m->m_mode.lMode == 19; i++) {
        // The step is looked at before the frame runs, since that frame may already end it.
        if (!c.m_task.IsEmpty() && c.m_task.entries[c.m_task.top].step == Caravan::_task_SelectOut) outPlayed = true;
        frame();
        // The carousel counts from 0 and the save from 1, so index 2 is stored as 3. Seeing it
        // while the mode is still 19 proves the store comes before the room leaves the menu.
        if (g_Savedata_Usr.work_67788.cur_map == 3 && m->m_mode.lMode == 19) storedFirst = true;
    }
    EXPECT_TRUE(outPlayed) << "the out step plays before the hand-over";
    EXPECT_TRUE(storedFirst) << "stored before the room leaves";
    EXPECT_EQ(g_Savedata_Usr.work_67788.cur_map, 3);
    const std::vector<int> seen = modes(200);
    MCHGSet_Observer = nullptr;
    EXPECT_EQ(seen[0], 49);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::array<int, 3>{492, 0, 15}));
}

TEST_F(RoomMenus, CaravanCancelStoresNothing) {
    g_Savedata_Usr.work_67788.cur_map = 2;
    openChild(19);
    Caravan& c = m->m_menu.m_caravan;
    for (int i = 0; i < 300 && (c.m_task.IsEmpty() || c.m_task.entries[c.m_task.top].step != Caravan::_task_SelectLoop); i++) frame();
    frame(PAD_RIGHT);
    for (int i = 0; i < 100 && c.m_task.entries[c.m_task.top].step != Caravan::_task_SelectLoop; i++) frame();
    frame(btn(BTN_CANCEL));
    const std::vector<int> seen = modes(300);
    ASSERT_GE(seen.size(), 2u);
    // Cancelling goes back by 35, as in the other menus, where a decision goes on to 49.
    EXPECT_EQ(seen[1], 35);
    EXPECT_EQ(g_Savedata_Usr.work_67788.cur_map, 2);
}

}  // namespace

// ---- the item shop ----

TEST_F(RoomMenus, ItemShopBuysTheChosenQuantityAndPaysOnceWhenTheEffectPassesItsMark) {
    Savedata_SetVelkorPoint(90);  // three of the first entry's drinks at 30
    openChild(22);
    ClubroomMenuItem& s = ClubroomMenu::itemShop();
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 3; }));
    ASSERT_GT(s.entryCount, 0);
    EXPECT_EQ(s.list[0]->id.get(), 0);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 7; }));
    // 90 points at 30 each pay for three, which caps the count.
    EXPECT_EQ(s.quantityLimit, 3);
    EXPECT_EQ(s.buyState, 1);
    picture("item_shop_buy.png");
    {
        // the question stands left of the count's left arrow: its end (measured at its box's size)
        // short of the arrow's left edge, on both shapes
        for (const int wide : {1, 0}) {
            SCOPED_TRACE(wide ? "16:9" : "4:3");
            shapetest::Frame f = shapetest::drawOn(wide != 0, [&] {
                klvResetOT();
                m->draw();
            });
            const shapetest::Text* q = f.text(MESSGet(1, 306));
            ASSERT_NE(q, nullptr);
            const STRUC_LAYOUT* box = nullptr;
            // Finds the question's box by its `f0`: low byte 1 and the byte above it 6. If several
            // records match, the last one is used.
            for (int r = 30; r <= 57; r++)
                if ((s.layout[r].f0.get() & 0xFF) == 1 && (u16(s.layout[r].f0.get()) >> 8) == 6) box = &s.layout[r];
            ASSERT_NE(box, nullptr);
            // Text size in percent, from a box height of 24 as 100 and not below 40: a height of 6
            // would give 25 and is raised to 40. The measuring call takes it times ten.
            const int size = std::max(40, box->dh.get() * 100 / 24);
            const f32 end = f32(q->x + disp_zenf(q->s.c_str(), ZEN_MEASURE_X, 0, size * 10)) / 16.0f;
            // the arrow: the pieces of the effects player's count arrows on the question's line
            // the count's arrows: the pieces of the question's line right of its start larger than
            // a character
            f32 arrow = 1e9f;
            // Keeps pieces that cross the question's line, start right of its beginning and are
            // over 20 pixels both ways. Either x may be the smaller one, so both go into the
            // minimum; 1e9 left over means nothing matched.
            for (const shapetest::Piece& p : f.on(s.layer + 4, s.layer + 5))
                if (std::min(p.y0, p.y1) < q->y / 16.0f + 20 && std::max(p.y0, p.y1) > q->y / 16.0f && p.x0 > q->x / 16.0f &&
                    std::fabs(p.x1 - p.x0) > 20.0f && std::fabs(p.y1 - p.y0) > 20.0f)
                    arrow = std::min({arrow, p.x0, p.x1});
            ASSERT_LT(arrow, 1e9f) << "the count's arrow";
            EXPECT_LT(end, arrow) << "the question from " << q->x / 16.0f << " to " << end << ", the arrow from " << arrow;
            EXPECT_GE(q->x / 16.0f, 0.0f);
            if (!gametest::sanitized()) {
                wiiSetWideMode(wide);
                picture(wide ? "item_shop_buy_wide.png" : "item_shop_buy_43.png");
            }
        }
        // Both shapes are done; the wide mode is put back for the rest of the test.
        wiiSetWideMode(1);
    }
    frame(PAD_RIGHT);
    frame();
    frame(PAD_RIGHT);
    // The index counts from 0, so 2 stands for three drinks, which cost the whole 90 points.
    EXPECT_EQ(s.quantityIndex, 2);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 9; }));
    const CSprAnim* fx = s.effects;
    ASSERT_NE(fx, nullptr);
    int paidAt = -1, frames = 0;
    while (s.sw.lMode == 9 && frames < 400) {
        // Time and end of slot 4 are taken before the frame to bracket the payment: the mark must
        // not have been passed before the frame that pays, and must be passed, or the slot ended,
        // after it. Going from 286 to 288 in the paying frame satisfies both.
        const s32 before = fx->pstPlay[4].lTime;
        const bool endedBefore = fx->SlotEnded(4);
        frame();
        frames++;
        if (Savedata_GetVelkorPoint() != 90 && paidAt < 0) {
            paidAt = frames;
            EXPECT_FALSE(before > 287 && !endedBefore) << "not paid later than the mark";
            EXPECT_TRUE(fx->pstPlay[4].lTime > 287 || fx->SlotEnded(4)) << "not paid before the mark";
        }
    }
    EXPECT_GT(paidAt, 1) << "paid during the effect, not on its first frame";
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
    EXPECT_EQ(Savedata_GetItemNum(0), 3);
    EXPECT_EQ(s.sw.lMode, 3) << "back to the list";
    frame();
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0) << "paid once";
    picture("item_shop_list.png");
    // The same entry again, now with 0 points: OK leads to a pop-up in mode 10 instead of the buy
    // window, mode 7.
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().popup != nullptr; }));
    EXPECT_EQ(s.sw.lMode, 10) << "too dear now";
    answer([&] { return s.popup; }, true);
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 3; }));
    frame(btn(BTN_CANCEL));
    const std::vector<int> seen = modes(300);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1], 35) << "back to the room";
}

TEST_F(RoomMenus, ItemShopCancelledBuyWindowBuysNothingAndKeepsTheCursor) {
    // Plenty of points, so an unchanged balance at the end comes from declining and not from being
    // unable to pay.
    Savedata_SetVelkorPoint(1000);
    openChild(22);
    ClubroomMenuItem& s = ClubroomMenu::itemShop();
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 3; }));
    frame(PAD_DOWN);
    EXPECT_EQ(s.cursor, 1);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 7; }));
    // In the buy window down moves the answer to the declining choice, while right, in the test
    // above, changes the count.
    frame(PAD_DOWN);
    EXPECT_EQ(s.answer, 1);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([](RoomMenus*) { return ClubroomMenu::itemShop().sw.lMode == 3; }));
    EXPECT_EQ(Savedata_GetVelkorPoint(), 1000);
    EXPECT_EQ(Savedata_GetItemNum(1), 0);
    EXPECT_EQ(s.cursor, 1);
    // `buyState` is 1 while the buy window is open and must be back to 0 once the list returns.
    EXPECT_EQ(s.buyState, 0);
}
