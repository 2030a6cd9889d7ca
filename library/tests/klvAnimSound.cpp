// Animation sounds: trigger callbacks along frame paths (forward, backward, across the wrap), the
// reset-then-update rule, range events holding sounds with eviction by priority, and refused data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/klvAnimSound.h"
#include "library/tests/snd_testing.h"
#include "tools/lib/sndarc_build.h"

using namespace nw4r::snd;
using namespace nw4r::snd::detail;

namespace {

// Moves animation sound players along scripted frame paths and checks both results: the events
// that record() appends to g_fired, and the sounds that the sndtest log shows as started, ended or
// changed. The tests build their data in memory, place the player with ResetFrame or Setup and
// move it with UpdateFrame; events come from the path between two positions, so the order of these
// calls matters. A trigger reports types 0 and 1 for its start and end, a range 2 and 3.
struct Fired {
    int type;
    long frame;
    void* arg = nullptr;
};
std::vector<Fired> g_fired;

void record(klvBasicAnimSound<8>::EventType type, long frame, const char*, unsigned long, void* arg) {
    g_fired.push_back({int(type), frame, arg});
}

class AnimSound : public testing::Test {
protected:
    void SetUp() override {
        sndtest::startSound();
        sndtest::quiet();
        g_fired.clear();
    }
    void TearDown() override {
        klvAnmDestroySndAnm3(player);
    }
    // A failed ASSERT here leaves make() only; the calling test goes on. The bytes stay in the
    // fixture, so a test can pass them to Setup again.
    void make(u32 frames, const std::vector<AnmSndRef>& refs, const std::vector<AnmSndEvent>& events) {
        data = sndBuildAnimSound(frames, refs, events);
        player = static_cast<klvAnimSoundImpl*>(klvAnmCreateSndAnm3(data.data(), record));
        ASSERT_TRUE(player->IsSetup());
    }
    std::vector<u8> data;
    klvAnimSoundImpl* player = nullptr;
};

TEST_F(AnimSound, TriggerFiresOncePerPassAlongFramePaths) {
    AnmSndEvent ev;
    ev.label = "SE_0003";
    make(30, {{10, 12, 0x1, 0, 0, 0}}, {ev});
    struct Step {
        float frame;
        PlayDirection dir;
    };
    // The expected events leave arg null, as the real arg is compared with the player instead.
    // Across the wrap, 20 fires 10 and 12, then going on to 11 wraps once and fires 10 again; the
    // repeated 11s move nothing, so the loop count stays 1. Backward, the end lies as far below
    // the start as it lay above it: 10 - (12 - 10) = 8.
    struct Case {
        const char* what;
        float resetFrame;  // < 0: start from the set-up's restart
        std::vector<Step> path;
        std::vector<Fired> fired;
        int loops;
    } cases[] = {
        {"forward pass", -1, {{5, PLAY_DIRECTION_FORWARD}, {9.5f, PLAY_DIRECTION_FORWARD}, {10.5f, PLAY_DIRECTION_FORWARD}, {29, PLAY_DIRECTION_FORWARD}},
         {{0, 10}, {1, 12}}, 0},
        {"across the wrap twice", 0, {{20, PLAY_DIRECTION_FORWARD}, {11, PLAY_DIRECTION_FORWARD}, {11, PLAY_DIRECTION_FORWARD}, {11, PLAY_DIRECTION_FORWARD}},
         {{0, 10}, {1, 12}, {0, 10}}, 1},
        {"reset onto the frame", 10, {{10, PLAY_DIRECTION_FORWARD}}, {{0, 10}}, 0},
        {"backward: the end mirrors to 8", 15, {{5, PLAY_DIRECTION_BACKWARD}}, {{0, 10}, {1, 8}}, 0},
        {"backward across frame 0", 3, {{25, PLAY_DIRECTION_BACKWARD}}, {}, -1},
    };
    for (const Case& c : cases) {
        g_fired.clear();
        // Starts the player over on the same bytes; the loop count must restart too, since each
        // case expects one counted from zero.
        ASSERT_TRUE(player->Setup(data.data()));
        // The first update after a reset includes the reset frame itself: a reset to 10 and an
        // update to 10 fire the event at 10.
        if (c.resetFrame >= 0) player->ResetFrame(c.resetFrame, 0);
        for (const Step& s : c.path) player->UpdateFrame(s.frame, s.dir);
        ASSERT_EQ(g_fired.size(), c.fired.size()) << c.what;
        for (size_t i = 0; i < c.fired.size(); i++) {
            EXPECT_EQ(g_fired[i].type, c.fired[i].type) << c.what;
            EXPECT_EQ(g_fired[i].frame, c.fired[i].frame) << c.what;
            EXPECT_EQ(g_fired[i].arg, player) << c.what;  // the player is its callback's argument
        }
        EXPECT_EQ(player->GetLoopCount(), c.loops) << c.what;
    }
    EXPECT_TRUE(sndtest::ops(SNDLOG_START).empty());  // triggers play nothing themselves
}

TEST_F(AnimSound, LoopOffsetAndIntervalSelectThePasses) {
    AnmSndEvent ev;
    // Fires from the second loop on, every other loop: loops 1, 3, 5.
    make(10, {{4, 5, 0x1 | 0x2, 1, 2, 0}}, {ev});
    player->ResetFrame(0, 0);
    for (int loop = 0; loop < 6; loop++) {
        // 9 passes the event and 0.5 wraps to a point before it, so each round is one loop. The
        // end frame 5 is passed as well, but with flag 0x2 a selected loop gives a single
        // callback, 3 in all.
        player->UpdateFrame(9, PLAY_DIRECTION_FORWARD);
        player->UpdateFrame(0.5f, PLAY_DIRECTION_FORWARD);
    }
    EXPECT_EQ(g_fired.size(), 3u);
    EXPECT_EQ(player->GetLoopCount(), 6);
}

TEST_F(AnimSound, NineOverlappingRangesOnEightPlayersEvictTheLowestPriority) {
    std::vector<AnmSndRef> refs;
    std::vector<AnmSndEvent> events;
    // Sound SE_00nn has priority 32 + nn: the event on SE_0004 is the least important.
    const int order[9] = {5, 6, 4, 7, 8, 9, 10, 11, 12};
    // Event i starts at frame i and all end at 20, so the ranges open one by one. SE_0004 comes
    // third, so the sound that gives way is neither the oldest nor the newest.
    for (int i = 0; i < 9; i++) {
        AnmSndEvent e;
        e.soundId = u32(sndtest::id(("SE_00" + std::string(order[i] < 10 ? "0" : "") + std::to_string(order[i])).c_str()));
        e.volume = 64;
        events.push_back(e);
        refs.push_back({i, 20, 0, 0, 0, u32(i)});
    }
    make(30, refs, events);
    player->ResetFrame(0, 0);
    player->UpdateFrame(7, PLAY_DIRECTION_FORWARD);
    for (int i = 0; i < 8; i++) EXPECT_FALSE(player->GetEventPlayer(i)->IsFree());
    EXPECT_EQ(sndtest::ops(SNDLOG_END).size(), 0u);
    // A volume of 64 is logged as 64 / 128, so 128 stands for full volume.
    EXPECT_FLOAT_EQ(sndtest::ops(SNDLOG_VOLUME)[0].value, 0.5f);
    player->UpdateFrame(8, PLAY_DIRECTION_FORWARD);  // the ninth event starts
    auto ends = sndtest::ops(SNDLOG_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].soundId, u32(sndtest::id("SE_0004")));
    // Leaving the ranges releases every held sound.
    player->UpdateFrame(25, PLAY_DIRECTION_FORWARD);
    for (int i = 0; i < 8; i++) EXPECT_TRUE(player->GetEventPlayer(i)->IsFree());
    EXPECT_EQ(g_fired.front().type, 2);
    EXPECT_EQ(g_fired.back().type, 3);
}

TEST_F(AnimSound, EventsNamingNoSoundOnlyReachTheCallback) {
    // Eight ranges hold every player; the same track again with a range naming no sound on top
    // must play exactly the same sounds, and only report the event. (A trigger makes room for the
    // sound its callback may play: that is the library player's own rule.)
    auto run = [&](bool silent, std::vector<std::pair<char, u32>>* played) {
        std::vector<AnmSndRef> refs;
        std::vector<AnmSndEvent> events;
        for (int i = 0; i < 8; i++) {
            AnmSndEvent e;
            e.soundId = u32(sndtest::id(("SE_00" + std::string(i + 5 < 10 ? "0" : "") + std::to_string(i + 5)).c_str()));
            events.push_back(e);
            refs.push_back({i, 20, 0, 0, 0, u32(i)});
        }
        // The silent range opens at 9, when the other eight already hold their players. Its event,
        // index 8, keeps the defaults.
        if (silent) {
            events.push_back(AnmSndEvent{});
            refs.push_back({9, 20, 0, 0, 0, 8});
        }
        // Repeats the work of SetUp so that the second run has its own player, log and event list.
        // In the first run player is still null here.
        klvAnmDestroySndAnm3(player);
        player = nullptr;
        sndtest::startSound();
        sndtest::quiet();
        g_fired.clear();
        make(30, refs, events);
        player->ResetFrame(0, 0);
        player->UpdateFrame(8, PLAY_DIRECTION_FORWARD);
        player->UpdateFrame(12, PLAY_DIRECTION_FORWARD);
        for (char op : {char(SNDLOG_START), char(SNDLOG_END)})
            for (const auto& o : sndtest::ops(op)) played->push_back({op, o.soundId});
        for (int i = 0; i < 8; i++) EXPECT_FALSE(player->GetEventPlayer(i)->IsFree());
    };
    std::vector<std::pair<char, u32>> plain, with;
    run(false, &plain);
    // Taken now, because the next run empties g_fired.
    const size_t fired = g_fired.size();
    run(true, &with);
    EXPECT_EQ(with, plain);  // no held sound gives way to a silent event
    EXPECT_EQ(g_fired.size(), fired + 1);  // the range start is reported
}

TEST_F(AnimSound, TheLibrarysOwnPlayerStartsTriggerSoundsItself) {
    AnmSndEvent ev;
    ev.label = "SE_0009";
    ev.pitch = 1.5f;
    std::vector<u8> d = sndBuildAnimSound(30, {{3, 4, 0x1 | 0x2, 0, 0, 0}}, {ev});
    // This player is given no callback. The test owns it, and stops and deletes it while d still
    // holds its data.
    AnimSoundImpl* p = wiiSndCreateAnimSound();
    ASSERT_TRUE(p->Setup(d.data()));
    p->UpdateFrame(5, PLAY_DIRECTION_FORWARD);
    auto starts = sndtest::ops(SNDLOG_START);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].soundId, u32(sndtest::id("SE_0009")));
    EXPECT_FLOAT_EQ(sndtest::ops(SNDLOG_PITCH).back().value, 1.5f);
    p->StopAllSound();
    delete p;
}

TEST_F(AnimSound, DataThatLeavesItsSizeIsRefused) {
    AnmSndEvent ev;
    ev.label = "SE_0001";
    std::vector<u8> good = sndBuildAnimSound(30, {{1, 2, 1, 0, 0, 0}}, {ev});
    // Each case overwrites one word of a good block. The only reference starts at 36 and takes 16
    // bytes, so its event index is at 36 + 12, and the label offset of the event behind it at 36 +
    // 16 + 4.
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"size", 4, 20}, {"reference count", 12, 1000}, {"event offset", 24, 0xFFFFFFF0u},
        {"string size", 32, 100}, {"event index", 36 + 12, 5}, {"label offset", 36 + 16 + 4, 40},
    };
    klvAnimSoundImpl* p = wiiSndCreateKlvAnimSound();
    for (const Case& c : cases) {
        std::vector<u8> d = good;
        // The most significant byte goes first: 1000 is written as 00 00 03 E8.
        for (int i = 0; i < 4; i++) d[c.at + i] = u8(c.value >> (24 - 8 * i));
        EXPECT_FALSE(p->Setup(d.data())) << c.what;
    }
    // A refusal must leave the player usable: the same one now takes the good block.
    EXPECT_TRUE(p->Setup(good.data()));
    delete p;
}

}  // namespace
