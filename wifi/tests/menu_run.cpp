// The online menus from the main menu's online icon, two games on 127.0.0.1 against game-service:
// the nickname and face of a first visit, the first connection's notice, the connection screen, the
// top menu's match, the entry, team select, the stadium, the match menu's anybody and the match
// type, the search with its animation, and both games through the versus screen to the kick-off of
// the online match; a third game whose login is refused ends in the error dialog and the main menu.
// Each run is bounded by its frames; the service ends with the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "library/tests/game_run.h"
#include "platform/dwc/dwc_wire.h"
#include "platform/dwc/testing/rogue_service.h"
#include "ui/tests/shape_cut.h"

namespace {

namespace fs = std::filesystem;

// The boot and menu scripts up to the main menu, then the online menus' own script up to `end`, then
// `more` (a script of this folder) when given.
void write_script(const fs::path& file, int end, const char* more = nullptr) {
    std::ofstream s(file);
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    for (const char* name : {"/scene/tests/menu_script.txt", "/wifi/tests/online_menu_script.txt"}) {
        std::ifstream in(std::string(GAME_SOURCE_DIR) + name);
        const bool menu = std::string(name) == "/scene/tests/menu_script.txt";
        for (std::string line; std::getline(in, line);) {
            int frame = 0;
            const bool timed = std::sscanf(line.c_str(), "%d", &frame) == 1;
            if (timed && ((menu && frame >= 2450) || frame >= end)) continue;
            s << line << "\n";
        }
    }
    if (more) s << std::ifstream(std::string(GAME_SOURCE_DIR "/wifi/tests/") + more).rdbuf();
}

// The programs a traced run entered, as "(class,entry)" in order.
std::string programs(const std::string& out) {
    std::string got;
    for (size_t at = out.find("mchg start H:"); at != std::string::npos; at = out.find("mchg start H:", at + 1)) {
        int h = 0, l = 0;
        if (std::sscanf(out.c_str() + at, "mchg start H:%d L:%d", &h, &l) == 2)
            got += "(" + std::to_string(h) + "," + std::to_string(l) + ")";
    }
    return got;
}

const bool kDrawn = !gametest::sanitized();

void keep(const fs::path& from, const std::string& name) {
    if (!kDrawn) return;
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    std::error_code ec;
    fs::copy_file(from, shots / name, fs::copy_options::overwrite_existing, ec);
}

// The online match's frames went past the kick-off: the lock-step's check is on and a match state
// line after it counts a frame.
bool kicked_off(const std::string& out) {
    const size_t sync = out.find("WFF_SYNC_CHECK on");
    if (sync == std::string::npos) return false;
    int state = -1, frame = 0;
    for (size_t at = out.find("match state ", sync); at != std::string::npos; at = out.find("match state ", at + 1))
        std::sscanf(out.c_str() + at, "match state %d frame %d", &state, &frame);
    return frame > 0;
}

// The online menus' screens of the two-game run the shape check reads, at their frames.
const std::pair<const char*, int> kOnlineScreens[] = {{"online_top", 3300}, {"online_connecting", 3438}, {"online_matching", 4300}};
// The versus screen's frame the shape check reads, counted from its program's start: its texts and
// the countdown shown.
constexpr int kVersusFrame = 320;

TEST(OnlineMenuRun, TwoGamesFromTheOnlineIconKickOff) {
    const fs::path root = gametest::freshDir("wifi_menu_run");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 240);
    ASSERT_GT(port, 0);
    std::vector<std::pair<fs::path, std::string>> games;
    for (int i = 0; i < 2; i++) {
        const fs::path dir = root / ("game" + std::to_string(i));
        fs::create_directories(dir);
        write_script(dir / "script.txt", 1 << 30);
        // the second game plays on a 4:3 screen, its draw log at the first one's pictures
        std::string args = std::string(i == 0 ? "--wide " : "") + "--trace --input script.txt --online 127.0.0.1:" + std::to_string(port);
        // the first game's pictures: the connecting pop-up and the search's animation
        if (i == 0 && kDrawn) args += " --shot 3438:connecting.png --shot 4300:matching.png --draw-shots-only";
        else args += " --no-render";
        if (i == 1) {
            for (const auto& [screen, frame] : kOnlineScreens)
                args += " --draw-log " + std::to_string(frame - shapecut::kSettle) + " --draw-log " + std::to_string(frame);
            // the versus screen, counted from the program change that starts it (its time depends
            // on the search's)
            for (int f : {kVersusFrame - shapecut::kSettle, kVersusFrame})
                args += " --draw-log-after '" + std::to_string(f) + ":mchg start H:2 L:6'";
        }
        games.emplace_back(dir, args);
    }
    // both play on until both have kicked off
    const std::vector<gametest::GameRun> runs = gametest::runGamesUntil(games, [](const auto& bg) {
        return bg[0].holds_that(kicked_off) && bg[1].holds_that(kicked_off);
    });
    svc.end();
    ASSERT_EQ(runs.size(), 2u);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const std::string& out = runs[size_t(i)].out;
        EXPECT_EQ(runs[size_t(i)].status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        const std::string p = programs(out);
        EXPECT_NE(p.find("(2,7)(2,29)(2,6)(3,14)"), std::string::npos) << p;
        // the load-cache block of the online menus is opened by their loader
        EXPECT_NE(out.find("mcb open id=3f002f"), std::string::npos);
        EXPECT_NE(out.find("Login Success"), std::string::npos);
        EXPECT_NE(out.find("Match err:0, cancel:0"), std::string::npos);
        // the search's settings exchange: the own team sent, the partner's settings taken
        EXPECT_NE(out.find("set teamid 1 ["), std::string::npos);
        EXPECT_NE(out.find("set teamid 2 ["), std::string::npos);
        // the online match runs: the lock-step's check is on and the match's frames go past the
        // kick-off
        EXPECT_NE(out.find("WFF_SYNC_CHECK on"), std::string::npos);
        EXPECT_TRUE(kicked_off(out)) << "the match step ran no frame after the kick-off";
    }
    // the shape check's second rule on the 4:3 game's online menus
    const std::vector<shapecut::Drawn> drawn = shapecut::read_draw_log(runs[1].out);
    for (const auto& [screen, frame] : kOnlineScreens) {
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [f = frame](const shapecut::Drawn& d) { return d.frame == f; }))
            << "screen " << screen << ": nothing in the draw log of frame " << frame;
        std::string wrong;
        for (const std::string& c : shapecut::cut_pieces(drawn, screen, frame)) wrong += "\n  cut by the 4:3 picture's edge: " + c;
        if (const shapecut::KnownWrong* k = shapecut::known_wrong(screen))
            EXPECT_FALSE(wrong.empty()) << "screen " << screen << " is right now: remove it from kKnownWrong (" << k->what << ")";
        else
            EXPECT_TRUE(wrong.empty()) << "screen " << screen << " (frame " << frame << "):" << wrong;
    }
    // and on its versus screen: the draw log's last frame
    int versus = 0;
    for (const shapecut::Drawn& d : drawn) versus = std::max(versus, d.frame);
    ASSERT_GT(versus, std::end(kOnlineScreens)[-1].second) << "the versus screen's frames are not in the draw log";
    ASSERT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const shapecut::Drawn& d) { return d.frame == versus - shapecut::kSettle; }))
        << "the versus screen's frames are not in the draw log";
    std::string texts;
    int pieces = 0;
    for (const shapecut::Drawn& d : drawn)
        if (d.frame == versus) pieces++, texts += d.kind == 'T' ? " \"" + shapecut::utf8(d.text) + "\"" : "";
    std::printf("versus screen at frame %d: %d pieces, texts%s\n", versus, pieces, texts.c_str());
    EXPECT_GT(pieces, 10) << "the versus screen is drawn";
    {
        std::string wrong;
        for (const std::string& c : shapecut::cut_pieces(drawn, "online_versus", versus)) wrong += "\n  cut by the 4:3 picture's edge: " + c;
        if (const shapecut::KnownWrong* k = shapecut::known_wrong("online_versus"))
            EXPECT_FALSE(wrong.empty()) << "screen online_versus is right now: remove it from kKnownWrong (" << k->what << ")";
        else
            EXPECT_TRUE(wrong.empty()) << "screen online_versus (frame " << versus << "):" << wrong;
    }
    keep(root / "game0" / "connecting.png", "online_connecting.png");
    keep(root / "game0" / "matching.png", "online_matching.png");
}

TEST(OnlineMenuRun, ARefusedLoginEndsInTheErrorDialogAndTheMainMenu) {
    const fs::path root = gametest::freshDir("wifi_menu_run_refused");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 120);
    ASSERT_GT(port, 0);
    const fs::path dir = root / "game";
    fs::create_directories(dir);
    // up to the OK over the dialog
    write_script(dir / "script.txt", 3650);
    std::string args = "--wide --trace --frames 3850 --input script.txt --fault dwc.login=-20101 --online 127.0.0.1:" +
                       std::to_string(port);
    args += kDrawn ? " --shot 3450:error.png --draw-shots-only" : " --no-render";
    const gametest::GameRun r = gametest::runGame(dir, args);
    svc.end();
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    const std::string p = programs(r.out);
    EXPECT_NE(p.find("(2,7)(2,29)(2,7)"), std::string::npos) << p;
    EXPECT_NE(r.out.find("ErrorType [3]"), std::string::npos);
    keep(dir / "error.png", "online_error_dialog.png");
}

// ---- A hostile or silent service ----

// A service that keeps a request unanswered: the game waits for it at most the deadline (10 s), then
// shows the lost-service dialog (20103, type 5) and goes back to the main menu on its OK. The login
// is kept on the connecting pop-up (4:3); the ranking download on the ranking screen's refresh
// (16:9), where the frames run on meanwhile (HOME, which the online menus never allow, shows its
// refusal). While a request is open a frame waits for the service up to a retrace of real time, so
// the dialog is up 600 frames after the request at the latest, and the OK is pressed past that.
TEST(OnlineMenuRun, AServiceThatLeavesARequestUnansweredEndsInTheLostServiceDialogAndTheMainMenu) {
    struct Case {
        const char* name;
        u8 swallowed;
        const char* more;  // presses after the script's frame 3600
        const char* shots;
        int frames;
    };
    const Case cases[] = {
        {"login", dwcwire::T_LOGIN, "4300 0 A\n4302 0 -\n", " --shot 3700:waiting.png --shot 4250:dialog.png", 4500},
        {"ranking", dwcwire::T_RANK_GET,
         "3640 0 LEFT\n3642 0 -\n3660 0 A\n3662 0 -\n3720 0 HOME\n3722 0 -\n3800 0 HOME\n3802 0 -\n4500 0 A\n4502 0 -\n",
         " --wide --shot 3700:waiting.png --shot 3770:home.png --shot 4450:dialog.png", 4700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = gametest::freshDir(std::string("wifi_menu_run_silent_") + c.name);
        gametest::Child svc;
        fs::create_directories(root / "service");
        const int port = gametest::startService(svc, root / "service", 180);
        ASSERT_GT(port, 0);
        dwctest::RogueService rogue(port, {c.swallowed});
        ASSERT_GT(rogue.port(), 0);
        const fs::path dir = root / "game";
        fs::create_directories(dir);
        write_script(dir / "script.txt", 3600);
        std::ofstream(dir / "script.txt", std::ios::app) << c.more;
        std::string args = "--trace --frames " + std::to_string(c.frames) + " --input script.txt --online 127.0.0.1:" +
                           std::to_string(rogue.port());
        args += kDrawn ? std::string(c.shots) + " --draw-shots-only" : " --no-render";
        const gametest::GameRun r = gametest::runGame(dir, args);
        svc.end();
        ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
        EXPECT_EQ(rogue.swallowed(), 1);
        EXPECT_NE(r.out.find("online: the service did not answer a request within 10000 ms"), std::string::npos);
        EXPECT_NE(r.out.find("ErrorCode [20103]"), std::string::npos);
        EXPECT_NE(r.out.find("ErrorType [5]"), std::string::npos);
        const std::string p = programs(r.out);
        EXPECT_NE(p.find("(2,7)(2,29)(2,7)"), std::string::npos) << "back in the main menu: " << p;
        for (const char* shot : {"waiting", "home", "dialog"})
            if (std::string(c.shots).find(shot) != std::string::npos)
                keep(dir / (std::string(shot) + ".png"), std::string("online_silent_") + c.name + "_" + shot + ".png");
    }
}

// The game's resident memory in KB (0 when it cannot be read).
long resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A service pushing the states of ever new friend codes at the rate the game takes them, while the
// game stands in the online top menu: more than enough of them to fill the game's arena were each
// kept. The game keeps only its friend list's, plays on, and its memory stays where it was.
TEST(OnlineMenuRun, AServicePushingEverNewCodesLeavesTheGameRunningWithItsMemory) {
    const fs::path root = gametest::freshDir("wifi_menu_run_pushes");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 240);
    ASSERT_GT(port, 0);
    constexpr u64 kPushes = 600000;
    dwctest::RogueService rogue(port, {}, kPushes);
    ASSERT_GT(rogue.port(), 0);
    const fs::path dir = root / "game";
    fs::create_directories(dir);
    write_script(dir / "script.txt", 3600);  // up to the top menu, where it stays
    gametest::Background game;
    ASSERT_TRUE(game.start(dir, std::string("--trace --no-render --input script.txt") + gametest::kUnlimited +
                                    " --online 127.0.0.1:" + std::to_string(rogue.port())));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (rogue.logins() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(rogue.logins(), 1) << "the game did not log in";
    const long before = resident_kb(game.pid);
    while (rogue.pushed() < kPushes && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rogue.pushed(), kPushes) << "the game stopped taking them";
    // What the relay still holds goes to the game in its next frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = resident_kb(game.pid);
    EXPECT_GT(before, 0);
    EXPECT_LT(after - before, 32 * 1024) << "KB grown under the pushes";
    EXPECT_FALSE(game.holds("exit: ")) << "the game ended";
    game.end();
    svc.end();
    EXPECT_EQ(game.out.find("bad_alloc"), std::string::npos);
    size_t lines = 0;
    for (size_t at = game.out.find("online: dropped "); at != std::string::npos; at = game.out.find("online: dropped ", at + 1))
        lines++;
    EXPECT_GE(lines, 1u);
    EXPECT_LT(lines, 600u) << "once a second at most";
}

// ---- Two friends ----

// One number the service's store answers (0 when it cannot be read).
int ask_store(const fs::path& service, const std::string& sql) {
    sqlite3* db = nullptr;
    int n = 0;
    if (sqlite3_open_v2((service / "service.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Nothing waits in real time while a game stays in the menus without a request open, so a game left
// in its friend list runs through its frames at the host's speed. Codes are the service's profile
// numbers with check digits, counted from 1 in a fresh store: the invited game logs in first (the
// first profile), registers the other's code and waits in its friend list, answering the invitation
// whenever it comes (its script's presses count from the question); the inviting one (the second
// profile) is started once that registration is in the store, so it sees the friend mutual and online
// on its own registration. With `frames` the inviting game's frames end the run; else both play until
// both have printed `until_both`. The invited one is powered off at the end.
struct FriendRun {
    gametest::GameRun inviting, invited;
    bool staggered = false;  // the invited game's registration reached the store in time
};
FriendRun run_friends(const fs::path& root, int frames, const std::string& shots, const char* until_both = nullptr) {
    const fs::path service = root / "service";
    FriendRun fr;
    gametest::Child svc;
    fs::create_directories(service);
    const int port = gametest::startService(svc, service, 400);
    if (port <= 0) return fr;
    const std::string common = " --wide --trace --input script.txt --fault match.clock=300 --fault dwc.rnk.wait=500 --online 127.0.0.1:" + std::to_string(port);
    const fs::path inviting = root / "inviting", invited = root / "invited";
    fs::create_directories(inviting);
    fs::create_directories(invited);
    write_script(inviting / "script.txt", 3600, "friend_match_script_a.txt");
    write_script(invited / "script.txt", 3600, "friend_match_script_b.txt");
    gametest::Background b, a;
    if (!b.start(invited, std::string("--no-render") + gametest::kUnlimited + common)) return fr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ask_store(service, "SELECT COUNT(*) FROM friends WHERE owner=1 AND friend=2") < 1 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fr.staggered = ask_store(service, "SELECT COUNT(*) FROM profiles") == 1 &&
                   ask_store(service, "SELECT COUNT(*) FROM friends WHERE owner=1 AND friend=2") == 1;
    if (fr.staggered && frames > 0) {
        const std::string drawn = kDrawn && !shots.empty() ? shots + " --draw-shots-only" : " --no-render";
        fr.inviting = gametest::runGame(inviting, "--frames " + std::to_string(frames) + drawn + common);
    } else if (fr.staggered && a.start(inviting, std::string("--no-render") + gametest::kUnlimited + common)) {
        const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!(a.holds(until_both) && b.holds(until_both)) && std::chrono::steady_clock::now() < by)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fr.inviting.status = a.end();
        fr.inviting.out = a.out;
    }
    fr.invited.status = b.end();
    fr.invited.out = b.out;
    svc.end();
    return fr;
}

// Each typed the other's code on the key pad and registered it: the store lists both ways and the
// two are a pair; the inviting one reaches friend select with the friend invitable (pictures of the
// key pad, the wait for the friend's answer and the answer).
TEST(OnlineMenuRun, TwoGamesTypeEachOthersCodeOnTheKeyPad) {
    const fs::path root = gametest::freshDir("wifi_friend_codes");
    const FriendRun fr = run_friends(root, 5000, " --shot 3880:keypad.png --shot 4890:waiting.png --shot 4990:answered.png");
    ASSERT_TRUE(fr.staggered) << "the invited game's registration never came";
    EXPECT_EQ(fr.inviting.status, 0) << fr.inviting.out.substr(fr.inviting.out.size() > 3000 ? fr.inviting.out.size() - 3000 : 0);
    EXPECT_NE(fr.inviting.out.find("Login Success. ProfileID=2"), std::string::npos);
    EXPECT_NE(fr.invited.out.find("Login Success. ProfileID=1"), std::string::npos);
    const fs::path service = root / "service";
    EXPECT_EQ(ask_store(service, "SELECT COUNT(*) FROM friends WHERE owner=1 AND friend=2"), 1);
    EXPECT_EQ(ask_store(service, "SELECT COUNT(*) FROM friends WHERE owner=2 AND friend=1"), 1);
    EXPECT_EQ(ask_store(service, "SELECT COUNT(*) FROM pairs WHERE a=1 AND b=2"), 1);
    EXPECT_EQ(ask_store(service, "SELECT COUNT(*) FROM friends"), 2);
    keep(root / "inviting" / "keypad.png", "online_friend_keypad.png");
    keep(root / "inviting" / "waiting.png", "online_friend_waiting.png");
    keep(root / "inviting" / "answered.png", "online_friend_answered.png");
}

// The rows with a record of the last ranking list a traced run opened (its list 1, around the own row).
struct RankRow {
    int rank = 0, score = 0, games = 0, hours = 0, time = 0;
    bool cursor = false;
    bool same(const RankRow& o) const {
        return rank == o.rank && score == o.score && games == o.games && hours == o.hours && time == o.time;
    }
};
std::vector<RankRow> last_ranking_list(const std::string& out, size_t from) {
    std::vector<RankRow> rows;
    int last_row = 1 << 30;
    for (size_t at = out.find("ranking list 1 row ", from); at != std::string::npos;
         at = out.find("ranking list 1 row ", at + 1)) {
        RankRow r;
        int row = 0, n = 0;
        if (std::sscanf(out.c_str() + at, "ranking list 1 row %d: rank %d score %d games %d time %d:%d%n", &row, &r.rank,
                        &r.score, &r.games, &r.hours, &r.time, &n) < 6)
            continue;
        r.cursor = out.compare(at + size_t(n), 7, " cursor") == 0;
        if (row <= last_row) rows.clear();  // a list opened again
        last_row = row;
        rows.push_back(r);
    }
    return rows;
}

// A friend match by invitation: the inviting one chooses the other in friend select, the invitation
// (message 7407 with its name) is answered yes by the other's presses, both pass team select and the
// stadium, kick off and play (on a fast clock) through half time's results to full time; each
// uploads its score, goes back to the online menus from the post-match menu and opens the ranking
// list, where the cursor stands on its own row and the other's row is listed. After the kick-off the
// scripts' presses count from lines the games print (the program that starts, the save after the
// upload, the top menu's bar): the frames at which those screens open hang on the partner and the
// host. Both games' downloads wait half a second, so that both uploads are in them.
TEST(OnlineMenuRun, AFriendInvitedInFriendSelectPlaysToFullTimeAndBothFindEachOtherInTheRanking) {
    const fs::path root = gametest::freshDir("wifi_friend_match");
    const FriendRun fr = run_friends(root, 0, "", "ranking list 1 row");
    ASSERT_TRUE(fr.staggered) << "the invited game's registration never came";
    const std::string* outs[2] = {&fr.inviting.out, &fr.invited.out};
    EXPECT_EQ(fr.inviting.status, 0) << fr.inviting.out.substr(fr.inviting.out.size() > 3000 ? fr.inviting.out.size() - 3000 : 0);
    std::vector<RankRow> lists[2];
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const std::string& out = *outs[i];
        EXPECT_NE(out.find("Login Success. ProfileID=" + std::to_string(2 - i)), std::string::npos);
        EXPECT_NE(out.find("Match err:0, cancel:0"), std::string::npos);
        // the invited console is the home console
        EXPECT_NE(out.find(i == 0 ? "isServer:0" : "isServer:1"), std::string::npos);
        const size_t sync = out.find("WFF_SYNC_CHECK on");
        ASSERT_NE(sync, std::string::npos);
        const size_t half = out.find("match state 12 ", sync);
        ASSERT_NE(half, std::string::npos) << "half time never came";
        const size_t second = out.find("match state 6 ", half);
        ASSERT_NE(second, std::string::npos) << "the second half never kicked off";
        const size_t full = out.find("match state 11 ", second);
        ASSERT_NE(full, std::string::npos) << "full time never came";
        const size_t upload = out.find("add ranking score", full);
        EXPECT_NE(upload, std::string::npos);
        const size_t back = out.find("mchg start H:2 L:29", full);
        ASSERT_NE(back, std::string::npos) << "the post-match menu never led back to the online menus";
        lists[i] = last_ranking_list(out, back);
        ASSERT_FALSE(lists[i].empty()) << "the ranking list never opened";
    }
    EXPECT_EQ(ask_store(root / "service", "SELECT COUNT(*) FROM ranks"), 2);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const std::vector<RankRow>& mine = lists[i];
        const std::vector<RankRow>& theirs = lists[1 - i];
        EXPECT_EQ(mine.size(), 2u) << "the two players are the store's ranked ones";
        const auto own = std::find_if(mine.begin(), mine.end(), [](const RankRow& r) { return r.cursor; });
        const auto other_own = std::find_if(theirs.begin(), theirs.end(), [](const RankRow& r) { return r.cursor; });
        ASSERT_NE(own, mine.end()) << "the cursor is on the own row";
        ASSERT_NE(other_own, theirs.end());
        EXPECT_FALSE(own->same(*other_own)) << "two records";
        EXPECT_TRUE(std::any_of(mine.begin(), mine.end(), [&](const RankRow& r) { return !r.cursor && r.same(*other_own); }))
            << "the other's own row is in this list";
    }
}

}  // namespace
