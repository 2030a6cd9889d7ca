// Scouting's rules on the sample players: the orders, the grid cursor, buying, the reveal rules and
// the notice queue.
#include <gtest/gtest.h>

#include <vector>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/tests/disc_files.h"
#include "library/klv_retc.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/Popup.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_scout.h"
#include "clubroom/tests/room_program.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/snd/snd_host.h"

namespace {

using namespace clubroomtest;
using Scout = ClubroomMenuScout;

// Drives a Scout object directly, without entering the room, so a test sets up the save, calls one
// rule and reads the object's fields. SetUp raises flag 0 for ids 1 to 411, which counts as
// revealed; a test that needs a hidden player clears that flag again for his id.
class Scouting : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        for (int id = 1; id < 412; id++) Savedata_SetPlayerFlag(id, 0, true);
    }
    void TearDown() override {
        for (auto& [d, v] : prices) d->scout_price = v;
        prices.clear();
        RoomProgram::TearDown();
    }
    // Changes the price in the master definition itself, which is booted once per process and so
    // outlives the test. The value found there is recorded before the new one goes in. The field
    // is a signed 16-bit number, so v has to lie within -32768 to 32767.
    void price(int id, int v) {
        PLAYER_DEF* d = GetPlayerDefMaster(id);
        prices.emplace_back(d, d->scout_price.get());
        d->scout_price = s16(v);
    }
    std::vector<std::pair<PLAYER_DEF*, s16>> prices;
    Scout s;
};

TEST_F(Scouting, PositionOrdersPutTheirKindFirstAndEmptiesSinkBelowAll) {
    // the kinds in the order of each position sort: 1003 FW, 1002 MF, 1001 DF, 1000 GK
    const struct {
        int order;
        std::vector<int> kinds;
    } cases[] = {{4, {1003, 1002, 1001, 1000}}, {5, {1002, 1001, 1000, 1003}},
                 {6, {1001, 1000, 1003, 1002}}, {7, {1000, 1003, 1002, 1001}}};
    // One Scout serves all four orders, so CheckScoutPlayer has to rebuild list and count from
    // scratch on each call.
    for (const auto& c : cases) {
        s.CheckScoutPlayer(c.order);
        ASSERT_GT(s.count, 30);
        // at only moves forward through the expected kinds. For order 4 a 1003 found after a 1002
        // pushes it past the end, to 4, and the assertion below fails; a kind with no players is
        // simply stepped over.
        size_t at = 0;
        for (int i = 0; i < s.count; i++) {
            ASSERT_NE(s.list[i], 0) << "players first";
            const int raw = Scout::positionKind(s.list[i]);
            const int k = raw >= 1000 && raw <= 1003 ? raw : 1000;  // other kinds sort as goalkeepers
            while (at < c.kinds.size() && c.kinds[at] != k) at++;
            ASSERT_LT(at, c.kinds.size()) << "order " << c.order << ": kind " << k << " out of place at " << i;
            // Neighbours are compared by their raw kind, so no reading order is demanded between a
            // 1000 and another kind that merely sorts with the goalkeepers.
            if (i > 0 && Scout::positionKind(s.list[i - 1]) == raw)
                EXPECT_LT(NSClubroomMenu::CmpPlayer_SortID(s.list[i - 1], s.list[i]), 0) << "same kind by reading";
        }
        for (int i = s.count; i < Scout::kIds; i++) ASSERT_EQ(s.list[i], 0) << "empty entries last";
    }
}

TEST_F(Scouting, ThePriceOrderPutsTheDearestFirstThenReadingThenId) {
    price(5, 9000);
    price(6, 50);
    s.CheckScoutPlayer(3);
    EXPECT_EQ(s.list[0], 5);
    // The sample data may hold other players at 50 or less, so the last entry need not be 6
    // itself.
    EXPECT_EQ(s.list[s.count - 1] == 6 || GetPlayerDefMaster(s.list[s.count - 1])->scout_price.get() <= 50, true);
    for (int i = 1; i < s.count; i++) {
        const int a = GetPlayerDefMaster(s.list[i - 1])->scout_price.get(), b = GetPlayerDefMaster(s.list[i])->scout_price.get();
        ASSERT_GE(a, b) << i;
        // A strict less-than: the comparison may not return 0 for two different players, or the
        // order among equal prices would be left open.
        if (a == b) ASSERT_LT(NSClubroomMenu::CmpPlayer_SortID(s.list[i - 1], s.list[i]), 0) << i;
    }
}

TEST_F(Scouting, WithFewPlayersATriggeredUpLandsOnTheLowestFilledCellOfTheColumn) {
    s.CheckScoutPlayer(0);
    // The full list is too long for this case, so its first 17 ids are kept and put back over a
    // zeroed list. The cursor rules then see real players followed by empty entries.
    const std::vector<s16> some(s.list, s.list + 17);
    std::fill(std::begin(s.list), std::end(s.list), s16(0));
    std::copy(some.begin(), some.end(), s.list);
    // These fields must agree with the shortened list. The grid is seven cells wide, so 17 players
    // fill cells 0 to 6, 7 to 13 and 14 to 16: three rows, all shown at once, hence a single
    // scroll position and a topRow that stays 0.
    s.count = 17, s.rows = 3, s.scrollPositions = 1;
    const struct {
        int from;
        // trg holds the newly pressed bits and rpt the repeating ones. A move that wraps needs the
        // bit in trg: from 16, right with 0x200 in both goes to 14, the start of its row, while
        // the same bit in rpt alone leaves the cursor at 16.
        u32 trg, rpt;
        int to;
    } cases[] = {
        {5, 0x800, 0x800, 12},  // row 2 of column 5 is empty
        {1, 0x800, 0x800, 15},  // column 1 reaches row 2
        {5, 0, 0x800, 5},       // a held up stays in row 0
        {15, 0x400, 0x400, 1},  // down from the last filled row wraps to row 0
        {16, 0x200, 0x200, 14}, // right past the last filled cell wraps in the row
        {16, 0, 0x200, 16},     // a held right is refused
        {12, 0x800, 0x801, 12}, // bit 0x1 of the repeat word stops the cursor
    };
    for (const auto& c : cases) {
        s.cursor = s16(c.from), s.topRow = 0;
        s.moveCursor(c.trg, c.rpt);
        EXPECT_EQ(s.cursor, c.to) << "from " << c.from;
        EXPECT_EQ(s.topRow, 0);
    }
}

TEST_F(Scouting, AHiddenPlayerCannotBeDecided) {
    s.CheckScoutPlayer(0);
    const int id = s.list[3];
    // The list is not rebuilt after the flag is cleared, so the refusal comes from the flag as it
    // stands at the call. With true a hidden player gives 0, with false his id still comes back,
    // and an index outside the cells gives -1.
    Savedata_SetPlayerFlag(id, 0, false);
    EXPECT_EQ(s.GetPlayerID(3, true), 0);
    EXPECT_EQ(s.GetPlayerID(3, false), id);
    EXPECT_EQ(s.GetPlayerID(28, false), -1);
}

TEST_F(Scouting, BuyingTakesThePriceWhenTheBalanceHoldsIt) {
    const int id = 10;
    price(id, 300);
    // One point short is refused, and a balance equal to the price is enough, which leaves exactly
    // 0 after the purchase.
    Savedata_SetVelkorPoint(299);
    EXPECT_EQ(s.decideBuy(id), Scout::OUT_TOO_DEAR);
    Savedata_SetVelkorPoint(300);
    EXPECT_EQ(s.decideBuy(id), Scout::OUT_BUY);
    EXPECT_TRUE(Savedata_ChkFlag(3381));
    // Emptied here so that a start found in the log afterwards can only come from buy.
    nw4r::snd::SndHostClearLog();
    s.buy(id);
    EXPECT_TRUE(Savedata_ChkPlayerFlag(id, 2));
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
    bool sound = false;
    for (const auto& e : nw4r::snd::SndHostLog()) sound |= e.op == nw4r::snd::SNDLOG_START;
    EXPECT_TRUE(sound) << "the purchase sound";
    // The balance is now 0 against a price of 300, so this also shows that being scouted already
    // is tested before the price.
    EXPECT_EQ(s.decideBuy(id), Scout::OUT_SCOUTED);
    // A negative price must not pay the player: subtracting -5 from 40 would give 45.
    for (int p : {0, -5}) {
        price(11, p);
        Savedata_SetVelkorPoint(40);
        s.buy(11);
        EXPECT_EQ(Savedata_GetVelkorPoint(), 40) << "a price of " << p << " takes nothing";
    }
}

TEST_F(Scouting, RevealRulesQueueTheirNoticesNewestFirst) {
    for (int id : {54, 61}) Savedata_SetPlayerFlag(id, 0, false);
    // Flag 2 marks a player as scouted. Scouting 53 is what reveals 54; 61 stays hidden for now
    // because 59 and 60 are not scouted yet.
    Savedata_SetPlayerFlag(53, 2, true);
    EXPECT_EQ(s._CheckSecretOpen(), 1);
    ASSERT_EQ(s.queued, 1);
    EXPECT_EQ(s.queue[0].kind, Scout::NOTICE_REVEALED);
    EXPECT_EQ(s.queue[0].arg, 54);
    EXPECT_TRUE(Savedata_ChkPlayerFlag(54, 0));

    // 54 is hidden again while 53 is still scouted, so his rule fires a second time, together with
    // the one that reveals 61 once 59 and 60 are scouted.
    s.queued = 0;
    Savedata_SetPlayerFlag(54, 0, false);
    for (int id : {59, 60}) Savedata_SetPlayerFlag(id, 2, true);
    s._CheckSecretOpen();
    ASSERT_EQ(s.queued, 2);
    disctest::loadMessages();
    long n = 0, kind = 0;
    unsigned long attrs[8] = {};
    const char* const* lines = s._DialogRequestGetString(n, attrs, kind);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(kind, Scout::NOTICE_REVEALED);
    // The text is taken from the end of the queue, and the call leaves the notice in place: had it
    // been removed, the last entry here would be 54.
    EXPECT_EQ(s.queue[s.queued - 1].arg, 61) << "61's notice before 54's";
    EXPECT_EQ(n, 3);

    // Only the count is raised, which is enough to make the queue look full; the entries
    // themselves are not read afterwards.
    s.queued = Scout::kQueue;
    Savedata_SetPlayerFlag(54, 0, false);
    s._CheckSecretOpen();
    EXPECT_EQ(s.queued, Scout::kQueue) << "a full queue drops the notice";
    EXPECT_TRUE(Savedata_ChkPlayerFlag(54, 0)) << "but the player is revealed";
}

TEST_F(Scouting, TheSamePersonNoticeShowsOncePerSave) {
    ASSERT_GT(GetPLYIDToListID(192, 0), 0) << "192 and 204 are one person";
    Savedata_SetPlayerFlag(204, 2, true);
    s._CheckSamePlayer(192);
    ASSERT_EQ(s.queued, 1);
    EXPECT_EQ(s.queue[0].kind, Scout::NOTICE_SAME_PERSON);
    // The flag lives in the save, and it is what keeps the second call from queueing the notice
    // again.
    EXPECT_TRUE(Savedata_ChkFlag(3380));
    s._CheckSamePlayer(192);
    EXPECT_EQ(s.queued, 1);
}

TEST_F(Scouting, TheLastUnscoutedPlayerBringsTheAllScoutedNotice) {
    s.CheckScoutPlayer(0);
    // Starts at 1 so that the first listed player remains unscouted, and the first afterPurchase
    // must stay silent.
    for (int i = 1; i < s.count; i++) Savedata_SetPlayerFlag(s.list[i], 2, true);
    s.afterPurchase(s.list[1]);
    EXPECT_EQ(s.queued, 0) << "one is left";
    Savedata_SetPlayerFlag(s.list[0], 2, true);
    s.afterPurchase(s.list[0]);
    ASSERT_GE(s.queued, 1);
    EXPECT_EQ(s.queue[0].kind, Scout::NOTICE_ALL_SCOUTED);
    disctest::loadMessages();
    long n = 0, kind = 0;
    // Other notices may have been queued after this one, and the newest is read first. Cutting the
    // count to 1 makes entry 0 the one whose text is fetched.
    s.queued = 1;
    const char* const* lines = s._DialogRequestGetString(n, nullptr, kind);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(lines[0], MESSGet(1, 314));
}

TEST(ScoutText, AFormatTakesOnlyItsOneNameAndStaysWithinItsLine) {
    char out[16];
    NSClubroomMenu::FillFormat(out, sizeof out, "%s%s %d %n", "ab");
    // The name replaces the first %s alone. The later conversions are copied as plain characters,
    // so %n and %d never look for arguments that were not passed.
    EXPECT_STREQ(out, "ab%s %d %n") << "one conversion; the rest stays text";
    // two-byte characters are never cut in half
    NSClubroomMenu::FillFormat(out, 6, "%s", "\x82\xa0\x82\xa2\x82\xa4");
    // Of the 6 bytes one goes to the terminator, leaving 5. Two characters take 4, and the fifth
    // byte would hold just the first half of the third, so it is left out.
    EXPECT_STREQ(out, "\x82\xa0\x82\xa2");
}

}  // namespace

// ---- in the room ----

namespace {

// Runs scouting inside the real room, with remote presses fed frame by frame, so the mode changes,
// windows and drawing are tested along with the rules.
class ScoutRoom : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        for (int id = 1; id < 412; id++) Savedata_SetPlayerFlag(id, 0, true);
        Savedata_SetFlag(3280, true);
    }
    Scout& s() { return ClubroomMenu::scout(); }
    // Waits until the mode is reached and its counter has passed 0, so the mode has begun running
    // before a test presses anything. The result looks at the mode alone.
    bool untilScout(int mode, int limit = 600) {
        for (int i = 0; i < limit && !(s().sw.lMode == mode && s().sw.lCount > 0); i++) frame();
        return s().sw.lMode == mode;
    }
    // Steps the room by one frame before the shot, so the state may move on. The draw lists are
    // then reset, or the second drawing would be added to the frame's own.
    void picture(const char* name) {
        disctest::loadMessages();
        frame();
        klvResetOT();
        m->draw();
        disctest::shot(name);
    }
};

TEST_F(ScoutRoom, ARevealedPlayerIsAnnouncedThenBoughtAndTheSortPanelReorders) {
    Savedata_SetPlayerFlag(54, 0, false);
    Savedata_SetPlayerFlag(53, 2, true);
    ASSERT_TRUE(openChild(24));
    ASSERT_TRUE(untilScout(3));
    // The OK press lasts a single frame, so it is held back until the notice is fully open.
    for (int i = 0; i < 100 && s().popup != nullptr && s().popup->sPhase != cPopup::PHASE_OPEN; i++) frame();
    picture("scout_notice.png");
    EXPECT_TRUE(Savedata_ChkPlayerFlag(54, 0)) << "revealed";
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(5));
    picture("scout_grid.png");
    {  // the grid counts its cells while it draws them: one step of the room before each drawing
        const auto draw = [this] {
            m->main();
            klvResetOT();
            m->draw();
        };
        const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
        SCOPED_TRACE("scout grid");
        shapetest::expectPiecesMoveOnce(narrow, wide, 3800, 4200, 100);
        shapetest::expectTextsMoveOnce(narrow, wide, 3800, 4200, 3);
        shapetest::expectInsideNarrow(narrow, 3800, 4100, 100);  // the help bar (4113) is the whole width
    }
    // buy the player in the cursor cell
    const int id = s().GetPlayerID(s().cursor, true);
    ASSERT_GT(id, 0);
    const int price = GetPlayerDefMaster(id)->scout_price.get();
    // Exactly the price, so the purchase succeeds and the balance check further down expects 0.
    Savedata_SetVelkorPoint(price);
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(11));
    for (int i = 0; i < 30; i++) frame();
    {  // the question, its price and its answers whole on both shapes (above the dimming)
        const auto draw = [this] {
            m->main();
            klvResetOT();
            m->draw();
        };
        const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
        SCOPED_TRACE("purchase question");
        const int above = s().layer + 3;
        shapetest::expectInside(narrow, above, 4100, 100);
        shapetest::expectInside(wide, above, 4100, 100, 852.0f);
        char price_text[32];
        std::snprintf(price_text, sizeof price_text, "%d", price);
        const shapetest::Text* t = narrow.text(price_text);
        ASSERT_NE(t, nullptr) << "the price";
        // Text positions are in sixteenths of a pixel. The 60 leaves room for the digits: a price
        // at x 9280 starts at pixel 580, and 580 + 60 = 640 already fails.
        EXPECT_LT(t->x / 16 + 60, 640) << "the price is read on 4:3";
        for (int w : {1, 0}) {
            wiiSetWideMode(w);
            picture(w ? "scout_buy_wide.png" : "scout_buy_43.png");
        }
        // The rest of the test goes on in the wide mode it started in.
        wiiSetWideMode(1);
    }
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(5));
    EXPECT_TRUE(Savedata_ChkPlayerFlag(id, 2));
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
    frame(btn(BTN_STATUS));
    EXPECT_EQ(s().positionView, 1) << "the status button shows positions";
    frame(btn(BTN_STATUS));
    EXPECT_EQ(s().positionView, 0);
    // the sort panel: price order
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(untilScout(20));
    frame(PAD_RIGHT);
    EXPECT_EQ(s().sortCursor, 1);
    // Right goes from 0 to 1 and down from 1 to 3, so the panel has two columns. Entry 3 is the
    // price order, and OK copies the cursor into sortOrder.
    frame(PAD_DOWN);
    EXPECT_EQ(s().sortCursor, 3);
    picture("scout_sort.png");
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(5));
    EXPECT_EQ(s().sortOrder, 3);
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 300 && m->m_mode.lMode == 24; i++) frame();
    EXPECT_EQ(m->m_mode.lMode, 35);
}

}  // namespace

namespace {

// A hidden player whose cell is on the rows shown opens there, with its sound, once his rule is met.
TEST_F(ScoutRoom, AHiddenPlayersCellOnTheShownRowsOpensWhenHisRuleIsMet) {
    Savedata_SetPlayerFlag(54, 0, false);
    ASSERT_TRUE(openChild(24));
    ASSERT_TRUE(untilScout(5));
    int at = -1;
    for (int i = 0; i < Scout::kIds && at < 0; i++)
        if (s().list[i] == 54) at = i;
    ASSERT_GE(at, Scout::kCells) << "below the first rows";
    // Each press is followed by an empty frame, so the next one counts as a new press. The loop
    // ends once the wanted entry lies within the rows shown; 40 presses bound it.
    for (int i = 0; i < 40 && s().topRow * Scout::kColumns + Scout::kCells <= at; i++) {
        frame(PAD_DOWN);
        frame();
    }
    const int cell = at - s().topRow * Scout::kColumns;
    ASSERT_TRUE(cell >= 0 && cell < Scout::kCells);
    EXPECT_EQ(s().cells[cell].state, 1) << "shown hidden";
    Savedata_SetPlayerFlag(53, 2, true);
    nw4r::snd::SndHostClearLog();
    // Played just to learn which soundId the log records for sound 276. The log is cleared again
    // so that this start is not mistaken for the reveal's.
    SNDSePlay(276, 128, 128);
    ASSERT_FALSE(nw4r::snd::SndHostLog().empty());
    const u32 opens = nw4r::snd::SndHostLog().back().soundId;
    nw4r::snd::SndHostClearLog();
    // the list is entered again through the sort panel, which tests the rules
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(untilScout(20));
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(untilScout(3));
    for (int i = 0; i < 100 && s().popup != nullptr && s().popup->sPhase != cPopup::PHASE_OPEN; i++) frame();
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(4));
    // revealing holds the cell's index on the shown rows, not the player's id.
    EXPECT_EQ(s().revealing, cell);
    bool played = false;
    for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog()) played |= e.op == nw4r::snd::SNDLOG_START && e.soundId == opens;
    EXPECT_TRUE(played);
    ASSERT_TRUE(untilScout(5));
    EXPECT_EQ(s().cells[cell].state, 0) << "revealed, not scouted";
}

// The status window shows the player's own face: loaded for the window into the page his definition
// keeps, and given back when the window closes.
TEST_F(ScoutRoom, TheStatusLoadsThePlayersFaceAndGivesItBackOnClosing) {
    ASSERT_TRUE(openChild(24));
    ASSERT_TRUE(untilScout(5));
    const int id = s().GetPlayerID(s().cursor, true);
    ASSERT_GT(id, 0);
    PLAYER_DEF* d = GetPlayerDefMaster(id);
    ASSERT_GT(d->face_tex.get(), 0);
    ASSERT_LT(TEXGetTPageToFlab(d->face_tex.get()), 0) << "not loaded before";
    // The bits are set by hand so that finding them cleared after closing proves something.
    d->flags = d->flags.get() | 0x03000000u;
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(11));
    // Read after the window has opened, because the page is assigned when the face is loaded.
    const int page = d->serial.get();
    ASSERT_GE(page, 0);
    EXPECT_EQ(TEX_isUse(page), d->face_tex.get()) << "the face is in the page the status window draws";
    EXPECT_EQ(s().statusData.facePage, page);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(untilScout(5));
    EXPECT_LT(TEXGetTPageToFlab(d->face_tex.get()), 0) << "freed";
    EXPECT_EQ(d->flags.get() & 0x0F000000u, 0u) << "the trance bits go with it";
}

TEST_F(ScoutRoom, TheSettingButtonShowsThePlayersMovesAndReturnsToHisStatus) {
    ASSERT_TRUE(openChild(24));
    ASSERT_TRUE(untilScout(5));
    const int id = s().GetPlayerID(s().cursor, true);
    ASSERT_GT(id, 0);
    const int points = 5;
    // A small known balance, compared again at the end to show that viewing the moves spends
    // nothing.
    Savedata_SetVelkorPoint(points);
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilScout(11));
    ASSERT_NE(s().status, nullptr);
    // Remembered to tell two cases apart: the layer must be unchanged on return from the moves,
    // and different once the status window has closed.
    const int statusLayer = s().status->ot;
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(untilScout(17));
    ASSERT_NE(s().waza, nullptr);
    EXPECT_TRUE(s().waza->isOpen());
    ASSERT_EQ(s().waza->pageCount, 1);
    EXPECT_EQ(s().waza->pages[0].playerId, id) << "the status player's moves";
    EXPECT_EQ(s().waza->editMode, stHissatsuWazaWindow::MODE_VIEW) << "scouting only shows them";
    EXPECT_EQ(s().windowState, 0);
    EXPECT_EQ(s().dimmed, 1) << "the list stays dimmed behind the moves";
    for (int i = 0; i < 20; i++) frame();
    picture("scout_moves.png");
    frame(btn(BTN_CANCEL));
    // Closing the moves passes through mode 16 before the status window's mode 11 comes back, so
    // the two are awaited in turn.
    ASSERT_TRUE(untilScout(16));
    ASSERT_TRUE(untilScout(11)) << "back to the status window";
    EXPECT_EQ(s().wazaOn, 0);
    EXPECT_EQ(s().status->ot, statusLayer) << "the status window kept its own layer";
    EXPECT_EQ(s().windowState, 2);
    EXPECT_FALSE(Savedata_ChkPlayerFlag(id, 2)) << "looking at the moves buys nothing";
    EXPECT_EQ(Savedata_GetVelkorPoint(), points);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(untilScout(5));
    EXPECT_EQ(s().dimmed, 0);
    EXPECT_NE(s().status->ot, statusLayer) << "the status window's layer is given back";
}

}  // namespace
