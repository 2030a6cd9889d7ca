// The online menus' friend select, ranking list and own record on the sample disc: friend select's
// sorts, cursor and choice; the ranking list refreshed against a running game-service (127.0.0.1)
// whose table is a fixture of 40 players, its own-row cursor, list switch, details and failures;
// the own record's values; the texts they put together; pictures of the three screens.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "library/tests/game_run.h"
#include "library/wii_pad.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"
#include "platform/nw4r/snd/snd_host.h"
#include "wifi/tests/service_test.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "ui/tests/menu_testing.h"
#include "wifi/MenuWiFi.h"
#include "wifi/WIFI_FRIENDSELECT.h"
#include "wifi/WIFI_MYRECORD.h"
#include "wifi/WIFI_RANKINGLIST.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"

namespace online_screens_test {

namespace FS = WIFI_FRIENDSELECT;
namespace RL = WIFI_RANKINGLIST;
namespace MR = WIFI_MYRECORD;

std::vector<std::string> g_texts;
void capture_text(const char* text, int, int, int) { g_texts.push_back(text); }

u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }

std::string values(int message, std::vector<s32> v) {
    char out[256];
    MenuWiFi_FormatValues(out, sizeof out, MESSGet(1, message), v.data(), int(v.size()));
    return out;
}

// Writes the fixture's players into the service's store in `dir` (the service makes the same table).
bool load_table(const std::string& dir) {
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/wifi/tests/ranking_table.txt");
    sqlite3* db = nullptr;
    if (!in || sqlite3_open((dir + "/service.db").c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS ranks(pid INTEGER, category INTEGER, score INTEGER, data BLOB,"
                           " PRIMARY KEY(pid, category))",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO ranks VALUES(?, 0, ?, ?)", -1, &st, nullptr) == SQLITE_OK;
    int pid = 1001, rows = 0;
    for (std::string line; ok && std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name;
        int face = 0, score = 0, games = 0, hours = 0, time = 0;
        if (!(f >> name >> face >> score >> games >> hours >> time)) return false;
        wifi::RANKING_DATA r{};
        if (name != "-") std::snprintf(r.nickname, sizeof r.nickname, "%s", name.c_str());
        r.face = s16(face), r.score = score, r.games = games, r.hours = hours, r.time = time;
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, pid++);
        sqlite3_bind_int(st, 2, score);
        sqlite3_bind_blob(st, 3, &r, sizeof r, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        rows++;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok && rows == 40;
}

class OnlineLists : public menutest::MenuKitTest {
protected:
    static void SetUpTestSuite() {
        MenuKitTest::SetUpTestSuite();
        startSound();
    }
    void SetUp() override {
        MenuKitTest::SetUp();
        wiiInitMutex();
        hostFaultsClearAll();
        Savedata_InitSavedata();
        wifi_standin_reset();
        wifi::CError::Inst()->Clear();
        app_wk.wifi_flag = 0;
        match_setting.rule_flags = MS_RULE_ONLINE;
        match_setting.online[MS_ONLINE_FRIEND_SLOT] = 0xFF;
        HelpBar_Init();
        TitleBar_Init();
        MenuWiFi_Init();
        m = gpMenuWiFi_Work;
        ASSERT_NE(m, nullptr);
        g_texts.clear();
        zen_text_capture = capture_text;
    }
    void TearDown() override {
        zen_text_capture = nullptr;
        MenuWiFi_Term();
        HelpBar_Term();
        TitleBar_Term();
        wifi_release();
        svc.end();
        hostFaultsClearAll();
        wifi_standin_reset();
        wifi::CError::Inst()->Clear();
        wiiSetWideMode(1);
        MenuKitTest::TearDown();
    }

    // One frame of the online menus with these buttons: the menus' steps, the screen, its drawing.
    void frame(u32 fresh = 0, u32 repeat = 0, bool mend = true) {
        klvResetOT();
        press(fresh, repeat);
        if (gp_wifi) wifi_loop1();
        m->task.Update();
        MenuWiFi_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        backdrop();
        MenuWiFi_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        press(0);
        if (mend) klvSetSprtMend();
    }
    // The texts one drawn frame shows.
    std::vector<std::string> texts(u32 fresh = 0) {
        g_texts.clear();
        frame(fresh);
        return g_texts;
    }
    static bool shows(const std::vector<std::string>& t, const std::string& part) {
        for (const std::string& s : t)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    template <class F> static std::vector<u32> sounds(F f) {
        nw4r::snd::SndHostClearLog();
        f();
        std::vector<u32> ids;
        for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog())
            if (e.op == nw4r::snd::SNDLOG_START) ids.push_back(e.soundId);
        return ids;
    }
    // Frames until `step` runs on top of `t` (at most `max`).
    // Frames until `done`, which waits on the service's answers: bounded by wall time.
    template <class Done>
    bool served(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wifitest::kAnswerMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            OSSleepMilliseconds(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool until(const cTASK& t, TASK_STEP step, int max = 200) {
        for (int i = 0; i < max; i++) {
            if (!t.IsEmpty() && t.entries[t.top].step == step) return true;
            frame();
        }
        return !t.IsEmpty() && t.entries[t.top].step == step;
    }
    void open(TASK_STEP main) { m->task.Push(main, &m->task); }
    // Two pictures, 16:9 and 4:3, of the screen as it stands.
    void pictures(const std::string& name) {
        for (int wide : {1, 0}) {
            wiiSetWideMode(wide);
            // the help and title bars come in
            for (int i = 0; i < 30; i++) frame();
            frame(0, 0, false);
            shot(name + (wide ? "_16x9.png" : "_4x3.png"));
        }
        wiiSetWideMode(1);
    }

    // ---- friend select ----
    void friends(const std::vector<int>& status, const std::vector<const char*>& names = {}) {
        USER_SVDT& o = SavedataSys()->online;
        for (size_t k = 0; k < status.size(); k++) {
            const bool there = status[k] != 0;
            o.friends[k].code = there ? 100000000000ull + k : 0;
            o.friends[k].face = u8(3 * k);
            std::snprintf(o.friends[k].nickname, sizeof o.friends[k].nickname, "%s",
                          k < names.size() ? names[k] : there ? "Friend" : "");
            wifi_standin().friend_status[k] = status[k];
        }
        m->friend_num = MenuWiFi_MakeFriendList();
        for (int k = 0; k < 32; k++) m->friend_order[k] = k;
    }
    FS::WORK* fs() { return FS::mpMenu_FriendSelect_Work; }
    void open_friend_select() {
        fs()->task.Clear();
        open(FS::Task_Main);
        ASSERT_TRUE(until(fs()->task, FS::Task_Loop));
        frame();
    }
    std::vector<int> order(int n) { return std::vector<int>(m->friend_order, m->friend_order + n); }

    // ---- the ranking list against the service ----
    void serve_table(bool table = true) {
        const auto dir = gametest::freshDir("wifi_online_screens");
        if (table) ASSERT_TRUE(load_table(dir.string()));
        const int port = gametest::startService(svc, dir, 60);
        ASSERT_GT(port, 0);
        DWCHostSetService(("127.0.0.1:" + std::to_string(port)).c_str());
    }
    // A player of this score (with online play time when `played`) logged in to the service.
    void login(const char* name, s32 score, bool played, s32 hours = 1, s32 time = 0) {
        USER_SVDT& o = SavedataSys()->online;
        std::snprintf(o.nickname, sizeof o.nickname, "%s", name);
        wifi::USER_SVDT_RANKING* rk = wifi::RankingOf(&o);
        rk->own.score = score;
        rk->own.games = 5;
        rk->own.hours = played ? hours : 0;
        rk->own.time = played ? time : 0;
        wifi_create();
        ASSERT_EQ(gp_wifi->Login(), 0);
        ASSERT_TRUE(wifitest::waitFor([] { return gp_wifi->GetLoginStatus() == 2; }));
        gp_wifi->roster.Save();
        m->flag |= MWF_LOGIN;
    }
    RL::WORK* rl() { return RL::mpMenu_RankingList_Work; }
    // The refresh, then the list up to its input.
    void open_ranking() {
        rl()->task.Clear();
        open(RL::Task_Confirm);
        // the refresh ends by pushing the list, or by leaving the stack empty when it failed
        served([&] { return m->task.IsEmpty() || m->task.entries[m->task.top].step == RL::Task_Main; });
        ASSERT_FALSE(m->task.IsEmpty()) << "the refresh failed";
        ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
        frame();
    }
    int own_index() { return rl()->top + rl()->cursor; }

    MenuWiFi_WORK* m = nullptr;
    gametest::Child svc;
};

// ---- The texts the screens put together ----

TEST_F(OnlineLists, ValuesAndNamesAreFormattedWithinWhatTheyAreGiven) {
    struct Case {
        const char* format;
        std::vector<s32> v;
        const char* want;
    };
    const Case cases[] = {
        {"%d", {42}, "42"},
        {"%d:%02d:%02d", {1, 0, 59}, "1:00:59"},
        {"[%5d]", {-12}, "[  -12]"},
        {"%d %d %d", {7}, "7 0 0"},        // past the values: 0, never read beyond them
        {"%s %x %n %%", {1}, "%s %x %n %"},  // anything else stays as it stands
        {"%123d", {5}, "%123d"},           // widths of at most two digits
        {"%099d|", {-2147483647 - 1}, "-00000000000000000000000000000000000000000000000000000000000000000000000000000000000000002147483648|"},
        {"\x83\x25\x64", {9}, "\x83\x25\x64"},  // a two-byte character whose second byte is '%'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char out[128];
        MenuWiFi_FormatValues(out, sizeof out, c.format, c.v.data(), int(c.v.size()));
        EXPECT_STREQ(out, c.want);
    }
    char small[6];
    MenuWiFi_FormatValues(small, sizeof small, "ab\x82\xa0%d", std::vector<s32>{123}.data(), 1);
    EXPECT_STREQ(small, "ab\x82\xa0");  // the number does not fit: left out whole

    struct Name {
        const char* name;
        u32 length;
        const char* want;
    };
    const Name names[] = {
        {"#c800Red#n", 64, "> c800Red n"},
        {"a\x01\x1f" "b", 64, ">a  b"},
        {"\x82\xa0\x82\xa2", 3, ">\x82\xa0"},  // a two-byte character cut at the end goes
        {"abcdef", 4, ">abcd"},               // not ended inside its field
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        char out[64];
        MenuWiFi_NameText(out, sizeof out, ">", n.name, n.length);
        EXPECT_STREQ(out, n.want);
    }
    // Faces from outside index the cuts only inside the table.
    EXPECT_EQ(MenuWiFi_FaceCut(5), 5);
    EXPECT_EQ(MenuWiFi_FaceCut(-1), MENUWIFI_FACE_EMPTY);
    EXPECT_EQ(MenuWiFi_FaceCut(m->face_cut_num), MENUWIFI_FACE_EMPTY);
    EXPECT_EQ(MenuWiFi_FaceCut(4000), MENUWIFI_FACE_EMPTY);
}

// ---- Friend select ----

TEST_F(OnlineLists, FriendSelectSortsInThreeOrders) {
    struct Case {
        std::vector<int> states;
        std::vector<int> want;
    };
    const Case cases[] = {
        {{1, 2, 1, 2}, {1, 3, 2, 0, 4, 5}},
        {{0, 1, 2, 0, 1, 2}, {2, 5, 4, 1, 0, 3, 6, 7}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 32; k++) m->friends[k].state = k < int(c.states.size()) ? c.states[k] : 0;
        FS::sort(2);
        EXPECT_EQ(order(int(c.want.size())), c.want);
    }
    // By name, empty slots last; Setting three times comes back to slot order.
    friends({1, 1, 0, 1}, {"Mio", "Aoi", "", "Ken"});
    open_friend_select();
    const std::vector<std::vector<int>> want = {{1, 3, 0, 2}, {0, 1, 3, 2}, {0, 1, 2, 3}};
    const std::vector<u32> ok = sounds([] { SNDSeSysOK(-1); });
    for (int press = 0; press < 3; press++) {
        SCOPED_TRACE(press);
        const std::vector<u32> heard = sounds([&] { frame(btn(BTN_SETTING)); });
        EXPECT_EQ(fs()->sort_order, (press + 1) % 3);
        EXPECT_EQ(order(4), want[size_t(press)]);
        EXPECT_EQ(heard, ok);
    }
}

TEST_F(OnlineLists, FriendSelectTakesOnlyAFriendWhoCanBeInvited) {
    struct Case {
        int status;
        bool chosen;
    };
    const Case cases[] = {{1, false}, {3, false}, {5, false}, {6, false}, {7, false}, {2, true}, {4, true}};
    const std::vector<u32> bad = sounds([] { SNDSeSysBAD(-1); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        m->task.Clear();
        match_setting.rule_flags = MS_RULE_ONLINE;
        match_setting.online[MS_ONLINE_FRIEND_SLOT] = 0xFF;
        friends({1, c.status});
        open_friend_select();
        frame(PAD_DOWN);
        ASSERT_EQ(fs()->cursor, 1);
        ASSERT_EQ(fs()->row_slot[1], 1);
        const std::vector<u32> heard = sounds([&] { frame(btn(BTN_OK)); });
        if (!c.chosen) {
            EXPECT_EQ(heard, bad);
            EXPECT_EQ(fs()->task.entries[fs()->task.top].step, FS::Task_Loop) << "the screen stays";
            EXPECT_EQ(match_setting.rule_flags & MS_RULE_ONLINE, MS_RULE_ONLINE);
            continue;
        }
        EXPECT_EQ(s8(match_setting.online[MS_ONLINE_FRIEND_SLOT]), 1);
        EXPECT_EQ(match_setting.rule_flags & MS_RULE_ONLINE, 0);
        EXPECT_NE(m->flag & MWF_NEXT, 0u);
        for (int i = 0; i < 100 && !m->task.IsEmpty(); i++) frame();
        EXPECT_TRUE(m->task.IsEmpty()) << "the panel leaves and the screen ends";
    }
    // Cancel and an opponent connecting end it going back.
    for (u32 connected : {0u, u32(MWF_CONNECTED)}) {
        m->task.Clear();
        m->flag &= ~MWF_CONNECTED;
        friends({2});
        open_friend_select();
        m->flag |= connected;
        frame(connected ? 0 : btn(BTN_CANCEL));
        EXPECT_EQ(m->flag & (MWF_NEXT | MWF_BACK), u32(MWF_BACK));
    }
}

TEST_F(OnlineLists, FriendSelectCursorKeepsAMarginWhileScrolling) {
    // One friend: neither direction moves.
    friends({2});
    open_friend_select();
    for (u32 dir : {u32(PAD_DOWN), u32(PAD_UP)}) {
        frame(dir);
        EXPECT_EQ(fs()->cursor, 0);
        EXPECT_EQ(fs()->top, 0);
    }
    m->task.Clear();
    // Seven: rows 1, 2, 3, then two scrolls on row 3, then row 4; held at the end it stays, a fresh
    // press goes back to the top.
    friends({1, 2, 3, 4, 5, 6, 7});
    open_friend_select();
    const int want[][2] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {4, 2}};
    for (const auto& w : want) {
        frame(PAD_DOWN);
        EXPECT_EQ(fs()->cursor, w[0]);
        EXPECT_EQ(fs()->top, w[1]);
    }
    frame(0, PAD_DOWN);
    EXPECT_EQ(fs()->cursor, 4);
    frame(PAD_DOWN);
    EXPECT_EQ(fs()->cursor, 0);
    EXPECT_EQ(fs()->top, 0);
    // and up from the top, freshly, to the last row
    frame(PAD_UP);
    EXPECT_EQ(fs()->cursor, 4);
    EXPECT_EQ(fs()->top, 2);
}

TEST_F(OnlineLists, FriendSelectDrawsNamesPlainAndUnknownFacesEmpty) {
    friends({2, 7, 1}, {"#c800Evil", "12ab", "Kaede"});
    SavedataSys()->online.friends[1].face = 200;  // no such face
    open_friend_select();
    const std::vector<std::string> t = texts();
    // the row's record takes the roster's face, which draws the empty face
    EXPECT_EQ(m->friends[1].entry.face, 200);
    EXPECT_EQ(MenuWiFi_FaceCut(s8(m->friends[1].entry.face)), MENUWIFI_FACE_EMPTY);
    EXPECT_TRUE(shows(t, " c800Evil")) << "the name's code is made plain";
    EXPECT_FALSE(shows(t, "#c800Evil"));
    EXPECT_TRUE(shows(t, std::string(MESSGet(0, 90)) + "#c444#=12ab")) << "a half-width start, greyed";
    pictures("wifi_friend_select");
}

// ---- Ranking list ----

TEST_F(OnlineLists, RankingListOpensOnTheOwnRow) {
    serve_table();
    struct Case {
        s32 score;
        int index, cursor, top;
    };
    // 8,400 has seven scores above it; 100 is below all forty.
    const Case cases[] = {{8400, 7, 2, 5}, {100, 19, 3, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        m->task.Clear();
        app_wk.wifi_flag &= ~APPW_RANKING_FRESH;
        login(c.score == 100 ? "Last" : "Mid", c.score, true, 3, 5000);
        open_ranking();
        EXPECT_EQ(rl()->cur_list, 1);
        EXPECT_EQ(rl()->cursor, c.cursor);
        EXPECT_EQ(rl()->top, c.top);
        EXPECT_EQ(own_index(), c.index);
        EXPECT_STREQ(wifi::RankingOf(&rl()->svdt)->near[c.index].nickname, c.score == 100 ? "Last" : "Mid");
        wifi_release();
    }
}

TEST_F(OnlineLists, RankingListSwitchKeepsListZeroAndFindsTheOwnRowAgain) {
    serve_table();
    login("Mid", 8400, true, 3, 5000);
    open_ranking();
    frame(PAD_LEFT);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    EXPECT_EQ(rl()->cur_list, 0);
    EXPECT_EQ(rl()->cursor, 0);
    EXPECT_EQ(rl()->top, 0);
    // row 10 of the top list (the own score is the eighth)
    for (int i = 0; i < 10; i++) frame(PAD_DOWN);
    EXPECT_EQ(rl()->cursor, 2);
    EXPECT_EQ(rl()->top, 8);
    // the row without a nickname shows the default one; ranks and scores through their messages
    const std::vector<std::string> t = texts();
    EXPECT_TRUE(shows(t, RL::RowName("")));
    EXPECT_TRUE(shows(t, values(7464, {9})));
    EXPECT_TRUE(shows(t, values(7465, {8250})));

    // Details: 1 hour and 6,911,999 units are 1:59:59; arrows do nothing, Cancel closes them.
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop_Details));
    for (int i = 0; i < 20; i++) frame();
    EXPECT_TRUE(shows(texts(), values(7463, {1, 59, 59})));
    EXPECT_TRUE(shows(texts(), values(7458, {39})));
    pictures("wifi_ranking_details");
    for (u32 dir : {u32(PAD_LEFT), u32(PAD_RIGHT), u32(PAD_UP), u32(PAD_DOWN)}) frame(dir);
    EXPECT_EQ(rl()->cur_list, 0);
    EXPECT_EQ(own_index(), 10);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    EXPECT_EQ(rl()->details_shown, 0);

    frame(PAD_RIGHT);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    EXPECT_EQ(rl()->cur_list, 1);
    EXPECT_EQ(own_index(), 7) << "the own row again";
    pictures("wifi_ranking_list");
    frame(PAD_LEFT);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    EXPECT_EQ(rl()->cursor, 2) << "list 0 keeps its cursor";
    EXPECT_EQ(rl()->top, 8);

    // The status button leads on to the own record.
    frame(btn(BTN_STATUS));
    for (int i = 0; i < 100 && !m->task.IsEmpty(); i++) frame();
    EXPECT_NE(m->flag & MWF_NEXT, 0u);
}

TEST_F(OnlineLists, RankingListOfAPlayerNotRankedYet) {
    serve_table();
    login("New", 9999, false);
    open_ranking();
    EXPECT_EQ(rl()->own_rank, 0);
    const std::vector<std::string> t = texts();
    EXPECT_TRUE(shows(t, MESSGet(1, 7455)));
    EXPECT_TRUE(shows(t, MESSGet(1, 7456)));
    EXPECT_EQ(HelpBar_GetTextID(), 7467);
    pictures("wifi_ranking_unranked");
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    EXPECT_EQ(rl()->task.entries[rl()->task.top].step, RL::Task_Loop) << "no details";
    EXPECT_EQ(rl()->cursor, 0);
    frame(PAD_LEFT);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    frame();
    EXPECT_EQ(HelpBar_GetTextID(), 7466) << "the top list still works";
}

// A service with nobody else on it: both lists hold the one row it sent, the own, and nothing
// below it is drawn, ranked or reached by the cursor.
TEST_F(OnlineLists, RankingListShowsOnlyTheRowsTheServiceSent) {
    serve_table(false);
    login("Solo", 300, true, 3, 5000);
    open_ranking();
    for (int list : {1, 0}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(rl()->cur_list, list);
        EXPECT_EQ(rl()->rows, 1);
        EXPECT_EQ(rl()->top_max, 0);
        const std::vector<std::string> t = texts();
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& x) { return x.find(values(7464, {1})) != std::string::npos; }), 1)
            << "one rank";
        EXPECT_FALSE(shows(t, RL::RowName(""))) << "no nameless row below the own";
        for (u32 dir : {u32(PAD_DOWN), u32(PAD_UP), u32(PAD_DOWN)}) frame(dir);
        EXPECT_EQ(own_index(), 0);
        if (list == 1) {
            pictures("wifi_ranking_one_row");
            frame(PAD_LEFT);
            ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
        }
    }
}

// A list the service sent no rows for says so, and the cursor and the details have nothing to take.
TEST_F(OnlineLists, AnEmptyRankingListSaysSo) {
    wifi::USER_SVDT_RANKING* rk = wifi::RankingOf(&SavedataSys()->online);
    rk->own_rank = 4;
    rk->own.score = 300;
    rk->own.hours = 1;
    std::snprintf(rk->own.nickname, sizeof rk->own.nickname, "Solo");
    rk->near[0] = rk->own;
    rk->near_rank[0] = 4;
    rl()->cur_list = 0;
    rl()->task.Clear();
    open(RL::Task_Main);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    frame();
    EXPECT_EQ(rl()->rows, 0);
    const std::vector<std::string> t = texts();
    EXPECT_TRUE(shows(t, MESSGet(1, 7459)));
    EXPECT_TRUE(shows(t, MESSGet(1, 7460)));
    EXPECT_FALSE(shows(t, values(7464, {1})));
    EXPECT_EQ(HelpBar_GetTextID(), 7467) << "no A in the help";
    pictures("wifi_ranking_empty");
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    EXPECT_EQ(rl()->task.entries[rl()->task.top].step, RL::Task_Loop) << "no details";
    EXPECT_EQ(rl()->details_shown, 0);
    frame(PAD_RIGHT);
    ASSERT_TRUE(until(rl()->task, RL::Task_Loop));
    EXPECT_EQ(rl()->cur_list, 1);
    EXPECT_EQ(rl()->rows, 1);
    EXPECT_EQ(own_index(), 0);
    frame();
    EXPECT_EQ(HelpBar_GetTextID(), 7466);
}

TEST_F(OnlineLists, FailedRefreshLeadsTheErrorFlowToTheOwnRecord) {
    serve_table();
    login("Mid", 8400, true);
    hostFaultSet("dwc.rnk", DWC_RNK_IN_ERROR, 1);
    open(RL::Task_Confirm);
    ASSERT_TRUE(served([&] { return m->task.IsEmpty(); }));
    EXPECT_NE(m->flag & MWF_RANKING_USE, 0u);
    ASSERT_TRUE(wifi_func_chk_error()) << "the menus' error check takes it";
    // as the menus' main task does
    open(MenuWiFi_Task_ConnectError);
    for (int i = 0; i < 600 && m->task.entries[m->task.top].step != MenuWiFi_Task_AskRanking; i++)
        frame(i % 20 == 19 ? btn(BTN_OK) : 0);
    ASSERT_EQ(m->task.entries[m->task.top].step, MenuWiFi_Task_AskRanking) << "the error's dialog, then the question";
    // the question's first choice: yes
    for (int i = 0; i < 120 && m->task.entries[m->task.top].step == MenuWiFi_Task_AskRanking; i++)
        frame(i > 40 && i % 10 == 0 ? btn(BTN_OK) : 0);
    bool record = false;
    for (int i = m->task.top; i < m->task.capacity; i++) record |= m->task.entries[i].step == MR::Task_Main;
    EXPECT_TRUE(record);
}

// The error dialog and the ranking question after it show their own helps, not the list's under
// them: the dialog's one choice, then the question's two.
TEST_F(OnlineLists, TheErrorDialogAndTheRankingQuestionShowTheirOwnHelps) {
    serve_table();
    login("Mid", 8400, true);
    hostFaultSet("dwc.rnk", DWC_RNK_IN_ERROR, 1);
    open(RL::Task_Confirm);
    ASSERT_TRUE(served([&] { return m->task.IsEmpty(); }));
    ASSERT_TRUE(wifi_func_chk_error());
    HelpBar_Start(7466);
    open(MenuWiFi_Task_ConnectError);
    for (int i = 0; i < 5; i++) frame();
    EXPECT_EQ(HelpBar_GetTextID(), 2530) << "the dialog's OK";
    EXPECT_NE(HelpBar_IsDisp(), 0);
    for (int i = 0; i < 600 && m->task.entries[m->task.top].step != MenuWiFi_Task_AskRanking; i++)
        frame(i % 20 == 19 ? btn(BTN_OK) : 0);
    ASSERT_EQ(m->task.entries[m->task.top].step, MenuWiFi_Task_AskRanking);
    frame();
    EXPECT_EQ(HelpBar_GetTextID(), 2531) << "the question's two choices";
}

// A friend's invitation shows the question's help while it is open; the screen's own comes back.
TEST_F(OnlineLists, TheInvitationShowsItsQuestionsHelpAndGivesTheScreensBack) {
    HelpBar_Start(7442);
    m->invite_slot = 0;
    MenuWiFi_Task_AskInvate(TASK_PHASE_START, &m->task);
    EXPECT_EQ(HelpBar_GetTextID(), 2531);
    MenuWiFi_Task_AskInvate(TASK_PHASE_END, &m->task);
    EXPECT_EQ(HelpBar_GetTextID(), 7442);
}

// ---- The matching error ----

// The error pop-up after a search offers only its OK: its help says so, not the screen's before it,
// whose B leads back (B does nothing over the pop-up).
TEST_F(OnlineLists, TheMatchingErrorShowsItsOwnHelp) {
    HelpBar_Start(7442);
    for (int i = 0; i < 30; i++) frame();
    MenuWiFi_SetMatchingError(7402);
    open(MenuWiFi_Task_MatchingError);
    frame();
    EXPECT_EQ(HelpBar_GetTextID(), 2530);
    pictures("wifi_matching_error");
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) frame();
    ASSERT_FALSE(m->task.IsEmpty());
    EXPECT_EQ(m->task.entries[m->task.top].step, MenuWiFi_Task_MatchingError) << "B does nothing";
    for (int i = 0; i < 60 && !m->task.IsEmpty(); i++) frame(i % 10 == 0 ? btn(BTN_OK) : 0);
    EXPECT_TRUE(m->task.IsEmpty()) << "OK closes it";
}

// ---- Own record ----

TEST_F(OnlineLists, OwnRecordShowsItsValuesAndEndsOnlyByCancel) {
    struct Case {
        s32 hours, time;
        bool ranked;
        std::vector<s32> shown;
    };
    const Case cases[] = {{0, 0, false, {0, 0, 0}}, {1, 115199, true, {1, 0, 59}}, {2, 6911999, true, {2, 59, 59}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        m->task.Clear();
        USER_SVDT& o = SavedataSys()->online;
        std::snprintf(o.nickname, sizeof o.nickname, "%s", "Kaede#n");
        o.nick_face = 12;
        wifi::USER_SVDT_RANKING* rk = wifi::RankingOf(&o);
        rk->own_rank = 17;
        rk->own.score = 4321;
        rk->own.games = 9;
        rk->own.hours = c.hours;
        rk->own.time = c.time;
        open(MR::Task_Main);
        ASSERT_TRUE(until(MR::mpMenu_MyRecord_Work->task, MR::Task_Loop));
        const std::vector<std::string> t = texts();
        EXPECT_EQ(shows(t, MESSGet(1, 7468)), !c.ranked);
        EXPECT_EQ(shows(t, values(7473, {17})), c.ranked);
        EXPECT_TRUE(shows(t, values(7476, c.shown)));
        EXPECT_TRUE(shows(t, values(7474, {4321})));
        EXPECT_TRUE(shows(t, values(7475, {9})));
        EXPECT_TRUE(shows(t, "Kaede n"));
        if (c.time == 115199) pictures("wifi_own_record");
        for (u32 b : {btn(BTN_OK), btn(BTN_SETTING), btn(BTN_STATUS), u32(PAD_DOWN)}) frame(b);
        EXPECT_EQ(MR::mpMenu_MyRecord_Work->task.entries[MR::mpMenu_MyRecord_Work->task.top].step, MR::Task_Loop);
        frame(btn(BTN_CANCEL));
        for (int i = 0; i < 100 && !m->task.IsEmpty(); i++) frame();
        EXPECT_TRUE(m->task.IsEmpty());
        EXPECT_EQ(m->flag & MWF_NEXT, 0u);
    }
    // An opponent connecting ends it going back.
    open(MR::Task_Main);
    ASSERT_TRUE(until(MR::mpMenu_MyRecord_Work->task, MR::Task_Loop));
    m->flag |= MWF_CONNECTED;
    frame();
    EXPECT_EQ(m->flag & (MWF_NEXT | MWF_BACK), u32(MWF_BACK));
}

}  // namespace online_screens_test
