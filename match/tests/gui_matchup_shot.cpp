// The match-up screen on the sample disc's data, drawn for a person to look at
// (build/shots/matchup_*.png): both panels while the players choose, then the result with the
// faces' cut-in and the winner's battle voice from the sample voice sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "chara/pchr.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_cutin.h"
#include "match/gui_matchup.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/mm_matchup.h"
#include "match/tests/gui_testing.h"
#include "platform/endian.h"
#include "platform/host/present.h"
#include "ui/SprAnim.h"

namespace {

// The sample players' voice sets: odd ids speak from voice 1 on, even ids from 26 on.
constexpr s32 kVoiceBase[2] = {1, 26};

// The sound id of voice k of the voice table; 0 when the table names none.
u32 voice_id(int k) {
    const u8* t = app_wk.snd_tbl[2];
    if (t == nullptr || k < 0 || u32(k) >= app_wk.snd_tbl_num[2]) return 0;
    const u32 a = get_be32(t + 4 * k);
    const int id = a ? wiiSndGetNameToID(klvPtr<const char>(a)) : -1;
    return id > 0 ? u32(id) : 0;
}

class GuiMatchupShot : public guitest::DiscGuiTest {
protected:
    // The GUI, then the sound tables and the sound layer as the boot sets them.
    static void SetUpTestSuite() {
        DiscGuiTest::SetUpTestSuite();
        static bool once = false;
        if (once || !disctest::discBuilt()) return;
        once = true;
        u32 size = 0;
        u8* st = static_cast<u8*>(DCLoad(40103, -1, &size));
        MasterContainerSet(40103, st, size);
        for (u16& v : klvwk.volume) v = 1000;
        if (!(klvwk.flag & KLV_FLAG_SND_INIT)) SNDInit();
    }
    void SetUp() override {
        DiscGuiTest::SetUp();
        if (HasFatalFailure()) return;
        for (int s = 0; s < 2; s++) {
            defs[s].assign(SIDE_MEMBERS, PLAYER_DEF{});
            defs[s][0].ply_id = 105 + 11 * s;
            defs[s][0].face_tex = 36001 + 2 * s;
            defs[s][0].face_tex2 = 36002 + 2 * s;
            defs[s][0].voice_no = kVoiceBase[s];
            saved[s] = app_wk.plydef_list[s];
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(defs[s].data());
        }
    }
    void TearDown() override {
        for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = saved[s];
    }
    static void shot(const std::string& name) {
        disctest::shot(name);
    }
    static void backdrop() {
        PRIM_SPR p{};
        p.tex = -1;
        p.layer = 16;
        p.attr = 0x2000;
        p.col = 0x80306040u;
        p.pos[1][0] = s16(klvwk.w2d);
        p.pos[1][1] = 480;
        klvSetSprt(&p);
    }
    static void draw(const std::string& name) {
        klvResetOT();
        backdrop();
        match_gui_matchup_draw();
        shot(name);
        klvResetOT();
    }
    std::vector<PLAYER_DEF> defs[2];
    u8* saved[2] = {};
};

TEST_F(GuiMatchupShot, ChoosingThenTheAttackersWin) {
    wiiSetWideMode(1);
    klvwk.wide = 1;
    klvwk.frame_step = 32;
    GUI::g_Work.humanCount[0] = GUI::g_Work.humanCount[1] = 1;
    if (CUTIN::gpCutIn_Work == nullptr) match_gui_texload();
    ASSERT_NE(CUTIN::gpCutIn_Work, nullptr);
    _PWORK a{}, d{};
    a.side = a.team = 0, a.ply_id = 105;
    d.side = d.team = 1, d.ply_id = 116;
    mm_matchup_set(&a, 0, &d, 0);
    match_info.off_tm = 0;
    match_mgr.period = 0;
    MATCHUP::Regist();
    MATCHUP::MATCHUP_WORK& w = *MATCHUP::mpMatchup_Work;
    w.tasks->Clear();
    MATCHUP::ResLoad();  // here rather than on the loader thread
    w.loaded = 1;
    EXPECT_GE(w.panels[0].face, 0);
    EXPECT_GE(w.panels[1].face, 0);
    match_matchup_stats(1);
    const u16 mid0 = MATCHUP::joy_Direction[0][1], mid1 = MATCHUP::joy_Direction[1][1];
    int f = 0;
    auto step = [&](u16 ab, u16 db) {
        match_matchup_pad(0, ab, 0, 1, db, 0);
        MATCHUP::Update(32);
        match_gui_cutin_exec();
        klvResetOT();
        f++;
    };
    while (f < 20) step(mid0, mid1);
    while (f < 30) step(0x0800, mid1);
    draw("matchup_choosing.png");
    int n = 0;
    while (w.result == MATCHUP::RESULT_CHOOSING && n++ < 400) step(0x0800, 0x0400);
    ASSERT_EQ(w.result, 0) << "different ways: the attacker";
    // both voice sets name a voice for each battle event (23, 24 with a special move; 26, 27)
    for (s32 base : kVoiceBase)
        for (int event : {23, 24, 26, 27}) EXPECT_NE(voice_id(base + event), 0u) << base << " " << event;
    // the attacker's battle voice (event 26) from his voice set, on channel 0
    ASSERT_NE(voice_id(kVoiceBase[0] + 26), 0u);
    EXPECT_EQ(g_Snd.vce[0].id, voice_id(kVoiceBase[0] + 26));
    for (int k = 0; k < 45; k++) step(0, 0);
    // the faces' cut-in plays over the panels, each face on its screen side
    const CUTIN::CUTIN_WORK& c = *CUTIN::gpCutIn_Work;
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_CUTIN_SHOW);
    EXPECT_TRUE(CUTIN::SlotRunning(c.player, CUTIN::SLOT_ONE0));
    EXPECT_TRUE(CUTIN::SlotRunning(c.player, CUTIN::SLOT_ONE1));
    for (const CUTIN::CSetCallback* r : {c.callback[0], c.callback[1]})
        EXPECT_EQ(r->facePage[0], w.panels[r->slot == CUTIN::SLOT_ONE0 ? 0 : 1].face);
    draw("matchup_result.png");
    n = 0;
    while (match_matchup_pad(0, 0, 0, 1, 0, 0) == 0 && n++ < 600) step(0, 0);
    EXPECT_EQ(match_matchup_pad(0, 0, 0, 1, 0, 0), 1);
    match_matchup_stats(10);
}

}  // namespace
