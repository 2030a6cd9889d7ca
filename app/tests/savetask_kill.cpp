// The game's own saving killed at random moments: a child process runs the save task's autosave
// (the user record changed, the file written again through the flash job machine) and is killed
// with SIGKILL at a seeded random step of the write; the next run's load through the save task
// always finds the old image or the new one, whole and accepted by the boot's check, with its banner.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/savedata.h"
#include "app/savetask.h"
#include "app/tests/savetask_heaps.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_flash.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"

namespace fs = std::filesystem;

namespace {

const char kHome[] = "title/00010000/47414d45/data";

std::vector<char> readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

int g_killAt = -1, g_steps = 0;
void kill_hook(const char*) {
    if (g_steps++ == g_killAt) raise(SIGKILL);
}

// Frames of the game loop that run the save task: the flash job machine, then the autosave step.
bool frames(int max, bool (*done)()) {
    for (int i = 0; i < max; i++) {
        Flash_Exec();
        Savedata_ExecAutosave();
        OSHostPoll();
        if (done()) return true;
    }
    return false;
}

// The child: loads the image the flash holds through the save task (or creates the files on an
// empty flash), makes the user of slot 0 hold GEN points and lets the autosave write it.
TEST(SaveKillChild, Run) {
    const char* root = std::getenv("SAVE_KILL_ROOT");
    if (!root) GTEST_SKIP() << "run by SaveKill";
    OSInit();
    ASSERT_TRUE(savetest::startSaveTask(root));
    app_wk.flag |= 0x4000;  // the save task runs in the frame loop while autosave is allowed
    const std::string mode = std::getenv("SAVE_KILL_MODE") ? std::getenv("SAVE_KILL_MODE") : "";
    if (mode == "create") {
        // the first creation of the files on an empty flash, killed at a step of its own
        g_killAt = std::atoi(std::getenv("SAVE_KILL_STEP"));
        NANDHostSetStepHook(kill_hook);
        SAVETASK::mpSaveWork->task->Push(SAVETASK::Task_Create, nullptr);
        ASSERT_TRUE(frames(4000, [] { return SAVETASK::mpSaveWork->task->IsEmpty(); }));
        NANDHostSetStepHook(nullptr);
        std::printf("steps %d\n", g_steps);
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (mode == "boot") {
        // the boot's check up to its first question, or to the end of a load
        SAVETASK::mpSaveWork->flags |= SAVETASK::SF_BOOT;
        SAVETASK::mpSaveWork->task->Push(SAVETASK::Task_CheckFlash, nullptr);
        ASSERT_TRUE(frames(4000, [] {
            SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
            return w.task->IsEmpty() || (w.popup && w.popup != w.pop[SAVETASK::POP_CHECKING]);
        }));
        SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
        const char* seen = w.task->IsEmpty()                        ? "loaded"
                           : w.popup == w.pop[SAVETASK::POP_ASKCREATE] ? "none"
                           : w.popup == w.pop[SAVETASK::POP_BROKEN]    ? "broken"
                                                                       : "other";
        std::printf("boot %s\n", seen);
        std::fflush(stdout);
        std::_Exit(0);
    }

    if (fs::exists(fs::path(root) / kHome / "savedata.bin")) {
        // The boot's load through the save task: a damaged image would stop on its popup here.
        SAVETASK::mpSaveWork->task->Push(SAVETASK::Task_Load, nullptr);
        ASSERT_TRUE(frames(2000, [] { return SAVETASK::mpSaveWork->task->IsEmpty(); }));
        ASSERT_FALSE(Savedata_IsBroken(g_Savedata));
        std::printf("loaded %d\n", int(g_Savedata_Usr.point));
        std::fflush(stdout);
    } else {
        // An empty flash: the save task creates the file and its banner.
        SAVETASK::mpSaveWork->task->Push(SAVETASK::Task_Create, nullptr);
        ASSERT_TRUE(frames(2000, [] { return SAVETASK::mpSaveWork->task->IsEmpty(); }));
        Savedata_InitUsrData("P", 0);
    }
    g_SavedataFile.img.sys.cur_slot = 0;
    g_Savedata_Usr.point = std::atoi(std::getenv("SAVE_KILL_GEN"));
    g_killAt = std::atoi(std::getenv("SAVE_KILL_STEP"));
    g_steps = 0;
    NANDHostSetStepHook(kill_hook);
    app_wk.flag |= 0x10000;  // an autosave requested
    Savetask_StartAutosave();
    ASSERT_TRUE(frames(2000, [] { return !(app_wk.flag & 0x10000) && !Savetask_IsExecSave(); }));
    NANDHostSetStepHook(nullptr);
    std::printf("steps %d\n", g_steps);
    std::fflush(stdout);
    std::_Exit(0);
}

class SaveKill : public testing::Test {
protected:
    void SetUp() override {
        dir = gametest::freshDir("savetask_kill");
        fs::create_directories(dir / "nand");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the child to its end or its kill; the steps of its write when it ended by itself, and
    // the points its load found (-1 for none).
    int run(int gen, int killAt, bool* killed, long* loaded = nullptr, const char* mode = "", std::string* text = nullptr) {
        const std::string out = (dir / "out.txt").string();
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SAVE_KILL_MODE", mode, 1);
            setenv("SAVE_KILL_ROOT", (dir / "nand").c_str(), 1);
            setenv("SAVE_KILL_GEN", std::to_string(gen).c_str(), 1);
            setenv("SAVE_KILL_STEP", std::to_string(killAt).c_str(), 1);
            if (!freopen(out.c_str(), "w", stdout)) _exit(5);
            execl("/proc/self/exe", "child", "--gtest_filter=SaveKillChild.Run", (char*)nullptr);
            _exit(6);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const std::vector<char> o = readFile(out);
        const std::string s(o.begin(), o.end());
        if (text) *text = s;
        if (loaded) {
            const size_t at = s.find("loaded ");
            *loaded = at == std::string::npos ? -1 : std::atol(s.c_str() + at + 7);
        }
        int steps = -1;
        if (!*killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << s;
            const size_t at = s.find("steps ");
            if (at != std::string::npos) steps = std::atoi(s.c_str() + at + 6);
        }
        return steps;
    }
    // What the next boot's load finds: the user's points of a whole, accepted image; -1 otherwise.
    long load() {
        const std::vector<char> file = readFile(dir / "nand" / kHome / "savedata.bin");
        const std::vector<char> banner = readFile(dir / "nand" / kHome / "banner.bin");
        if (file.size() != SAVEDATA_FILE_SIZE || banner.size() != 61600) return -1;
        static SAVEDATA_FILE img;
        std::memcpy(&img, file.data(), file.size());
        if (Savedata_IsBroken(img.img) || img.img.sys.cur_slot != 0 || img.img.usr[0].marker != SAVEDATA_USR_MARKER) return -1;
        return img.img.usr[0].point;
    }
    fs::path dir;
};

TEST_F(SaveKill, AutosaveKilledAtRandomStepsLeavesTheOldOrTheNewImage) {
    bool killed = false;
    // The files made on the empty flash, then one whole autosave to count its steps.
    ASSERT_GT(run(1, -1, &killed), 0);
    ASSERT_EQ(load(), 1);
    const int steps = run(2, -1, &killed);
    ASSERT_GT(steps, 4);
    ASSERT_EQ(load(), 2);
    // Four seeded random steps across the write, and the two after the commit (the rename and the
    // folder's sync), in a seeded order.
    std::mt19937 rng(2024);
    std::vector<int> kills = {steps - 2, steps - 1};
    for (int i = 0; i < 4; i++) kills.push_back(std::uniform_int_distribution<int>(0, steps - 3)(rng));
    std::shuffle(kills.begin(), kills.end(), rng);
    long last = 2;
    bool sawOld = false, sawNew = false;
    for (int at : kills) {
        long booted = -1;
        run(int(last + 1), at, &killed, &booted);
        EXPECT_EQ(booted, last) << "the save task's load before the kill at step " << at;
        EXPECT_TRUE(killed) << "step " << at;
        const long got = load();
        ASSERT_TRUE(got == last || got == last + 1) << "killed at step " << at << " of " << steps << ": found " << got;
        (got == last ? sawOld : sawNew) = true;
        last = got;
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
    // The game itself boots on what the kills left and makes the user current.
    std::ofstream(dir / "on.txt") << gametest::kStrapLines;  // past the boot notice
    gametest::GameRun r = gametest::runGame(dir, "--trace --no-render --frames 460 --input on.txt");
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("savetask: slot 0 current\n"), std::string::npos) << r.out;
}

TEST_F(SaveKill, FirstCreationKilledAtEveryStepLeavesNoSaveOrAWholeOne) {
    bool killed = false;
    std::string text;
    const int steps = run(0, -1, &killed, nullptr, "create");
    ASSERT_GT(steps, 4);
    run(0, -1, &killed, nullptr, "boot", &text);
    ASSERT_NE(text.find("boot loaded"), std::string::npos) << text;
    int none = 0, whole = 0;
    for (int at = 0; at < steps; at++) {
        fs::remove_all(dir / "nand");
        fs::create_directories(dir / "nand");
        run(0, at, &killed, nullptr, "create");
        EXPECT_TRUE(killed) << "step " << at;
        // the next boot: the create question (no save) or the whole file loaded, never the broken popup
        run(0, -1, &killed, nullptr, "boot", &text);
        const bool isNone = text.find("boot none") != std::string::npos, isWhole = text.find("boot loaded") != std::string::npos;
        EXPECT_TRUE(isNone || isWhole) << "killed at step " << at << " of " << steps << ":\n" << text;
        none += isNone;
        whole += isWhole;
    }
    EXPECT_GT(none, 0);
    EXPECT_GT(whole, 0);
}

}  // namespace
