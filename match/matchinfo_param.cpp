// Player parameters in the match: each player's effective parameters, speeds, Velkor bonus and item
// marks, and the coach's tactic applied to a parameter.
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

// Builds the match record of every player from the match setting. The six base parameters are
// copied first, because MI_calcMoveSpd then derives the speeds from param[5] through
// MI_cnv_param2rank, and the item flags become the Velkor bonus and the marks. A player with no
// setting keeps zeroed parameters, so he still gets the speeds of rank 0. MI_getPlayerParamValue
// works apart from this and applies the coach's tactic to a value when asked.
void MI_makePlayerParam() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        MATCH_PLAYER_PARAM& rec = match_info.player_param[i];
        rec = MATCH_PLAYER_PARAM{};
        const MATCH_SETTING_PLAYER* r = p->side < 2 ? MatchSetting_GetPlayerInfo(p->side, p->ply_id) : nullptr;
        // 1.
        if (r != nullptr) {
            for (int k = 0; k < 6; k++) rec.param[k] = r->param[k];
            for (int k = 0; k < 3; k++) rec.param[6 + k] = 0;
        }
        // 2.
        MI_calcMoveSpd(&rec);
        const u8 items = r != nullptr ? r->item_flags : 0;
        // 3. The first mark wins when both are set.
        rec.velkor_bonus = 0;
        // The marks add up: flags 0x11 give 2, while 0x21 gives 1 - 1 = 0.
        if (items & 0x01) rec.velkor_bonus += 1;
        if (items & 0x10) rec.velkor_bonus += 1;
        else if (items & 0x20) rec.velkor_bonus -= 1;
        // 4.
        rec.velkor_item = (items & 0x02) ? 1 : 0;
        // 5.
        p->gp_fast = (items & 0x08) ? 1 : 0;
        if (r != nullptr) p->level = u8(r->awake_level);
    }
}

void MI_calcMoveSpd(MATCH_PLAYER_PARAM* rec) {
    static const f32 normal[6] = {0.85f, 0.90f, 0.94f, 1.0f, 1.04f, 1.10f};
    static const f32 dribble[6] = {0.90f, 0.92f, 0.95f, 1.0f, 1.02f, 1.05f};
    // A value of 65 gives rank 3, where both factors are 1.0. Ranks run from 0 to 5, which is why
    // each table has six entries.
    const s32 rank = MI_cnv_param2rank(rec->param[5]);
    rec->spd_normal = MOV_SPD_NORMAL * normal[rank];
    rec->spd_dribble = MOV_SPD_DRIBBLE * dribble[rank];
    rec->spd_feint = MOV_SPD_FEINT;
    rec->spd_sliding = MOV_SPD_SLIDING;
    rec->spd_catch_f = MOV_SPD_CATCH_F;
    rec->spd_catch_s = MOV_SPD_CATCH_S;
    rec->spd_down = MOV_SPD_DOWN;
    rec->spd_stumble = MOV_SPD_STUMBLE;
}

s32 MI_getPlayerParamValue(_PWORK* p, int value, int kind) {
    const int tactic = AS_getTactics(p->team, false);
    bool match = false;
    // Tactic 0 changes nothing, kind 5 gains under any other tactic, and kinds above 5 never gain.
    if (tactic != 0) {
        if (kind == 5) match = true;
        else if (kind == 0 || kind == 4) match = tactic == 1;
        else if (kind >= 1 && kind <= 3) match = tactic == 2;
    }
    if (!match) return value;
    return s32(f32(value) + f32(MM_getParam(2101)));
}

s32 MI_cnv_param2rank(int v) {
    if (v >= 100) return 5;
    if (v >= 80) return 4;
    if (v >= 60) return 3;
    if (v >= 40) return 2;
    if (v >= 20) return 1;
    return 0;
}
