// The match characters created from the side lists and their kick-off placement.
#include "match/player.h"

#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"

namespace {
constexpr f32 HALF_PI = 1.5707963267948966f;

// The shadow colours are read as little-endian words from the big-endian table, as the game has
// always read them.
u32 shadow_colour(bool home) {
    // The home side reads word 2089, at byte 8356, and the other side word 2090, at byte 8360. The
    // index is tested against the table's count first, so a missing or shorter table gives colour
    // 0.
    const int n = home ? 2089 : 2090;
    if (app_wk.game_param == nullptr || n >= app_wk.gparam_tbl_num[0]) return 0;
    return get_le32(app_wk.game_param + 4 * n);
}
}  // namespace

// Goes on with the slot pw_aloc_id returns, which is null on failure, so callers must test the
// result. It takes ply_id and field_pos from the definition; whoever passes a fused record has to
// put the player's own id back afterwards.
_PWORK* CreateMatchPlayer(_PWORK* pw, const PLAYER_DEF* def, int side, s8 home) {
    pw = pw_aloc_id(def, pw, def->ply_id, side, 1);
    if (pw == nullptr) return nullptr;
    Shadow_Init(pw->disp, 0, 1, 0, 0);
    Shadow_SetRGBA(pw->disp, shadow_colour(home != 0));
    pw->field_pos = pw->field_pos_def = (s16)def->position;
    pw->kind |= PW_KIND_PLAYER;
    pw->ply_id = (s16)def->ply_id;
    pw->sub_id = (s16)def->serial;
    const s32 pn = def->prec_no;
    // A record number of 0 or less, or past the table, falls back to record 0; number 3 points 288
    // bytes in.
    const s32 rec = pn > 0 && pn < app_wk.prec96_num ? pn : 0;
    pw->prec96 = app_wk.prec96_tbl ? app_wk.prec96_tbl + 96 * rec : nullptr;
    pw->def_style = (u8)def->element;
    if (def->flags & PLYDEF_KEYMAN) pw->flag |= PW_KEYMAN;
    if (home) {
        pw->side = 0;
        pw->kind |= PW_KIND_SIDE0;
    } else {
        pw->side = 1;
    }
    return pw;
}

void EntryTeam(int team, s8 home) {
    const int side = 1 - (home ? 1 : 0);
    PLAYER_DEF* list = reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[side]);
    if (list == nullptr) return;
    for (int i = 0; i < 11 && list[i].ply_id != 0; i++) {
        PLAYER_DEF* e = &list[i];
        // Side 0 uses indices 0 to 10 and side 1 uses 11 to 21, the same numbering DisposeTeam
        // walks.
        _PWORK* pw = get_pw((u8)(side * 11 + i));
        // 1. a player in a fused form is made from the fused record
        PLAYER_DEF* fused = nullptr;
        if ((e->flags & PLYDEF_CORV_ON) && e->corv_ply_id > 0)
            fused = MatchSetting_GetIDToCorvalenPlyDef(side, e->ply_id, e->corv_ply_id);
        if (fused != nullptr) {
            // Slot 2 stands when neither of the two entries names the current partner.
            int slot = 2;
            for (int s = 0; s < 2; s++) {
                const CORVALEN_DATA* c = GetCorvalenData(e->ply_id, s);
                if (c != nullptr && c->partner_id == e->corv_ply_id) {
                    slot = s;
                    break;
                }
            }
            SetWazaCorvalen(e, slot);
            // CreateMatchPlayer copies the position from the definition it is given, so the fused
            // record must carry the player's own place first.
            fused->position = e->position;
            pw = CreateMatchPlayer(pw, fused, side, home);
            if (pw == nullptr) continue;
            // The fused record's id was just written here. The player's own id goes back so that
            // lookups by ply_id still find his list entry.
            pw->ply_id = (s16)e->ply_id;
            pw->flag |= PW_CORV;
            pw->corv_no = (u8)slot;
        } else {
            // 2.
            pw = CreateMatchPlayer(pw, e, side, home);
            if (pw == nullptr) continue;
        }
        // 3.
        pw->member = (s8)i;
        pw->team_id = (u8)team;
        pw->mparam = match_setting.team[side].player[i].param_base;
    }
}

void DisposeTeam(s8 home, s8 own_end) {
    const int first = home ? 0 : 11;
    for (int i = 0; i < 11; i++) {
        _PWORK* pw = get_pw((u8)(first + i));
        if (pw->pchr <= 0 || app_wk.pos_tbl == nullptr || pw->field_pos < 0 || pw->field_pos >= app_wk.pos_num) continue;
        const u8* row = app_wk.pos_tbl + 28 * pw->field_pos;
        // Coordinates are signed big-endian hundredths, so a stored 1250 becomes 12.5.
        const f32 x = (f32)(s32)get_be32(row) / 100.0f, y = (f32)(s32)get_be32(row + 4) / 100.0f;
        // The table describes one end only. The other end negates both x and y, a half turn about
        // the centre, and the facing turns with it.
        if (own_end) {
            pw_set_dir(pw, -HALF_PI);
            pw_set_pos(pw, x, y, 0.0f);
        } else {
            pw_set_dir(pw, HALF_PI);
            pw_set_pos(pw, -x, -y, 0.0f);
        }
    }
}
