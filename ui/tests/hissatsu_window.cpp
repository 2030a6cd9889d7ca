// The special-move window over the sample disc's layout and sprite files, with small fixture move
// tables: its modes driven by scripted pads, the move list's scrolling, view mode, new marks, the
// awakening table it loads or leaves, and the rows and texts its drawing submits; pictures of the
// full and compact windows for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mess.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/sound.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/nw4r/snd/snd_host.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/tests/menu_testing.h"

namespace {

// Runs one window frame by frame over tables the fixture owns, and checks it through its public
// state and a draw log. SetUp points app_wk at zeroed byte tables; move() fills in the records a
// test needs, and open() then builds the pages from them and the save data, so moves and saved
// slots are prepared before open(). After that frame() feeds one pad state to exec(), until()
// waits out mode changes, and drawn() draws once into an emptied log. Tests often write window
// fields directly to reach a state without the presses that lead there.
constexpr int kMoves = 480;
constexpr int kPlayer = 20;
constexpr int kOt = 60;
constexpr u32 PAD_LEFT = 0x100, PAD_RIGHT = 0x200, PAD_UP = 0x800, PAD_DOWN = 0x400;
constexpr u32 BTN_OK = 0x8000, BTN_CANCEL = 0x4000, BTN_SETTING = 0x10, BTN_STATUS = 0x20;
constexpr u32 PLY_CORV1 = 0x01000000u;

using W = stHissatsuWazaWindow;

// Receives what draw() submits, keyed by layout row number. Entries pile up over draws, so tests
// go through drawn(), which empties the three lists first.
struct Log : HissatsuDrawLog {
    std::vector<std::pair<int, u32>> rows;
    std::vector<std::pair<int, int>> places;
    std::vector<std::pair<int, std::string>> texts;
    void row(int r, u32 col, int, int y) override {
        rows.push_back({r, col});
        places.push_back({r, y});
    }
    // Heights in the order they were drawn; empty when the row was not drawn at all, so check the
    // size before indexing.
    std::vector<int> ys(int r) const {
        std::vector<int> out;
        for (auto& e : places)
            if (e.first == r) out.push_back(e.second);
        return out;
    }
    void text(int r, const char* t) override { texts.push_back({r, t}); }
    bool has(int r) const {
        return std::any_of(rows.begin(), rows.end(), [&](auto& e) { return e.first == r; });
    }
    std::vector<u32> colours(int r) const {
        std::vector<u32> out;
        for (auto& e : rows)
            if (e.first == r) out.push_back(e.second);
        return out;
    }
    std::vector<std::string> textsAt(int r) const {
        std::vector<std::string> out;
        for (auto& e : texts)
            if (e.first == r) out.push_back(e.second);
        return out;
    }
};

class HissatsuWindow : public menutest::MenuKitTest {
protected:
    // One record per move id, 100 bytes in this table and 140 in the next; the byte offsets
    // written below count from the start of a record.
    std::vector<u8> scenes = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs = std::vector<u8>(140 * kMoves, 0);
    std::vector<PLAYER_DEF> base = std::vector<PLAYER_DEF>(412);
    std::vector<u8> awake = std::vector<u8>(68 * 2, 0);
    const u8* lists[3] = {};
    PLAYER_DEF def{};
    std::unique_ptr<W> w = std::make_unique<W>();
    Log log;

    static void SetUpTestSuite() {
        MenuKitTest::SetUpTestSuite();
        startSound();
    }
    void SetUp() override {
        MenuKitTest::SetUp();
        app_wk.waza_tbl = scenes.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs.data();
        app_wk.waza_tbl2_num = kMoves;
        app_wk.plydef_tbl = reinterpret_cast<u8*>(base.data());
        app_wk.plydef_num = 412;
        // one row: the fixture player wakes move 30 at level 1 and move 31 at level 3
        put_be32(&awake[0], kPlayer);
        put_be32(&awake[4], 30);
        put_be32(&awake[36], 31);
        app_wk.waza_awake_tbl = awake.data();
        app_wk.waza_awake_num = 2;
        // Comes after the table pointers are set. TearDown calls it again once they are cleared,
        // so that the master data follows app_wk in both directions.
        Savedata_SetMaster();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        // A zeroed record would read as tier 0, which is a real tier here. 9 lies outside the
        // tiers 0 to 3 that move() is given, so ids no test fills in stay out of the lists.
        for (int m = 0; m < kMoves; m++) put_be16(&defs[140 * size_t(m)], 9);
        for (int p = 0; p < 412; p++) base[size_t(p)].ply_id = p;
        // Puts the character lists aside for the length of a test; TearDown hands the same
        // pointers back.
        for (int t = 0; t < 3; t++) {
            lists[t] = app_wk.chara_list[t];
            app_wk.chara_list[t] = nullptr;
        }
        def.ply_id = kPlayer;
        g_HissatsuDrawLog = &log;
    }
    void TearDown() override {
        // The log is a member of the fixture, so the global pointer must not outlive it.
        g_HissatsuDrawLog = nullptr;
        // Runs while the tables are still in place. Some tests have already called term()
        // themselves, so it has to bear a second call without an init() between.
        w->term();
        // The vectors die with the fixture, so every pointer into them is cleared, together with
        // its count.
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        app_wk.plydef_tbl = nullptr;
        app_wk.plydef_num = 0;
        app_wk.waza_awake_tbl = nullptr;
        app_wk.waza_awake_num = 0;
        Savedata_SetMaster();
        for (int t = 0; t < 3; t++) app_wk.chara_list[t] = lists[t];
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MenuKitTest::TearDown();
    }
    // A move the fixture player may use: category, tier, name message, cost, flags, performers.
    void move(int id, int cat, int tier, u16 flags = 0, int players = 1) {
        put_be32(&scenes[100 * size_t(id)], u32(cat));
        put_be32(&scenes[100 * size_t(id) + 8], u32(8000 + id));
        put_be32(&scenes[100 * size_t(id) + 16], u32(8500 + id));
        u8* d = &defs[140 * size_t(id)];
        // The level a move appears at is 3 minus its tier: tier 0 is found in set[0][3] and tier 1
        // at level 2.
        put_be16(d, u16(tier));
        // Tier 0 costs 10, tier 3 costs 40.
        put_be16(d + 6, u16(10 + 10 * tier));
        // The element follows from the id, so a test can work out the icon row: move 40 has
        // element 0, move 41 element 1.
        put_be16(d + 8, u16(id % 5));
        put_be16(d + 20, u16(players));
        // Makes the fixture player the owner. Tests that need another owner overwrite these two
        // bytes after calling move().
        put_be16(d + 26, u16(kPlayer));
        put_be16(d + 134, flags);
        Savedata_SetWazaEnableFlag(id, true);
    }
    // Registers the same player data once per page, so a two-page window shows the same player
    // twice. It returns with the window in category select.
    void open(W::MODE mode = W::MODE_EDIT, W::TYPE type = W::TYPE_SINGLE, int pages = 1) {
        w->init(kOt, type, W::RESMODE_INIT, W::USER_0, mode, W::WINSIDE_LEFT, W::DEPTH_LIST);
        stHissatsuWazaData d{};
        d.init(&def, false);
        d.setFromSaveData();
        for (int p = 0; p < pages; p++) w->registPage(&d);
        w->setPage2(0);
        w->setOpen(true);
        // Opening takes several frames. The limit of 40 turns a window that never arrives into a
        // failed assertion instead of a hang; the assertion leaves only open(), so the calling
        // test still runs on.
        for (int i = 0; i < 40 && w->modeSwitch.lMode != W::SEL_WAZATYPE; i++) frame(0);
        ASSERT_EQ(w->modeSwitch.lMode, W::SEL_WAZATYPE);
    }
    // One exec() with the given buttons, released again afterwards so that a press lasts a single
    // frame. A button passed only as repeat stands for one held down.
    void frame(u32 fresh, u32 repeat = 0) {
        klvResetOT();
        press(fresh, repeat);
        w->exec();
        press(0);
    }
    // Frames with no button until the mode settles on `mode`.
    void until(int mode) {
        for (int i = 0; i < 40 && w->modeSwitch.lMode != mode; i++) frame(0);
        ASSERT_EQ(w->modeSwitch.lMode, mode);
    }
    // Draws without an exec() before it, so fields a test has just written are shown as they are.
    void drawn() {
        log.rows.clear();
        log.places.clear();
        log.texts.clear();
        klvResetOT();
        w->draw();
    }
};

TEST_F(HissatsuWindow, IsOpenUntilTheFirstExecAndOnePageSkipsPageSelect) {
    w->init(kOt, W::TYPE_SINGLE, W::RESMODE_INIT, W::USER_0, W::MODE_EDIT, W::WINSIDE_LEFT, W::DEPTH_LIST);
    EXPECT_TRUE(w->isOpen()) << "before the first exec";
    frame(0);
    EXPECT_FALSE(w->isOpen());
    w->term();
    move(5, 0, 0);
    open();
    frame(PAD_UP);
    EXPECT_EQ(w->modeSwitch.lMode, W::SEL_WAZATYPE) << "up with one page";
    // Up does not lead to page select with a single page, so the mode change is requested by hand.
    w->modeSwitch.lNextMode = W::SEL_CHAR;
    frame(0);
    frame(0);
    EXPECT_EQ(w->modeSwitch.lMode, W::SEL_WAZATYPE) << "page select with one page goes on to the categories";
}

// The four categories are 0 to 3. A fresh left at 0 gives 3, while a repeated left at 0 stays;
// between the ends a repeat moves as usual, as from 2 to 3.
TEST_F(HissatsuWindow, CategoriesWrapOnAFreshPressAndStopAtTheEndsOnRepeat) {
    move(5, 0, 0);
    open();
    const struct {
        int from;
        u32 fresh, repeat;
        int to;
    } table[] = {
        {0, PAD_LEFT, 0, 3}, {3, PAD_RIGHT, 0, 0}, {0, 0, PAD_LEFT, 0}, {3, 0, PAD_RIGHT, 3},
        {1, 0, PAD_LEFT, 0}, {2, 0, PAD_RIGHT, 3}, {1, PAD_RIGHT, 0, 2},
    };
    for (const auto& c : table) {
        // Set anew for each case, so no case depends on the one before it.
        w->category = c.from;
        frame(c.fresh, c.repeat);
        EXPECT_EQ(w->category, c.to) << "from " << c.from << " fresh " << c.fresh << " repeat " << c.repeat;
    }
}

TEST_F(HissatsuWindow, ASixEntryListScrollsInTheMiddleAndWrapsToTheTop) {
    for (int m = 40; m < 46; m++) move(m, 0, 0);
    open();
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    EXPECT_EQ(w->level, 3) << "the only level with moves";
    frame(BTN_OK);
    until(W::SEL_WAZASET);
    ASSERT_EQ(w->candCount, 6);
    // Four rows are visible. The cursor goes down to row 2 and waits there while the list scrolls
    // to top 2, which is 6 entries less 4 rows; only then does it take row 3, entry 5. One more
    // press wraps to entry 0.
    const std::pair<int, int> steps[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 2}, {0, 0}};
    for (const auto& [row, top] : steps) {
        frame(PAD_DOWN);
        EXPECT_EQ(w->candRow, row);
        EXPECT_EQ(w->candTop, top);
        EXPECT_EQ(w->candSel, row + top);
    }
    // held down stops at the end instead of wrapping
    for (int i = 0; i < 8; i++) frame(0, PAD_DOWN);
    // The cursor was back at entry 0, so five of the eight repeats reach the last entry and the
    // other three must change nothing.
    EXPECT_EQ(w->candRow + w->candTop, 5);
    frame(0, PAD_DOWN);
    EXPECT_EQ(w->candRow + w->candTop, 5);
    // deciding sets the slot in edit mode
    frame(BTN_OK);
    // Entry 5 of the moves 40 to 45 is move 45; the slot is category 0, level 3.
    EXPECT_EQ(w->pages[0].set[0][3], 45);
    until(W::SEL_WAZASEL);
}

// The sounds started since the log was last cleared.
std::vector<u32> started() {
    // Keeps the order of the log and skips entries for other operations.
    std::vector<u32> ids;
    for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog())
        if (e.op == nw4r::snd::SNDLOG_START) ids.push_back(e.soundId);
    return ids;
}

// What the error sound starts, found by playing it once.
u32 error_sound() {
    nw4r::snd::SndHostClearLog();
    SNDSeSysBAD(-1);
    const std::vector<u32> ids = started();
    // Anything but exactly one started sound counts as not found, and the caller asserts against
    // that value.
    return ids.size() == 1 ? ids[0] : 0xFFFFFFFFu;
}

TEST_F(HissatsuWindow, ViewModeNeitherSetsNorRemovesMoves) {
    const u32 bad = error_sound();
    ASSERT_NE(bad, 0xFFFFFFFFu) << "the error sound is on the disc";
    move(40, 0, 0);
    move(41, 0, 0);
    // Saved slot 0 of the player comes up as category 0, level 3.
    g_Savedata_Usr.wazaset[kPlayer][0] = 40;
    open(W::MODE_VIEW);
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    frame(BTN_SETTING);
    EXPECT_EQ(w->pages[0].set[0][3], 40) << "remove in view mode";
    EXPECT_EQ(w->modeSwitch.lMode, W::SEL_WAZASEL);
    frame(BTN_OK);
    until(W::SEL_WAZASET);
    // Puts the cursor on move 41, so a decision that took effect would show as 41 in place of 40.
    frame(PAD_DOWN);
    // Cleared after the cursor has moved, so that only the sound of the decision is compared.
    nw4r::snd::SndHostClearLog();
    frame(BTN_OK);
    EXPECT_EQ(started(), std::vector<u32>{bad}) << "deciding in view mode sounds the error";
    EXPECT_EQ(w->pages[0].set[0][3], 40) << "decide in view mode";
    EXPECT_EQ(w->modeSwitch.lNextMode, -1) << "the list stays open";
    frame(0);
    EXPECT_EQ(w->modeSwitch.lMode, W::SEL_WAZASET);
    // the same in edit mode removes
    frame(BTN_CANCEL);
    until(W::SEL_WAZASEL);
    // Switches the open window over, so the same slot and button are tried with nothing but the
    // mode changed.
    w->editMode = W::MODE_EDIT;
    frame(BTN_SETTING);
    EXPECT_EQ(w->pages[0].set[0][3], 0);
}

// Setting a mark and counting it are separate steps. Move 476 fits the bit set and reads back as
// marked, yet the count leaves it out; an id of 2000 must be ignored. Counts are kept by category
// and level, so move 475, category 2 and tier 1, lands in newCount[2][2].
TEST_F(HissatsuWindow, NewMarksCountUsableMovesUpToId475) {
    move(40, 1, 0);
    move(475, 2, 1);
    move(476, 3, 0);
    move(50, 0, 0);
    put_be16(&defs[140 * 50 + 26], u16(kPlayer + 1));  // somebody else's
    open();
    w->NotifyNew_Enable();
    for (int m : {40, 475, 476, 50, 2000}) w->NotifyNew_Set(m);
    EXPECT_TRUE(w->NotifyNew_Is(476));
    EXPECT_FALSE(w->NotifyNew_Is(2000)) << "beyond the bit set";
    w->NotifyNew_checkAttachCategory();
    EXPECT_EQ(w->newCount[1][3], 1);
    EXPECT_EQ(w->newCount[2][2], 1);
    EXPECT_EQ(w->newCount[3][3], 0) << "move 476 never gets a mark";
    EXPECT_EQ(w->newCount[0][3], 0) << "a move the player cannot use";
}

TEST_F(HissatsuWindow, TheWindowLoadsTheAwakeningTableOnlyWhenTheBootLeftNoneAndDropsOnlyItsOwn) {
    move(5, 0, 0);
    w->init(kOt, W::TYPE_SINGLE, W::RESMODE_INIT, W::USER_0, W::MODE_EDIT, W::WINSIDE_LEFT, W::DEPTH_LIST);
    w->term();
    EXPECT_EQ(app_wk.waza_awake_tbl, awake.data()) << "the boot's table stays";
    EXPECT_TRUE(isWazaAwakeLevel(1, kPlayer, 30));
    app_wk.waza_awake_tbl = nullptr;
    app_wk.waza_awake_num = 0;
    // Without this the master data would still hold the fixture's table when the window opens.
    Savedata_SetMaster();
    w->init(kOt, W::TYPE_SINGLE, W::RESMODE_INIT, W::USER_0, W::MODE_EDIT, W::WINSIDE_LEFT, W::DEPTH_LIST);
    EXPECT_NE(app_wk.waza_awake_tbl, nullptr) << "loaded from the growth container";
    EXPECT_EQ(g_SvMaster.awake_tbl, app_wk.waza_awake_tbl);
    w->term();
    EXPECT_EQ(app_wk.waza_awake_tbl, nullptr) << "its own table goes with the window";
    EXPECT_EQ(g_SvMaster.awake_tbl, nullptr);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(HissatsuWindow, AnEmptyCategoryShowsItsLineGreyTabsAndNoSlotRows) {
    // The only move is in category 0, which leaves three categories empty, matching the three rows
    // 127 to 129 expected below.
    move(5, 0, 0);
    open();
    w->category = 2;
    drawn();
    EXPECT_EQ(log.textsAt(21), std::vector<std::string>{MESSGet(1, 428 + 2)});
    for (int r : {127, 128, 129}) EXPECT_TRUE(log.has(r)) << r;
    for (int r : {92, 112, 115}) EXPECT_FALSE(log.has(r)) << "slot row " << r;
    w->category = 0;
    drawn();
    EXPECT_TRUE(log.has(92));
    EXPECT_TRUE(log.textsAt(21).empty());
}

TEST_F(HissatsuWindow, AFusionFormDimsTheRowsItLeavesEmptyAndNamesNone) {
    // a fusion row of the game: player 301 (row 0, partner 377) shows moves 404 and 381
    def.ply_id = 301;
    def.flags = PLY_CORV1;
    for (int m : {10, 11, 12}) {
        // Tiers 3, 2 and 1 for moves 10, 11 and 12, which leaves tier 0 to the fusion moves.
        move(m, 0, 3 - (m - 10));
        put_be16(&defs[140 * size_t(m) + 26], 301);
    }
    const CORVALEN_DATA* row = GetCorvalenData(301, 0);
    ASSERT_NE(row, nullptr);
    for (int m : {int(row->corv_waza), int(row->corv_waza2)})
        if (m > 0) {
            move(m, 0, 0, 0x4);
            put_be16(&defs[140 * size_t(m) + 26], 301);
        }
    open();
    SetCTranceLevel(w->pages[0].def, 1);
    // The list was built in open(), before the level changed, so it is built again.
    w->pages[0].createWazList();
    w->category = 0;
    drawn();
    int dimmed = 0, named = 0;
    // Each of the four rows must be either dimmed or named: with one move shown, three rows are
    // dimmed and one name is drawn.
    for (u32 c : log.colours(92)) dimmed += c == 0x40808080u;
    for (int r = 0; r < 4; r++) named += w->pages[0].setView[0][r] != 0;
    EXPECT_EQ(dimmed, 4 - named) << "rows of move 0";
    EXPECT_EQ(int(log.textsAt(115).size()), named) << "names only of the rows with a move";
    SetCTranceLevel(w->pages[0].def, 0);
}

TEST_F(HissatsuWindow, TpFrameFaceAndThumbFollowTheirRules) {
    for (int m = 40; m < 41; m++) move(m, 0, 0);
    def.serial = 90;  // a face page
    open();
    w->pages[0].tp = 0;
    drawn();
    EXPECT_FALSE(log.has(52)) << "no TP stored";
    EXPECT_TRUE(log.has(49));
    EXPECT_TRUE(log.has(68)) << "the face";
    w->pages[0].tp = 12;
    w->pages[0].faceLoading = 1;
    drawn();
    EXPECT_TRUE(log.has(52));
    EXPECT_FALSE(log.has(68)) << "no face while the fusion faces load";
    w->pages[0].faceLoading = 0;
    // one entry: the thumb at the top of its track
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    frame(BTN_OK);
    until(W::SEL_WAZASET);
    drawn();
    const STRUC_LAYOUT* r84 = w->row(84);
    ASSERT_NE(r84, nullptr);
    // Guards the index on the next line and shows that the thumb is drawn once.
    ASSERT_EQ(log.ys(334).size(), 1u);
    EXPECT_EQ(log.ys(334)[0], r84->y + w->setWinY) << "the thumb at the top of its track";
}

TEST_F(HissatsuWindow, TheCompactWindowShowsDetailsOnlyForTheCursorSlotInModes5To8) {
    move(40, 0, 0);
    move(41, 0, 1);
    g_Savedata_Usr.wazaset[kPlayer][0] = 40;
    g_Savedata_Usr.wazaset[kPlayer][1] = 41;
    open(W::MODE_EDIT, W::TYPE_MULTI);
    drawn();
    EXPECT_TRUE(log.textsAt(275).empty()) << "category select";
    EXPECT_FALSE(log.has(268 + 40 % 5));
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    drawn();
    EXPECT_EQ(log.textsAt(275).size(), 1u) << "cost of the cursor slot only";
    // Levels 0 and 1 are empty, so the cursor starts at level 2 on move 41, whose element 1 gives
    // row 269; move 40 would give 268.
    EXPECT_TRUE(log.has(268 + 41 % 5)) << "the element of the first selectable level's move";
    EXPECT_FALSE(log.has(107 + 40 % 5)) << "no per-row icons in the compact window";
}

TEST_F(HissatsuWindow, PicturesOfTheFullAndCompactWindows) {
    // Tiers run 0, 1, 2, 3, 0, 1, so two of the levels offer a choice of two moves.
    for (int m = 40; m < 46; m++) move(m, 0, m % 4);
    move(60, 1, 0);
    move(61, 3, 1);
    g_Savedata_Usr.wazaset[kPlayer][0] = 40;
    g_Savedata_Usr.wazaset[kPlayer][2] = 42;
    g_Savedata_Usr.wazaset[kPlayer][16] = 43;
    TEXLoad(36001 + kPlayer, 90);  // the player's face
    def.serial = 90;
    // Nothing here reads the log, so it is taken off before the first draw.
    g_HissatsuDrawLog = nullptr;
    open();
    Savedata_getPlayerData(kPlayer);
    w->pages[0].tp = 80;
    w->pages[0].tpMaxShown = 120;
    w->pages[0].tpCap = 200;
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    klvResetOT();
    // Queued after the reset and before the window, in every picture.
    backdrop();
    w->draw();
    shot("hissatsu_window_full.png");
    frame(BTN_OK);
    until(W::SEL_WAZASET);
    klvResetOT();
    backdrop();
    w->draw();
    shot("hissatsu_window_list.png");
    // the information window of the list's move, its texts from the sample disc's move texts
    loadWazaStr();
    put_be32(&defs[140 * 42 + 76], 1);  // a move text: the name of move 1
    frame(BTN_STATUS);
    until(W::SEL_INFO);
    klvResetOT();
    backdrop();
    w->draw();
    shot("hissatsu_window_info.png");
    // Released only after the picture that shows these texts is taken.
    relWazaStr();
    frame(BTN_CANCEL);
    until(W::SEL_WAZASET);
    w->term();
    // page select of two players
    w = std::make_unique<W>();
    open(W::MODE_EDIT, W::TYPE_SINGLE, 2);
    // With two pages, up leads to page select.
    frame(PAD_UP);
    until(W::SEL_CHAR);
    klvResetOT();
    backdrop();
    w->draw();
    shot("hissatsu_window_pages.png");
    w->term();
    w = std::make_unique<W>();
    open(W::MODE_EDIT, W::TYPE_MULTI);
    frame(BTN_OK);
    until(W::SEL_WAZASEL);
    klvResetOT();
    backdrop();
    w->draw();
    shot("hissatsu_window_compact.png");
}

}  // namespace
