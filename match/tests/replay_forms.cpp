// Fused forms across a goal replay: the models a replay needs load on the loader thread (or here
// when that thread is busy), a character shows the form its frame recorded and gets its present
// form back at the end, and the fused-form ids of a recording start afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/matchmgr.h"
#include "match/player.h"
#include "match/replay.h"
#include "match/tests/waza_regist_testing.h"
#include "platform/addr.h"
#include "tools/lib/model_build.h"

namespace {

// Models: the body; player 1's own face and the fused form's face, each with a loaded twin of
// the same file that a load borrows from (the fixture has no disc); the other player's face.
constexpr int BODY = 1101, OWN = 1001, FUSED = 1002, OWN_FILE = 1003, FUSED_FILE = 1004, OTHER = 1005;
constexpr int ME = 1, HIM = 12, FORM = 500;

class ReplayForms : public ::testing::Test {
protected:
    void SetUp() override {
        wrtest::start();
        g3dtest::startScene();
        // The scheduler's loader thread record, as the boot makes it.
        static const bool scheduler = (MCHGInit(), true);
        ASSERT_TRUE(scheduler);
        pdsp_reset();
        pwk_clr();
        std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        for (const mdlb::File& f : mdlb::parseModelText(ss.str())) {
            if (f.name == "humanoid.glb") body = mdlb::writeGlb(f);
            if (f.name == "face.glb") face = mdlb::writeGlb(f);
        }
        ASSERT_FALSE(body.empty() || face.empty());
        mdl.assign(3906, PCHRDT{});
        const struct {
            int id, label;
            bool loaded;
        } models[] = {{BODY, 9001, true},       {OWN, 9010, true},        {FUSED, 9020, false},
                      {OWN_FILE, 9010, true},   {FUSED_FILE, 9020, true}, {OTHER, 9030, true}};
        for (const auto& m : models) {
            std::vector<u8>& f = m.id == BODY ? body : face;
            PCHRDT& r = mdl[size_t(m.id)];
            r.label = m.label;
            r.data = m.loaded ? klvAddr(f.data()) : 0u;
            r.size = m.loaded ? u32(f.size()) : 0u;
            r.flags = m.loaded ? MDLF_LOADED : 0u;
            r.radius = 0.4f, r.height = 1.8f;
            for (int k = 0; k < 3; k++) r.disp_size[k] = 1.0f;
        }
        mdl[BODY].anm = 1;
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = 3906;
        const char* nm = "idle";
        names.assign(nm, nm + 5);
        entries.assign(36, 0);
        put_be32(&entries[0], klvAddr(names.data()));
        put_be32(&entries[12], u32(-1));
        anm.assign(2, ANMDT{});
        anm[1].data[0] = klvAddr(body.data());
        anm[1].entry = klvAddr(entries.data());
        anm[1].entry_num = 1;
        anm[1].size = u32(body.size());
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 2;
        prec.assign(96 * 12, 0);
        app_wk.prec96_tbl = prec.data(), app_wk.prec96_num = 12;
        gparam.assign(4 * 2100, 0);
        app_wk.game_param = gparam.data();
        app_wk.gparam_tbl_num[0] = 2100;
        match_setting = MATCH_SETTING{};
        for (int s = 0; s < 2; s++) {
            side[s].assign(SIDE_LIST_LEN, PLAYER_DEF{});
            PLAYER_DEF& p = side[s][0];
            p.ply_id = s == 0 ? ME : HIM;
            p.face_mdl[0] = p.face_mdl[1] = p.face_mdl[2] = s == 0 ? OWN : OTHER;
            p.body_mdl = BODY;
            p.scale = p.scale2 = 1000;
            match_setting.team[s].player[0].ply_id = s16(p.ply_id);
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(side[s].data());
        }
        form = PLAYER_DEF{};
        form.ply_id = FORM;
        form.face_mdl[0] = form.face_mdl[1] = form.face_mdl[2] = FUSED;
        form.body_mdl = BODY;
        form.scale = form.scale2 = 1000;
        match_setting.team[0].player[0].corv_def[0] = &form;
        me = CreateMatchPlayer(get_pw(0), &side[0][0], 0, 1);
        him = CreateMatchPlayer(get_pw(11), &side[1][0], 1, 0);
        ASSERT_TRUE(me != nullptr && him != nullptr);
        me->team_id = 7;
        me->member = 0;
        me->user_area[5] = 0x5A;
        match_mgr = MATCH_MGR{};
        match_mgr.state = MM_STATE_INPLAY;
        klvwk.frames_f = klvwk.frames_raw_f = 2.0f;
        klvwk.pause_a = klvwk.pause_b = 0;
        app_wk.flag = 0;
        Replay_InitWork();
        ASSERT_NE(Replay_GetWork(), nullptr);
    }
    void TearDown() override {
        Replay_Cleanup();
        klvwk.speed = 128;
        klvwk.post_eff_hook = nullptr;
        CrossFade_FreeWork();
        for (_PWORK& p : pwk) pw_free(&p);
        pwk_clr();
        app_wk.mdl_tbl = app_wk.anmdt_tbl = app_wk.prec96_tbl = nullptr;
        app_wk.game_param = nullptr;
        app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
        app_wk.loader_a = nullptr;
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    PLAYER_DEF& mine() { return side[0][0]; }
    // The loader thread's work done, as the frames' waits let it run.
    void wait_loads() {
        for (int i = 0; i < 20000 && Replay_RegistHeadMdl() != 0; i++) wrtest::let_threads_run();
        ASSERT_EQ(Replay_RegistHeadMdl(), 0);
    }
    // Twenty recorded frames; player 1 fused in the first ten (the fusion began before them and
    // ended within them), in his own form at present.
    void record() {
        Replay_SamplingStart();
        for (int i = 0; i < 20; i++) {
            pw_get_pdisp(me)->pos[0] = me->pos[0] = f32(i);
            Replay_Exec();
        }
        Replay_SamplingEnd();
        mine().corv_ply_id = s16(FORM);
        for (int i = 0; i < 10; i++)
            for (int k = 0; k < w().ring[i].chrCount; k++)
                if (w().ring[i].chr[k].pwork == me) w().ring[i].chr[k].fused = 0x200000u;
    }
    std::vector<u8> body, face, prec, gparam, entries;
    std::vector<char> names;
    std::vector<PCHRDT> mdl;
    std::vector<ANMDT> anm;
    std::vector<PLAYER_DEF> side[2];
    PLAYER_DEF form{};
    _PWORK* me = nullptr;
    _PWORK* him = nullptr;
};

// A recording starts with no fused-form ids on players in their own form.
TEST_F(ReplayForms, ARecordingStartClearsTheFusedFormIdsOfUnfusedPlayers) {
    mine().corv_ply_id = s16(FORM);
    side[1][0].corv_ply_id = s16(FORM);
    Replay_SamplingStart();
    EXPECT_EQ(mine().corv_ply_id, 0);
    EXPECT_EQ(side[1][0].corv_ply_id, 0);
    Replay_SamplingEnd();
}

// The swap by hand: a player without an entry or without the fused form asked for stays as he is;
// otherwise the form changes and he keeps his place in the team and his match state.
TEST_F(ReplayForms, TheSwapChangesTheFormAndKeepsTheMatchState) {
    MDLRegist(FUSED);
    me->pos[0] = 3.0f;
    const _PWORK before = *me;
    Replay_XchgCorv(me, 1);
    EXPECT_EQ(me->pchr, OWN) << "no fused form chosen: nothing happens";
    mine().corv_ply_id = s16(FORM);
    him->ply_id = 99;
    Replay_XchgCorv(him, 1);
    EXPECT_EQ(him->pchr, OTHER) << "no entry: nothing happens";
    him->ply_id = HIM;

    Replay_XchgCorv(me, 1);
    EXPECT_EQ(me->pchr, FUSED);
    EXPECT_NE(me->flag & PW_CORV, 0u);
    EXPECT_EQ(me->ply_id, ME) << "the base player's id";
    EXPECT_EQ(u32(mine().flags) & (PLYDEF_CORV_SET | PLYDEF_CORV_ON), PLYDEF_CORV_SET | PLYDEF_CORV_ON);
    EXPECT_EQ(me->team_id, before.team_id);
    EXPECT_EQ(me->member, before.member);
    EXPECT_EQ(me->user_area[5], 0x5A);
    EXPECT_FALSE(MDLIsRegist(OWN)) << "the own form's model is given up";

    MDLRegist(OWN);
    mine().flags = u32(mine().flags) | PLYDEF_CORV_CHG | PLYDEF_CORV_OFF;
    Replay_XchgCorv(me, 0);
    EXPECT_EQ(me->pchr, OWN);
    EXPECT_EQ(me->flag & PW_CORV, 0u);
    EXPECT_EQ(u32(mine().flags) & 0x00F00000u, 0u);
    EXPECT_EQ(me->team_id, before.team_id);
    EXPECT_EQ(me->user_area[5], 0x5A);
    EXPECT_FALSE(MDLIsRegist(FUSED)) << "the fused form's model is given up";
}

// Before the replay the fused form's model loads on the loader thread; the replay opens with the
// form its first frame recorded; at its end the own model loads again and the present form is back.
TEST_F(ReplayForms, FormsOfTheFirstFrameLoadBeforeAndThePresentFormsComeBackAfter) {
    record();
    ASSERT_FALSE(MDLIsRegist(FUSED));
    ASSERT_EQ(Replay_RegistHeadMdlEntry(), 1);
    EXPECT_EQ(w().loadCount, 1);
    EXPECT_EQ(w().loadList[0][0], FORM);
    EXPECT_EQ(w().loadList[0][1], 0);
    wait_loads();
    EXPECT_TRUE(MDLIsRegist(FUSED)) << "loaded on the loader thread";
    EXPECT_EQ(Replay_RegistHeadMdlEntry(), 0) << "a loaded model is not loaded again";
    EXPECT_EQ(w().loadCount, 0);

    const f32 present_x = pw_get_pdisp(me)->pos[0];
    ASSERT_EQ(present_x, 19.0f);
    Replay_Start(2);
    Replay_Exec();
    EXPECT_EQ(me->pchr, FUSED) << "the first frame's form";
    EXPECT_NE(me->flag & PW_CORV, 0u);
    EXPECT_EQ(me->team_id, 7);
    for (int f = 0; f < 4; f++) Replay_Exec();
    Replay_Cancel();
    int frames = 0;
    for (; frames < 50 && Replay_IsReplay(); frames++) {
        Replay_Exec();
        wrtest::let_threads_run();
    }
    EXPECT_FALSE(Replay_IsReplay());
    EXPECT_EQ(me->pchr, OWN) << "the present form";
    EXPECT_EQ(me->flag & PW_CORV, 0u);
    EXPECT_TRUE(MDLIsRegist(OWN)) << "loaded again at the end";
    EXPECT_EQ(pw_get_pdisp(me)->pos[0], present_x) << "the present place on the new display record";
    EXPECT_EQ(me->pos[0], present_x);
    EXPECT_EQ(me->team_id, 7);
    EXPECT_EQ(u32(mine().flags) & 0x00F00000u, 0u);
    EXPECT_EQ(mine().corv_ply_id, 0) << "no fused form left chosen";
    EXPECT_EQ(him->pchr, OTHER);
}

// With the loader thread busy with another load, the few models load at once on this thread.
TEST_F(ReplayForms, ABusyLoaderThreadLoadsTheModelsHere) {
    record();
    app_wk.loader_a = +[] {};
    EXPECT_EQ(Replay_RegistHeadMdlEntry(), 1);
    EXPECT_EQ(Replay_RegistHeadMdl(), 0) << "nothing left running";
    EXPECT_TRUE(MDLIsRegist(FUSED));
    app_wk.loader_a = nullptr;
}

}  // namespace
