// Saved team records (a Wii Remote's, another save slot's or the club room's team): the input is the
// record (zero-padded to its size), checked by the team entry and by team select's own check (an
// emblem the team index and the picture table know) and, when accepted, entered into a side,
// fitted and given its keymen, items and bonds over master data of the harness's own.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/pad_mem.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/endian.h"

namespace {

// Players 0-411 (385 and up supporters), six formations, 35 position codes, 430 moves.
void master_data() {
    static std::vector<PLAYER_DEF> defs(PLYDEF_MASTER_NUM);
    static std::vector<PLAYER_DEF> sides(2 * SIDE_LIST_LEN), ring(CORV_RING_LEN);
    static std::vector<u8> forms(6 * 56), moves(430 * 100), moves2(430 * 140), pics(40 * 20);
    for (int i = 0; i < PLYDEF_MASTER_NUM; i++) {
        PLAYER_DEF& d = defs[size_t(i)];
        std::memset(&d, 0, sizeof d);
        d.ply_id = i;
        d.position = i % 12;
        d.entry_w20 = 1;
        d.flags = i >= 385 ? u32(PLYDEF_SUPPORTER_B) : 0u;
    }
    static const int codes[11] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 20, 21};
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 11; k++) put_be32(&forms[size_t(56 * f + 12 + 4 * k)], u32(codes[(k + f) % 11]));
    for (int m = 0; m < 430; m++) {
        put_be32(&moves[size_t(100 * m)], u32(m % 4));
        put_be16(&moves2[size_t(140 * m)], u16(m % 4));
        put_be16(&moves2[size_t(140 * m + 134)], u16(m % 7 == 0));
    }
    app_wk.plydef_tbl = reinterpret_cast<u8*>(defs.data());
    app_wk.plydef_num = PLYDEF_MASTER_NUM;
    app_wk.plydef_list[0] = reinterpret_cast<u8*>(sides.data());
    app_wk.plydef_list[1] = reinterpret_cast<u8*>(sides.data() + SIDE_LIST_LEN);
    app_wk.plyscratch = reinterpret_cast<u8*>(ring.data());
    app_wk.plyscratch_num = 0;
    app_wk.formation_tbl = forms.data();
    app_wk.formation_num = 6;
    app_wk.pos_num = 35;
    app_wk.waza_tbl = moves.data();
    app_wk.waza_num = 430;
    app_wk.waza_tbl2 = moves2.data();
    app_wk.waza_tbl2_num = 430;
    // pictures of teams 0-39 only: emblems 40-119 pass the index but not the table
    for (int t = 0; t < 40; t++)
        for (int k = 0; k < 5; k++) put_be32(&pics[size_t(20 * t + 4 * k)], u32(34000 + 5 * t + k));
    app_wk.team_pic = pics.data();
    app_wk.team_pic_num = 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool once = (master_data(), true);
    (void)once;
    SAVEDATA_RIM rim{};
    std::memcpy(&rim, data, std::min(size, sizeof rim));
    std::memset(&match_setting, 0, sizeof match_setting);
    for (int s = 0; s < 4; s++) match_setting.controller[s].side = s & 1;
    const bool usable = TEAMSELECT_QX::ChkOrgTeam(&rim);
    if (usable) {
        // what team select indexes with it
        const int e = reinterpret_cast<const RIM_TEAM*>(rim.team)->emblem;
        if (e < 0 || e >= TSQX_TEAM_IDS || e >= app_wk.team_pic_num) std::abort();
        if (TEAMSELECT_QX::TeamPicture(e, 2) == 0) std::abort();
    }
    if (!MatchSetting_ChkSavedTeam(&rim)) {
        if (usable) std::abort();
        // Refused: the side stays as it was.
        MatchSetting_EntryPlayerForMatch(0, &rim);
        if (match_setting.team[0].player[0].ply_id != 0) std::abort();
        return 0;
    }
    for (int side = 0; side < 2; side++) {
        MatchSetting_SetTeamID(side, &rim);
        MatchSetting_EntryPlayerForMatch(side, &rim);
        MatchSetting_SetKeyman(side);
        for (int k = 0; k < 16; k++) MatchSetting_EntryUseItem(side, k, (k * 7) % 32);
        int keys = 0;
        const PLAYER_DEF* list = PlyDefSideList(side);
        for (int k = 0; k < SIDE_LIST_LEN; k++) {
            const PLAYER_DEF& d = list[k];
            if (d.ply_id < 0 || d.ply_id > PLYDEF_ID_MAX) std::abort();
            keys += (d.flags & PLYDEF_KEYMAN) ? 1 : 0;
            if (k < 16 && d.ply_id != match_setting.team[side].player[k].ply_id) std::abort();
        }
        if (keys > 2) std::abort();
        CheckAndReassignPlydefToPosition(side);
    }
    MatchSetting_Exb2Update();
    return 0;
}
