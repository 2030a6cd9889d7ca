// The training results: ranks, what the result earns in each training mode (club-room gains, a record
// and a medal, a caravan win or loss, versus ranks, triathlon points), the announcements of growth,
// the medal's entry, the manager's comment, the decision, saving and the way on.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/waza.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tkSubCls.h"
#include "training/tr007.h"
#include "training/training.h"
#include "ui/HissatsuWaza.h"
#include "ui/Popup.h"

namespace {

// Counted in klvwk.frame_step units, as are the voice, announcement and medal timers. res_input
// ignores the pads until res.elapsed reaches this value.
constexpr s32 kWaitInput = 4800;
constexpr s32 kVoiceDelay = 3840;
constexpr s32 kAnnDelay = 3840, kAnnDelayBanner = 5440;
constexpr int kAnnLayer = 4114;
constexpr int kMsgChoice = 2528;
constexpr int kHelpRoom = 988, kHelpOther = 807, kHelpMenu = 989, kHelpMove = 990;
constexpr u32 kBtnA = 0x10;

// The step callbacks are handed only a phase and an index, so they reach the object through this
// pointer. res_announce sets it when it creates the stack, before a step can be pushed.
tkSubCls* ptmp;  // the object the announcement steps serve

PLAYER_DEF* home_list() { return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[0]); }

// An id without a master entry gives an empty string rather than null, so the result can go
// straight into an argument list.
const char* player_name(int ply_id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(ply_id);
    return d != nullptr ? NameTblGet(d->name_no) : "";
}

// The medal stage table: the scale over the stage's time and its length (step units).
f32 medal_scale(int stage, s32 t) {
    // Each stage starts at the scale where the one before ended: 3.0 down to 1.0, up to 1.4, back
    // to 1.0. Halfway through stage 2 (t = 192) the scale is 2.0. The divisors must stay equal to
    // the lengths in kMedalLen, or the medal jumps between stages.
    switch (stage) {
    case 2: return 3.0f - 2.0f * f32(t) / 384.0f;
    case 3: return 1.0f + 0.4f * f32(t) / 192.0f;
    case 4: return 1.4f - 0.4f * f32(t) / 128.0f;
    default: return 1.0f;
    }
}
// Indexed by medal_stage. Stage 5 only holds the scale at 1.0 for its length; the zeros for 0, 1
// and 6 are not read, because res_medal returns early in those stages.
constexpr s32 kMedalLen[7] = {0, 0, 384, 192, 128, 2560, 0};

}  // namespace

// One shared formatter of the results' messages: the format's conversions (%s, %d with an optional
// width) must be exactly `kinds` in order, else the format is written as it stands.
void trFormat(char* out, int size, const char* fmt, const char* kinds, const char* const* args) {
    if (out == nullptr || size <= 0) return;
    if (fmt == nullptr) fmt = "";
    // 1. the conversions match?
    int n = 0;
    // The argument array carries no length, so this first pass is what keeps the second from
    // reading past its end: nothing is formatted unless the conversions match kinds one for one.
    bool ok = true;
    for (const char* p = fmt; *p != 0 && ok; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') q++;
        if (*q == 0) {
            ok = false;  // a conversion cut off by the format's end
            break;
        }
        // With more conversions than kinds, kinds[n] is the terminating zero and fails the
        // comparison, so n cannot run past the string.
        if ((*q != 's' && *q != 'd') || kinds[n] != *q) ok = false;
        else n++;
        p = q;
    }
    // A leftover kind means the format has too few conversions. The format goes out through "%s",
    // so its own percent signs are not interpreted.
    if (!ok || kinds[n] != 0) {
        std::snprintf(out, size_t(size), "%s", fmt);
        return;
    }
    // 2. written with the arguments
    int o = 0, a = 0;
    // Characters beyond size - 1 are dropped, which keeps one byte for the terminator: a size of 5
    // holds four characters.
    auto put = [&](char c) {
        if (o < size - 1) out[o++] = c;
    };
    for (const char* p = fmt; *p != 0; p++) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        if (p[1] == '%') {
            put('%');
            p++;
            continue;
        }
        // The width stops growing once it reaches 1000, so a long run of digits ends at 9999 at
        // most and cannot overflow.
        int width = 0;
        const char* q = p + 1;
        for (; *q >= '0' && *q <= '9'; q++)
            if (width < 1000) width = width * 10 + (*q - '0');
        // Arguments are strings even for %d, so callers turn numbers into text first. The width
        // only pads on the left: "%5d" with "42" gives three spaces and 42, and longer text is not
        // cut.
        const char* s = args[a++];
        if (s == nullptr) s = "";
        for (int pad = width - int(std::strlen(s)); pad > 0; pad--) put(' ');
        for (; *s != 0; s++) put(*s);
        // Lands on the conversion letter; the loop's own step then moves past it.
        p = q;
    }
    out[o] = 0;
}

// Looks the id up in two parallel tables. Index 2 is missing from idx because it is the answer for
// ids that are not listed; res_voice multiplies the index by five.
int tkSubCls::getManagerToVceIdx(int id) {
    static const s16 ids[] = {198, 197, 196, 195, 278, 280, 279};
    static const s8 idx[] = {0, 1, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; i++)
        if (ids[i] == id) return idx[i];
    return 2;
}

// A strict comparison, so of two equal scores neither is better. With score_kind 2 the lower score
// wins.
bool tkSubCls::res_better(s32 a, s32 b) const { return res.score_kind == 2 ? a < b : a > b; }

// A player's rank is the number of players with a strictly better score. Ties share a rank and the
// next one is skipped: 50, 50, 30 with higher winning gives 0, 0, 2.
void tkSubCls::res_cal_rank() {
    for (int k = 0; k < ply_num; k++) {
        int r = 0;
        for (int j = 0; j < ply_num; j++)
            if (res_better(res.score[j], res.score[k])) r++;
        res.rank[k] = s8(r);
    }
}

// Needs res.rank, so res_cal_rank must run first. It adds to totals that carry over from game to
// game, so a second call for the same game would count the points twice.
void tkSubCls::res_cal_ttlrank() {
    const int g = g_tri_game_idx;
    for (int k = 0; k < ply_num; k++) {
        // Four parameters per game, picked by rank: game 1 with rank 2 reads 493 + 4 + 2 = 499. A
        // player whose g_tri_ply_atc entry names this game has the points scaled by a percentage,
        // with the fraction cut off.
        s32 p = P(493 + 4 * g + res.rank[k]);
        if (g_tri_ply_atc[k] == g) p = p * P(505) / 100;
        res.tri_pnt[k] = p;
        g_tri_ttlpnt[k] += p;
    }
    // A separate loop, because every total must include this game's points before any two are
    // compared.
    for (int k = 0; k < ply_num; k++) {
        int r = 0;
        for (int j = 0; j < ply_num; j++)
            if (g_tri_ttlpnt[j] > g_tri_ttlpnt[k]) r++;
        res.tri_rank[k] = s8(r);
    }
}

// Zeroes the experience gains of the home players and the bond gains between them. The list ends
// at the first zero id or after 16 entries.
void tkSubCls::clr_tp_kz() {
    const PLAYER_DEF* list = home_list();
    if (list == nullptr) return;
    int n = 0;
    while (n < 16 && list[n].ply_id.get() != 0) n++;
    for (int i = 0; i < n; i++) {
        MATCH_PLAYER_RESULT* r = MatchSetting_GetPlayerResult(0, list[i].ply_id);
        if (r == nullptr) continue;
        r->tp_exp = r->awake_exp = 0;
        for (int j = 0; j < n; j++) {
            const int slot = MatchSetting_GetPlyidToDef(0, list[j].ply_id);
            // The lookup result is used as an index only when it lies within 0 to 15; a player's
            // own slot is left alone.
            if (j != i && slot >= 0 && slot < 16) r->kizuna_exp[slot] = 0;
        }
    }
}

// Packs the training players into the front of a list and hands it to the result collection. The
// list is static, so it is cleared on each call to keep players of an earlier, larger group out of
// it.
void tkSubCls::add_kizuna_tp_up() {
    static PLAYER_DEF list[16];
    std::memset(static_cast<void*>(list), 0, sizeof list);
    const PLAYER_DEF* home = home_list();
    for (int k = 0; k < ply_num && k < 16; k++) {
        if (home != nullptr) list[k] = home[ply_idx[k]];
        // The packed position k differs from the player's place in the home list, so that place is
        // kept here; res_room_gains stores the gains under the same index.
        list[k].entry_no = ply_idx[k];
    }
    Result_CollectPlayerResult(0, list);
}

// Step 2-7 of the club-room gains.
void tkSubCls::res_room_gains() {
    // The gains below are added to what the results hold, so the reset has to come first.
    MatchSetting_ResetResultExpBonus();
    const int g = game, r = result_rank, c = ply_class;
    // 48 parameters per game, 12 per rank and 3 per class, classes counting from 1. Game 1, rank
    // 2, class 3 gives 13 + 48 + 24 + 6 = 91, so bond, tp and awake come from 91, 92 and 93.
    const int w = 13 + 48 * g + 12 * r + 3 * (c - 1);
    const s16 bond = s16(P(w)), tp = s16(P(w + 1)), awake = s16(P(w + 2));
    for (int k = 0; k < ply_num; k++) {
        MATCH_PLAYER_RESULT& pr = match_setting.result[0][ply_idx[k] & 15];
        pr.tp_exp = s16(pr.tp_exp + tp);
        pr.awake_exp = s16(pr.awake_exp + awake);
        // Each player gains the bond towards every other training player, and the outer loop makes
        // it mutual. The column is the other player's home index, not the loop position.
        for (int j = 0; j < ply_num; j++)
            if (j != k) pr.kizuna_exp[ply_idx[j] & 15] = s16(pr.kizuna_exp[ply_idx[j] & 15] + bond);
    }
    // Cleared just before the collection so that the bits read after it belong to this result
    // alone.
    g_trTPKZupf = 0;
    add_kizuna_tp_up();
    res.lvup = (g_trTPKZupf & 2) ? 1 : 0;
    res.kzup = (g_trTPKZupf & 1) ? 1 : 0;
    res.awake = (g_trTPKZupf & 4) ? 1 : 0;
    // 5.
    if (r == 0) ClubroomEventManager::setEventFlag(0x10);
    // Only the best rank, 0, and the lowest, 3, raise an event flag; ranks 1 and 2 raise none.
    if (r == 3) ClubroomEventManager::setEventFlag(0x20);
    ClubroomEventManager::setTokkunType(g);
    for (int k = 0; k < ply_num && k < 4; k++) ClubroomEventManager::setTokkunPlayerID(k, chr_id[k]);
    for (int k = 0; k < 5; k++) ClubroomEventManager::addSyugyoExpBonusCount(k, 1);
    // 6.-7.
    s8 place = 0;
    // The pointer difference serves as the index, so lvup, kzup and awake must stay adjacent and
    // in this order. With only kzup and awake set, they get places 0 and 1 and banners becomes 2.
    for (s8* f : {&res.lvup, &res.kzup, &res.awake})
        if (*f) res.banner_place[f - &res.lvup] = place++;
    res.banners = place;
    // Comes after res.banners is set, since the announcements' delay depends on it.
    res_ann_pending();
}

// Every announcement group with entries waits, longer behind gain banners.
void tkSubCls::res_ann_pending() {
    // A group's state is 0 when idle, -1 while it waits out its delay and 1 while its popups run.
    const s32 delay = res.banners > 0 ? kAnnDelayBanner : kAnnDelay;
    const s32 counts[3] = {app_wk.ply_result.join_event_num, app_wk.ply_result.waza_get_num,
                           app_wk.ply_result.awake_num};
    for (int i = 0; i < 3; i++)
        if (counts[i] > 0) res.grp_state[i] = -1, res.grp_delay[i] = delay;
    // With nothing to announce this is true at once, and res_input is not held back by
    // announcements.
    res.ann_done = res.grp_state[0] == 0 && res.grp_state[1] == 0 && res.grp_state[2] == 0;
}

// Runs once, on the first tkResultExe. It must not be repeated, since it hands out the gains,
// enters the record and adds the triathlon points.
void tkSubCls::res_first() {
    res.init = 1;
    // A negative mode is treated as a single game. The steps after this read res.mode, not mode.
    res.mode = mode < 0 ? s8(TRMODE_SINGLE) : mode;
    res.elapsed = 0;
    res.vce_timer = kVoiceDelay;
    app_wk.ply_result.waza_get_num = 0;
    std::snprintf(res.total_text, sizeof res.total_text, "%8d", int(res.total));
    result_shown = 1;
    // The gains of the mode.
    switch (res.mode) {
    case TRMODE_ROOM: res_room_gains(); break;
    case TRMODE_SINGLE:
        // newrec is set only when the score beats the old first place. A score equal to it is also
        // entered at the top, but without the new-record animation and voice.
        res.newrec = tkRegScore(res.total) ? 1 : 0;
        trRecordSetMedal(game, ply_class, result_rank);
        break;
    case TRMODE_CARAVAN:
        MenuCaravan_SetWinLose(res_better(res.score[0], res.score[1]) ? 1 : 0);
        res.win = s8(MenuCaravan_GetWinLose());
        break;
    case TRMODE_VERSUS: res_cal_rank(); break;
    case TRMODE_TRIATHLON:
        // The order matters: the triathlon points are looked up by the rank that this call stores.
        res_cal_rank();
        res_cal_ttlrank();
        break;
    default: break;
    }
    // Only res_room_gains sets up announcement groups, so the other modes count as finished from
    // the start.
    if (res.mode != TRMODE_ROOM) res.ann_done = 1;
    // The screen's animations.
    ssa_titlebar.start(1, 0);
    ssa_rs.start(res.mode == TRMODE_TRIATHLON ? 23 : 2, 0);
    ssa_rs.start(4, 0);
    // Compares the modes by order, as res_input does, so reordering the enum would change which
    // modes these cover.
    if (res.mode <= TRMODE_SINGLE) {
        ssa_rs.start(1, 0);
        ssa_rs.start(3, 0);
        ssa_rs.start(6, 0);
    }
    switch (res.mode) {
    case TRMODE_ROOM:
        if (res.banners > 0) ssa_rs.start(10, 0);
        if (res.lvup) ssa_rs.start(13, 0);
        if (res.kzup) ssa_rs.start(11, 0);
        if (res.awake) ssa_rs.start(15, 0);
        break;
    case TRMODE_SINGLE:
        if (res.newrec) ssa_rs.start(8, 0);
        break;
    case TRMODE_CARAVAN: ssa_rs.start(res.win ? 17 : 19, 0); break;
    case TRMODE_VERSUS:
        for (int s : {22, 24, 25, 27}) ssa_rs.start(s, 0);
        break;
    case TRMODE_TRIATHLON:
        for (int s : {21, 24, 34, 30, 32, 29}) ssa_rs.start(s, 0);
        break;
    default: break;
    }
    ssa_rs.se_pending = 1;
    // Has to follow the choice of res.mode, because medal_place uses it to decide whether the
    // medal is in view.
    medal_build();
    SNDSePlay(40, 128, 128);
}

// The medal of the home rank, small and translucent over the dimmed scene.
void tkSubCls::medal_build() {
    static const s16 models[4] = {4086, 4087, 4085, 4088};
    // A rank outside 0 to 3 falls back to the last model, so the table is never read out of
    // bounds.
    const int r = result_rank >= 0 && result_rank < 4 ? result_rank : 3;
    res.medal = pw_aloc(nullptr, models[r], 1);
    res.medal_scale = 1.0f;
    if (res.medal == nullptr) return;
    res.medal->flag |= PW_NOCOLLI;
    _PDISP* d = res.medal->disp;
    if (d != nullptr) {
        d->scale[0] = d->scale[1] = d->scale[2] = 0.55f;
        // One above the 254 given to the mask below, so the dimming is laid down first and does
        // not darken the medal.
        if (d->mdl != nullptr) d->mdl->SetPriorityDrawXlu(255);
    }
    // the dimming behind it, drawn just before it
    const int slot = scnproc_alloc(d);
    // Without a free slot or a mask the medal stays, only without the dimming, and is first placed
    // by the next tkResultExe.
    if (slot < 0) return;
    nw4r::g3d::ScnProc* mask = nw4r::g3d::ScnProc::Construct(klvGetAllocator(0), nullptr, result_mask_draw, false, true, 0);
    if (mask == nullptr) return;
    mask->SetPriorityDrawXlu(254);
    d->attach[slot] = mask;
    medal_place();
}

// Sets up drawing with plain vertex colours: no texture, one stage that passes the colour through,
// and ordinary alpha blending. Depth is never written; the argument only decides whether it is
// tested. Vertex formats and matrices remain the caller's job.
void trGxFlatColour(bool depth) {
    GXSetNumIndStages(0);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    if (depth) GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    else GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
}

// A black quad over the whole screen at alpha 64, without depth, then the scene camera's projection
// again for the medal.
void result_mask_draw(nw4r::g3d::ScnProc*, bool opaque) {
    // The quad blends over the finished scene, so it is drawn in the translucent pass only.
    if (opaque || GXHostNoRender()) return;
    Mtx44 p;
    // Top 0, bottom 1, left 0, right 1: the corners below are fractions of the screen counted from
    // the top left, and z = -0.5 lies midway between the near and far planes.
    C_MTXOrtho(p, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx m;
    PSMTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    trGxFlatColour(false);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    static const f32 corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corner) {
        GXPosition3f32(c[0], c[1], -0.5f);
        // Red, green and blue are 0 and alpha is 0x40, so about three quarters of the scene's
        // brightness remains.
        GXColor1u32(0x00000040u);
    }
    GXEnd();
    tr7_draw_shadow_pw(1);  // the board ride's medal shadows over the dimmed scene
    if (klvsys.scn_root != nullptr) static_cast<nw4r::g3d::ScnRoot*>(klvsys.scn_root)->GetCurrentCamera().GXSetProjection();
    // G3D remembers the GX state it last set. The direct GX calls above changed that state behind
    // its back, so it must be told to load everything again.
    nw4r::g3d::G3DState::Invalidate(0x7ff);
}

// In front of the camera, a little left of and below its middle; out of view until it enters (and
// in the modes without a medal).
void tkSubCls::medal_place() {
    _PWORK* m = res.medal;
    if (m == nullptr) return;
    const f32* eye = res.cam_on ? klvwk.cam_eye : scn_cam_pos;
    // The offsets are 8 degrees in yaw and 5.8 in pitch; the medal sits 3 units from the eye along
    // that direction.
    const f32 a = klvwk.cam_yaw - 0.1396263f, p = klvwk.cam_pitch - 0.1012291f;
    f32 at[3] = {eye[0] + 3.0f * std::cos(p) * std::cos(a), eye[1] + 3.0f * std::cos(p) * std::sin(a),
                 eye[2] + 3.0f * std::sin(p)};
    const bool shown = res.mode == TRMODE_SINGLE && ssa_rs.medal_stage >= 1;
    // Hiding is done by height alone: the medal stays allocated and keeps its model.
    if (!shown) at[2] = 100.0f;
    pw_set_pos(m, at[0], at[1], at[2]);
    // Half a turn from the camera's yaw, so the medal faces the viewer.
    m->dir = klvwk.cam_yaw + 3.14159265f;
    _PDISP* d = m->disp;
    if (d == nullptr) return;
    const f32 sc = 0.55f * (shown ? res.medal_scale : 1.0f);
    d->scale[0] = d->scale[1] = d->scale[2] = sc;
    d->ang_x = 0.1f;  // a small tilt towards the camera
    // A medal without its model or its "center" node skips the turn.
    if (d->mdl == nullptr) {
        trLog("pMdl none\n");
    } else if (const nw4r::g3d::ResMdl mdl = d->mdl->GetResMdl(); !mdl.IsValid()) {
        trLog("pMdl->GetResMdl() none\n");
    } else if (nw4r::g3d::ResNode c = mdl.GetResNode("center"); !c.IsValid()) {
        trLog("node none [center]\n");
    } else {
        // The spin is kept in radians, while the node's rotation is set in degrees.
        c.SetRotate(Vec{0.0f, res.medal_spin * 57.29578f, 0.0f});
    }
    // The effect waits for stage 5, when the scale has settled. The handle stored below keeps it
    // from being created again on later calls.
    if (shown && ssa_rs.medal_stage >= 5 && res.medal_eff == 0) {
        static const char* effects[4] = {"EFFl_Platinum", "EFFl_Gold", "EFFl_Silver", "EFFl_Bronze"};
        res.medal_eff = trEffCreate(effects[result_rank & 3], 0.0f, at, 0.0f);
    }
}

// ---- Announcements ----

void tkSubCls::ann_popup(int lines) {
    // Owned by res.popup from here on and deleted in ann_step at the end phase.
    res.popup = new cPopup();
    res.popup->alloc(lines, kAnnLayer);
}

// Called after the items have been added.
void tkSubCls::ann_show() { res.popup->open(0, popup_flag); }

// A popup step's common part: true when the step has ended (popped).
bool tkSubCls::ann_step(int phase) {
    // True is returned here as well as when the popup closes. A caller that acts on the closing
    // must therefore check the phase too, or it would act twice.
    if (phase == TASK_PHASE_END) {
        delete res.popup;
        res.popup = nullptr;
        return true;
    }
    if (phase != TASK_PHASE_EXEC || res.popup == nullptr) return false;
    // Zero means the popup is still open, so it is drawn and the step stays; any other value
    // removes the step.
    if (res.popup->exec(0) == 0) {
        res.popup->draw();
        return false;
    }
    res.ann.Pop(true);
    return true;
}

void tkSubCls::kizunaresult_AnnCTrance(int phase, void* index) {
    tkSubCls* g = ptmp;
    const int i = int(reinterpret_cast<intptr_t>(index));
    if (phase == TASK_PHASE_START) {
        // The index travels inside the pointer argument, so it is a number and must not be
        // dereferenced.
        const int id = app_wk.ply_result.join_event[i];
        char line[POPUP_TEXT_SIZE];
        std::snprintf(line, sizeof line, "%s%s", MESSGet(2, id), MESSGet(2, 2));
        g->ann_popup(4);
        g->res.popup->add_item(0, line, 0);
        g->res.popup->add_item(0, MESSGet(2, 1), 0);
        g->res.popup->add_item(1, kMsgChoice, POPUP_CHOICE);
        g->ann_show();
        if (i == 0) SNDSePlay(238, 128, 128);
        return;
    }
    // Each event pushes the next one when its popup closes, so only one is on the stack at a time
    // and they appear in list order. The last one clears the count.
    if (g->ann_step(phase) && phase != TASK_PHASE_END) {
        if (i + 1 < app_wk.ply_result.join_event_num)
            g->res.ann.Push(kizunaresult_AnnCTrance, reinterpret_cast<void*>(intptr_t(i + 1)));
        else app_wk.ply_result.join_event_num = 0;
    }
}

void tkSubCls::kizunaresult_AnnWazaBrandNew(int phase, void* index) {
    tkSubCls* g = ptmp;
    if (phase == TASK_PHASE_START) {
        const WAZA_GET_INFO& e = app_wk.ply_result.waza_get[int(reinterpret_cast<intptr_t>(index))];
        char line[POPUP_TEXT_SIZE];
        g->ann_popup(6);
        // This id has one fixed message in place of the lines with the player names and the waza
        // name.
        if (e.waza_id == 407) {
            g->res.popup->add_item(0, 4936, 0);
        } else {
            // Counts the leading positive ids. Two and three have messages of their own; anything
            // less uses the single-player message.
            int n = 0;
            while (n < 3 && e.ply_id[n] > 0) n++;
            const char* names[3] = {player_name(e.ply_id[0]), player_name(e.ply_id[1]), player_name(e.ply_id[2])};
            if (n == 2) {
                trFormat(line, sizeof line, MESSGet(1, 4933), "ss", names);
                g->res.popup->add_item(0, line, 0);
            } else if (n == 3) {
                trFormat(line, sizeof line, MESSGet(1, 4935), "sss", names);
                g->res.popup->add_item(0, line, 0);
            } else {
                trFormat(line, sizeof line, MESSGet(1, 4929), "s", names);
                g->res.popup->add_item(0, line, 0);
            }
            const char* name[1] = {getWazaStr(e.waza_id)};
            trFormat(line, sizeof line, MESSGet(1, WAZIsAvatarArmed(e.waza_id) ? 4931 : 4930), "s", name);
            g->res.popup->add_item(0, line, 0);
            g->res.popup->add_item(0, 4928, 0);
        }
        g->res.popup->add_item(1, kMsgChoice, POPUP_CHOICE);
        g->ann_show();
        SNDSePlay(83, 128, 128);
        g->tr_help_set(kHelpMove);
        return;
    }
    // The result is not needed: res_announce pushes all entries of this group beforehand, so no
    // step has to start the next.
    g->ann_step(phase);
}

void tkSubCls::kizunaresult_AnnAwake(int phase, void* index) {
    tkSubCls* g = ptmp;
    if (phase == TASK_PHASE_START) {
        const AWAKE_RESULT_INFO& e = app_wk.ply_result.awake[int(reinterpret_cast<intptr_t>(index))];
        if (e.stage < 1 || e.stage > 3) {  // not produced by the lists: no popup
            g->res.ann.Pop(true);
            return;
        }
        char line[POPUP_TEXT_SIZE];
        const char* names[1] = {player_name(e.ply_id)};
        g->ann_popup(6);
        trFormat(line, sizeof line, MESSGet(1, e.stage == 1 ? 4937 : e.stage == 2 ? 4938 : 4939), "s", names);
        g->res.popup->add_item(0, line, 0);
        if (e.stage >= 2) {
            // The extra line always appears at stage 3, but at stage 2 only if there is a waza to
            // list below it.
            if (e.stage == 3 || e.waza_id[0] != 0) g->res.popup->add_item(0, 4940, 0);
            for (s16 w : e.waza_id) {
                if (w == 0) continue;
                const char* name[1] = {getWazaStr(w)};
                trFormat(line, sizeof line, MESSGet(1, WAZGetCategory(w) == 2 ? 4942 : 4941), "s", name);
                g->res.popup->add_item(0, line, 0);
            }
        }
        g->res.popup->add_item(1, kMsgChoice, POPUP_CHOICE);
        g->ann_show();
        return;
    }
    g->ann_step(phase);
}

// Runs the three groups one after another, in index order. Each call either updates the running
// group or counts down the first waiting one, then returns, so two groups never show popups
// together.
void tkSubCls::res_announce() {
    if (res.ann.entries == nullptr) {
        res.ann.Create(56);
        ptmp = this;
    }
    // A running group updates its steps; an empty stack makes it idle.
    for (int i = 0; i < 3; i++) {
        if (res.grp_state[i] != 1) continue;
        res.ann.Update();
        if (res.ann.IsEmpty()) res.grp_state[i] = 0;
        return;
    }
    for (int i = 0; i < 3; i++) {
        if (res.grp_state[i] != -1) continue;
        // Only the first waiting group counts down; those behind it keep their delay until it has
        // started.
        res.grp_delay[i] -= s32(klvwk.frame_step);
        if (res.grp_delay[i] > 0) return;
        res.grp_state[i] = 1;
        const PLAYER_RESULT_TABLES& t = app_wk.ply_result;
        if (i == 0) {
            res.ann.Push(kizunaresult_AnnCTrance, nullptr);
        } else if (i == 1) {
            for (int e = 0; e < t.waza_get_num && e < WAZA_GET_MAX; e++)
                if (t.waza_get[e].waza_id > 0) res.ann.Push(kizunaresult_AnnWazaBrandNew, reinterpret_cast<void*>(intptr_t(e)));
        } else {
            SNDSePlay(83, 128, 128);
            // Pushed from last to first so that entry 0 ends up on top of the stack.
            for (int e = (t.awake_num < AWAKE_RESULT_MAX ? t.awake_num : AWAKE_RESULT_MAX) - 1; e >= 0; e--)
                res.ann.Push(kizunaresult_AnnAwake, reinterpret_cast<void*>(intptr_t(e)));
        }
        // The long delay is for the first group only. The later ones have it cut to 1 and so
        // follow almost at once when their turn comes.
        for (int j = i + 1; j < 3; j++)
            if (res.grp_state[j] == -1) res.grp_delay[j] = 1;
        // Entries can be skipped above. If none was pushed, the group goes idle at once and the
        // next call moves on to the next group.
        if (res.ann.IsEmpty()) res.grp_state[i] = 0;
        return;
    }
    // Reached only when no group is running or waiting.
    res.ann_done = 1;
}

// ---- Medal, voice, camera ----

void tkSubCls::res_medal() {
    s8& stage = ssa_rs.medal_stage;
    // Nothing here lifts the stage from 0; until it is raised elsewhere, the medal's entry does
    // not start.
    if (stage <= 0 || res.mode == TRMODE_CARAVAN) return;
    if (stage == 1) {
        res.medal_spin = 0.0f, res.medal_speed = 0.0f;
        stage = 2, res.medal_timer = 0;
        return;
    }
    // The last stage has no end: the medal turns by one degree per unit of frames_f, wrapped at a
    // full turn so the angle stays small.
    if (stage == 6) {
        res.medal_speed = 0.0174533f;
        res.medal_spin = std::fmod(res.medal_spin + res.medal_speed * klvwk.frames_f, 6.2831853f);
        res.medal_scale = 1.0f;
        return;
    }
    res.medal_timer += s32(klvwk.frame_step);
    // Time left over at a stage's end is dropped. In stage 2 a timer of 390 passes 384, so stage 3
    // begins at 0 with scale 1.0.
    if (res.medal_timer >= kMedalLen[stage]) {
        stage = s8(stage + 1);
        res.medal_timer = 0;
    }
    res.medal_scale = medal_scale(stage, res.medal_timer);
}

void tkSubCls::res_voice() {
    // The timer stays at or below zero after it has run out, so the comment is spoken once.
    if (res.vce_timer <= 0) return;
    res.vce_timer -= s32(klvwk.frame_step);
    if (res.vce_timer > 0) return;
    int manager;
    if (res.mode == TRMODE_ROOM || res.mode == TRMODE_CARAVAN) {
        manager = getManagerToVceIdx(g_Savedata_Usr.team.manager.get());
    } else {
        const TEAM_DEF* t = getTeamDef(match_setting.team[0].team_id, match_setting.team[0].team_variant);
        // A team without a definition or a manager id gets a random voice.
        manager = t != nullptr && t->manager_id > 0 ? getManagerToVceIdx(t->manager_id) : klvRndi(0, 7);
    }
    int kind;
    // The kinds run from 4 to 8, in blocks of five per manager. Manager index 3 with rank 2 and no
    // new record gives 15 + 6 = 21.
    if (res.mode == TRMODE_CARAVAN) kind = res.win ? 4 : 7;
    else if (res.mode == TRMODE_VERSUS) kind = 4;
    else if (res.mode == TRMODE_TRIATHLON) kind = g_tri_game_idx < 2 ? 4 : 5;
    else kind = res.newrec ? 8 : 4 + result_rank;
    trFixVce(4, 5 * manager + kind);
}

// Turns the value into text first, since trFormat takes strings only. Each call adds to res.total,
// so a line must be written only once.
void tkSubCls::tkScoreLine(int k, s32 value, int mess) {
    char num[16];
    std::snprintf(num, sizeof num, "%d", int(value));
    const char* a[1] = {num};
    trFormat(res.score_text[k], sizeof res.score_text[k], MESSGet(1, mess), "d", a);
    res.score[k] = value;
    res.total += value;
}

// Call after all score lines are in, since it judges res.total. Each class has four parameters, of
// which the first three are limits: with first = 100, class 2 reads 104, 105 and 106. Reaching a
// limit exactly earns its rank, and below all three the rank is 3.
void tkSubCls::tkScoreRank(int first) {
    const int at = first + 4 * (ply_class - 1);
    result_rank = s8(res.total >= P(at) ? 0 : res.total >= P(at + 1) ? 1 : res.total >= P(at + 2) ? 2 : 3);
    result_flags |= 1;
}

void tkSubCls::tkResultCam(f32 x, f32 y) {
    const s16* rec = trGetCamParam(1);
    res.cam_on = 1;
    res.cam_trg[0] = x, res.cam_trg[1] = y, res.cam_trg[2] = f32(rec[1]) / 100.0f;
    // Lengths are stored in hundredths and angles in degrees. The sway is halved because the sine
    // swings to both sides; it stays in degrees until res_camera converts it.
    res.cam_dist = f32(rec[0]) / 100.0f;
    res.cam_pitch = f32(rec[2]) * 0.017453292f;
    res.cam_yaw = f32(rec[3]) * 0.017453292f;
    res.cam_amp = f32(rec[4]) * 0.5f;
    res.cam_period = f32(rec[5]);
    res.cam_timer = 0;
    cam_freeze = 1;
    res_camera();
}

void tkSubCls::res_camera() {
    if (!res.cam_on) return;
    std::memcpy(klvwk.cam_trg, res.cam_trg, sizeof res.cam_trg);
    klvwk.cam_dist = res.cam_dist;
    klvwk.cam_fov = 30;
    klvwk.cam_pitch = res.cam_pitch;
    // The sway is added to the fixed base yaw each time rather than to the current one, so it does
    // not drift.
    klvwk.cam_yaw = res.cam_yaw + tkCalSinVal(res.cam_period, 0.0f, res.cam_amp, res.cam_timer) * 0.017453292f;
    klvCamCalCam();
    res.cam_timer += klvwk.frame_step;
}

// ---- Leaving ----

void tkSubCls::res_decide(int kind) {
    if (kind == RES_RETURN) {
        tkMchgReturn(5);
        return;
    }
    // Blocks further input until tkResultCont clears it.
    res.decided = 1;
    pmenu_enable(1);
    // Games 0 and 1 of a triathlon lead straight to the next game; after the last one the menu
    // opens as in the other modes.
    if (res.mode == TRMODE_TRIATHLON && g_tri_game_idx < 2) {
        MCHGSet(cur_maph, g_tri_game_no[g_tri_game_idx + 1], 15);
        ret_map_bakf = 4;
        return;
    }
    tr_pause_menu();
    tr_help_set(kHelpMenu);
}

void tkSubCls::res_input() {
    // 1.
    if (!res.ann_done || res.elapsed < kWaitInput) return;
    // Room and single results also wait until the medal has reached stage 5.
    if (ssa_rs.medal_stage < 5 && res.mode < TRMODE_CARAVAN) return;
    // 2.
    if (!res.help_shown) {
        res.help_shown = 1;
        tr_help_set(res.mode == TRMODE_ROOM ? kHelpRoom : kHelpOther);
    }
    // 4. a save under way
    if (res.saving == 1) {
        // saving is 0 before the save, 1 while it runs and -1 once it is done or not needed. The
        // button pressed earlier is kept in res.stored and carried out only when the save has
        // ended.
        if (SavingInfo_IsExec()) return;
        res.saving = -1;
        res_decide(res.stored);
        return;
    }
    // 3.
    if (res.decided) return;
    KLV_PAD pad;
    tkPadInput(0, &pad);
    int kind = 0;
    if (pad.pressed & kBtnA) {
        kind = RES_MENU;
    } else if (res.mode == TRMODE_ROOM) {
        // The return button depends on the controller type, so it is read from the raw pad of the
        // first player rather than from tkPadInput.
        const int style = app_wk.user_contype[pad_no[0] & 3];
        const u32 ret = style == 1 ? 0x10000u : style == 2 ? 0x80u : kBtnA;
        if (klvwk.pad[pad_no[0] & 3].pressed & ret) kind = RES_RETURN;
    }
    if (kind == 0) return;
    SNDSePlay(85, 128, 128);
    // Versus and triathlon results are not saved, nor is anything while saving is switched off;
    // the decision then takes effect at once.
    if ((app_wk.flag & APPF_NOSAVE) || res.mode >= TRMODE_VERSUS) {
        res.saving = -1;
        res_decide(kind);
    } else if (res.saving == 0) {
        res.stored = s8(kind);
        res.saving = 1;
        SavingInfo_Start(0);
    } else {
        // The save has already been made, as after coming back from the menu, so it is not started
        // again.
        res_decide(kind);
    }
}

void tkSubCls::tkResultExe() {
    if (!res.init) {
        res_first();
        return;
    }
    // Clamped at the limit, so the counter does not keep growing while the screen stays open.
    if (res.elapsed < kWaitInput) {
        res.elapsed += s32(klvwk.frame_step);
        if (res.elapsed > kWaitInput) res.elapsed = kWaitInput;
    }
    if (!res.ann_done) res_announce();
    // The medal's scale and spin are updated before medal_place applies them. Input comes last, so
    // it sees this call's announcement and medal state.
    res_medal();
    medal_place();
    res_voice();
    res_camera();
    res_input();
}

void tkSubCls::tkResultCont() {
    // Only the decision is reset. res.saving keeps its value, so choosing again does not save
    // twice.
    res.decided = 0;
    tr_help_set(mode == TRMODE_ROOM ? kHelpRoom : kHelpOther);
}

void tkSubCls::tkResultDraw() {}
