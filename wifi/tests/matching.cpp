// The matching service against a running game-service (127.0.0.1 only): while a friend match
// searches, the chosen friend's status decides whether it waits or closes and with which code; a
// friend played by dwc-peer invites and logs out through the service; and two consoles, each a
// process of its own, find each other by an open search and exchange their teams and greetings,
// or by a friend match that one of them is invited to.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/dwc/dwc_wire.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"

namespace {

class Matching : public wifitest::ServiceTest<Matching> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        wifitest::freshSave();
        serve("wifi_matching");
    }
};

TEST_F(Matching, AFriendMatchEndsByTheFriendsStatus) {
    wifi_create();
    wifi::CManager* m = gp_wifi;
    ASSERT_EQ(m->Login(), 0);
    ASSERT_TRUE(wifitest::waitFor([&] { return m->GetLoginStatus() == 2; }));
    wifi::CUserData& r = m->roster;
    const u64 mine = r.svdt->my_code, other = dwcwire::friendCode(12), third = dwcwire::friendCode(30);
    ASSERT_EQ(r.AddFriend(2, other), 0);
    match_setting.rule_flags = 0;  // a friend match
    match_setting.online[MS_ONLINE_FRIEND_SLOT] = 2;
    struct Case {
        const char* what;
        u8 flags;        // 0 not mutual, 1 mutual
        u8 presence;     // the library status
        int target;      // 0 none, 1 this player, 2 someone else
        bool withdrawn;
        bool connected;  // the match with the friend is made, not yet full
        int want;        // 2: still waiting after a second
    };
    const Case cases[] = {
        {"the friend invites this player", 1, 1, 1, false, false, 2},
        {"not mutual", 0, 1, 1, false, false, -2},
        {"withdrawn", 1, 1, 1, true, false, -3},
        {"inviting someone else", 1, 1, 2, false, false, -3},
        {"gone offline", 1, 0, 0, false, false, -1},
        {"playing with someone", 1, DWC_STATUS_PLAYING, 0, false, false, -1},
        {"connected, the friend playing this match", 1, DWC_STATUS_PLAYING, 0, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u64 targets[] = {0, mine, third};
        const auto rec = wifitest::friendStatus(targets[c.target], c.withdrawn);
        EXPECT_EQ(wifi_func_matching(1), 1);
        int got = 1;
        // The friend's notices keep coming while the roster's update runs.
        frames([&] {
            DWCHostHearFriend(&r.friends[2], c.flags, c.presence, rec.data());
            if (c.connected && m->match.state == 2) m->match.state = 3;  // as the match-made callback
            got = wifi_func_matching(0);
            return got != 1 && got != 2;
        }, 60);
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(wifi::CError::Inst()->IsError());
        if (got == 2) {
            EXPECT_EQ(wifi_func_matching(-1), -1);
        }
        EXPECT_TRUE(wifitest::waitFor([&] { return m->match.state == 0; }));
    }
}

// A friend on the service, played by dwc-peer: its invitation reaches this player as status 4 and
// its withdrawal as 5; a friend match with it waits while it is online, and its logout ends the
// search with -1 once the connection here is closed.
TEST_F(Matching, AFriendsInvitationAndLogoutComeThroughTheService) {
    gametest::Child peer;
    ASSERT_TRUE(peer.start({std::string(GAME_BINARY_DIR) + "/dwc-peer"}));
    ASSERT_EQ(peer.ask("service " + address()), "ok");
    unsigned long long code = 0;
    ASSERT_EQ(std::sscanf(peer.ask("login").c_str(), "login 0 %*d %llu", &code), 1);
    wifi_create();
    ASSERT_EQ(gp_wifi->Login(), 0);
    ASSERT_TRUE(wifitest::waitFor([&] { return gp_wifi->GetLoginStatus() == 2; }));
    const std::string mine = std::to_string(u64(wifi_func_get_friendcode()));
    ASSERT_EQ(peer.ask("add 0 " + mine), "ok");
    ASSERT_EQ(peer.ask("update").rfind("update 0 ", 0), 0u);
    ASSERT_EQ(gp_wifi->roster.AddFriend(2, code), 0);

    ASSERT_EQ(peer.ask("status Ann " + mine), "ok");
    EXPECT_TRUE(wifitest::waitFor([] { return wifi_func_get_friendstatus(2) == FRIEND_MENU_INVITES; }));
    EXPECT_STREQ(wifi_func_get_friendstructdata(2)->nickname, "Ann");
    ASSERT_EQ(peer.ask("status Ann " + mine + " 1"), "ok");
    EXPECT_TRUE(wifitest::waitFor([] { return wifi_func_get_friendstatus(2) == FRIEND_MENU_WITHDRAWN; }));
    ASSERT_EQ(peer.ask("status Ann"), "ok");
    EXPECT_TRUE(wifitest::waitFor([] { return wifi_func_get_friendstatus(2) == FRIEND_MENU_WAITING; }));

    match_setting.rule_flags = 0;  // a friend match
    match_setting.online[MS_ONLINE_FRIEND_SLOT] = 2;
    EXPECT_EQ(wifi_func_matching(1), 1);
    int got = 1;
    const auto searching = [&] {
        got = wifi_func_matching(0);
        return got != 1 && got != 2;
    };
    EXPECT_FALSE(frames(searching, 60)) << "still searching after a second while the friend is online";
    EXPECT_EQ(got, 2);
    // a logout, not a lost link: the peer ends its library, then its output closes
    ASSERT_TRUE(peer.tell("quit"));
    peer.line(5000);
    peer.end();
    bool closed_first = false;
    EXPECT_TRUE(wifitest::waitFor([&] {
        const bool done = searching();
        closed_first = done && gp_wifi->match.state == 0;
        return done;
    }));
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(closed_first) << "the connection is closed before the search reports its end";
    EXPECT_FALSE(wifi::CError::Inst()->IsError());
}

// ---- Two consoles, each a process of its own ----

// The matching service's results as they changed, up to the end of each search.
struct Codes {
    s32 at[12];
    s32 count;
    std::vector<s32> list() const { return std::vector<s32>(at, at + count); }
};

// What a console of its own waits for (the service, the partner) comes in its own time: two
// processes on a loaded machine run unevenly, so every wait is bounded by wall time alone.
constexpr int kWaitMs = 60000;

// A console of its own: a new save, logged in with its nickname `which` and team `1 + which` of
// the master data chosen, as the connection screen and team select leave them.
bool log_in(int which) {
    wifitest::freshSave();
    wifi_create();
    if (gp_wifi->Login() != 0 || !wifitest::waitFor([] { return gp_wifi->GetLoginStatus() == 2; }, kWaitMs)) return false;
    gp_wifi->ChangeName(which == 0 ? "Aoi" : "Ben");
    g_Selected.nTeam = 1 + which;
    return true;
}

// Runs the matching service from `start` to its end (0 or below); its end.
int search(int start, Codes& c) {
    int got = wifi_func_matching(start);
    c.at[c.count++] = got;
    wifitest::waitFor([&] {
        const int now = wifi_func_matching(0);
        if (now != got && c.count < 12) c.at[c.count++] = now;
        got = now;
        return got <= 0;
    }, kWaitMs);
    return got;
}

// What one console of an open search saw, sent whole to the test over a pipe.
struct Seen {
    Codes codes;
    s32 side;  // the own side
    u8 sent[TEAM_BLOCK_SIZE];  // the own team block as sent
    u8 got[TEAM_BLOCK_SIZE];  // the opponent's team block once applied
    s32 sent_ids[MS_PLAYERS], got_ids[MS_PLAYERS];  // the players of the side's definitions
    s32 setting;  // wifi_func_get_match_setting once applied
    s32 renew;  // g_RivalSideRenewFlag then
    s32 local_kept;  // every record of the opponent's side kept its local bytes
    s32 greetings[4];  // the greeting bytes received
};

// One console: logs in, searches openly for match type 1, then sends its team and the greeting
// 40 + `which` in slot `which`, and applies what comes.
void play_open_search(int which, Seen& s) {
    if (!log_in(which)) return;
    match_setting.rule_flags |= MS_RULE_ONLINE;
    match_setting.online[MS_ONLINE_MATCH_TYPE] = 1;
    if (search(1, s.codes) != 0) return;

    const int own = s8(match_setting.online[MS_ONLINE_OWN_SIDE]) == 1 ? 1 : 0, other = 1 - own;
    s.side = own;
    // The own side as the settings exchange built it, with a name of its own.
    std::snprintf(match_setting.team[own].team_name, MS_TEAM_NAME_LEN, "CONSOLE %d", which);
    TeamBlock_Write(match_setting.team[own], s.sent);
    for (int k = 0; k < MS_PLAYERS; k++) s.sent_ids[k] = s32(PlyDefSideList(own)[k].ply_id);
    // The opponent's side as it stands here: every definition in use, the fused forms prepared.
    static PLAYER_DEF forms[MS_PLAYERS];
    match_setting.team[other] = MATCH_SETTING_TEAM{};
    PLAYER_DEF* defs = PlyDefSideList(other);
    for (int k = 0; k < MS_PLAYERS; k++) {
        match_setting.team[other].player[k].corv_def[0] = &forms[k];
        match_setting.team[other].player[k].corv_def[1] = &forms[MS_PLAYERS - 1 - k];
        defs[k] = PLAYER_DEF{};
        defs[k].ply_id = 1;
    }
    wifi_func_send_match_setting();
    wifitest::waitFor([] { return wifi_func_get_match_setting() == 1; }, kWaitMs);
    s.setting = wifi_func_get_match_setting();
    s.renew = g_RivalSideRenewFlag;
    TeamBlock_Write(match_setting.team[other], s.got);
    s.local_kept = 1;
    for (int k = 0; k < MS_PLAYERS; k++) {
        s.got_ids[k] = s32(defs[k].ply_id);
        const MATCH_SETTING_PLAYER& p = match_setting.team[other].player[k];
        if (p.corv_def[0] != &forms[k] || p.corv_def[1] != &forms[MS_PLAYERS - 1 - k]) s.local_kept = 0;
    }

    wifi_func_set_opponent_greeting(which, 40 + which);
    wifitest::waitFor([&] { return wifi_func_get_opponent_greeting(1 - which) != 0; }, kWaitMs);
    for (int i = 0; i < 4; i++) s.greetings[i] = wifi_func_get_opponent_greeting(i);
}

// What one console of a friend match saw.
struct FriendSeen {
    s32 status;  // the friend's status once both are friends (the invited console: once invited)
    Codes codes;  // the inviter's search; the invited console's answer, then its settings exchange
    s32 side;  // the own side once done
    s32 hosts;  // hosts connected then
};

// Console 0 invites console 1 by a friend match; console 1 sees the invitation and accepts it,
// matching without the exchange, then exchanges the settings as its stadium screen does.
void play_friend_match(int which, FriendSeen& s) {
    s.side = -1;
    if (!log_in(which)) return;
    // The service numbers the profiles of a fresh store from 1: the other console is the other one.
    const u64 other = dwcwire::friendCode(wifi_func_get_friendcode() == dwcwire::friendCode(1) ? 2 : 1);
    if (gp_wifi->roster.AddFriend(0, other) != 0) return;
    const int wanted = which == 0 ? FRIEND_MENU_WAITING : FRIEND_MENU_INVITES;
    wifitest::waitFor([&] { return wifi_func_get_friendstatus(0) == wanted; }, kWaitMs);
    s.status = wifi_func_get_friendstatus(0);
    if (s.status != wanted) return;
    match_setting.rule_flags &= ~MS_RULE_ONLINE;
    match_setting.online[MS_ONLINE_FRIEND_SLOT] = 0;
    if (which == 0) {
        if (search(1, s.codes) != 0) return;
    } else {
        if (search(2, s.codes) != 0 || search(3, s.codes) != 0) return;
    }
    s.side = s8(match_setting.online[MS_ONLINE_OWN_SIDE]);
    s.hosts = ConnectNum();
}

// A console run in a forked process; what it saw comes back whole or not at all, and the process
// is ended with the record. Having told it, the console stays on line (the partner may still wait
// for its packets) until the test lets it close. What it prints is kept aside: when no whole report
// comes, whyNot() tells how the console ended and its last lines.
template <class Report>
struct Console {
    pid_t pid = -1;
    int fd = -1;
    int go = -1;  // a byte here lets it close
    int out = -1;  // what it printed (standard output and error)
    size_t got = 0;  // bytes of the report that came
    std::string end;  // why the wait for the report ended without it
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        for (int f : {fd, go, out})
            if (f >= 0) close(f);
    }
    bool start(void (*play)(int, Report&), int which) {
        int p[2], g[2];
        out = int(memfd_create("console", MFD_CLOEXEC));
        if (out < 0) return false;
        if (pipe(p) != 0) return false;
        if (pipe(g) != 0) {
            close(p[0]), close(p[1]);
            return false;
        }
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            close(g[1]);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::setvbuf(stdout, nullptr, _IOLBF, 0);  // its last lines land even if it crashes
            static Report s;
            play(which, s);
            const u8* at = reinterpret_cast<const u8*>(&s);
            for (size_t done = 0; done < sizeof s;) {
                const ssize_t n = write(p[1], at + done, sizeof s - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += size_t(n);
            }
            // the test's word, or its end (the pipe closes)
            wifitest::waitFor([&] {
                pollfd q{g[0], POLLIN, 0};
                return poll(&q, 1, 0) > 0;
            }, 10 * kWaitMs);
            wifi_func_close_match();
            wifi_release();
            std::fflush(nullptr);
            _exit(0);
        }
        close(p[1]);
        close(g[0]);
        fd = p[0];
        go = g[1];
        return pid > 0;
    }
    void letClose() {
        if (go >= 0) (void)!write(go, "x", 1);
    }
    // What it saw, by `until`. A signal caught meanwhile (the disc stand-in's SIGIO for a change
    // beside the disc folder) interrupts the wait, which goes on.
    bool seen(Report& s, std::chrono::steady_clock::time_point until) {
        const auto fail = [this](const std::string& why) {
            end = why;
            return false;
        };
        u8* at = reinterpret_cast<u8*>(&s);
        for (got = 0; got < sizeof s;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return fail("no report by the deadline");
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, int(left.count()));
            if (ready < 0 && errno != EINTR) return fail(std::string("poll: ") + std::strerror(errno));
            if (ready <= 0) continue;
            const ssize_t n = read(fd, at + got, sizeof s - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(std::string("read: ") + std::strerror(errno));
            if (n == 0) return fail("its report pipe closed");
            got += size_t(n);
        }
        return true;
    }
    // Why seen() failed: how far the report came, how the process ended (or that it still runs),
    // and the last lines it printed.
    std::string whyNot() {
        std::string why = end + " after " + std::to_string(got) + " of " + std::to_string(sizeof(Report)) +
                          " bytes of its report; the process ";
        int st = 0;
        pid_t done = 0;
        // Its output closes a moment before it can be reaped.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((done = waitpid(pid, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == pid) {
            pid = -1;
            if (WIFEXITED(st)) why += "exited with code " + std::to_string(WEXITSTATUS(st));
            else why += "was killed by signal " + std::to_string(WTERMSIG(st)) + " (" + strsignal(WTERMSIG(st)) + ")";
        } else {
            why += done == 0 ? "still runs" : "cannot be waited for";
        }
        // The last lines it printed.
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = pread(out, buf, sizeof buf, off_t(text.size()))) > 0;) text.append(buf, size_t(n));
        size_t from = text.size() - (!text.empty() && text.back() == '\n');
        for (int lines = 0; from > 0; from--)
            if (text[from - 1] == '\n' && ++lines == kLastLines) break;
        return why + (text.empty() ? "; it printed nothing" : "; its last lines:\n" + text.substr(from));
    }
    static constexpr int kLastLines = 20;
};

class TwoConsoles : public wifitest::ServiceTest<TwoConsoles> {
protected:
    // The master data's boot makes the heaps too.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        ServiceTest::SetUp();
        serve("wifi_two_consoles");
    }
    // Both consoles played to their end, within three minutes; what each saw. Neither closes its
    // match before both have told.
    template <class Report>
    static void playBoth(void (*play)(int, Report&), Report (&seen)[2]) {
        Console<Report> consoles[2];
        for (int i = 0; i < 2; i++) ASSERT_TRUE(consoles[i].start(play, i));
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        for (int i = 0; i < 2; i++) ASSERT_TRUE(consoles[i].seen(seen[i], until)) << "console " << i << ": " << consoles[i].whyNot();
        for (Console<Report>& c : consoles) c.letClose();
    }
};

// Both consoles go 1 (searching), 2 (matched, waiting), 3 (exchanging), 0; each takes the other's
// team block and definitions but keeps the local bytes of every player record, and the greetings
// cross. Each wait is bounded by wall time.
TEST_F(TwoConsoles, AnOpenSearchFindsTheOtherAndTheTeamsAndGreetingsCross) {
    static Seen seen[2];
    ASSERT_NO_FATAL_FAILURE(playBoth(play_open_search, seen));
    EXPECT_NE(seen[0].side, seen[1].side);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE("console " + std::to_string(i));
        const Seen& s = seen[i];
        const Seen& peer = seen[1 - i];
        EXPECT_EQ(s.codes.list(), (std::vector<s32>{1, 2, 3, 0}));
        EXPECT_EQ(s.setting, 1);
        EXPECT_EQ(s.renew, 2) << "applied, not given up for a partner gone";
        const auto block = [](const u8* b) { return std::vector<u8>(b, b + TEAM_BLOCK_SIZE); };
        const auto ids = [](const s32* p) { return std::vector<s32>(p, p + MS_PLAYERS); };
        EXPECT_EQ(block(s.got), block(peer.sent));
        EXPECT_EQ(ids(s.got_ids), ids(peer.sent_ids));
        EXPECT_NE(peer.sent_ids[0], 0);
        EXPECT_EQ(s.local_kept, 1);
        std::vector<s32> greetings(4, 0);
        greetings[size_t(1 - i)] = 40 + (1 - i);
        EXPECT_EQ(std::vector<s32>(s.greetings, s.greetings + 4), greetings);
    }
}

// The inviter searches 1, 2 (waiting for its friend), 3, 0; the invited console sees status 4,
// answers 1, 2, 0 without the exchange and then exchanges the settings 2, 3, 0; both end connected
// on opposite sides.
TEST_F(TwoConsoles, AnInvitedFriendAcceptsAndBothEndWithTheSettingsExchanged) {
    static FriendSeen seen[2];
    ASSERT_NO_FATAL_FAILURE(playBoth(play_friend_match, seen));
    EXPECT_EQ(seen[0].status, FRIEND_MENU_WAITING);
    EXPECT_EQ(seen[1].status, FRIEND_MENU_INVITES);
    EXPECT_EQ(seen[0].codes.list(), (std::vector<s32>{1, 2, 3, 0}));
    EXPECT_EQ(seen[1].codes.list(), (std::vector<s32>{1, 2, 0, 2, 3, 0}));
    for (const FriendSeen& s : seen) {
        EXPECT_EQ(s.hosts, 2);
        EXPECT_TRUE(s.side == 0 || s.side == 1) << s.side;
    }
    EXPECT_NE(seen[0].side, seen[1].side);
}

// ---- The console process of the tests above ----

struct Word {
    s32 value;
};

int g_release[2] = {-1, -1};  // a byte here lets report_when_told report

// Reports 40 + `which` once the test says so.
void report_when_told(int which, Word& w) {
    pollfd p{g_release[0], POLLIN, 0};
    while (poll(&p, 1, kWaitMs) < 0 && errno == EINTR) {}
    w.value = 40 + which;
}

volatile sig_atomic_t g_caught = 0;
void count_signal(int) { g_caught = g_caught + 1; }

// The disc stand-in catches SIGIO for every change beside the disc folder (a file another test makes
// in the build folder): caught while the test waits for a console, it is no end of the wait.
TEST(ConsoleProcess, ASignalCaughtWhileTheTestWaitsIsNoEndOfTheWait) {
    ASSERT_EQ(pipe(g_release), 0);
    struct sigaction sa {}, old{};
    sa.sa_handler = count_signal;
    sa.sa_flags = SA_RESTART;  // as the disc stand-in's
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    g_caught = 0;
    bool whole = false;
    Word w{};
    {
        Console<Word> c;
        const bool started = c.start(report_when_told, 1);
        // The signals go to this thread, which waits; the console reports once they are sent.
        const pthread_t waiter = pthread_self();
        std::thread signaller([waiter] {
            for (int i = 0; i < 50; i++) {
                pthread_kill(waiter, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            (void)!write(g_release[1], "x", 1);
        });
        if (started) whole = c.seen(w, std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs));
        signaller.join();
        EXPECT_TRUE(started);
        EXPECT_TRUE(whole) << c.whyNot();
        c.letClose();
    }
    sigaction(SIGUSR1, &old, nullptr);
    close(g_release[0]);
    close(g_release[1]);
    EXPECT_EQ(w.value, 41);
    EXPECT_GT(g_caught, 0);
}

// Prints 30 numbered lines and one on standard error, then ends without reporting: by exit code 3
// (console 0) or killed (console 1).
void end_early(int which, Word&) {
    for (int i = 1; i <= 30; i++) std::printf("line %d\n", i);
    std::fprintf(stderr, "the last word\n");
    if (which == 0) _exit(3);
    raise(SIGKILL);
}

// A console that ends without its report is named by how it ended, with its last 20 lines.
TEST(ConsoleProcess, AConsoleEndingWithoutItsReportIsNamedWithItsLastLines) {
    const char* endings[] = {"exited with code 3", "was killed by signal 9"};
    for (int which = 0; which < 2; which++) {
        SCOPED_TRACE(endings[which]);
        Console<Word> c;
        ASSERT_TRUE(c.start(end_early, which));
        Word w{};
        EXPECT_FALSE(c.seen(w, std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs)));
        const std::string why = c.whyNot();
        EXPECT_EQ(why.rfind("its report pipe closed after 0 of 4 bytes of its report; the process ", 0), 0u) << why;
        EXPECT_NE(why.find(endings[which]), std::string::npos) << why;
        EXPECT_NE(why.find("its last lines:\nline 12\n"), std::string::npos) << why;
        EXPECT_NE(why.find("line 30\nthe last word\n"), std::string::npos) << why;
        EXPECT_EQ(why.find("line 11\n"), std::string::npos) << why;
    }
}

}  // namespace
