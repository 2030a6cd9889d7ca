// The strap over the sample disc's "/strap.bin": the picture's minimum and maximum time, the keys
// that end it, the swaps, the wait for the data thread; the picture file's header table; the soft
// reset's way back in.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "scene/StrapFile.h"
#include "scene/mapsys.h"
#include "platform/testing/test_tree.h"

namespace {

std::atomic<bool> data_release{true};

// The data thread's stand-in: ends when the test lets it, clearing the loader word.
void fake_data_load() {
    while (!data_release.load()) OSSleepMilliseconds(1);
    klvLockMutex(0);
    app_wk.loader_a = nullptr;
    klvUnlockMutex(0);
}

class Strap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/strap.bin")) << "sample disc not built";
        ASSERT_NO_FATAL_FAILURE(libtest::start2D(422, 0x200000));
        DVDHostSetRoot(std::string(GAME_BINARY_DIR) + "/disc");
        DVDHostSetLatency(0);
        constexpr u32 kPool = 0x1000000;
        u8* pool = (u8*)klvMemGet(kPool + 64, 64, 1);
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        MCHGInit();
    }

    void SetUp() override {
        STRAP::pfnDataLoad = fake_data_load;
        data_release = true;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        app_wk.gwork_top = app_wk.gwork_reset;
        klvwk.frame_step = 32;
        klvwk.pad[0].pressed = 0;
        cur_maph = 0;
        cur_mapl = 1;
        mpprg_sys_strap(MAPPRG_DATASET);
        mpprg_sys_strap(MAPPRG_TOPLOOP);
    }
    void TearDown() override {
        data_release = true;
        for (int i = 0; i < 5000 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) OSSleepMilliseconds(1);
        g_taskMCHG.Clear();
        mpprg_sys_strap(MAPPRG_CLEANUP);
        STRAP::pfnDataLoad = STRAP::thDataLoad;
    }

    bool changed() const { return (app_wk.flag & APPF_MCHG) != 0; }

    // One frame: the fade moves, the strap's logic runs. The loader thread gets the time it needs
    // to finish a started load before the frame is counted.
    void frame(u32 pressed = 0) {
        klvwk.pad[0].pressed = pressed;
        appFadeExec();
        mpprg_sys_strap(MAPPRG_EXEC);
        for (int i = 0; i < 2000 && !klvIsFinishedThread(&app_wk.mchg_thread) &&
                        (app_wk.loader_a == STRAP::thStrapLoad || data_release);
             i++)
            OSSleepMilliseconds(1);
    }

    // Frames until the picture shows (the file read and opened) and the fade-in is over.
    int to_picture() {
        int n = 0;
        while (n < 200 && (STRAP::gpStrap_Work->draw == 0 || appFadeIsBusy())) frame(), n++;
        return n;
    }
};

TEST_F(Strap, EndsAfterSixtyPictureFramesAndTheDataThread) {
    data_release = false;
    to_picture();
    ASSERT_EQ(STRAP::gpStrap_Work->spr.tex, 133);
    int n = 0;
    while (n < 58) frame(PAD_A), n++;  // the fade's last frame counted the first
    EXPECT_NE(STRAP::gpStrap_Work->min_count, 0) << "a press in the first 60 frames does nothing";
    EXPECT_FALSE(changed());
    frame(0);  // the 60th frame
    frame(PAD_A);  // now a press ends the picture
    for (int i = 0; i < 120 && !changed(); i++) frame();
    EXPECT_FALSE(changed()) << "waits for the data thread";
    data_release = true;
    for (int i = 0; i < 20 && !changed(); i++) frame();
    EXPECT_TRUE(changed());
    EXPECT_EQ(cur_maph, 0);
    EXPECT_EQ(cur_mapl, 2);
}

TEST_F(Strap, KeysOutsideTheMaskNeverEndThePicture) {
    to_picture();
    for (int i = 0; i < 60; i++) frame();
    // 0xF09 bits: the directions, the R and the pointer-less bits
    for (u32 bit : {0x1u, 0x8u, 0x100u, 0x200u, 0x400u, 0x800u}) {
        frame(bit);
        ASSERT_NE(STRAP::gpStrap_Work->task.entries[STRAP::gpStrap_Work->task.top].step, nullptr);
        EXPECT_EQ(STRAP::gpStrap_Work->task.entries[STRAP::gpStrap_Work->task.top].step, STRAP::Strap) << bit;
    }
}

TEST_F(Strap, PicturesSwapAt300And600AndEndAt1200) {
    to_picture();
    int shown = 1;  // the fade's last frame counted the first
    int swaps[3] = {0, 0, 0}, k = 0;
    while (shown < 1400 && STRAP::gpStrap_Work->task.entries[STRAP::gpStrap_Work->task.top].step == STRAP::Strap) {
        s16 before = STRAP::gpStrap_Work->spr.tex;
        frame();
        shown++;
        if (STRAP::gpStrap_Work->spr.tex != before && k < 3) swaps[k++] = shown;
    }
    // 60 frames of minimum, then the alternation timer counts 300 frames to a swap
    EXPECT_EQ(swaps[0], 60 + 301);
    EXPECT_EQ(swaps[1], 60 + 602);
    EXPECT_GE(shown, 1200);
    EXPECT_LE(shown, 1262);
}

TEST(StrapFile, HeaderTable) {
    // unit 32, entry 1 at word 2, entry 2 at word 4 (shift 1 halves them), file of 192 bytes
    u8 file[192] = {};
    auto put = [&](int at, u32 v) { for (int b = 0; b < 4; b++) file[at + b] = u8(v >> (8 * b)); };
    put(4, 32);
    put(20, 4);
    put(24, 8);
    struct Case {
        u32 shift;
        u32 size;
        int entry;
        bool ok;
        u32 offset, bytes;
    } cases[] = {
        {0, 192, 1, true, 128, 64},    // 4 x 32, up to the end
        {0, 192, 2, false, 0, 0},      // 8 x 32 = 256: outside
        {1, 192, 1, true, 64, 64},     // 2 x 32, up to entry 2 at 128
        {1, 192, 2, true, 128, 64},
        {65, 192, 1, true, 64, 64},    // only the low 6 bits: shift 1
        {33, 192, 1, true, 0, 192},    // 32 and above empty the word
        {0, 23, 1, false, 0, 0},       // the header lacks entry 1's word
        {0, 128, 1, false, 0, 0},      // starts at the end of a shorter file
    };
    for (const Case& c : cases) {
        put(12, c.shift);
        STRAP_ENTRY e{};
        const char* why = nullptr;
        bool ok = StrapFile_Entry(file, c.size, c.entry, &e, &why);
        EXPECT_EQ(ok, c.ok) << c.shift << " " << c.size << " " << c.entry;
        if (ok && c.ok) {
            EXPECT_EQ(e.offset, c.offset) << c.shift;
            EXPECT_EQ(e.size, c.bytes) << c.shift;
        }
        if (!ok) EXPECT_NE(why, nullptr);
    }
}

TEST(SoftReset, EntersTheFirstSaveNotTheStrap) {
    app_wk.flag = 0;
    g_taskMCHG.Clear();
    appResetFromHome();
    EXPECT_EQ(cur_maph, 0);
    EXPECT_EQ(cur_mapl, 2);
    app_wk.flag = 0;
    g_taskMCHG.Clear();
}

}  // namespace
