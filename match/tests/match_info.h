// A small match for the match-information suites: 22 players on both sides' definition lists and
// records, a game-parameter table of our own values, the ball in slot 1, play running.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchrnd.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

namespace mitest {

// Builds a whole match in memory for tests that need no disc data. The fixture owns the tables as
// byte vectors and definition lists, and SetUp points the global work at them, fills the 22 player
// records and starts the match information before play is switched on. Helpers then change
// parameters, positions and users for a single test. The globals keep bare pointers into the
// fixture, so TearDown must clear them before the vectors are freed.
constexpr int kParams = 2700;

class MatchInfoTest : public ::testing::Test {
protected:
    // The parameters again (a ball world clears them), match information afresh, the match in play.
    void in_play() {
        app_wk.game_param = params.data();
        app_wk.game_param_num = kParams;
        MI_init();
        // Set after MI_init, in the same order as at the end of SetUp.
        match_mgr.state = MM_STATE_INPLAY;
        match_mgr.state_ready = 1;
    }
    // Player g of 0..21, and placing him on the pitch.
    _PWORK* pl(int g) { return get_pw(u8(g)); }
    // Sets the match position only; a test that uses display records has to move those itself.
    void at(int g, f32 x, f32 y) {
        pl(g)->pos[0] = x;
        pl(g)->pos[1] = y;
        pl(g)->pos[2] = 0.0f;
    }
    std::vector<u8> params = std::vector<u8>(4 * kParams, 0);
    std::vector<PLAYER_DEF> defs[2];
    // Records of 96 bytes: one unused at the front and then one per player, which is why player
    // i's lies at i + 1.
    std::vector<u8> prec = std::vector<u8>(96 * 23, 0);
    std::vector<u8> pos = std::vector<u8>(28 * 12, 0);

    // Values are stored big-endian, four bytes each: parameter 2106 fills bytes 8424 to 8427.
    // There is no range check, so n must stay below kParams.
    void param(int n, s32 v) { put_be32(&params[4 * size_t(n)], u32(v)); }
    // Word k of player i's 96-byte record.
    void prec_word(int i, int k, s32 v) { put_be32(&prec[96 * size_t(i + 1) + 4 * size_t(k)], u32(v)); }

    void SetUp() override {
        const struct {
            int n;
            s32 v;
        } table[] = {{3, 3400}, {4, 4725}, {5, 2016}, {6, 3075}, {2056, 50}, {2057, 200}, {2058, 20}, {2059, 30},
                     {2060, 1000}, {2061, 1000}, {2062, 100}, {2068, 20}, {2091, 300}, {2092, 200}, {2093, 100},
                     {2094, 500}, {2095, 40}, {2096, 60}, {2097, 100}, {2101, 7}, {2216, 90}, {2449, 30},
                     {2450, 15}, {2603, 5}, {2604, 11}, {2605, 12}, {2608, 8}, {2609, 9}, {2617, 20},
                     {2618, 10}, {2622, 30}, {2623, 40}, {2644, 45}, {2645, 15}};
        for (const auto& t : table) param(t.n, t.v);
        app_wk.game_param = params.data();
        app_wk.game_param_num = kParams;
        app_wk.flag = app_wk.flag2 = app_wk.flag3 = app_wk.wifi_flag = 0;
        // Two frames per step, so a timer that runs down by frames_f loses 2 at each call.
        klvwk.frames_f = 2.0f;
        klvwk.frame_step = 64;
        klvwk.speed = 128;
        match_setting = MATCH_SETTING{};
        match_setting.half_length = 2;
        match_setting.game_mode = 2;
        app_wk.prec96_tbl = prec.data();
        app_wk.prec96_num = 23;
        app_wk.pos_tbl = pos.data();
        app_wk.pos_num = 12;
        for (int s = 0; s < 2; s++) {
            defs[s].assign(20, PLAYER_DEF{});
            for (int i = 0; i < 11; i++) {
                PLAYER_DEF& d = defs[s][size_t(i)];
                // Ids and record numbers must agree with the player records below: side 1, member
                // 4 gets id 115 and record 16, the same as global player 15.
                d.ply_id = 100 + 11 * s + i;
                d.position = i == 0 ? 0 : 5;
                d.prec_no = 11 * s + i + 1;
                MATCH_SETTING_PLAYER& r = match_setting.team[s].player[i];
                r.ply_id = s16(100 + 11 * s + i);
                r.param_base[0][0] = 80;  // GP row value
                r.gp = 50;
                r.velkor_point = 0;
                for (int k = 0; k < 6; k++) r.param[k] = 60;
            }
            // The global work now points into the vector, so the list must not be resized after
            // this.
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(defs[s].data());
        }
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            *p = _PWORK{};
            // Players 0 to 10 form team 0 and 11 to 21 team 1, so player 15 is number 4 of team 1.
            p->team = p->side = u8(i / 11);
            p->team_no = u8(i % 11);
            p->ply_no = u8(i);
            p->member = s8(i % 11);
            // No user: every player starts as the computer's until a test calls give().
            p->user = 8;
            p->field_pos = p->team_no == 0 ? 0 : 5;
            p->ply_id = s16(100 + i);
            // The value 4 means that no special time is running.
            p->off_sp_time = p->def_sp_time = p->gk_sp_time = 4;
            p->prec96 = prec.data() + 96 * (i + 1);
            p->height = 1.8f;
            // Team 0 attacks +y: its players in its own half, team 1's mirrored.
            const f32 u = i < 11 ? -1.0f : 1.0f;
            // Spreads each team along a diagonal: player 5 stands at 0, -10 and player 15 at -1,
            // 9.
            p->pos[0] = f32(p->team_no) - 5.0f;
            p->pos[1] = u * (5.0f + f32(p->team_no));
        }
        pwk[1] = _PWORK{};
        pwk[1].ball_kicker = 100;
        // Both globals are wiped before MI_init, and the play state is set last because the wipe
        // would clear it.
        match_info = MATCH_INFO{};
        match_mgr = MATCH_MGR{};
        MatchRandomInit();
        // A fixed seed, so each test starts from the same random sequence.
        klvRndInit(1);
        MI_init();
        match_mgr.state = MM_STATE_INPLAY;
        match_mgr.state_ready = 1;
    }

    // Drops the pointers into the fixture's tables, together with their counts, so that nothing
    // later reads freed memory.
    void TearDown() override {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.prec96_tbl = nullptr;
        app_wk.prec96_num = 0;
        app_wk.pos_tbl = nullptr;
        app_wk.pos_num = 0;
        app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
        app_wk.flag = 0;
    }

    // Gives user u the player of global index i.
    void give(u8 u, u8 i) {
        // The user bits are worked out from these fields, so they are renewed after each change. A
        // player the user already has stays his.
        get_pw(i)->user = u;
        MI_setUserBit();
    }
};

}  // namespace mitest
