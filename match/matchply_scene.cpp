// Match play around a special-move scene: before it the status effects leave the pitch (the
// special and hero times stay); after it fused or unfused players are rebuilt in their new form,
// the performer and the defenders the move reached get their after-scene actions, the move's
// effects and sounds start and the status effects come back. Effects go through the test seam
// (MP_stub) under their names with 1, sounds as "Se" with their ids.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/player.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "platform/os/os.h"

namespace {

// Special-time fields hold a level from 0 to 3, so 0 is a running time and 4 means none. Testing
// them for zero would be wrong.
constexpr u8 SP_NONE = 4;
constexpr f32 FLOOR_DEF_SHAKE = 140.0f;   // least time down when only the defence may shake
constexpr f32 CEIL_OFF_SHAKE = 280.0f;    // most time down when only the attack may shake

// When this returns true the caller must leave out the real call.
bool stubbed(const char* call, _PWORK* p, s32 arg) { return MP_stub != nullptr && MP_stub(call, p, arg); }

// Reduces the player number to 0..21, the index shared by mp_eff, hero_speed and tech_wait.
u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
MP_EFFECT_WORK& eff_of(const _PWORK* p) { return match_info.mp_eff[gidx(p)]; }

void eff_end(u32& h) {
    // An effect may have finished by itself, so the handle is checked before it is destroyed.
    // Clearing it afterwards makes a second call harmless.
    if (h != 0 && klvEffIsEnable(h)) klvEffDestroy(h);
    h = 0;
}

u32 eff_play(const char* name, _PWORK* p, f32 angle, const f32* pos) {
    // 0 stands for no effect: no name, or the stub took the call. Callers must test for it before
    // they use the handle.
    if (name == nullptr || name[0] == '\0' || stubbed(name, p, 1)) return 0;
    return u32(Replay_EffCreate(name, angle, pos));
}

f32 dist2(const f32* a, const f32* b) {
    const f32 dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// ---- The move's records ----

// The move definition (140 bytes) and the after-scene record (100 bytes) of a move; null when the
// move has none.
const u8* def_of(int move) {
    // Move 0 means no move, so it is refused although the table has a row 0.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * size_t(move);
}
const u8* scene_of(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return nullptr;
    return app_wk.waza_tbl + 100 * size_t(move);
}
// k counts 16-bit halves: half 5 is at byte 10, half 9 at byte 18. The value is signed, and a null
// record reads as 0.
s16 def_half(const u8* d, int k) { return d == nullptr ? 0 : s16(get_be16(d + 2 * k)); }
// k counts 32-bit words here, so word 13 is at byte 52.
s32 scene_word(const u8* r, int k) { return r == nullptr ? 0 : s32(get_be32(r + 4 * k)); }
u16 area_flags(int move) {
    const u8* d = def_of(move);
    return d == nullptr ? 0 : get_be16(d + 134);
}

// ---- The rebuild of a player in another form ----

// The player's own side: 0 for the home list.
int own_side(const _PWORK* p) { return (p->kind & PW_KIND_SIDE0) ? 0 : 1; }

void rebuild_real(_PWORK* p, const PLAYER_DEF* def, int side, s8 home) {
    // The slot is freed and filled again in place, so pointers to the player held elsewhere, such
    // as SCENE::m, still point at him.
    pw_free(p);
    CreateMatchPlayer(p, def, side, home);
}

// The match area, field by field (the new form keeps timers, action and user).
void copy_match_area(_PWORK* to, const _PWORK& from) {
    to->team = from.team, to->team_no = from.team_no, to->ply_no = from.ply_no, to->user = from.user;
    to->level = from.level, to->gp_fast = from.gp_fast;
    to->hero_time = from.hero_time, to->act_tm2 = from.act_tm2;
    to->off_sp_time = from.off_sp_time, to->def_sp_time = from.def_sp_time;
    to->shoot_lv = from.shoot_lv, to->gk_sp_time = from.gk_sp_time;
    to->def_sp_tm = from.def_sp_tm, to->gk_waza_power = from.gk_waza_power;
    to->role = from.role, to->act = from.act;
    to->act_req = from.act_req, to->act_flag = from.act_flag;
    to->act_w0 = from.act_w0, to->act_tm = from.act_tm, to->act_w1 = from.act_w1, to->act_w2 = from.act_w2;
    to->act_w3 = from.act_w3, to->act_w4 = from.act_w4, to->act_w5 = from.act_w5;
    to->cam_flag = from.cam_flag, to->dmg_flag = from.dmg_flag;
    to->tech_eff = from.tech_eff;
    to->sp_phase = from.sp_phase, to->sp_tm = from.sp_tm;
    to->ball_dir = from.ball_dir, to->shoot_power = from.shoot_power, to->corv_power = from.corv_power;
    to->corv_lv = from.corv_lv, to->corv_no = from.corv_no, to->dshoot_flag = from.dshoot_flag;
    to->slow_flag = from.slow_flag;
    for (int k = 0; k < 3; k++) to->run_trg[k] = from.run_trg[k];
}

// The player is made again from def on his own side and keeps who he is in the match.
void rebuild(_PWORK* p, const PLAYER_DEF* def, const f32* at) {
    // A full copy, not a reference, because the next call frees the player it would refer to.
    const _PWORK keep = *p;
    const int side = own_side(&keep);
    MP_rebuildPlayer(p, def, side, s8(side == 0 ? 1 : 0));
    // Identity fields go back after the creation, which would overwrite them. ply_id is left to
    // the callers, and the position comes last, from the point they pass.
    p->mparam = keep.mparam;
    p->team_id = keep.team_id;
    p->member = keep.member;
    p->field_pos = keep.field_pos;
    p->field_pos_def = keep.field_pos_def;
    copy_match_area(p, keep);
    pw_set_pos(p, at[0], at[1], at[2]);
}

// 4a. A fusion that ended during the scene: back to his own form.
void fusion_end(_PWORK* p) {
    PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    if (d == nullptr || !(u32(d->flags) & PLYDEF_CORV_OFF)) return;
    // Copied to a local array because p->pos is itself replaced during the rebuild.
    const f32 at[3] = {p->pos[0], p->pos[1], p->pos[2]};
    const s16 id = s16(d->ply_id);
    rebuild(p, d, at);
    p->ply_id = id;
    // With these flags cleared the definition no longer asks for the change back, so the next
    // scene does not rebuild him again.
    d->flags = u32(d->flags) & ~(PLYDEF_CORV_OFF | PLYDEF_CORV_ON | PLYDEF_CORV_SET);
}

// A fusion that starts with the scene: the fused form at c. False when it has no fused record.
bool fusion_start(_PWORK* p, const f32* c) {
    const int o = own_side(p);
    const CORVALEN_DATA* row = GetCorvalenData(p->ply_id, match_mgr.waza.level);
    // Without a fusion row for this level the form is 0, and the record search decides whether
    // that exists.
    const int form = row != nullptr ? row->partner_id : 0;
    const PLAYER_DEF* f = MatchSetting_GetIDToCorvalenPlyDef(o, p->ply_id, form);
    PLAYER_DEF* e = GetPLYIDToPlayerEntryTeam(p->ply_id, o);
    if (f == nullptr) {
        OSReport("fusion of player %d: no fused record for form %d, the player keeps his form\n", p->ply_id, form);
        return false;
    }
    const s16 id = p->ply_id;
    rebuild(p, f, c);
    // The fused player keeps his own id, so later lookups by ply_id still find his original
    // definition; fusion_end() depends on that.
    p->ply_id = id;
    p->flag |= PW_CORV;
    // rebuild() has just copied the old action back; it is cleared because it belonged to the
    // former body.
    p->act = 0;
    if (e != nullptr) e->flags = u32(e->flags) & ~PLYDEF_CORV_CHG;
    return true;
}

// ---- The move's effects and sounds ----

void scene_effect(_PWORK* p, int index, const f32* at, f32 r, bool scaled) {
    const u32 h = eff_play(pchr_name(index), p, 0.0f, at);
    if (h == 0 || !scaled) return;
    f32 x, y, z;
    klvEffEmitGetScale(h, &x, &y, &z);
    // x and y become the move's range while z keeps the effect's own height scale.
    klvEffEmitSetScale(h, r, r, z);
}

void scene_effects(_PWORK* p, const u8* rec, const f32* at, f32 r, bool scaled) {
    scene_effect(p, scene_word(rec, 13), at, r, scaled);
    // The second effect is optional: a zero word means there is none.
    if (scene_word(rec, 14) != 0) scene_effect(p, scene_word(rec, 14), at, r, scaled);
}

void scene_sounds(_PWORK* p, const u8* rec) {
    for (int k : {15, 16}) {
        const s32 se = scene_word(rec, k);
        if (se > 0 && !stubbed("Se", p, se)) Replay_SeRegist(se);
    }
}

// ---- The performer ----

struct SCENE {
    int type;
    u8 t;        // attacking team
    _PWORK* m;   // its main player
    int move;
    const u8* d;  // move definition
    const u8* r;  // after-scene record
    f32 c[3];     // centre point
    f32 range;
};

// The nearest field player of a team to p (ties to the higher team number); 100 when none.
u8 nearest_field(const _PWORK* p, u8 team) {
    // 100 lies outside the team numbers 0..10 and is passed on to match information as "nobody".
    u8 best = 100;
    f32 bd = 0.0f;
    for (int i = 0; i < 11; i++) {
        const _PWORK* q = get_pw(team, u8(i));
        if (q == nullptr || q == p || q->field_pos == 0) continue;
        const f32 d = dist2(q->pos, p->pos);
        if (best == 100 || d <= bd) best = u8(i), bd = d;
    }
    return best;
}

void performer_shoot(_PWORK* p, const SCENE& s) {
    p->act_w0 = u32(scene_word(s.r, 10));
    p->act_w2 = 0;
    // Sets the first byte in memory and leaves the other three 0. The team-mates who shoot along
    // in other() get a plain 0, which sets the performer apart from them.
    reinterpret_cast<u8*>(&p->act_w2)[0] = 1;
    ChangeAction(p, ACT_AS_SHOOT);
    TakeAction(p);
}

void performer_dribble(_PWORK* p, const SCENE& s) {
    ChangeAction(p, ACT_AS_DRIBBLE);
    // Type 1 shows its effects at the centre point, the other types where the player stands.
    scene_effects(p, s.r, s.type == 1 ? s.c : p->pos, s.range, true);
    scene_sounds(p, s.r);
    if (s.type != 1 && s.type != 3) return;
    // Has to come after MP_after_scene has zeroed act_tm2 for this player. A parameter of 10 gives
    // 320.
    p->act_tm2 = f32(MM_getParam(2121) * 32);
    MP_EFFECT_WORK& m = eff_of(p);
    if (m.sustain_eff == 0 || !klvEffIsEnable(m.sustain_eff)) m.sustain_eff = eff_play("IND_SUSTAINED", p, p->dir, p->pos);
}

void performer_keeper(_PWORK* p, const SCENE& s) {
    // The effect sits one body radius in front of the keeper, toward the goal he attacks, and at
    // 60 percent of his height: 1.08 above his feet for a height of 1.8.
    const f32 at[3] = {p->pos[0], p->pos[1] + p->radius * match_info.dir_sign[p->team & 1][2],
                       p->pos[2] + 0.6f * p->height};
    scene_effects(p, s.r, at, s.range, false);
    // Half 5 of the move definition chooses the save: 4 and 5 are the two punches. Anything else,
    // including a missing definition, is a catch.
    switch (def_half(s.d, 5)) {
    case 4: ChangeAction(p, ACT_AS_GK_PUNCH0); break;
    case 5: ChangeAction(p, ACT_AS_GK_PUNCH1); break;
    default: ChangeAction(p, ACT_AS_CATCH); break;
    }
    scene_sounds(p, s.r);
    MP_playVoice(p, 29, nullptr);
}

void performer_down(_PWORK* p, const SCENE& s) {
    ChangeAction(p, ACT_DOWN);
    const f32 to[3] = {0.0f, f32(MM_getParam(4) - 100) / 100.0f * match_info.dir_sign[p->team & 1][3], 0.0f};
    // Written after the action change, whereas hit() writes its words before. The angle points
    // from the player to his own goal.
    p->act_w0 = act_fw(klvCalAng2d(p->pos, to));
    if (!stubbed("MP_SpShootEffectSe", p, 0)) MP_SpShootEffectSe();
    const u8 def = nearest_field(p, u8(1 - s.t)), off = nearest_field(p, s.t);
    MI_setInformationF(MI_STATE(match_info.mi_state), u8(1 - s.t), def, off, 100, true, false);
}

void performer(_PWORK* p, const SCENE& s) {
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    // Read before fusion_start(), which clears PLYDEF_CORV_CHG on success; testing the flag later
    // would miss the keeper's fusion.
    const bool keeper_fusion = (s.type == 7 || s.type == 8) && d != nullptr && (u32(d->flags) & PLYDEF_CORV_CHG);
    if ((s.type >= 9 && s.type <= 11) || keeper_fusion) {
        fusion_start(p, s.c);
        if (!keeper_fusion) {
            scene_effects(p, s.r, p->pos, s.range, true);
            scene_sounds(p, s.r);
            const u8 t = s.t, u = u8(1 - s.t);
            if (s.type == 10)
                MI_setInformationF(MI_STATE(match_info.mi_state), t, u8(g_corvalen_noball_main_pl_id), match_info.main_pl[u], 100,
                                   true, false);
            if (s.type == 11)
                MI_setInformationF(MI_STATE(match_info.mi_state), u, match_info.main_pl[u], p->team_no, 100, true, false);
            // Types 9-11 end here without an after-scene action. A fused keeper goes on to the
            // switch and still makes his save, or goes down for type 8.
            return;
        }
    }
    switch (s.type) {
    case 0: performer_shoot(p, s); break;
    case 1:
    case 2:
    case 3:
    case 4: performer_dribble(p, s); break;
    case 5:
        ChangeAction(p, ACT_AS_DRIBBLE);
        scene_effects(p, s.r, p->pos, s.range, true);
        scene_sounds(p, s.r);
        break;
    case 7: performer_keeper(p, s); break;
    default: performer_down(p, s); break;
    }
}

// ---- The others ----

bool reached(const _PWORK* p, const SCENE& s) {
    // Type 5 hits opponents only when word 0 of its record is 2. Shots and saves knock nobody down
    // here.
    const bool kind = (s.type >= 1 && s.type <= 4) || s.type == 9 || (s.type == 5 && scene_word(s.r, 0) == 2);
    if (!kind || p->team != 1 - s.t) return false;
    const f32 r2 = s.range * s.range;
    // Being within range of either the centre point or the main player is enough, and the edge
    // counts as reached. Distances stay squared, so a range of 5 is compared as 25.
    if (dist2(p->pos, s.c) > r2 && dist2(p->pos, s.m->pos) > r2) return false;
    // A keeper in his marked area and in his own half is spared; once he is out of it or upfield
    // he can be hit like anyone else.
    const bool keeper_home = p->field_pos == 0 && (p->area & PW_AREA_ATTR30) && !MI_chkSide(p->team, 2, p->pos[1], 0.0f);
    return !keeper_home;
}

// The time a hit player stays down: shortened when only the defence may shake, lengthened when only
// the attack may.
f32 damage_time(const SCENE& s) {
    f32 tm = f32(def_half(s.d, 9));
    const bool off = AS_chkWazaShakeOk(s.t), def = AS_chkWazaShakeOk(u8(1 - s.t));
    // A time of 300 becomes 150, while 200 becomes 100 and is raised to 140. The floor also lifts
    // times that were shorter to begin with.
    if (def && !off) tm = std::fmax(tm * 0.5f, FLOOR_DEF_SHAKE);
    // The parameter is in thousandths: at 1500 a time of 160 becomes 240, and 200 becomes 300, cut
    // to 280. When both teams may shake, or neither, the time stays as it is.
    if (off && !def) tm = std::fmin(tm * 0.001f * f32(MM_getParam(2105)), CEIL_OFF_SHAKE);
    return tm;
}

void hit(_PWORK* p, const SCENE& s) {
    // The hit direction runs from the main player to the victim. The words are filled before
    // ChangeAction so that the new action starts with them in place.
    p->act_w0 = act_fw(klvCalAng2d(s.m->pos, p->pos));
    p->act_tm = act_fw(damage_time(s));
    p->act_w2 = u32(s32(def_half(s.d, 0)));
    ChangeAction(p, scene_word(s.r, 8));
    if (p->hero_time > 0.0f) MI_resetTensionGauge(p->team);
    // Ended with 0, so no closing effect plays. It has to happen before recreate(), which puts the
    // area effect back for a defensive time still running.
    MP_endDefSpTime(p, 0);
}

bool in_shoot_list(const _PWORK* p) {
    // The count is limited to 0..11 so that the loop cannot leave the list.
    const int n = match_info.shoot_pw_num < 0 ? 0 : match_info.shoot_pw_num > 11 ? 11 : match_info.shoot_pw_num;
    for (int k = 0; k < n; k++)
        if (match_info.shoot_pw[k] == p) return true;
    return false;
}

bool chain_shooter(const _PWORK* p, const SCENE& s) {
    if (p->team != s.t) return false;
    bool chain = false;
    for (int k = 0; k < 3; k++) {
        const s32 w = MP_getWazaId(gidx(p), 0, k);
        if (w != 0 && def_half(def_of(w), 5) == 3) chain = true;
    }
    // A team-mate qualifies only if one of his three moves of kind 0 is a chain shot and the main
    // player is not ahead of him toward the attacked goal.
    return chain && !MI_chkSide(s.t, 2, s.m->pos[1], p->pos[1]);
}

// The order of the tests is the priority: a hit first, then a listed shooter, then a chain
// shooter. Everyone else is set to no action, so nothing from before the scene goes on.
void other(_PWORK* p, const SCENE& s, int* n) {
    if (reached(p, s)) {
        *n += 1;
        hit(p, s);
        return;
    }
    if (s.type == 0 && in_shoot_list(p)) {
        p->act_w0 = u32(scene_word(s.r, 10));
        p->act_w2 = 0;
        // Listed shooters also receive the main player's position, in three words, before their
        // action starts.
        p->act_w3 = act_fw(s.m->pos[0]);
        p->act_w4 = act_fw(s.m->pos[1]);
        p->act_w5 = act_fw(s.m->pos[2]);
        ChangeAction(p, ACT_AS_SHOOT);
        TakeAction(p);
    } else if (s.type == 0 && chain_shooter(p, s)) {
        ChangeAction(p, ACT_AS_CHAIN_PREPARE0);
    } else {
        ChangeAction(p, ACT_NONE);
    }
}

// ---- The status effects come back ----

const char* off_area(int move, int level) {
    static const char* const lv[4] = {"DEF_AREA_OF", "DEF_AREA_OF_LV2", "DEF_AREA_OF_LV3", "DEF_AREA_OF_LV4"};
    const u16 f = area_flags(move);
    // Bit 0x2 wins over 0x1, and either one replaces the level's name. Without them level 2 gives
    // "DEF_AREA_OF_LV3", because levels count from 0.
    if (f & 0x2) return "DEF_AREA_OF_AMD";
    if (f & 0x1) return "DEF_AREA_OF_KS";
    return lv[level < 0 ? 0 : level > 3 ? 3 : level];
}
const char* def_area(int move, int level) {
    static const char* const lv[4] = {"DEF_AREA_DF", "DEF_AREA_DF_LV2", "DEF_AREA_DF_LV3", "DEF_AREA_DF_LV4"};
    const u16 f = area_flags(move);
    if (f & 0x2) return "DEF_AREA_DF_AMD";
    if (f & 0x1) return "DEF_AREA_DF_KS";
    return lv[level < 0 ? 0 : level > 3 ? 3 : level];
}
const char* gk_area(int level) {
    static const char* const lv[4] = {"DEF_AREA_GK", "DEF_AREA_GK_LV2", "DEF_AREA_GK_LV3", "DEF_AREA_GK_LV4"};
    return lv[level < 0 ? 0 : level > 3 ? 3 : level];
}

void recreate(_PWORK* p) {
    MP_EFFECT_WORK& m = eff_of(p);
    if (p->hero_time > 0.0f) create_herotime_effect(p);
    if (p->off_sp_time != SP_NONE) {
        // Whatever is still running is ended first, so a player never carries two area effects and
        // no handle is lost.
        eff_end(m.off_area_eff);
        m.off_area_eff = eff_play(off_area(MP_getWazaId(gidx(p), 1, 0), p->off_sp_time), p, 0.0f, p->pos);
    }
    if (p->def_sp_time != SP_NONE) {
        eff_end(m.def_area_eff);
        m.def_area_eff = eff_play(def_area(MP_getWazaId(gidx(p), 2, 0), p->def_sp_time), p, 0.0f, p->pos);
    }
    if (p->gk_sp_time != SP_NONE) {
        eff_end(m.gk_area_eff);
        m.gk_area_eff = eff_play(gk_area(p->gk_sp_time), p, 0.0f, p->pos);
    }
    if (!stubbed("MoveItem", p, 0)) {
        // Hair and cloth are started afresh because the player may have been rebuilt or moved, and
        // the old simulation would start from the wrong place.
        colli::String_InitResNode(p->pchr);
        colli::Cloth_Restart();
    }
    m.tired_eff = eff_play("CND_TIRED", p, 0.0f, p->pos);
    m.dash_eff = eff_play("CND_DASH", p, 0.0f, p->pos);
    // Both condition marks are created at once but hidden, so that showing one later only means
    // switching its drawing on.
    if (m.tired_eff != 0) klvEffEmitSetFlagDisableDraw(m.tired_eff, true);
    if (m.dash_eff != 0) klvEffEmitSetFlagDisableDraw(m.dash_eff, true);
    match_info.tech_wait[gidx(p)] = -1.0f;
}

}  // namespace

void (*MP_rebuildPlayer)(_PWORK* p, const PLAYER_DEF* def, int side, s8 home) = rebuild_real;

void MP_goScene() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        MP_EFFECT_WORK& m = match_info.mp_eff[i];
        // The effects go but hero_time and the special-time fields are not touched here, since
        // recreate() reads them to know what to bring back.
        if (p->hero_time > 0.0f) eff_end(m.hero_eff);
        eff_end(m.velkor_eff);
        m.velkor_on = 0;
        eff_end(m.velkor_prem_eff);
        m.velkor_prem_on = 0;
        eff_end(m.misc_eff);
        if (p->off_sp_time != SP_NONE) eff_end(m.off_area_eff);
        if (p->def_sp_time != SP_NONE) eff_end(m.def_area_eff);
        if (p->gk_sp_time != SP_NONE) eff_end(m.gk_area_eff);
        // Charges are different from special times: shot, fusion and union charges are dropped for
        // good and are not restored after the scene.
        MP_resetShootPower(p);
        MP_resetCorvPower(p);
        MP_endUnionShoot(p);
        for (auto& e : match_info.excla) e[i] = -1.0f;
        eff_end(m.tired_eff);
        eff_end(m.dash_eff);
    }
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        // A second loop, after all resets, so whatever they left in the fall-off colours is
        // overwritten. Clearing the bits directly also drops all kinds at once.
        match_info.mp_eff[i].falloff_bits = 0;
        if (!stubbed("Falloff_Set", p, 0)) Falloff_Set(p, 0, 0.0f);
    }
    eff_end(match_info.ball_eff);
}

void MP_after_scene(int scene) {
    SCENE s{};
    s.type = scene;
    s.t = u8(match_info.off_tm & 1);
    s.m = get_pw(s.t, match_info.main_pl[s.t]);
    // Without a main player nothing is done at all, not even the fusion changes or the push-apart.
    if (s.m == nullptr) return;
    s.move = match_mgr.waza.waza_id;
    s.d = def_of(s.move);
    s.r = scene_of(s.move);
    const _PWORK* u = match_mgr.waza.user;
    const bool lv = u != nullptr && isWazaAwakeLevel(u->level, u->ply_id, s.move);
    // 1.
    if (scene == 1 || scene == 3) act_after_scene_dribble_get_pos(s.m, s.c);
    else std::memcpy(s.c, s.m->pos, sizeof s.c);
    // 2. A defending team without a keeper has nobody to step.
    if (scene == 0) {
        if (_PWORK* k = get_gk_pw(u8(1 - s.t))) {
            f32& x = k->pos[0];
            // The defending keeper steps 1.0 toward the middle in x and stops there: -3.0 becomes
            // -2.0, and 0.4 becomes 0.0 instead of crossing over.
            if (x < 0.0f) x = std::fmin(x + 1.0f, 0.0f);
            else if (x > 0.0f) x = std::fmax(x - 1.0f, 0.0f);
        }
    }
    // 3.
    s.range = AS_chkWazaShakeOk(s.t) ? WAZGetEffectRangeAssist(s.move, lv) : WAZGetEffectRange(s.move, lv);
    int n = 0;
    // 4. Every fusion that ended is undone before anyone's after-scene action starts.
    for (int i = 0; i < MI_PLAYERS; i++) fusion_end(get_pw(u8(i)));
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        // Timer, speed and sustained effect are cleared before the actions are chosen, because
        // performer_dribble() may set the timer and the effect anew.
        p->act_tm2 = 0.0f;
        match_info.hero_speed[i] = 0;
        eff_end(eff_of(p).sustain_eff);
        if (p == s.m) performer(p, s);
        else other(p, s, &n);
        // Has to follow the action, which may have ended a defensive time or rebuilt the player,
        // so that the effects match his final state.
        recreate(p);
    }
    // 5.
    if (scene == 1 && n >= 2) {
        // One addition for each opponent hit beyond the first: three hits make two.
        for (int k = 0; k < n - 1; k++) MI_addVelkorPoint(s.m, 23);
        _PWORK* who[1] = {s.m};
        // The amount is the negated total after these additions, so the performer's points are
        // used up entirely.
        const int amount[1] = {-MI_getVelkorPoint(s.m->ply_no)};
        MI_startIgUse(1, who, amount);
    }
    // 6.
    if (!stubbed("rinit_collision", nullptr, 0)) rinit_collision();
}
