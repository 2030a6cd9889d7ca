// The status window's pages on snapshots of saved players: ranks and the display order of the
// parameters, the TP gauge animation, the fusion-form button, the level gauge, the page arrows and
// requests, and the page limit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/StatusWindow.h"

namespace {

// Indexes both the saved player records and the move sets. The fusion test also relies on this
// player having no fusion slot.
constexpr int kPlayer = 40;

// A test writes raw bytes into a saved record, has snapshot() turn them into page data, registers
// the page on the window, and then steps it with exec(). The saved data and the pad are globals,
// so they are cleared on both sides of a test.
class StatusWindow : public testing::Test {
protected:
    // The window changes a definition through its page, as the fusion test reads back, so these
    // must outlive the window. TearDown deletes it before the vector goes.
    std::vector<PLAYER_DEF> defs = std::vector<PLAYER_DEF>(4);
    stStatusWindow* w = nullptr;

    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        // User n reads pad n, so the presses written to pad 0 below reach user 0.
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        w = new stStatusWindow;
        w->initState(100);
        release();
    }
    void TearDown() override {
        delete w;
        release();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    }
    static void release() { klvwk.pad[0].pressed = klvwk.pad[0].held = klvwk.pad[0].repeat = 0; }
    // Asks for the mask of the connected extension instead of fixing a button bit. Callers run one
    // exec() and then release(), so that the next push is a new press.
    static void pushFusion() {
        klvwk.pad[0].pressed = klvwk.pad[0].held = appButtonMask(BTN_CTRANCE, wiiConGetExtension(0));
    }
    // Byte view of one record. The tests use 0 for the flag word, 8 and 9 for TP and its cap, 10
    // to 21 for value and maximum pairs, 36 for the level and 40 for its points.
    static u8* record(int id) { return reinterpret_cast<u8*>(&g_Savedata_Usr.player[id]); }
    // A saved player's page (kind 2).
    stStatusData snapshot(int id, PLAYER_DEF& d) {
        // init() gets only the definition, so the id that selects the saved record has to be in it
        // beforehand.
        d.ply_id = id;
        stStatusData s{};
        s.init(&d, 2);
        return s;
    }
};

// A rank is 20 points wide and stops at 5: 39 gives 1, 99 gives 4, and 140 gives 5 although 140 /
// 20 is 7.
TEST_F(StatusWindow, RanksComeFromTheValueAndABoostShowsOneMore) {
    const struct {
        int value, rank;
    } cases[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {99, 4}, {100, 5}, {140, 5}};
    for (const auto& c : cases) EXPECT_EQ(StatusWindow_Rank(c.value), c.rank) << c.value;
    u8* r = record(kPlayer);
    r[10] = 100;  // parameter 0 at its rank 5
    r[11] = 120;
    stStatusData s = snapshot(kPlayer, defs[0]);
    w->registPage(&s);
    w->initPage(0, false);
    EXPECT_EQ(w->shownRank(0), 5);
    // The shift selects the parameter. The boost leaves the value and GetRank() alone and raises
    // only the shown rank, which may pass the cap of 5.
    w->updateItem(stStatusData::ITEM_FLAG(stStatusData::ITEM_BOOST0 << 0));
    EXPECT_EQ(w->GetRank(0), 5);
    EXPECT_EQ(w->shownRank(0), 6) << "the letter of rank 6";
    EXPECT_EQ(w->rankEffParm, 0);
    EXPECT_EQ(w->itemEffParm, 0);
}

TEST_F(StatusWindow, TheSnapshotTakesTheSavedRecord) {
    u8* r = record(kPlayer);
    for (int b = 10; b < 22; b++) r[b] = u8(b);  // the byte's offset as its value
    r[8] = 33;
    r[9] = 70;
    // Words in the record are big-endian, so they are stored byte by byte order and not as host
    // integers.
    put_be32(r + 36, 2);
    put_be32(r + 40, 150);
    put_be32(r, 0x2u | 0x20u);
    g_Savedata_Usr.wazaset[kPlayer][16] = 5;
    g_Savedata_Usr.wazaset[kPlayer][13] = 9;
    stStatusData s = snapshot(kPlayer, defs[0]);
    // Saved offset of each parameter in display order. Shown parameter 1 comes from byte 14 and
    // its maximum from byte 15, so a wrong order shows up as the offset that was read.
    const int order[6] = {10, 14, 18, 16, 20, 12};
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(s.value[p], order[p]) << p;
        EXPECT_EQ(s.max[p], order[p] + 1) << p;
    }
    EXPECT_EQ(s.tp, 33);
    // The shown maximum starts at the current TP, 33, and not at the cap of 70.
    EXPECT_EQ(s.tpMaxShown, 33);
    EXPECT_EQ(s.tpCap, 70);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.levelPoints, 150);
    EXPECT_EQ(s.mark, 0) << "flag bit 1 without bit 0";
    EXPECT_EQ(s.moveKinds, 1 | 8);
    // Of the saved 0x22 only bit 1 arrives, moved to the top byte of the definition's flags.
    EXPECT_EQ(defs[0].flags, 0x02000000u);
    EXPECT_EQ(s.tpRate, 1.0f);
    // a scouting candidate the user does not hold keeps the definition's permissions
    defs[1].flags = 0x01000000u;
    defs[1].ply_id = kPlayer;
    stStatusData t{};
    t.init(&defs[1], 3);
    // Kind 3 leaves the flags as they were, although kind 2 rewrote them from this same record.
    // The mark then follows the definition's own bit.
    EXPECT_EQ(defs[1].flags, 0x01000000u);
    EXPECT_EQ(t.mark, 1);
}

TEST_F(StatusWindow, ATpChangeAnimatesOverFortyFramesUnderTheMaximum) {
    u8* r = record(kPlayer);
    r[8] = 10;
    r[9] = 30;
    stStatusData s = snapshot(kPlayer, defs[0]);
    // A fresh snapshot would show a maximum equal to the TP of 10, which leaves no room to rise.
    s.tpMaxShown = s.tpMaxPrev = 20;
    w->registPage(&s);
    w->initPage(0, false);
    // With -1 as the new maximum the old 20 still applies, so 25 is cut to 20.
    w->updateTecniqueParm(25, -1);
    EXPECT_EQ(w->pages[0].tp, 20) << "never above the maximum";
    int frames = 0, last = 0;
    // The limit of 100 turns an animation that never ends into a failed count instead of a hang.
    while (!w->isEndUpdateTecniqueParm() && frames < 100) {
        w->exec();
        frames++;
        s32 tp, mx;
        w->shownTp(&tp, &mx);
        EXPECT_LE(tp, 20);
        EXPECT_GE(tp, last) << frames;
        last = tp;
    }
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(last, 20);
    w->updateTecniqueParm(20, 50);
    EXPECT_EQ(w->pages[0].tpMaxShown, 30) << "the maximum stays under the cap";
    w->setTpMaxUpdateInfo(99);
    EXPECT_EQ(w->tpMaxNew, 30);
}

TEST_F(StatusWindow, OnlyFusionSlotTwoCyclesThroughTheOwnForm) {
    // player 192's fusion row is slot 2's only (partner 389)
    put_be32(record(192), 0x20u);
    stStatusData s = snapshot(192, defs[0]);
    w->registPage(&s);
    w->initPage(0, false);
    w->exec();
    ASSERT_EQ(w->curPage, 0);
    stStatusData& p = w->pages[0];
    // Two distinct page numbers, so facePage tells which form's picture was chosen.
    p.formPage[2] = 91;
    p.facePage = p.formPage[0] = 90;
    ASSERT_TRUE(w->isCTrance());
    // Level 1 is skipped: from 0 the button goes straight to 2, then back to 0.
    const int want[] = {2, 0, 2};
    for (int step : want) {
        pushFusion();
        w->exec();
        release();
        EXPECT_EQ(GetCTranceLevel(&defs[0]), step);
        EXPECT_EQ(w->pages[0].facePage, step == 2 ? 91 : 90);
    }
    // no fusion slot: the button changes nothing
    stStatusData t = snapshot(kPlayer, defs[1]);
    stStatusWindow* v = new stStatusWindow;
    v->initState(100);
    v->registPage(&t);
    v->initPage(0, false);
    v->exec();
    pushFusion();
    v->exec();
    EXPECT_EQ(GetCTranceLevel(&defs[1]), 0);
    delete v;
}

TEST_F(StatusWindow, TheLevelGaugeIsFullAtTheLastPip) {
    // The percentage runs between the neighbouring thresholds: level 1 with 200 points is (200 -
    // 100) / (300 - 100) = 50. Points past the upper one give 100, points below the level's own
    // start give -1, and a level equal to the pip count is full whatever the points.
    const s16 thresholds[3] = {100, 300, 600};
    const struct {
        int level, points, pips, percent;
    } cases[] = {{3, 1, 3, 100}, {2, 5, 2, 100}, {0, 50, 3, 50}, {1, 200, 3, 50}, {1, 900, 3, 100}, {1, 0, 3, -1}};
    for (const auto& c : cases) {
        stStatusWindow* v = new stStatusWindow;
        v->initState(100);
        stStatusData s{};
        s.level = s16(c.level);
        s.levelPoints = s16(c.points);
        v->registPage(&s);
        // Set by hand because no initPage() or exec() runs here to choose a page.
        v->curPage = 0;
        EXPECT_EQ(v->levelGaugePercent(c.pips, thresholds), c.percent) << c.level << " " << c.points;
        delete v;
    }
}

TEST_F(StatusWindow, PagesFlipAndARequestIsDroppedAfterFifteenFrames) {
    stStatusData a = snapshot(kPlayer, defs[0]);
    w->registPage(&a);
    w->initPage(0, false);
    EXPECT_FALSE(w->arrowsShown()) << "one page keeps the arrows hidden";
    w->changePageForward();
    EXPECT_EQ(w->reqPage, 0);
    w->changePageBack();
    EXPECT_EQ(w->reqPage, 0);
    stStatusData b = snapshot(kPlayer + 1, defs[1]);
    w->registPage(&b);
    w->exec();
    ASSERT_EQ(w->curPage, 0);
    EXPECT_TRUE(w->arrowsShown());
    w->setArrowDraw(false);
    EXPECT_FALSE(w->arrowsShown());
    w->changePageForward();
    // The page turns on the first exec(), but the request stays readable for 15 frames and becomes
    // -1 on the 16th.
    for (int f = 1; f <= 16; f++) {
        w->exec();
        EXPECT_EQ(w->curPage, 1);
        EXPECT_EQ(w->reqPage, f <= 15 ? 1 : -1) << f;
    }
    w->changePageBack();
    w->exec();
    EXPECT_EQ(w->curPage, 0);
}

TEST_F(StatusWindow, ASeventeenthPageIsRefused) {
    stStatusData s = snapshot(kPlayer, defs[0]);
    for (int i = 0; i < 17; i++) {
        // The window copies the data, so one snapshot can be reused with a new id each time. The
        // ids kept are 100 to 115; 116 is turned away and does not overwrite the last page.
        s.playerId = 100 + i;
        w->registPage(&s);
    }
    EXPECT_EQ(w->pageCount, 16);
    EXPECT_EQ(w->pages[15].playerId, 115);
}

}  // namespace
