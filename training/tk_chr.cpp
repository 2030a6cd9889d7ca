// Training participants and spectators: the debug team, the spectators from the home side, the
// extra member, the characters' animations, models and faces, and the small character functions.
#include <cmath>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/chr_colli.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "training/tkSubCls.h"
#include "training/tr_colli.h"

namespace {

// Animation sets by game index: body types 0-5, then the assistants (6-10, above 10).
const s16 anmid_tbl[10][6] = {
    {10, 11, 13, 12, 14, 14},       {15, 16, 18, 17, 19, 19},       {20, 21, 23, 22, 24, 24},
    {25, 26, 28, 27, 29, 29},       {30, 31, 33, 32, 34, 34},       {127, 128, 130, 129, 131, 131},
    {132, 133, 135, 134, 136, 136}, {137, 138, 140, 139, 141, 141}, {20, 21, 23, 22, 24, 24},
    {30, 31, 33, 32, 34, 34},
};
// The two columns repeat the first and last ids of the same game's row in anmid_tbl.
const s16 anmid_assist_tbl[10][2] = {{10, 14}, {15, 19}, {20, 24}, {25, 29}, {30, 34},
                                     {127, 131}, {132, 136}, {137, 141}, {20, 24}, {30, 34}};
constexpr int kTestTeamMax = 24;
constexpr int kTestMembers = 16;
constexpr int kExcludeA = 246, kExcludeB = 256;  // game parameter lists, 0 ended
constexpr int kKappaId = 189;

PLAYER_DEF* side_list(int side) { return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[side]); }

// The training's own words in a character's user area.
struct TR_PW {
    // Code here treats 0 like -1, as no partner, so a zeroed user area also means no blend.
    s16 blend_no;  // the blend partner, -1 none
    f32 blend_rate;
    s32 loop_cnt;  // spectators: idle loops left
    s32 last_choice;
};
TR_PW* trpw(_PWORK* pw) { return reinterpret_cast<TR_PW*>(pw->user_area); }

// Scans at most 64 parameters from list and stops at the first 0, so a list needs that 0 to keep
// the scan from running on into the parameters behind it.
bool listed(int list, int id) {
    for (int n = list; n < list + 64; n++) {
        const s32 v = GameParam(n);
        if (v == 0) return false;
        if (v == id) return true;
    }
    return false;
}

// A player id the debug team may draw.
bool eligible(int id) {
    const PLAYER_DEF* m = GetPlayerDefMaster(id);
    return m != nullptr && m->chara_kind != 2 && !listed(kExcludeA, id) && !listed(kExcludeB, id);
}

int body_type(const PLAYER_DEF* def) { return def == nullptr ? 0 : int(def->body_type); }

}  // namespace

// In game mode 7 participant 1 comes from the second side's list; in every other case the index
// refers to side 0.
PLAYER_DEF* tkSubCls::tkGetPlyDef(int k) {
    const int side = k == 1 && match_setting.game_mode == 7 ? 1 : 0;
    return side_list(side) + tkGetPlyIdx(k);
}
PLAYER_DEF* tkSubCls::tkGetGalleryDef(int i) { return side_list(0) + tkGetGalleryIdx(i); }
PLAYER_DEF* tkSubCls::tkGetKappaDef() { return side_list(0) + kappa_idx; }

int tkSubCls::tkTestMember(int* out, int n) {
    // Outside debug mode nothing is drawn: the ids already chosen are copied out, four at most,
    // and the team comes from the match settings.
    if (mode != TRMODE_DEBUG) {
        for (int k = 0; k < n && k < 4; k++) out[k] = chr_id[k];
        return match_setting.team[0].team_id;
    }
    team[0] = klvRndi(1, kTestTeamMax);
    // Only eligible ids are drawn; with fewer than 16 the team takes what exists.
    int pool[PLYDEF_ID_MAX];
    int pool_n = 0;
    for (int id = 1; id <= PLYDEF_ID_MAX; id++)
        if (eligible(id)) pool[pool_n++] = id;
    int ids[kTestMembers];
    int got = 0;
    // Ids are drawn over the whole range and kept if still in the pool. A taken id is replaced by
    // the pool's last entry, so none comes up twice: taking 3 from {3, 7, 9} leaves {9, 7}. An
    // emptied pool ends the loop early.
    while (got < kTestMembers && pool_n > 0) {
        int id = klvRndi(1, PLYDEF_ID_MAX);
        int at = -1;
        for (int i = 0; i < pool_n; i++)
            if (pool[i] == id) at = i;
        if (at < 0) continue;  // drawn again
        ids[got++] = id;
        pool[at] = pool[--pool_n];
    }
    // The drawn players are written to the list in order from slot 0, so participant k is simply
    // at index k.
    for (int k = 0; k < 4; k++) chr_id[k] = 0, ply_idx[k] = k;
    for (int k = 0; k < n && k < got; k++) out[k] = chr_id[k] = ids[k];
    PLAYER_DEF* list = side_list(0);
    if (list == nullptr) return team[0];
    const TEAM_DEF* td = getTeamDef(team[0], 0);
    for (int j = 0; j < got; j++) {
        PLAYER_DEF& d = list[j];
        // The copy replaces the whole record, so the id, team and serial have to be set after it.
        d = *GetPlayerDefMaster(ids[j]);
        d.ply_id = ids[j];
        d.team_id = team[0];
        SetTeamDefToBodyExDirect(&d, d.position, 0, td);
        d.serial = 82 + j;
    }
    // A record with ply_id 0 ends the list for the scans below. With 16 members it lands in slot
    // 16, so the list needs room for at least 17 records.
    std::memset(&list[got], 0, sizeof(PLAYER_DEF));
    return team[0];
}

// Candidates are the records among the first 16 that pass ChkPlayerEnableScout and whose index no
// participant uses. The result can be smaller than limit, even 0.
int tkSubCls::tkGetGalleryMember(int limit) {
    PLAYER_DEF* list = side_list(0);
    int cand[16];
    int n = 0;
    for (int j = 0; j < 16 && list[j].ply_id != 0; j++) {
        if (!ChkPlayerEnableScout(&list[j])) continue;
        bool part = false;
        for (int k = 0; k < ply_num; k++) part = part || ply_idx[k] == j;
        if (!part) cand[n++] = j;
    }
    // Sixty-four random swaps mix the candidates so that cutting the list at limit gives a varied
    // choice. With no candidates the range 0 to n - 1 would be empty, hence the test.
    if (n > 0)
        for (int s = 0; s < 64; s++) {
            const int a = klvRndi(0, n - 1), b = klvRndi(0, n - 1);
            const int t = cand[a];
            cand[a] = cand[b], cand[b] = t;
        }
    gallery_num = n < limit ? n : limit;
    for (int i = 0; i < gallery_num; i++) gallery[i] = cand[i];
    return gallery_num;
}

// The extra member goes into the first free slot of the side 0 list, or into slot 19 when slots 0
// to 18 are all taken. tkGetGalleryMember scans the same list, so with fewer than 16 players a
// later call there would meet this record too.
PLAYER_DEF* tkSubCls::tkMakeKappaDef() {
    PLAYER_DEF* list = side_list(0);
    int k = 0;
    while (k < 19 && list[k].ply_id != 0) k++;
    const PLAYER_DEF* m = GetPlayerDefMaster(kKappaId);
    if (m == nullptr) app_err_prt("training: no player %d for the extra member", kKappaId);
    list[k] = *m;
    list[k].ply_id = kKappaId;
    list[k].team_id = team[0];
    SetTeamDefToBodyExDirect(&list[k], list[k].position, 0, getTeamDef(team[0], 0));
    kappa_idx = k;
    return &list[k];
}

// Registers both tables' rows for the current game, which covers every set tkChrLoad can assign.
void tkSubCls::tkChrAnmLoad() {
    for (int b = 0; b < 6; b++) ANMRegist(anmid_tbl[int(game)][b]);
    for (int b = 0; b < 2; b++) ANMRegist(anmid_assist_tbl[int(game)][b]);
}

void tkSubCls::tkChrLoad(int n, int spectators) {
    s32 models[20];
    int m = 0;
    auto one = [&](PLAYER_DEF* def, bool spectator) {
        PCHRDT* rec = MDLGet(def->body_mdl);
        const int bt = body_type(def);
        s16 set = anmid_tbl[int(game)][bt < 6 ? bt : 0];
        // Spectators with body types 6 to 10 use the first assistant set and higher ones the
        // second; participants of those types fall back to column 0. In game 5 a spectator of type
        // 8 gets 127 and one of type 11 gets 131.
        if (spectator && bt >= 6) set = anmid_assist_tbl[int(game)][bt <= 10 ? 0 : 1];
        // The animation set is written into the model's record, not the player's, so players
        // sharing a body model share the set chosen last.
        if (rec != nullptr) {
            rec->flags = rec->flags | MDLF_ANM_B;
            rec->anm_b = set;
        }
        // Each face is registered between its own open and close, under a number built from the
        // player id: player 189 gives 0x180BD.
        klvMcbOpen(u32(def->ply_id + 0x18000));
        CHRRegist(def->face_mdl[0], def->ply_id);
        klvMcbClose();
        // Body models are gathered here and registered together below under one number for the
        // team. The array holds 20, and models past that are not registered by this call.
        if (m < 20) models[m++] = def->body_mdl;
    };
    for (int k = 0; k < n; k++) one(tkGetPlyDef(k), false);
    for (int i = 0; i < spectators; i++) one(tkGetGalleryDef(i), true);
    klvMcbOpen(u32(team[0] + 0x20000));
    for (int i = 0; i < m; i++) MDLRegist(models[i]);
    klvMcbClose();
}

void tkSubCls::tkChrTexLoad(int n) {
    // The surrounding open and close apply just to team ids below 25; team 12, for instance, opens
    // 0x3E000E. The same test must guard both calls to keep them paired.
    const bool block = team[0] < 25;
    if (block) klvMcbOpen(u32(0x3E0002 + team[0]));
    for (int k = 0; k < n; k++) {
        PLAYER_DEF* def = tkGetPlyDef(k);
        const bool away = k == 1 && match_setting.game_mode == 7;
        // Side 0 pages start at 82 and the second side's at 100, so side 0 indices up to 17 stay
        // clear of the other side. Index 3 gives page 85 or 103. The page is kept in serial,
        // matching the 82 + j set by tkTestMember.
        const int page = tkGetPlyIdx(k) + (away ? 100 : 82);
        def->serial = page;
        if (def->face_tex > 0) TEXLoad(def->face_tex, page);
    }
    if (block) klvMcbClose();
}

void tkSubCls::tkChgAnm(_PWORK* pw, short anm) {
    if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr || anm < 0) return;
    TR_PW* t = trpw(pw);
    // With a blend partner set, the animation is restarted even if the number is unchanged, and
    // the rate drops to 0. Without one, asking for the running animation does nothing, so callers
    // may repeat the request every frame.
    if (t->blend_no >= 0 && t->blend_no != 0) {
        t->blend_rate = 0.0f;
        pw_ini_anm(pw, anm, 0);
        return;
    }
    if (pw->disp->anm->no != anm) pw_ini_anm(pw, anm, 0);
}

int tkSubCls::tkChkAnmNo(_PWORK* pw) {
    return pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr ? 0 : pw->disp->anm->no;
}

bool tkSubCls::tkChkAnmEnd(_PWORK* pw) {
    // Either of the two low flag bits counts as an end, whereas tkGalleryCtrl looks at bit 0x1
    // alone.
    return pw != nullptr && pw->disp != nullptr && pw->disp->anm != nullptr && (pw->disp->anm->flag & 0x3) != 0;
}

void tkSubCls::tkPauseAnm(_PWORK* pw, int on) {
    if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr) return;
    _PANM* a = pw->disp->anm;
    a->flag = on ? u16(a->flag | 0x2000) : u16(a->flag & ~0x2000);
}

f32 tkSubCls::tkGetAnmFrame(_PWORK* pw) {
    return pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr ? 0.0f : pw->disp->anm->last_frame;
}

void tkSubCls::tkChgAnmBland(_PWORK* pw, short from, short to, f32 rate) {
    if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr) return;
    // The base animation has to be changed first, because tkChgAnm clears the blend rate when an
    // earlier partner is still set.
    tkChgAnm(pw, from);
    trpw(pw)->blend_no = to;
    trpw(pw)->blend_rate = rate;
}

void tkSubCls::tkSetAnmBlendRate(_PWORK* pw, f32 rate) {
    if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr) return;
    trpw(pw)->blend_rate = rate;
}

bool tkSubCls::tkChkAnmBland(_PWORK* pw) {
    return pw != nullptr && pw->disp != nullptr && pw->disp->anm != nullptr && trpw(pw)->blend_no > 0;
}

// The angle is in radians, from the x axis towards the y axis, and the height is copied unchanged:
// distance 2 at a quarter turn adds 2 to y. Each output reads just its own input component, so out
// may be the same array as pos.
void tkSubCls::tkCalPosFront(const f32* pos, f32 angle, f32 dist, f32* out) {
    out[0] = pos[0] + dist * std::cos(angle);
    out[1] = pos[1] + dist * std::sin(angle);
    out[2] = pos[2];
}

void tkSubCls::tkColliCalc(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return;
    pw->flag |= 0x2u;
    _PWORK* one[1] = {pw};
    colli::ChrColliCtrl(one, 1);
}

void tkSubCls::tkSetDsppos(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return;
    pw->flag |= 0x2u;
    // The pending movement is added to the position and cleared at once, so a second call in the
    // same frame does not move the character again.
    for (int i = 0; i < 3; i++) pw->pos[i] += pw->mvec[i], pw->mvec[i] = 0.0f;
    for (int i = 0; i < 3; i++) pw->disp->pos[i] = pw->pos[i];
    pw->disp->ang = pw->dir;
}

void tkSubCls::tkSetGndFit(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return;
    pw->flag |= 0x2u;
    // The height is set before tkSetDsppos, which then copies the position to the display object.
    pw->pos[2] = colli::trGetGroundHigh(pw->pos[0], pw->pos[1]);
    tkSetDsppos(pw);
}

void tkSubCls::tkPwSetScale(_PWORK* pw, f32 s) {
    if (pw == nullptr || pw->disp == nullptr) return;
    pw->disp->scale[0] = pw->disp->scale[1] = pw->disp->scale[2] = s;
}

namespace {
// A t of 1 selects the running step counter; other values are used as the step count themselves.
// With 1920 steps to a unit, t = 960, phase 0 and period 2 give a quarter turn, so the sine
// returns amp and the cosine about 0. Phase is in the same units as period, which must not be 0.
f32 wave_arg(f32 period, f32 phase, unsigned t) {
    const f32 units = t == 1 ? f32(klvwk.total_steps) : f32(t);
    return std::fmod(2.0f * f32(M_PI) * (units / 1920.0f + phase) / period, 2.0f * f32(M_PI));
}
}  // namespace

f32 tkSubCls::tkCalSinVal(f32 period, f32 phase, f32 amp, unsigned t) { return amp * std::sin(wave_arg(period, phase, t)); }
f32 tkSubCls::tkCalCosVal(f32 period, f32 phase, f32 amp, unsigned t) { return amp * std::cos(wave_arg(period, phase, t)); }

int tkSubCls::tkGetNode(_PWORK* pw, const char* name) {
    _PDISP* d = pw == nullptr ? nullptr : pw->disp;
    // For characters of the head kind the search moves to the second display object when that has
    // a model. The returned id then belongs to that object's model, not the first one's.
    if (d != nullptr && d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
    if (d == nullptr || d->mdl == nullptr) app_err_prt("node err. (pMdl NULL)  [%s]\n", name);
    if (!d->mdl->GetResMdl().IsValid()) app_err_prt("node err. (res_mdl NULL)  [%s]\n", name);
    const int id = klvGetNodeID(d, name);
    if (id < 0) app_err_prt("node not found [%s]\n", name);
    return id;
}
bool tkSubCls::tkChkNodeExist(_PWORK* pw, const char* name) { return tkGetNode(pw, name) >= 0; }

void tkSubCls::tkGalleryCtrl(_PWORK** list, int count, int base) {
    for (int i = 0; i < count; i++) {
        _PWORK* pw = list[i];
        if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr) continue;
        // Nothing happens until the animation reaches an end, so loop_cnt counts finished loops,
        // not frames.
        if (!(pw->disp->anm->flag & 0x1)) continue;
        TR_PW* t = trpw(pw);
        if (--t->loop_cnt > 0) continue;
        // Idle and gesture alternate: after a gesture the choice is 0, the idle at base, and after
        // an idle it is one of the five gestures behind it. Idles last one to three loops and
        // gestures one, so base 40 might give 40 twice, 43 once, then 40 again.
        const int choice = t->last_choice != 0 ? 0 : klvRndi(1, 5);
        tkChgAnm(pw, short(base + choice));
        t->last_choice = choice;
        t->loop_cnt = choice == 0 ? klvRndi(1, 3) : 1;
    }
}

// Outside game mode 7 the answer is 0 for whichever participant is asked about.
int trGetCharacter(int participant) {
    return match_setting.game_mode == 7 ? MatchSetting_GetCharacter(participant, 0) : 0;
}
