// Rankings: the stored lists and their ranks, the safe copy of the service's rows, the request
// budget, the score a match adds, and uploads and lists against a running game-service (127.0.0.1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi_manager.h"

namespace {

using wifi::RANKING_DATA;

RANKING_DATA record(s32 score, s16 face = 0, const char* name = "") {
    RANKING_DATA r{};
    std::snprintf(r.nickname, sizeof r.nickname, "%s", name);
    r.face = face;
    r.score = score;
    return r;
}

class Ranking : public wifitest::ServiceTest<Ranking> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Savedata_InitSavedata();
        app_wk.wifi_flag = 0;
        match_setting.play_time = 0;
        wifi::CError::Inst()->Clear();
        wifi::CError::Inst()->popup = wifi::CError::Inst()->notice = nullptr;
        rk = std::make_unique<wifi::CRanking>();
    }
    void TearDown() override {
        ServiceTest::TearDown();
        DWC_RnkShutdown();
    }
    // A finished download of `mode` with these rows (row 0 carries `order`).
    void download(int mode, const std::vector<RANKING_DATA>& recs, u32 order = 0) {
        rk = std::make_unique<wifi::CRanking>();
        rk->mode = mode;
        for (u32 i = 0; i < recs.size(); i++) {
            RANKING_DATA copy = recs[i];
            rk->CopyRow(i, DWCRnkData{i == 0 ? order : 0, i + 1, s32(copy.score), 0, 0, sizeof copy, &copy});
        }
        rk->row_count = u32(recs.size());
    }
    USER_SVDT* svdt() { return &SavedataSys()->online; }
    wifi::USER_SVDT_RANKING* part() { return wifi::RankingOf(svdt()); }
    wifi::RANKING_DATA* own() { return &part()->own; }

    void serve() { ServiceTest::serve("wifi_ranking"); }
    // Logs in with the save as it is and runs the ranking refresh to its end; its result.
    int refresh() {
        app_wk.wifi_flag = 0;
        wifi_create();
        wifi::CManager* m = gp_wifi;
        if (m->Login() != 0) return 99;
        if (!wifitest::waitFor([&] { return m->GetLoginStatus() == 2; })) return 98;
        m->roster.Save();
        wifi_func_ranking(true, true);
        int r = 1;
        wifitest::waitFor([&] {
            r = wifi_func_ranking(false, true);
            return r <= 0;
        });
        wifi_release();
        return r;
    }
    // A new profile's save: its name, score and whether it has played online.
    void newPlayer(const char* name, s32 score, bool played) {
        Savedata_InitSavedata();
        std::snprintf(svdt()->nickname, sizeof svdt()->nickname, "%s", name);
        own()->score = score;
        own()->hours = played ? 1 : 0;
    }
    static int find(const RANKING_DATA* rows, const char* name) {
        for (int i = 0; i < wifi::RANKING_ROWS; i++)
            if (std::strcmp(rows[i].nickname, name) == 0) return i;
        return -1;
    }

    std::unique_ptr<wifi::CRanking> rk;
};

TEST_F(Ranking, StoredListsAndTheirRanks) {
    struct Case {
        const char* what;
        int mode;
        u32 order;
        std::vector<s32> scores;     // downloaded, row 0 the own row in mode 2
        std::vector<s32> stored;     // the first stored scores
        std::vector<s32> ranks;
        int own_at;                  // where the own row is stored (-1: not checked)
    };
    std::vector<s32> higher = {5};
    for (int i = 0; i < 19; i++) higher.push_back(1000 - 10 * i);
    const Case cases[] = {
        {"top list, equal scores share a rank", 1, 0, {900, 900, 800}, {900, 900, 800}, {1, 1, 3}, -1},
        {"nearby: own row after the higher ones", 2, 10, {500, 700, 700, 500, 400}, {700, 700, 500, 500, 400},
         {8, 8, 10, 10, 12}, 2},
        {"nearby: everyone higher", 2, 40, higher, {1000, 990}, {21, 22}, 19},
        {"rank above the limit", 2, 120000, {500, 700, 400}, {700, 500, 400}, {99999, 99999, 99999}, 1},
        // a service's order far below 1 still ranks every row it sent 1 or more
        {"order below 1", 2, 0x80000001u, {500, 700, 400}, {700, 500, 400}, {1, 1, 1}, -1},
        {"top list, nothing sent", 1, 0, {}, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Savedata_InitSavedata();
        // what an earlier download left: a full list
        for (int i = 0; i < wifi::RANKING_ROWS; i++) {
            part()->top_rank[i] = part()->near_rank[i] = 1;
            part()->top[i] = part()->near[i] = record(50, 1, "gone");
        }
        std::vector<RANKING_DATA> recs;
        for (size_t i = 0; i < c.scores.size(); i++) recs.push_back(record(c.scores[i], s16(i + 1), i == 0 ? "own" : "peer"));
        if (!recs.empty()) recs[0].face = 0;  // first among equal scores
        download(c.mode, recs, c.order);
        rk->SetDownloadData(svdt());
        const be<s32>* ranks = c.mode == 1 ? part()->top_rank : part()->near_rank;
        const RANKING_DATA* rows = c.mode == 1 ? part()->top : part()->near;
        for (size_t i = 0; i < c.stored.size(); i++) {
            EXPECT_EQ(s32(rows[i].score), c.stored[i]) << i;
            EXPECT_EQ(s32(ranks[i]), c.ranks[i]) << i;
        }
        // The rows the service did not send stay empty and unranked: nobody is listed who is not there.
        const int sent = int(std::min<size_t>(c.scores.size(), wifi::RANKING_ROWS));
        EXPECT_EQ(wifi::RankingRowsReceived(ranks), sent);
        const RANKING_DATA none{};
        for (int i = sent; i < wifi::RANKING_ROWS; i++) {
            EXPECT_EQ(s32(ranks[i]), 0) << i;
            EXPECT_EQ(std::memcmp(&rows[i], &none, sizeof none), 0) << i;
        }
        if (c.own_at >= 0) {
            EXPECT_STREQ(rows[c.own_at].nickname, "own");
            EXPECT_EQ(s32(ranks[c.own_at]), std::min<s32>(s32(c.order), 99999));
            EXPECT_EQ(s32(part()->own_rank), s32(c.order));
        }
        if (c.mode == 1) EXPECT_EQ(s32(part()->own_rank), 0);  // a top list leaves the own rank
    }
    // A nearby list without the own row: the player is not on the service.
    Savedata_InitSavedata();
    part()->own_rank = 12;
    download(2, {}, 0);
    rk->SetDownloadData(svdt());
    EXPECT_EQ(s32(part()->own_rank), 0);
    EXPECT_EQ(wifi::RankingRowsReceived(part()->near_rank), 0);
    // Any other mode stores nothing.
    Savedata_InitSavedata();
    download(0, {record(700)}, 3);
    rk->SetDownloadData(svdt());
    EXPECT_EQ(s32(part()->top_rank[0]), 0);
    EXPECT_EQ(s32(part()->near_rank[0]), 0);
}

TEST_F(Ranking, OrderOfRecords) {
    const RANKING_DATA hi = record(900, 5), lo = record(800, 0), a = record(800, 2, "a"), b = record(800, 2, "b");
    EXPECT_LT(wifi::CompareRankingData(&hi, &lo), 0);
    EXPECT_LT(wifi::CompareRankingData(&lo, &a), 0);  // smaller face first
    EXPECT_LT(wifi::CompareRankingData(&a, &b), 0);   // then the bytes
    EXPECT_GT(wifi::CompareRankingData(&b, &a), 0);
    EXPECT_EQ(wifi::CompareRankingData(&a, &a), 0);
}

TEST_F(Ranking, RowsFromTheServiceAreMadeSafe) {
    struct Case {
        const char* what;
        std::string name;  // 24 bytes at most, not terminated when 24
        s16 face;
        s32 games, hours, time;
        std::string want_name;
        s16 want_face;
        s32 want_games, want_hours, want_time;
    };
    const Case cases[] = {
        {"in range stays", "Kenta", 3, 12, 40, 100, "Kenta", 3, 12, 40, 100},
        {"no terminator", std::string(24, 'A'), 0, 0, 0, 0, std::string(23, 'A'), 0, 0, 0, 0},
        {"control codes", "#n#R#x12ab", 0, 0, 0, 0, " n R x12ab", 0, 0, 0, 0},
        {"two-byte characters whole", "\x82\xa0#\x82\xa2", 0, 0, 0, 0, "\x82\xa0 \x82\xa2", 0, 0, 0, 0},
        {"a cut character goes", std::string(22, 'B') + "\x82\xa0", 0, 0, 0, 0, std::string(22, 'B'), 0, 0, 0, 0},
        {"a first byte before a mark", "\xee#n\x82\x0a", 0, 0, 0, 0, "  n  ", 0, 0, 0, 0},
        {"numbers clamped", "x", -4, 200000, 12000, 7000000, "x", 98, 99999, 9999, 6911999},
        {"negative numbers", "x", 400, -1, -2, -3, "x", 98, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RANKING_DATA r{};
        std::memcpy(r.nickname, c.name.data(), std::min(c.name.size(), sizeof r.nickname));
        r.face = c.face, r.games = c.games, r.hours = c.hours, r.time = c.time;
        rk->CopyRow(0, DWCRnkData{1, 1, 2000000, 0, 0, sizeof r, &r});
        const RANKING_DATA& got = rk->list[0];
        EXPECT_EQ(std::string(got.nickname), c.want_name);
        EXPECT_EQ(s16(got.face), c.want_face);
        EXPECT_EQ(s32(got.score), 999999);  // the row's score, clamped
        EXPECT_EQ(s32(got.games), c.want_games);
        EXPECT_EQ(s32(got.hours), c.want_hours);
        EXPECT_EQ(s32(got.time), c.want_time);
        EXPECT_EQ(rk->rows[0].userdata, nullptr);
    }
    // A short record is padded with zeros.
    const char shortRec[4] = {'a', 'b', 'c', 'd'};
    rk->CopyRow(1, DWCRnkData{1, 1, 10, 0, 0, sizeof shortRec, const_cast<char*>(shortRec)});
    EXPECT_STREQ(rk->list[1].nickname, "abcd");
    EXPECT_EQ(s32(rk->list[1].games), 0);
}

TEST_F(Ranking, RequestBudgetAndRefusals) {
    wifi::CUserData roster{};
    DWC_CreateUserData(&roster.user);
    RANKING_DATA rec = record(10);
    DWCRnkGetParam p;
    wifi::CRanking::CreateTopListParam(&p);
    EXPECT_EQ(p.size, 12u);
    EXPECT_EQ(p.sort, 1u);
    EXPECT_EQ(p.limit, 20u);
    EXPECT_EQ(p.since, 0u);

    // Not initialised: -1, and the error blocks until cleared.
    EXPECT_EQ(rk->SendData(0, 10, &rec), 1);
    EXPECT_EQ(rk->last_error, -1);
    rk->ErrorClear();
    rk->Init(&roster);
    EXPECT_EQ(rk->LibInit(), DWC_RNK_SUCCESS);
    EXPECT_TRUE(rk->IsBusy(wifi::CRanking::FLAG_INIT));

    // Three at once, the fourth over the budget.
    EXPECT_EQ(rk->budget, 403200);
    EXPECT_EQ(rk->SendData(0, 10, &rec), 0);
    EXPECT_EQ(rk->RecvData(0, DWC_RNK_GET_MODE_TOPLIST, &p), 0);
    EXPECT_EQ(rk->RecvData(0, DWC_RNK_GET_MODE_NEAR, &p), 0);
    EXPECT_EQ(rk->budget, 576000);
    EXPECT_EQ(rk->SendData(0, 10, &rec), 1);
    EXPECT_EQ(rk->last_error, -2);
    // The budget falls by the frame step; the error still refuses until cleared.
    rk->flags &= ~u32(wifi::CRanking::FLAG_SEND | wifi::CRanking::FLAG_RECV);
    rk->Exec();
    EXPECT_EQ(rk->budget, 576000 - 32);
    EXPECT_EQ(rk->SendData(0, 10, &rec), 1);
    rk->ErrorClear();
    EXPECT_EQ(rk->flags, 0u);
    EXPECT_EQ(rk->SendData(0, 10, &rec), 1);
    EXPECT_EQ(rk->last_error, -1);

    // The library's refusal is the last error.
    rk->ErrorClear();
    rk->LibInit();
    rk->budget = 0;
    hostFaultSet("dwc.rnk", DWC_RNK_ERROR_INVALID_KEY, 1);
    EXPECT_EQ(rk->SendData(0, 10, &rec), 1);
    EXPECT_EQ(rk->last_error, DWC_RNK_ERROR_INVALID_KEY);
    EXPECT_EQ(rk->budget, 0);
    for (int i = 0; i < 100; i++) rk->Exec();
    EXPECT_EQ(rk->budget, 0);  // not below 0
}

TEST_F(Ranking, ScoreOfAMatch) {
    struct Case {
        long own, opponent, goals;
        bool forced;
        s32 points, games;
    };
    // Each row of the rate table at both ends of its differences, drawn at one end, won at the other.
    const long bounds[19][2] = {{1001, 5000}, {501, 1000}, {301, 500}, {151, 300}, {101, 150}, {71, 100},
                                {41, 70}, {21, 40}, {11, 20}, {-10, 10}, {-20, -11}, {-40, -21}, {-70, -41},
                                {-100, -71}, {-150, -101}, {-300, -151}, {-500, -301}, {-1000, -501}, {-5000, -1001}};
    const s32 draw[19] = {50, 40, 30, 25, 20, 18, 16, 14, 12, 10, 9, 9, 9, 8, 8, 8, 7, 7, 7};
    const s32 win[19] = {100, 80, 60, 50, 40, 36, 32, 28, 24, 20, 19, 18, 18, 17, 16, 16, 15, 14, 14};
    std::vector<Case> cases = {
        {120, 300, 2, false, 16, 1},   // d = -180
        {50, 50, 0, false, 10, 0},     // equal ranks drawn: no game counted
        {0, 700, 1, false, 20, 1},     // an unranked side counts as even
        {50, 50, -1, false, 0, 0},     // lost: nothing
        {50, 50, -3, true, 20, 1},     // lost by a forced end: scored as a win
    };
    for (int i = 0; i < 19; i++) {
        cases.push_back({10000 + bounds[i][0], 10000, 0, false, draw[i], 0});
        cases.push_back({10000 + bounds[i][1], 10000, 1, false, win[i], 1});
        cases.push_back({10000, 10000 - bounds[i][1], 0, false, draw[i], 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " vs " << c.opponent << " goals " << c.goals);
        Savedata_InitSavedata();
        own()->score = 1000;
        own()->games = 4;
        match_setting.play_time = 1920 * 600;
        app_wk.wifi_flag = APPW_RANKING_FRESH;
        EXPECT_EQ(wifi_func_calc_ranking_score(c.own, c.opponent, c.goals, c.forced), c.points);
        EXPECT_EQ(s32(own()->score), 1000 + c.points);
        EXPECT_EQ(s32(own()->games), 4 + c.games);
        EXPECT_EQ(s32(own()->time), 1920 * 600);  // always added
        EXPECT_EQ(app_wk.wifi_flag & APPW_RANKING_FRESH, 0u);
    }
}

TEST_F(Ranking, ScoreLimitsAndPlayTime) {
    own()->score = 999990;
    own()->games = 99999;
    own()->hours = 2;
    own()->time = 6912000 - 100;
    match_setting.play_time = 300;
    EXPECT_EQ(wifi_func_calc_ranking_score(10, 10, 1, false), 20);
    EXPECT_EQ(s32(own()->score), 999999);
    EXPECT_EQ(s32(own()->games), 99999);
    EXPECT_EQ(s32(own()->hours), 3);
    EXPECT_EQ(s32(own()->time), 200);

    own()->hours = 9999;
    own()->time = 6000000;
    match_setting.play_time = 1920 * 60 * 20;  // a long match
    wifi_func_calc_ranking_score(10, 10, -1, false);
    EXPECT_EQ(s32(own()->hours), 9999);
    EXPECT_EQ(s32(own()->time), 6910080);
}

TEST_F(Ranking, UploadsAndListsThroughTheService) {
    serve();
    newPlayer("Aoi", 300, true);
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(s32(svdt()->rank_score), 300);
    EXPECT_NE(app_wk.wifi_flag & APPW_RANKING_FRESH, 0u);
    const SAVEDATA_SYS first = *SavedataSys();

    newPlayer("Ben", 500, true);
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(s32(part()->own_rank), 1);
    EXPECT_EQ(find(part()->top, "Ben"), 0);
    EXPECT_EQ(find(part()->top, "Aoi"), 1);
    EXPECT_EQ(s32(part()->top_rank[1]), 2);
    EXPECT_EQ(find(part()->near, "Ben"), 0);
    EXPECT_EQ(s32(part()->near_rank[0]), 1);  // the order the service gave the own row

    // Without online play time nothing goes up and the player is not ranked.
    newPlayer("Cho", 900, false);
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(s32(part()->own_rank), 0);
    EXPECT_EQ(find(part()->top, "Cho"), -1);
    EXPECT_EQ(find(part()->top, "Ben"), 0);

    // The first player again: the other is in its list, its own row second.
    *SavedataSys() = first;
    own()->score = 320;
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(find(part()->top, "Ben"), 0);
    EXPECT_EQ(find(part()->top, "Aoi"), 1);
    EXPECT_EQ(s32(part()->top[1].score), 320);
    EXPECT_EQ(s32(part()->own_rank), 2);
    EXPECT_EQ(find(part()->near, "Aoi"), 1);
    EXPECT_EQ(s32(part()->near_rank[1]), 2);
}

TEST_F(Ranking, RefusedRequestEndsTheRefreshWithAnError) {
    serve();
    newPlayer("Aoi", 300, true);
    hostFaultSet("dwc.rnk", DWC_RNK_IN_ERROR, 1);
    EXPECT_EQ(refresh(), -1);
    EXPECT_EQ(app_wk.wifi_flag & APPW_RANKING_FRESH, 0u);
}

}  // namespace
