// The save task in the booted game: an empty flash creates the file and banner after "yes", the
// next boot loads them, damaged files take the broken-file path, injected faults are survived or
// reported with their popups.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "library/tests/game_run.h"
#include "platform/endian.h"
#include "platform/testing/test_tree.h"

namespace fs = std::filesystem;

namespace {

const char kHome[] = "nand/title/00010000/47414d45/data";

class SaveBoot : public testing::Test {
protected:
    void SetUp() override {
        dir = gametest::freshDir(std::string("savetask_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // past the boot notice, then yes to the create question and to its result
        std::ofstream(dir / "yes.txt") << "0 0 - ext nunchuk\n" << gametest::kStrapLines
                                       << "540 0 A\n542 0 -\n580 0 A\n582 0 -\n";
        std::ofstream(dir / "on.txt") << gametest::kStrapLines;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Nothing here reads a picture: nothing is drawn.
    gametest::GameRun boot(const std::string& args) {
        return gametest::runGame(dir, "--no-render --trace " + args);
    }
    fs::path save() const { return dir / kHome / "savedata.bin"; }
    fs::path banner() const { return dir / kHome / "banner.bin"; }
    std::vector<char> read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }
    void write(const fs::path& p, const std::vector<char>& b) {
        std::ofstream(p, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    }
    // Creates the files by answering yes on an empty flash.
    void create(const std::string& extra = "") {
        gametest::GameRun r = boot("--frames 760 --input yes.txt " + extra);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_NE(r.out.find("savetask: popup 1\n"), std::string::npos) << r.out;  // the create question
        ASSERT_NE(r.out.find("savetask: saved\n"), std::string::npos) << r.out;
        ASSERT_EQ(fs::file_size(save()), 1718976u);
        ASSERT_EQ(fs::file_size(banner()), 61600u);
    }
    fs::path dir;
};

TEST_F(SaveBoot, EmptyFlashCreatesTheFilesAndTheNextBootLoadsThem) {
    create();
    std::vector<char> img = read(save());
    EXPECT_EQ(get_be32(img.data()), 0x27u);
    EXPECT_EQ(get_be32(img.data() + 4), 9608u);
    std::vector<char> ban = read(banner());
    EXPECT_EQ(std::string(ban.data(), 4), "WIBN");

    gametest::GameRun r = boot("--frames 560 --input on.txt");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("savetask: popup 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--- mchg start H:6 L:0 ---"), std::string::npos) << r.out;

    // a user in slot 0 becomes current
    be<u32> marker(0x48), length(0x68540);
    std::memcpy(img.data() + 9616, &marker, 4);
    std::memcpy(img.data() + 9620, &length, 4);
    write(save(), img);
    r = boot("--frames 560 --input on.txt");
    EXPECT_NE(r.out.find("savetask: slot 0 current\n"), std::string::npos) << r.out;
}

TEST_F(SaveBoot, DamagedFilesTakeTheBrokenPath) {
    create();
    const std::vector<char> img = read(save()), ban = read(banner());
    struct Case {
        const char* what;
        size_t at;      // byte of the save file to change; -1: cut the banner short
        char value;
    } cases[] = {
        {"banner of 61,599 bytes", size_t(-1), 0},
        {"version word", 3, 0x28},
        {"slot marker", 9616 + 3, 0x47},
        {"current slot", 12, 9},
    };
    for (const Case& c : cases) {
        std::vector<char> s = img, b = ban;
        if (c.at == size_t(-1)) b.pop_back();
        else s[c.at] = c.value;
        write(save(), s);
        write(banner(), b);
        gametest::GameRun r = boot("--frames 560 --input on.txt");
        EXPECT_NE(r.out.find("savetask: popup 8\n"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("savetask: loaded\n"), std::string::npos) << c.what;
    }
}

TEST_F(SaveBoot, DamagedWriteIsRetriedAndAFullFlashIsReported) {
    create("--fault nand.write=-5x1");
    EXPECT_EQ(read(save()).size(), 1718976u);
    fs::remove_all(dir / "nand");
    gametest::GameRun r = boot("--frames 560 --input on.txt --fault nand.answer=1");
    EXPECT_NE(r.out.find("savetask: popup 3\n"), std::string::npos) << r.out;  // not enough blocks
    EXPECT_FALSE(fs::exists(save()));
    r = boot("--frames 560 --input on.txt --fault nand.answer=8");
    EXPECT_NE(r.out.find("savetask: popup 4\n"), std::string::npos) << r.out;  // not enough files
}

// The run's trace holds these lines in this order.
::testing::AssertionResult inOrder(const std::string& out, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& l : lines) {
        const size_t f = out.find(l, at);
        if (f == std::string::npos) return ::testing::AssertionFailure() << "no \"" << l << "\" (in order) in\n" << out;
        at = f + l.size();
    }
    return ::testing::AssertionSuccess();
}

// The game started with its output on a pipe; a signal is sent once a line has shown.
struct Spawned {
    pid_t pid = -1;
    int fd = -1;
    bool ended = false;
    std::string out;
    // Reads until `line` has shown (or the output ends); false when it never did.
    bool waitFor(const std::string& line) {
        char buf[4096];
        while (out.find(line) == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 120000) <= 0) return false;  // a safety net against a hung game, not a timing
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                ended = true;
                return false;
            }
            out.append(buf, size_t(n));
        }
        return true;
    }
    // The exit status once the output has ended; -1 when the game does not end (it is then killed).
    int finish() {
        waitFor(std::string(1, '\0'));  // to the end of the output
        int st = 0;
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            ::close(fd);
            return -1;
        }
        waitpid(pid, &st, 0);
        ::close(fd);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

Spawned spawnGame(const fs::path& dir, std::vector<std::string> args) {
    int p[2];
    Spawned s;
    if (pipe(p) != 0) return s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(p[1], 1);
        dup2(p[1], 2);
        ::close(p[0]);
        ::close(p[1]);
        if (chdir(dir.c_str()) != 0) _exit(5);
        // nothing drawn: the save task's popups and answers are the same, the run much shorter
        std::vector<std::string> all = {std::string(GAME_BINARY_DIR) + "/game", "--headless", "--no-render", "--save", (dir / "nand").string(), "--trace"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(6);
    }
    ::close(p[1]);
    s.fd = p[0];
    return s;
}

// What the flash holds before a boot (kNotAFolder: the save folder is a file).
enum Flash { kEmpty, kGood, kEmptySave, kFolder, kCut, kNotAFolder };

// The game runs of a table go side by side, each in a folder of its own.
class SaveErrors : public SaveBoot {
protected:
    void SetUp() override {
        SaveBoot::SetUp();
        create();
        img = read(save());
        ban = read(banner());
    }
    // A run folder holding the flash state `f` and the two-answer script.
    fs::path prepare(Flash f, int run) {
        const fs::path d = dir / ("run" + std::to_string(run));
        const fs::path data = d / kHome;
        fs::remove_all(d);
        fs::create_directories(data);
        std::ofstream(d / "two.txt") << "0 0 - ext nunchuk\n" << gametest::kStrapLines
                                     << "610 0 A\n620 0 -\n710 0 A\n720 0 -\n";
        if (f == kEmpty) return d;
        if (f == kNotAFolder) {
            fs::remove_all(d / "nand");
            std::ofstream(d / "nand") << "a file";
            return d;
        }
        write(data / "banner.bin", ban);
        if (f == kGood) write(data / "savedata.bin", img);
        if (f == kEmptySave) write(data / "savedata.bin", {});
        if (f == kFolder) fs::create_directory(data / "savedata.bin");
        if (f == kCut) write(data / "savedata.bin", std::vector<char>(img.begin(), img.begin() + 9624));
        return d;
    }
    std::vector<char> img, ban;
};

std::vector<std::string> words(const std::string& args) {
    std::vector<std::string> v;
    std::istringstream in(args);
    for (std::string a; in >> a;) v.push_back(a);
    return v;
}

TEST_F(SaveErrors, EveryErrorShowsItsPopupTakesTheAnswerAndTheRunEnds) {
    struct Case {
        const char* what;
        Flash flash;
        const char* args;
        std::vector<std::string> trace;  // after the checking popup
        bool menu;                       // the boot goes on to the opening movie
    } cases[] = {
        {"a failed write", kEmpty, "--fault nand.write=-1", {"popup 1", "answer 1", "popup 0", "popup 9", "answer 7"}, true},
        {"a failed create", kEmpty, "--fault nand.create=-1", {"popup 1", "answer 1", "popup 0", "popup 9", "answer 7"}, true},
        {"a failed safe open", kEmpty, "--fault nand.safeopen=-1", {"popup 1", "answer 1", "popup 0", "popup 9", "answer 7"}, true},
        {"a failed safe close", kEmpty, "--fault nand.safeclose=-1", {"popup 1", "answer 1", "popup 0", "popup 9", "answer 7"}, true},
        {"a failed read", kGood, "--fault nand.read=-1", {"popup 9", "answer 7"}, true},
        {"a failed length", kGood, "--fault nand.length=-1", {"popup 9", "answer 7"}, true},
        // root opens any file whatever its mode, so the host's refusal comes from the fault layer
        {"a save the host refuses to open", kGood, "--fault nand.open=-1x1", {"popup 8", "answer 3", "popup 2"}, false},
        {"a folder named as the save", kFolder, "", {"popup 8", "answer 3", "popup 2"}, false},
        {"a save cut to 9,624 bytes", kCut, "", {"popup 8", "answer 3", "popup 2"}, false},
        {"an empty save beside its banner", kEmptySave, "", {"popup 1", "answer 1", "popup 0", "saved"}, true},
        // nothing can be saved: the write error, then the boot goes on without saving
        {"a save folder that is a file", kNotAFolder, "", {"popup 9", "answer 7"}, true},
    };
    const size_t n = std::size(cases);
    std::vector<fs::path> dirs(n);
    std::vector<std::vector<char>> before(n);
    std::vector<Spawned> runs(n);
    for (size_t i = 0; i < n; i++) {
        dirs[i] = prepare(cases[i].flash, int(i));
        const fs::path file = dirs[i] / kHome / "savedata.bin";
        if (fs::is_regular_file(file)) before[i] = read(file);
        runs[i] = spawnGame(dirs[i], words(std::string("--frames 1010 --input two.txt ") + cases[i].args));
    }
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        const fs::path file = dirs[i] / kHome / "savedata.bin";
        const int status = runs[i].finish();
        const std::string& out = runs[i].out;
        EXPECT_EQ(status, 0) << c.what << "\n" << out;
        EXPECT_NE(out.find("exit: power off"), std::string::npos) << c.what << ": --frames ends the run";
        std::vector<std::string> want = {"savetask: popup 7\n"};
        for (const std::string& t : c.trace) want.push_back("savetask: " + t + "\n");
        if (c.menu) want.push_back("--- mchg start H:6 L:0 ---");
        EXPECT_TRUE(inOrder(out, want)) << c.what;
        EXPECT_EQ(out.find("savetask: loaded\n"), std::string::npos) << c.what;
        if (c.flash == kEmpty) EXPECT_FALSE(fs::exists(file)) << c.what << ": a creation that failed leaves no save";
        if (c.flash == kGood || c.flash == kCut) EXPECT_EQ(read(file), before[i]) << c.what << ": the file is left alone";
        if (c.flash == kEmptySave) EXPECT_EQ(fs::file_size(file), 1718976u) << c.what;
        if (c.flash == kNotAFolder) {
            EXPECT_EQ(out.find("savetask: popup 8\n"), std::string::npos) << c.what << ": not a broken save";
            EXPECT_NE(out.find("game: save folder " + (dirs[i] / "nand").string() + ": not a folder"), std::string::npos)
                << c.what << "\n" << out;
        }
    }
}

// One save folder serves one game at a time: a second game on it says so in one line and ends with
// code 2 before it reads or writes anything, so that it never replaces the first one's saves. The
// hold goes with the process, however it ended: a killed game blocks no later start.
TEST_F(SaveErrors, ASecondGameOnOneSaveFolderIsRefusedWhileTheFirstRuns) {
    const fs::path d = prepare(kGood, 0);
    const fs::path home = d / kHome;
    Spawned first = spawnGame(d, words("--frames 100000 --input two.txt"));
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(first.waitFor("savetask: popup 7\n")) << first.out;  // it has opened the flash
    const gametest::GameRun second = gametest::runGame(d, "--no-render --trace --frames 600 --input two.txt");
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_EQ(second.out, "game: save folder " + (d / "nand").string() +
                              " is in use by another game; end that game or give another folder with --save DIR\n");
    EXPECT_EQ(read(home / "savedata.bin"), img);
    kill(first.pid, SIGKILL);
    EXPECT_EQ(first.finish(), -1);
    const gametest::GameRun third = gametest::runGame(d, "--no-render --trace --frames 600 --input two.txt");
    EXPECT_EQ(third.status, 0) << third.out;
    EXPECT_NE(third.out.find("savetask: loaded\n"), std::string::npos) << third.out;
}

// A lock file's place that holds something the game cannot lock (a folder, a link, one to nowhere
// too) is not skipped: the game says why in one line and ends with code 2, as for a held folder,
// rather than run unheld beside another game.
TEST_F(SaveErrors, ASaveFolderWhoseLockCannotBeTakenIsNotUsed) {
    struct Case {
        const char* what;
        const char* is;
    } cases[] = {{"a folder", " is a folder"}, {"a link to nowhere", " is a link"}, {"a link to a file", " is a link"}};
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        const fs::path d = prepare(kGood, int(i));
        const fs::path lock = d / "nand" / "game-save.lock";
        if (i == 0) fs::create_directory(lock);
        if (i == 1) fs::create_symlink(d / "gone", lock);
        if (i == 2) {
            std::ofstream(d / "other") << "x";
            fs::create_symlink(d / "other", lock);
        }
        const gametest::GameRun run = gametest::runGame(d, "--no-render --trace --frames 600 --input two.txt");
        EXPECT_EQ(run.status, 2) << c.what << "\n" << run.out;
        EXPECT_EQ(run.out, "game: save folder " + (d / "nand").string() + " cannot be held for this game alone: " +
                               lock.string() + c.is + "; remove that or give another folder with --save DIR\n")
            << c.what;
        EXPECT_EQ(read(d / kHome / "savedata.bin"), img) << c.what;
    }
}

TEST_F(SaveErrors, SignalsEndTheRunInEveryStateOfTheBoot) {
    struct Case {
        const char* what;
        Flash flash;
        const char* args;
        const char* line;
    } cases[] = {
        {"checking", kGood, "", "savetask: popup 7\n"},
        {"the create question", kEmpty, "", "savetask: popup 1\n"},
        {"the error popup", kGood, "--fault nand.read=-1", "savetask: popup 9\n"},
        {"the broken popup", kFolder, "", "savetask: popup 8\n"},
    };
    struct Run {
        const Case* c;
        int sig;
        Spawned g;
    };
    std::vector<Run> runs;
    for (const Case& c : cases)
        for (int sig : {SIGTERM, SIGINT}) runs.push_back({&c, sig, spawnGame(prepare(c.flash, int(runs.size())), words(std::string("--input two.txt ") + c.args))});
    for (Run& r : runs) {
        ASSERT_GT(r.g.pid, 0);
        EXPECT_TRUE(r.g.waitFor(r.c->line)) << r.c->what << "\n" << r.g.out;
        kill(r.g.pid, r.sig);
        const int status = r.g.finish();
        EXPECT_EQ(status, 0) << r.c->what << ", signal " << r.sig << "\n" << r.g.out;
        EXPECT_NE(r.g.out.find("exit: power off"), std::string::npos) << r.c->what << ", signal " << r.sig;
    }
}

// A copy, rename or delete on the save-slot select writes with power and reset held off; after it,
// whether the run idles on the board or goes back to the title, the end of --frames (a power
// request) is taken. The user is made by the scripted new game, then each run boots with its file
// and acts on the board (with the Nunchuk: Z copies, C renames, + and - together delete).
TEST_F(SaveBoot, TheBoardsWritesGiveResetsBackForTheEndOfTheRun) {
    // the new game of the scripted road, to its save
    {
        std::ofstream s(dir / "new.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
        std::ifstream menu(GAME_SOURCE_DIR "/scene/tests/menu_script.txt");
        for (std::string line; std::getline(menu, line);) {
            long frame = 0;
            if (std::istringstream(line) >> frame && frame >= 2440) break;  // the main menu's choice
            s << line << '\n';
        }
    }
    const gametest::GameRun made = boot("--frames 2440 --input new.txt");
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_NE(made.out.find("savetask: saved\n"), std::string::npos) << made.out;
    const std::vector<char> img = read(save()), ban = read(banner());

    // With a current user the title leads to the board, which reads the buttons from frame 1700
    // (presses up to 1230 as the boot script's, none that would choose a slot).
    std::string head = "0 0 - ext nunchuk\n";
    {
        std::ifstream boot(GAME_SOURCE_DIR "/scene/tests/boot_script.txt");
        for (std::string line; std::getline(boot, line);) {
            long frame = 0;
            if (line.empty() || line[0] == '#' || !(std::istringstream(line) >> frame) || frame == 0) continue;
            if (frame > 1232) break;
            head += line + "\n";
        }
    }
    struct Case {
        const char* what;
        const char* lines;  // from the board on
        int back;           // a frame by which the board is back, its write done
    } cases[] = {
        {"copy", "1700 0 Z\n1702 0 -\n1780 0 A\n1782 0 -\n1820 0 RIGHT\n1822 0 -\n1840 0 A\n1842 0 -\n", 2200},
        // a character added on the name window, + and yes; then the face and yes
        {"rename", "1700 0 C\n1702 0 -\n1780 0 LEFT\n1782 0 -\n1790 0 A\n1792 0 -\n1800 0 PLUS\n1802 0 -\n1840 0 A\n1842 0 -\n"
                   "2400 0 A\n2402 0 -\n2460 0 A\n2462 0 -\n", 2800},
        // both questions open on no
        {"delete", "1700 0 PLUS+MINUS\n1704 0 -\n1770 0 UP\n1772 0 -\n1780 0 A\n1782 0 -\n1840 0 UP\n1842 0 -\n1850 0 A\n1852 0 -\n", 2200},
    };
    struct Run {
        const Case* c;
        bool title;
        fs::path dir;
        Spawned g;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        for (const bool title : {false, true}) {
            const fs::path d = dir / (std::string(c.what) + (title ? "_title" : "_board"));
            fs::create_directories(d / kHome);
            write(d / kHome / "savedata.bin", img);
            write(d / kHome / "banner.bin", ban);
            std::ofstream script(d / "board.txt");
            script << head << c.lines;
            // B, and yes to going back to the title (the question opens on no)
            if (title) script << c.back << " 0 B\n" << c.back + 2 << " 0 -\n" << c.back + 60 << " 0 UP\n" << c.back + 62 << " 0 -\n"
                              << c.back + 70 << " 0 A\n" << c.back + 72 << " 0 -\n";
            script.close();
            runs.push_back({&c, title, d, {}});
        }
    }
    for (Run& r : runs) r.g = spawnGame(r.dir, words("--frames " + std::to_string(r.c->back + 600) + " --input board.txt"));
    for (Run& r : runs) {
        SCOPED_TRACE(std::string(r.c->what) + (r.title ? ", back to the title" : ", idling on the board"));
        const int status = r.g.finish();
        EXPECT_EQ(status, 0) << "--frames ends the run\n" << r.g.out;
        std::vector<std::string> want = {"savetask: loaded\n", "--- mchg start H:2 L:21 ---", "savetask: saved\n"};
        if (r.title) want.push_back("--- mchg start H:0 L:0 ---");
        want.push_back("exit: power off");
        EXPECT_TRUE(inOrder(r.g.out, want));
        EXPECT_NE(read(r.dir / kHome / "savedata.bin"), img) << "the board's write reached the file";
    }
}

}  // namespace
