// Kick and trap tests: the small match of the match-information suites on the real ball, every
// player's character reading the contact data of the players' animation table (data/models/anims.csv).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "app/file_res.h"
#include "match/action.h"
#include "match/ball.h"
#include "match/tests/ball_testing.h"
#include "match/tests/match_info.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "tools/lib/anim_table.h"

namespace kicktest {

inline const std::map<int, AnimRow>& Table() {
    static const std::map<int, AnimRow> t = [] {
        std::map<int, AnimRow> m;
        for (const AnimRow& a : animTableRows(csvRead(GAME_SOURCE_DIR "/data/models/anims.csv"))) m[a.no] = a;
        return m;
    }();
    return t;
}

class KickTest : public mitest::MatchInfoTest {
protected:
    std::unique_ptr<balltest::BallWorld> world;
    std::vector<PCHRDT> mdl = std::vector<PCHRDT>(2);
    std::vector<ANMDT> anm = std::vector<ANMDT>(2);
    u8* entries = nullptr;  // the set's entries and a clip name, in the console's address space

    void SetUp() override {
        world = std::make_unique<balltest::BallWorld>();
        const _PWORK ball = pwk[1];
        MatchInfoTest::SetUp();
        pwk[1] = ball;
        klvwk.frames_f = 1.0f;
        param(13, 366);  // half the goal mouth
        // the body of every player reads animation set 1: the table's contact data
        const int last = Table().rbegin()->first;
        const u32 size = 36 * u32(last + 1);
        static u8* block = static_cast<u8*>(klvMemGet(size + 8, 32, KLV_MEM2));
        entries = block;
        std::memset(entries, 0, size);
        char* name = reinterpret_cast<char*>(entries + size);
        std::strcpy(name, "clip");
        for (const auto& [no, a] : Table()) {
            u8* e = &entries[36 * size_t(no)];
            put_be32(e, klvAddr(name));
            if (!a.contact) continue;
            put_be32(e + 4, u32(no));
            put_be32(e + 20, u32(a.contact_frame));
            const f32 v[3] = {f32(a.angle), f32(a.reach), f32(a.height)};
            for (int k = 0; k < 3; k++) {
                u32 w;
                std::memcpy(&w, &v[k], 4);
                put_be32(e + 24 + 4 * k, w);
            }
        }
        mdl[1].anm = 1;
        anm[1].entry = klvAddr(entries);
        anm[1].entry_num = last + 1;
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = 2;
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 2;
        for (int s = 0; s < 2; s++)
            for (int i = 0; i < 11; i++) defs[s][size_t(i)].body_mdl = 1;
        for (int i = 0; i < 22; i++) {
            get_pw(u8(i))->radius = 0.4f;
            match_info.npc_kick[i].kind = MI_STATE_NONE;
        }
    }
    void TearDown() override {
        app_wk.mdl_tbl = app_wk.anmdt_tbl = nullptr;
        app_wk.mdl_num = app_wk.anmdt_num = 0;
        MatchInfoTest::TearDown();
        world.reset();
    }

    // The ball this player's claim table predicts `step` frames ahead (only that step valid).
    static void Predict(_PWORK* p, int step, f32 x, f32 y, f32 z) {
        std::memset(match_info.correct_ok[p->ply_no], 0, sizeof match_info.correct_ok[0]);
        match_info.correct_pt[p->ply_no][step][0] = x;
        match_info.correct_pt[p->ply_no][step][1] = y;
        match_info.correct_pt[p->ply_no][step][2] = z;
        match_info.correct_ok[p->ply_no][step] = 1;
    }
    // The computer's kick choice of this frame.
    static void NpcKick(_PWORK* p, MI_STATE kind, f32 dir, u32 users = 0) {
        match_info.npc_kick[p->ply_no].kind = kind;
        match_info.npc_kick[p->ply_no].dir = dir;
        match_info.npc_kick[p->ply_no].user_bits = users;
    }
    // One frame of an action as the dispatcher runs it: the start flag on the first frame, the
    // flags cleared after it and the glide applied.
    static int Run(int (*act)(_PWORK*, bool*), _PWORK* p, bool first, bool* handled = nullptr) {
        bool h = false;
        if (first) p->act_flag |= ACT_FLAG_START;
        const int r = act(p, &h);
        p->act_flag = 0;
        for (int k = 0; k < 3; k++) {
            p->pos[k] += p->mvec[k];
            p->mvec[k] = 0.0f;
        }
        if (handled) *handled = h;
        return r;
    }
    static f32 Fl(u32 w) { return act_wf(w); }
};

}  // namespace kicktest
