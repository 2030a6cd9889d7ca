// The match's pause: what its start and end do to the effects, the looping sounds, rumble, the
// players and a charge; and who may open it in a headless match played from an input script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/klv_pad.h"
#include "library/tests/game_run.h"
#include "library/tests/snd_testing.h"
#include "match/input.h"
#include "match/match.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"

namespace {

using nw4r::snd::SndLogEntry;
using nw4r::snd::SNDLOG_PAUSE;
using sndtest::id;

class MatchPause : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        sndtest::startSound();
        sndtest::quiet();
        MatchInfoTest::SetUp();
        for (int i = 0; i < 22; i++) pl(i)->pchr = 1;  // a character to freeze
        for (int u = 0; u < 4; u++) klvwk.vib_enable[u] = 1;
        klvwk.flag &= ~KLV_FLAG_NO_EFF_CALC;
    }
    void TearDown() override {
        for (int i = 0; i < 22; i++) pl(i)->pchr = 0;
        match_info.mp_eff[3] = MP_EFFECT_WORK{};
        match_info.mp_eff[4] = MP_EFFECT_WORK{};
        pwk[1] = _PWORK{};
        klvwk.flag &= ~KLV_FLAG_NO_EFF_CALC;
        gBtnWork[0] = BTN_WORK{};
        sndtest::quiet();
        MatchInfoTest::TearDown();
    }
    // The pause requests of the sound log, as (play id, 1 pause / 0 resume).
    std::vector<std::pair<u32, int>> pauses() {
        std::vector<std::pair<u32, int>> v;
        for (const SndLogEntry& e : sndtest::ops(SNDLOG_PAUSE)) v.push_back({e.id, int(e.value)});
        return v;
    }
};

TEST_F(MatchPause, StartPausesEffectsLoopingSoundsRumbleAndPlayersAndEndResumesThem) {
    std::vector<int> h;
    for (int k = 0; k < 7; k++) h.push_back(klvSePlay(id("SE_0000") + k, 128, 128));
    for (int x : h) ASSERT_GE(x, 0);
    // Player 3: the charge's loop (on), the union loop and the special loop; player 4: a charge loop
    // whose on-flag is clear; the ball: its first loop on, its second off.
    MP_EFFECT_WORK& a = match_info.mp_eff[3];
    a.shoot_eff_on = 1, a.shoot_se = h[0], a.union_se = h[1], a.sp_se = h[2];
    MP_EFFECT_WORK& b = match_info.mp_eff[4];
    b.shoot_eff_on = 0, b.shoot_se = h[3];
    pwk[1].ball_se_on[0] = 1, pwk[1].ball_se[0] = h[4];
    pwk[1].ball_se_on[1] = 0, pwk[1].ball_se[1] = h[5];
    nw4r::snd::SndHostClearLog();

    MatchPauseStart();
    const std::vector<std::pair<u32, int>> on = {{u32(h[0]), 1}, {u32(h[1]), 1}, {u32(h[2]), 1}, {u32(h[4]), 1}};
    EXPECT_EQ(pauses(), on);
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_NO_EFF_CALC) << "effects stand still";
    for (int u = 0; u < 4; u++) EXPECT_EQ(klvwk.vib_enable[u], 0) << "rumble off, pad " << u;
    for (int i = 0; i < 22; i++) EXPECT_TRUE(pl(i)->flag & PW_FREEZE) << i;

    nw4r::snd::SndHostClearLog();
    for (int u = 0; u < 4; u++) klvwk.vib_enable[u] = 1;
    MatchPauseEnd();
    const std::vector<std::pair<u32, int>> off = {{u32(h[0]), 0}, {u32(h[1]), 0}, {u32(h[2]), 0}, {u32(h[4]), 0}};
    EXPECT_EQ(pauses(), off);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_NO_EFF_CALC);
    for (int u = 0; u < 4; u++) EXPECT_EQ(klvwk.vib_enable[u], 1) << "rumble untouched, pad " << u;
    for (int i = 0; i < 22; i++) EXPECT_FALSE(pl(i)->flag & PW_FREEZE) << i;
}

// The user's main player charging when the pause ends: the charge is dropped unless the user still
// holds the shoot action; a computer main player keeps his.
TEST_F(MatchPause, EndDropsAChargeWhoseShootActionIsNotHeld) {
    match_info.off_tm = 0;
    match_info.main_pl[0] = 5;
    struct Case {
        const char* name;
        u8 user;
        u32 held;
        bool kept;
    } cases[] = {
        {"released", 0, 0, false},
        {"still held", 0, PAD_B, true},  // B: the shoot action with a Nunchuk
        {"the computer's", 8, 0, true},
    };
    for (const Case& c : cases) {
        give(0, 5);
        pl(5)->user = c.user;
        pl(5)->shoot_power = 5.5f;
        pl(5)->shoot_lv = 2;
        gBtnWork[0] = BTN_WORK{};
        gBtnWork[0].kind = 1;  // Wii Remote with Nunchuk
        gBtnWork[0].held = c.held;
        MatchPauseStart();
        MatchPauseEnd();
        EXPECT_EQ(pl(5)->shoot_power, c.kept ? 5.5f : 0.0f) << c.name;
        EXPECT_EQ(pl(5)->shoot_lv, c.kept ? 2 : 0) << c.name;
    }
}

// ---- In a headless match ----

const std::string kInput = std::string(GAME_SOURCE_DIR) + "/match/tests/input/";

std::vector<std::string> pause_lines(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("match pause ", 0) == 0) v.push_back(l);
    return v;
}

size_t line_count(const std::filesystem::path& f) {
    std::ifstream in(f);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n++;
    return n;
}

// Two controllers press pause together: the first, who has no player, is passed over and the
// second pauses; only the second's next press, 120 frames on, closes the pause menu.
TEST(MatchPauseRun, AUserWithoutAPlayerIsPassedOver) {
    const std::filesystem::path dir = gametest::freshDir("match_pause_skip");
    const std::string common = "--no-render --trace --match 3,4 --match-pad 1:side0 --seed 7 --frames 900 ";
    const gametest::GameRun run =
        gametest::runGame(dir, common + "--input " + kInput + "pause_skip.txt --state-hash p.hash");
    const gametest::GameRun plain = gametest::runGame(dir, common + "--state-hash q.hash");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::vector<std::string> p = pause_lines(run.out);
    ASSERT_EQ(p.size(), 2u) << run.out;
    int f_on = -1, f_off = -2;
    char hash_on[32] = "", hash_off[32] = "x";
    ASSERT_EQ(std::sscanf(p[0].c_str(), "match pause on frame %d hash %31s", &f_on, hash_on), 2) << p[0];
    ASSERT_EQ(std::sscanf(p[1].c_str(), "match pause off frame %d hash %31s", &f_off, hash_off), 2) << p[1];
    EXPECT_EQ(f_on, f_off);
    EXPECT_STREQ(hash_on, hash_off);
    const size_t paused = line_count(dir / "p.hash"), all = line_count(dir / "q.hash");
    ASSERT_GT(all, paused);
    // held from frame 700 until the menu has gone after controller 1's press at 820 (its help bar
    // leaves in 10 frames), not closed by controller 0's at 760
    EXPECT_NEAR(double(all - paused), 130.0, 2.0);
}

}  // namespace
