// The status window drawn over the sample disc's boot data: a saved player's card (parameters,
// limits and letters, the TP and level gauges, the arrows), the rank-up effect hiding its letter,
// the reduced manager card; pictures of both for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_video.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/host/present.h"
#include "scene/tests/front_testing.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

namespace {

// Notes what the status window draws, so tests can count layout rows and texts instead of
// comparing pixels. The fixture below hooks it up through g_StatusDrawLog, writes raw bytes into a
// saved player's record, opens the window with show(), and takes one logged draw with drawn(). The
// last test also reads the queued sprites back and saves pictures.
struct Log : StatusDrawLog {
    struct Row {
        int r;
        u32 col;
        int x, y, w;
    };
    std::vector<Row> rows;
    std::vector<std::string> texts;
    void row(int r, u32 col, int x, int y, int w) override { rows.push_back({r, col, x, y, w}); }
    void text(const char* t) override { texts.push_back(t); }
    int count(int r) const {
        return int(std::count_if(rows.begin(), rows.end(), [&](const Row& e) { return e.r == r; }));
    }
    // Gives the first match, or null if the row was not drawn; the pointer holds only until the
    // next drawn(), which clears the rows.
    const Row* find(int r) const {
        for (const Row& e : rows)
            if (e.r == r) return &e;
        return nullptr;
    }
};

class StatusDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    std::unique_ptr<stStatusWindow> w = std::make_unique<stStatusWindow>();
    PLAYER_DEF def{};
    Log log;

    // The user data is made anew for each test, so bytes written into a record do not reach the
    // next one. Its resource has to be loaded around Savedata_InitUsrData.
    void SetUp() override {
        wiiSetWideMode(1);
        klvwk.frame_step = 32;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        Savedata_InitSavedata();
        Savedata_LoadUsrDataResource();
        Savedata_InitUsrData("NEW", 3);
        Savedata_ReleaseUsrDataResource();
        g_StatusDrawLog = &log;
    }
    void TearDown() override {
        // The log dies with the fixture, so the global pointer is cleared first.
        g_StatusDrawLog = nullptr;
        w->term();
    }
    // A sample player with three level pips.
    static int sample_player() {
        // Gives 0 when no player fits, which the tests check before using the id.
        for (int id = 1; id < PLYDEF_MASTER_NUM; id++) {
            const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
            if (d != nullptr && d->awake_num == 3 && !UtilityKit::isManager(id) && !UtilityKit::isKantoku(id)) return id;
        }
        return 0;
    }
    // Opens the window on a player who must have a definition, with the same data registered for
    // each page. The definition is copied into the fixture: its serial can change without touching
    // the master table, and the address given to s.init() stays valid after the return.
    void show(int id, int pages = 1) {
        def = *UtilityKit::getPlayerDefAddrBase(id);
        def.serial = 90;
        TEXLoad(def.face_tex, 90);
        w->init(60, 0);
        stStatusData s{};
        s.init(&def, 2);
        for (int p = 0; p < pages; p++) w->registPage(&s);
        w->initPage(0, false);
        w->setWindowAnm(0, false);
        // Lets the window run 20 frames before the first draw is judged.
        for (int i = 0; i < 20; i++) frame();
    }
    void frame() {
        klvResetOT();
        w->exec();
    }
    // Draws once without exec(), so the window does not advance and the log holds this draw alone.
    void drawn() {
        log.rows.clear();
        log.texts.clear();
        klvResetOT();
        w->draw();
    }
    static void shot(const std::string& name) {
        disctest::shot(name);
    }
    // The id is the index itself, with nothing subtracted.
    static u8* record(int id) { return reinterpret_cast<u8*>(&g_Savedata_Usr.player[id]); }
};

TEST_F(StatusDraw, ASavedPlayersCardShowsEveryParameterWithItsLimitAndLetter) {
    const int id = sample_player();
    ASSERT_GT(id, 0);
    u8* r = record(id);
    const int values[6][2] = {{19, 40}, {20, 60}, {100, 120}, {55, 99}, {80, 80}, {0, 10}};
    // Byte offsets of the six values in the record, not in rising order; each limit is the byte
    // after its value. The third pair puts 100 at byte 18 and 120 at byte 19.
    const int at[6] = {10, 14, 18, 16, 20, 12};
    for (int p = 0; p < 6; p++) r[at[p]] = u8(values[p][0]), r[at[p] + 1] = u8(values[p][1]);
    // The TP value. The gauge check below measures it against GameParam(1907) + 190, not against
    // the 150 in the next byte.
    r[8] = 60;
    r[9] = 150;
    show(id);
    drawn();
    EXPECT_EQ(log.count(49), 1);
    EXPECT_EQ(log.count(83), 6) << "a letter per parameter";
    EXPECT_EQ(log.count(85), 6) << "a limit per parameter";
    // the bars: rank + 1 segments each (0, 1, 5, 2, 4, 0)
    EXPECT_EQ(log.count(98), 6);
    EXPECT_EQ(log.count(103), 1) << "only the rank-5 parameter reaches the sixth segment";
    // Row 98 is the first segment and 99 the second. A rank is the value divided by 20, rounded
    // down, so 20, 100, 55 and 80 reach the second segment while 19 and 0 do not.
    EXPECT_EQ(log.count(99), 4);
    EXPECT_EQ(log.count(20), 0) << "one page keeps the arrows hidden";
    ASSERT_NE(log.find(41), nullptr);
    ASSERT_NE(w->row(41), nullptr);
    EXPECT_EQ(log.find(41)->w, 60 * w->row(41)->dw / (GameParam(1907) + 190)) << "the TP fill: its share of the full fill";
    // the rank-up effect hides the letter it plays over, its end shows it again
    w->startParmEff(stStatusData::PARM_2);
    drawn();
    EXPECT_EQ(log.count(83), 5);
    w->endParmEff();
    drawn();
    EXPECT_EQ(log.count(83), 6);
}

TEST_F(StatusDraw, TheLevelGaugeAndArrowsFollowThePage) {
    const int id = sample_player();
    ASSERT_GT(id, 0);
    // sample_player() picks someone with exactly three pips, so 3 fills them all. Both words are
    // stored big-endian.
    put_be32(record(id) + 36, 3);   // every pip lit
    put_be32(record(id) + 40, 50);  // whatever the points
    show(id, 2);
    drawn();
    ASSERT_NE(log.find(60), nullptr);
    const STRUC_LAYOUT* fill = w->row(60);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(log.find(60)->w, s32(fill->dw)) << "the last pip shows 100 %";
    EXPECT_EQ(log.count(56), 3);
    EXPECT_EQ(log.count(20), 1) << "two pages show the arrows";
    // The switch hides the arrows although two pages are still registered.
    w->setArrowDraw(false);
    drawn();
    EXPECT_EQ(log.count(20), 0);
}

TEST_F(StatusDraw, PicturesOfAPlayersAndAManagersCard) {
    const int id = sample_player();
    ASSERT_GT(id, 0);
    u8* r = record(id);
    const int at[6] = {10, 14, 18, 16, 20, 12};
    // Values 15, 32, 49, 66, 83 and 100 give each rank from 0 to 5 once, and all stay below their
    // limits of 40 to 115.
    for (int p = 0; p < 6; p++) r[at[p]] = u8(15 + 17 * p), r[at[p] + 1] = u8(40 + 15 * p);
    r[8] = 80;
    r[9] = 160;
    put_be32(r + 36, 1);
    put_be32(r + 40, 180);
    show(id, 2);
    w->updateItem(stStatusData::ITEM_FLAG(stStatusData::ITEM_BOOST0 << 3));
    w->updateItem(stStatusData::ITEM_A);
    w->updateItem(stStatusData::ITEM_B);
    w->setTpMaxUpdateInfo(120);
    w->setViewHelp(true, false);
    w->showMark = true;
    for (int i = 0; i < 30; i++) frame();
    // This picture needs no log; it is hooked up again for the manager's card, whose rows are
    // counted.
    g_StatusDrawLog = nullptr;
    klvResetOT();
    w->exec();
    w->draw();
    {
        // everything the full card shows keeps to its frame (the page arrows straddle its edges):
        // the width the hosts leave it beside their boards and plates on a 4:3 screen
        const STRUC_LAYOUT* frame = w->row(9);
        ASSERT_NE(frame, nullptr);
        constexpr float kArrowOver = 16.0f;
        const float left = f32(frame->x) - kArrowOver, right = f32(frame->x + frame->dw) + kArrowOver;
        // 216 and 400 make 616, which leaves 24 pixels over.
        EXPECT_LE(frame->dw, 400) << "beside a 216-pixel board inside the 640 pixels of a 4:3 screen";
        const std::vector<fronttest::QueuedSprite> drawn = fronttest::FrameSink::sprites(60, 63);
        // Without this an empty list would pass the loop below unnoticed.
        EXPECT_GT(drawn.size(), 60u);
        for (const fronttest::QueuedSprite& q : drawn) {
            SCOPED_TRACE(testing::Message() << "layer " << q.layer << " page " << q.tex << " x " << q.x0 << " to " << q.x1);
            // A mirrored sprite can have x0 to the right of x1, so the smaller and larger are
            // taken.
            EXPECT_GE(std::min(q.x0, q.x1), left);
            EXPECT_LE(std::max(q.x0, q.x1), right);
        }
    }
    shot("status_window_player.png");
    // The first window is ended before show() overwrites the definition its data points to.
    w->term();
    // a manager's reduced card
    const int manager = GameParam(256);
    w = std::make_unique<stStatusWindow>();
    g_StatusDrawLog = &log;
    show(manager);
    drawn();
    EXPECT_EQ(log.count(83), 0) << "no parameters";
    EXPECT_EQ(log.count(76), 1) << "the manager's icon";
    EXPECT_EQ(log.texts.size(), 6u) << "two names and four lines";
    // drawn() has already queued the card once; the reset keeps it from being in the picture
    // twice.
    klvResetOT();
    w->exec();
    w->draw();
    shot("status_window_manager.png");
}

}  // namespace
