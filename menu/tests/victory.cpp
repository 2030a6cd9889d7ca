// The championship screen: its players and places, poses, voice, the event timeline and the way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuVictory.h"
#include "menu/tests/team_testing.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "ui/SprAnim.h"

namespace {

using MENU_VICTORY::CMenuVictory;

// Most tests call one step of the screen on an object of their own, while the last two enter the
// whole program and run it frame by frame. SetUp empties all 16 entries of side 0's player list,
// so a test sees just the players it names through team.
class Victory : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_with_sprites()); }
    void SetUp() override {
        teamtest::fresh_menu_state();
        klvwk.frame_step = 32;
        list = PlyDefSideList(0);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 16; i++) {
            list[i].ply_id = 0;
            list[i].flags = 0;
        }
        press(0);
    }
    void TearDown() override {
        press(0);
        // what the program change clears before the next test takes the pool again: the stage,
        // trophies and effects the screen registered in it
        cleanup_data();
    }
    static void press(u32 bits) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.held = p.repeat = p.pressed = bits;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    // Fills the list from the front in the order given. Flags are written only for key players,
    // and entries past the last ID are left alone, so the list must have been emptied by SetUp
    // first. There is room for 16 IDs.
    void team(std::initializer_list<int> ids, std::initializer_list<int> keys = {}) {
        int i = 0;
        for (int id : ids) {
            list[i].ply_id = id;
            if (std::find(keys.begin(), keys.end(), id) != keys.end()) list[i].flags = u32(PLYDEF_KEYMAN);
            i++;
        }
    }
    // The program entered as the match-end dispatcher enters it, its data loaded on the loader's turn.
    static CMenuVictory* enter() {
        // The dataset step registers a loader, the test runs it once, and only then may the top
        // loop step follow. The hook is cleared beforehand, so a loader found there is this
        // program's. The result is null when none was registered, which callers must check.
        cur_maph = 2;
        cur_mapl = 22;
        app_wk.flag &= ~APPF_MCHG;
        app_wk.loader_a = nullptr;
        mpprg_victory(MAPPRG_DATASET);
        EXPECT_NE(app_wk.loader_a, nullptr);
        if (app_wk.loader_a == nullptr) return nullptr;
        app_wk.loader_a();
        app_wk.loader_a = nullptr;
        mpprg_victory(MAPPRG_TOPLOOP);
        return MAPPRG_MENU<CMenuVictory>::menu();
    }
    PLAYER_DEF* list = nullptr;
};

TEST_F(Victory, KeyPlayersTakePlacesZeroAndOneLowerIdFirst) {
    // The key players stand in the list as 40 then 20, yet 20 must take place 0. The other four
    // keep their list order, unsorted, from place 2, and the first place after them holds 0.
    team({30, 12, 11, 40, 20, 13}, {40, 20});
    CMenuVictory v;
    v.ChoosePlayers();
    EXPECT_EQ(v.plyId[0], 20);
    EXPECT_EQ(v.plyId[1], 40);
    const int rest[4] = {30, 12, 11, 13};
    for (int p = 0; p < 4; p++) EXPECT_EQ(v.plyId[2 + p], rest[p]);
    EXPECT_EQ(v.plyId[6], 0);
    // one key player: place 1 stays free, the others from place 2 on
    SetUp();
    // SetUp has just run again because the first team was longer: its last three entries, 40 with
    // its key mark among them, would otherwise still be in the list.
    team({30, 12, 11}, {12});
    CMenuVictory one;
    one.ChoosePlayers();
    EXPECT_EQ(one.plyId[0], 12);
    EXPECT_EQ(one.plyId[1], 0);
    EXPECT_EQ(one.plyId[2], 30);
    EXPECT_EQ(one.plyId[3], 11);
}

TEST_F(Victory, ElevenLargeGroupPlayersOfBodyTwoGetTenDistinctPoses) {
    // players 1-11 made body type 2 of the large group, with the full pose set (byte 44 not 0)
    struct Saved {
        s32 body, cls, kind;
    } saved[11];
    CMenuVictory v;
    // The master records are changed in place and shared with later tests, so the three fields are
    // saved here and written back at the end. The places are filled directly, without
    // ChoosePlayers.
    for (int p = 0; p < 11; p++) {
        PLAYER_DEF* d = GetPlayerDefMaster(p + 1);
        ASSERT_NE(d, nullptr);
        saved[p] = {s32(d->body_type), s32(d->motion_kind), s32(d->chara_kind)};
        d->body_type = 2;
        d->motion_kind = 0;
        d->chara_kind = 1;
        v.plyId[p] = p + 1;
    }
    v.InitAnimation();
    std::set<int> first;
    // There are ten poses, 0 to 9, so the first ten players can all differ; the set's size of 10
    // proves that none repeats. The eleventh has to share one and is checked for range only.
    for (int p = 0; p < 10; p++) {
        EXPECT_GE(v.pose[p], 0);
        EXPECT_LE(v.pose[p], 9);
        first.insert(v.pose[p]);
    }
    EXPECT_EQ(first.size(), 10u);
    EXPECT_GE(v.pose[10], 0);
    EXPECT_LE(v.pose[10], 9);
    for (int p = 0; p < 11; p++) {
        PLAYER_DEF* d = GetPlayerDefMaster(p + 1);
        d->body_type = saved[p].body;
        d->motion_kind = saved[p].cls;
        d->chara_kind = saved[p].kind;
    }
}

TEST_F(Victory, ManagerVoice) {
    // Each manager ID is matched with its row in m_sVoiceTable. The rows do not follow the order
    // of the IDs: 196 has row 0 and 195 row 1. A pair of -1 stands for a manager without a voice,
    // as with 150 and with no manager at all.
    const struct {
        int manager, pair;
    } cases[] = {{196, 0}, {195, 1}, {198, 2}, {197, 3}, {278, 4}, {279, 5}, {280, 6}, {199, 7}, {150, -1}, {0, -1}};
    for (const auto& c : cases) {
        g_Savedata_Usr.team.manager = c.manager;
        CMenuVictory v;
        v.ChooseVoice();
        if (c.pair < 0) {
            EXPECT_EQ(v.voice, -1) << c.manager;
        } else {
            // A row holds two voices and either may be chosen, so both are accepted.
            EXPECT_TRUE(v.voice == CMenuVictory::m_sVoiceTable[c.pair][0] || v.voice == CMenuVictory::m_sVoiceTable[c.pair][1])
                << c.manager;
        }
    }
}

TEST_F(Victory, NoPlayersWithApplicationBit28) {
    team({30, 12, 11}, {12});
    // The bit is set only around OnDatset, which reads it, and must be taken back here because
    // SetUp does not reset the application flags. The team named above would fill places if the
    // bit were ignored.
    app_wk.flag |= 0x10000000u;
    CMenuVictory v;
    v.OnDatset();
    app_wk.flag &= ~0x10000000u;
    v.OnExit();
    for (int p = 0; p < 11; p++) EXPECT_EQ(v.plyId[p], 0);
    EXPECT_TRUE(v.noPlayers);
}

TEST_F(Victory, TimelineThenOkThenThirtyFramesToThePhotoRoom) {
    fronttest::ProgramLog log;
    team({30, 12, 11}, {12});
    CMenuVictory* v = enter();
    ASSERT_NE(v, nullptr);
    // the ten events in time order; OK before the tenth does nothing
    int frame = 0;
    int lastEvents = 0;
    while (v->events < 10 && frame < 400) {
        // OK is pressed again in each frame until nine events have run, and the log must stay
        // empty all the while. From then on the pad is released, so the press that counts can be
        // made separately below.
        press(v->events < 9 ? button(BTN_OK) : 0);  // not in the tenth event's own frame
        mpprg_victory(MAPPRG_EXEC);
        frame++;
        ASSERT_GE(v->events, lastEvents);
        // One frame may run several events, so each new one is checked. Its time is the first of
        // its two parameter words, and it must not run before that frame.
        for (int k = lastEvents; k < v->events; k++)
            EXPECT_GE(frame, GameParam(MENU_VICTORY::TIMELINE_WORD + 2 * k)) << "event " << k;
        lastEvents = v->events;
        EXPECT_TRUE(log.empty()) << "frame " << frame;
    }
    ASSERT_EQ(v->events, 10);
    // The kinds in the order they ran: kind 1 comes before kind 0, so an event's kind is not its
    // place in the timeline.
    const u8 kinds[10] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k = 0; k < 10; k++) EXPECT_EQ(v->eventKind[k], kinds[k]) << k;
    EXPECT_EQ(v->captionHidden, 0);
    // A frame with the pad released separates the tenth event from the press. OK is then down for
    // one frame, and the count starts with the frame after it.
    press(0);
    mpprg_victory(MAPPRG_EXEC);
    press(button(BTN_OK));
    mpprg_victory(MAPPRG_EXEC);
    press(0);
    int wait = 0;
    while (log.empty() && wait < 100) {
        mpprg_victory(MAPPRG_EXEC);
        wait++;
    }
    EXPECT_NEAR(wait, 30, 1);
    // The screen itself runs as program (2,22); the change it asks for is to (2,23).
    EXPECT_EQ(log.str(), "(2,23)");
    EXPECT_EQ(log.last().flags, 15);
    mpprg_victory(MAPPRG_CLEANUP);
    app_wk.flag &= ~APPF_MCHG;
}

// Nothing of the caption until the timeline's caption event: then the won trophy's picture above
// the stage and, once it is in, the prompt over it, standing after the opening; the sky behind the
// stage from the first frame. The hidden flag takes the prompt away, not the picture.
TEST_F(Victory, TheCaptionShowsWithItsTimelineEventAndTheSkyBehindFromTheStart) {
    using namespace MENU_VICTORY;
    fronttest::ProgramLog log;
    fronttest::FrameSink sink;
    team({30, 12, 11}, {12});
    // The rank is read while the program is entered and kept as trophyIndex, so it can be reset
    // straight after.
    g_Savedata_Usr.rally.rank = 4;
    CMenuVictory* v = enter();
    g_Savedata_Usr.rally.rank = 0;
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->trophyIndex, 4);
    const std::string prompt = MESSGet(1, CAPTION_TEXT);
    ASSERT_FALSE(prompt.empty());
    // Update comes before drawing, as the checks below expect what a frame's events changed to
    // show in that same frame's sprites and texts.
    auto frame = [&] {
        sink.Frame();
        mpprg_victory(MAPPRG_EXEC);
        mpprg_victory(MAPPRG_DRAW);
    };
    // Counts the won trophy's sprites on the caption's layer only. The prompt is looked for one
    // layer higher, which puts it over the picture.
    auto picture = [] {
        int n = 0;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::spritesOfPage(TROPHY_PAGE + 4)) n += q.layer == CAPTION_LAYER;
        return n;
    };
    auto prompted = [&] {
        for (const fronttest::QueuedText& t : sink.texts())
            if (t.text == prompt && t.layer == CAPTION_LAYER + 1 && t.x > 0) return true;
        return false;
    };
    auto sky = [v] {
        int n = 0;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites(BACK_LAYER, BACK_LAYER + 1)) n += q.tex == v->backPage;
        return n;
    };
    int shown = -1;  // the frame the caption event ran in
    for (int f = 0; f < 400 && v->events < EVENTS; f++) {
        frame();
        ASSERT_GT(sky(), 0) << "frame " << f;
        // Looks for kind 7, the caption event, among the events already run, so the test does not
        // depend on its place in the timeline.
        const bool event = std::count(v->eventKind, v->eventKind + v->events, 7) > 0;
        if (event && shown < 0) shown = f;
        if (!event) {
            ASSERT_EQ(picture(), 0) << "frame " << f;
            ASSERT_FALSE(prompted()) << "frame " << f;
        }
        // The flag must change in the very frame of the event. The picture and prompt are required
        // only after the 60 further frames, since the picture may come in later and the caption
        // has an opening to play.
        ASSERT_TRUE(v->captionHidden == !event);
    }
    ASSERT_GE(shown, 0);
    for (int f = 0; f < 60; f++) frame();
    EXPECT_EQ(v->lAnime, CAPTION_STAND) << "standing after its opening";
    EXPECT_EQ(picture(), 1);
    EXPECT_TRUE(prompted());
    for (int other = 0; other < 9; other++)
        if (other != 4) EXPECT_TRUE(fronttest::FrameSink::spritesOfPage(TROPHY_PAGE + other).empty()) << other;
    // Set by hand, after the event has cleared it, to show that the flag acts on the next frame
    // drawn and on the prompt alone.
    v->captionHidden = 1;
    frame();
    EXPECT_FALSE(prompted());
    EXPECT_EQ(picture(), 1);
    // The pad was never pressed in this test, so the screen must still be waiting and have asked
    // for no change of program.
    EXPECT_TRUE(log.empty());
    mpprg_victory(MAPPRG_CLEANUP);
    app_wk.flag &= ~APPF_MCHG;
}

}  // namespace
