// Special-move services of match play: the moves each player may use in this match, union moves,
// the ball effect of a special shot, experience awards, rumble, the best-placed defender and the
// hand-over of a user's control from one player to another.
#include <cmath>

#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/ball.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/waza.h"
#include "platform/endian.h"

namespace {

// Keeps two tables in match_info, each player's usable moves and his union move, both filled from
// the player's own data and stored as 0 where there is no move. The setup functions have to run
// before MP_getWazaId can give a current answer. The other services work alone: they turn the
// codes in match_info.sp_shoot into ball effect names, add parameter amounts to match results, set
// a pad's vibration timer and pick a defender. The hand-over swaps two players' user numbers
// first, then ends their timed states and restarts hero time according to the new numbers.
struct EFF_NAME {
    s32 code;
    const char* name;
};

// The row with the negative code ends the search and also supplies the name for codes that are not
// listed, so it has to stay last.
const EFF_NAME headList[] = {
    {0, "SHH_BURST_AIR"}, {1, "SHH_BURST_CARMINE"}, {2, "SHH_BURST_ELEC"}, {3, "SHH_BURST_FIRE"},
    {4, "SHH_BURST_GRASS"}, {5, "SHH_BURST_LIGHT"}, {6, "SHH_BURST_NIGHT"}, {7, "SHH_BURST_RED"},
    {8, "SHH_BURST_SKY"}, {9, "SHH_BURST_SKY_EX"}, {10, "SHH_BURST_YELLOW"}, {11, "SHH_FLARE_AIR"},
    {12, "SHH_FLARE_ELEC"}, {13, "SHH_FLARE_FIRE"}, {14, "SHH_FLARE_GRASS"}, {15, "SHH_FLARE_GRAYSCALE"},
    {16, "SHH_FLARE_HELL"}, {17, "SHH_FLARE_ICE"}, {18, "SHH_FLARE_LIGHT"}, {19, "SHH_FLARE_LIGHT_EX"},
    {20, "SHH_FLARE_NEBULA"}, {21, "SHH_FLARE_NIGHT"}, {22, "SHH_FLARE_PINK"}, {23, "SHH_FLARE_ROSE"},
    {24, "SHH_FLARE_SKY"}, {25, "SHH_FLARE_SMOG"}, {26, "SHH_FLARE_YELLOW"}, {27, "SHH_FLARE_YELLOW_EX"},
    {28, "SHH_SHARP_ELEC"}, {29, "SHH_SHARP_HEAT"}, {30, "SHH_SHARP_HELL"}, {31, "SHH_SHARP_ICE"},
    {32, "SHH_SHARP_LIGHT"}, {33, "SHH_SHARP_SKY"}, {34, "SHH_BURST_DARKFIRE"}, {35, "SHH_BURST_FIRE_EX"},
    {36, "SHH_BURST_LIGHT_EX"}, {37, "SHH_BURST_FIRE_SHORT"}, {38, "SHH_EXTRA_038"}, {39, "SHH_EXTRA_039"},
    {40, "SHH_EXTRA_040"}, {41, "SHH_EXTRA_041"}, {42, "SHH_EXTRA_042"}, {43, "SHH_EXTRA_043"}, {44, "SHH_EXTRA_044"},
    {45, "SHH_EXTRA_045"}, {46, "SHH_EXTRA_046"}, {47, "SHH_EXTRA_047"}, {48, "SHH_EXTRA_048"}, {49, "SHH_EXTRA_049"},
    {50, "SHH_EXTRA_050"}, {51, "SHH_EXTRA_051"}, {52, "SHH_EXTRA_052"}, {53, "SHH_EXTRA_053"}, {54, "SHH_EXTRA_054"},
    {55, "SHH_EXTRA_055"}, {56, "SHH_EXTRA_056"}, {57, "SHH_EXTRA_057"}, {58, "SHH_EXTRA_058"}, {59, "SHH_EXTRA_059"},
    {60, "SHH_EXTRA_060"}, {61, "SHH_EXTRA_061"}, {62, "SHH_EXTRA_062"}, {63, "SHH_EXTRA_063"}, {64, "SHH_EXTRA_064"},
    {65, "SHH_EXTRA_065"}, {66, "SHH_EXTRA_066"}, {67, "SHH_EXTRA_067"}, {68, "SHH_EXTRA_068"}, {69, "SHH_EXTRA_069"},
    {70, "SHH_EXTRA_070"}, {71, "SHH_EXTRA_071"}, {72, "SHH_EXTRA_072"}, {73, "SHH_EXTRA_073"}, {74, "SHH_EXTRA_074"},
    {75, "SHH_EXTRA_075"}, {76, "SHH_EXTRA_076"}, {77, "SHH_EXTRA_077"}, {78, "SHH_EXTRA_078"}, {79, "SHH_EXTRA_079"},
    {80, "SHH_EXTRA_080"}, {81, "SHH_EXTRA_081"}, {82, "SHH_EXTRA_082"}, {83, "SHH_EXTRA_083"}, {84, "SHH_EXTRA_084"},
    {85, "SHH_EXTRA_085"}, {86, "SHH_EXTRA_086"}, {87, "SHH_EXTRA_087"}, {88, "SHH_EXTRA_088"}, {89, "SHH_EXTRA_089"},
    {90, "SHH_EXTRA_090"}, {91, "SHH_EXTRA_091"}, {92, "SHH_EXTRA_092"}, {93, "SHH_EXTRA_093"}, {94, "SHH_EXTRA_094"},
    {95, "SHH_EXTRA_095"}, {96, "SHH_EXTRA_096"}, {97, "SHH_EXTRA_097"}, {98, "SHH_EXTRA_098"}, {99, "SHH_EXTRA_099"},
    {100, "SHH_EXTRA_100"}, {101, "SHH_EXTRA_101"}, {102, "SHH_EXTRA_102"}, {103, "SHH_EXTRA_103"},
    {104, "SHH_EXTRA_104"}, {105, "SHH_EXTRA_105"}, {106, "SHH_EXTRA_106"}, {107, "SHH_EXTRA_107"},
    {108, "SHH_EXTRA_108"}, {109, "SHH_EXTRA_109"}, {110, "SHH_EXTRA_110"}, {111, "SHH_EXTRA_111"},
    {112, "SHH_EXTRA_112"}, {113, "SHH_EXTRA_113"}, {114, "SHH_EXTRA_114"}, {115, "SHH_EXTRA_115"},
    {116, "SHH_EXTRA_116"}, {117, "SHH_EXTRA_117"}, {118, "SHH_EXTRA_118"}, {119, "SHH_EXTRA_119"},
    {120, "SHH_EXTRA_120"}, {121, "SHH_EXTRA_121"}, {122, "SHH_EXTRA_122"}, {123, "SHH_EXTRA_123"},
    {124, "SHH_EXTRA_124"}, {125, "SHH_EXTRA_125"}, {126, "SHH_EXTRA_126"}, {127, "SHH_EXTRA_127"},
    {128, "SHH_EXTRA_128"}, {129, "SHH_EXTRA_129"}, {130, "SHH_EXTRA_130"}, {131, "SHH_EXTRA_131"},
    {132, "SHH_EXTRA_132"}, {133, "SHH_EXTRA_133"}, {134, "SHH_EXTRA_134"}, {135, "SHH_EXTRA_135"},
    {136, "SHH_EXTRA_136"}, {137, "SHH_EXTRA_137"}, {138, "SHH_EXTRA_138"}, {139, "SHH_EXTRA_139"},
    {140, "SHH_EXTRA_140"}, {141, "SHH_EXTRA_141"}, {142, "SHH_EXTRA_142"}, {143, "SHH_EXTRA_143"},
    {-1, "SHH_EXTRA_144"},
};

// Codes start at 1 here, so a code of 0 is a miss. The negative row only ends the search and its
// name is not returned.
const EFF_NAME tailList[] = {
    {1, "SHB_LINE_AIR"}, {2, "SHB_LINE_ELEC"}, {3, "SHB_LINE_ELEC_EX"}, {4, "SHB_LINE_FIRE"}, {5, "SHB_LINE_GRASS"},
    {6, "SHB_LINE_GRAYSCALE"}, {7, "SHB_LINE_HELL"}, {8, "SHB_LINE_LIGHT"}, {9, "SHB_LINE_NIGHT"},
    {10, "SHB_LINE_PINK"}, {11, "SHB_LINE_RED"}, {12, "SHB_LINE_SAND"}, {13, "SHB_LINE_SKY"}, {14, "SHB_LINE_SKY_EX"},
    {15, "SHB_LINE_SKY_BEAM"}, {16, "SHB_LINE_SMOG"}, {17, "SHB_LINE_YELLOW"}, {18, "SHB_LINE_YELLOW_EX"},
    {19, "SHB_LINE_ICE"}, {20, "SHB_LINE_WATER"}, {21, "SHB_LINE_FLAME"}, {22, "SHB_LINE_FLAME_BLUE"},
    {23, "SHB_LINE_RAINBOW"}, {24, "SHB_SPIRAL_AIR"}, {25, "SHB_SPIRAL_AIR_ALT"}, {26, "SHB_SPIRAL_AIR_EX"},
    {27, "SHB_SPIRAL_BICOLOR1"}, {28, "SHB_SPIRAL_BICOLOR2"}, {29, "SHB_SPIRAL_BICOLOR3"}, {30, "SHB_SPIRAL_ELEC"},
    {31, "SHB_SPIRAL_FIRE"}, {32, "SHB_SPIRAL_FIRE_EX"}, {33, "SHB_SPIRAL_GRASS"}, {34, "SHB_SPIRAL_LIGHT"},
    {35, "SHB_SPIRAL_SKY"}, {36, "SHB_SPIRAL_TRICOLOR"},
    {-1, ""},
};

// The number of performers of a move (the move definition's halfword at byte 20).
s32 waza_union(int move) {
    // Records are 140 bytes long, so the halfword for move 3 is read at 3 * 140 + 20 = 440. Move
    // 0, a number past the table and a table not yet loaded all give 0, which callers treat like a
    // move without partners.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * move + 20));
}

// A move that the player cannot use in this match counts as none.
s16 usable(const _PWORK* p, int move) {
    if (move == 0) return 0;
    return WAZChkAvailable(p->side, p->ply_id, move, false) ? s16(move) : 0;
}

// Gives null for a missing player as well as for a side other than 0 or 1, so the award functions
// need only one test before they write.
MATCH_PLAYER_RESULT* result_of(const _PWORK* p) {
    return p != nullptr && p->side < 2 ? MatchSetting_GetPlayerResult(p->side, p->ply_id) : nullptr;
}

}  // namespace

// ---- Move tables ----

s32 MP_getWazaId(u8 gidx, int kind, int slot) {
    // A row holds eight entries: 0 to 2 for kind 0, 3 for kind 1, 4 for kind 2 and 5 to 7 for kind
    // 3. setup_waza_info writes the same layout, so the two must change together.
    const s16* w = match_info.pl_waza[gidx % MI_PLAYERS];
    switch (kind) {
    case 0: return slot >= 0 && slot <= 2 ? w[slot] : 0;
    case 1: return w[3];
    case 2: return w[4];
    case 3:
        // Slot 3 of kind 3 is the same move for everyone. It is not in the table and so never went
        // through the availability check.
        if (slot == 3) return 155;
        return slot >= 0 && slot <= 2 ? w[5 + slot] : 0;
    default: return 0;
    }
}

void setup_waza_info(u8 gidx) {
    const _PWORK* p = get_pw(u8(gidx % MI_PLAYERS));
    s16* w = match_info.pl_waza[gidx % MI_PLAYERS];
    // 1.
    for (int s = 0; s < 3; s++) w[s] = usable(p, GetPLYIDToWazID(p->ply_id, p->side, s, 0));
    // 2, 3. The first move named decides, whether or not it can be used.
    for (int k = 1; k <= 2; k++) {
        // Cleared first, because the loop below writes nothing when all three slots are empty.
        w[2 + k] = 0;
        for (int s = 0; s < 3; s++) {
            const int m = GetPLYIDToWazID(p->ply_id, p->side, s, k);
            if (m == 0) continue;
            // With slots holding 0, 57 and 60, move 57 is the one tested. If it is unusable the
            // entry becomes 0 and 60 is not tried.
            w[2 + k] = usable(p, m);
            break;
        }
    }
    // 4.
    for (int s = 0; s < 3; s++) w[5 + s] = usable(p, GetPLYIDToWazID(p->ply_id, p->side, s, 3));
}

// Rebuilds every row, so a change that touches a single player can use the overload with an index
// instead.
void setup_waza_info() {
    for (int i = 0; i < MI_PLAYERS; i++) setup_waza_info(u8(i));
}

void setup_union_shoot() {
    for (int t = 0; t < 2; t++)
        for (int n = 0; n < 11; n++) {
            const _PWORK* p = get_pw(u8(t), u8(n));
            if (p == nullptr) continue;
            const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
            // Going through s16 turns a stored value with its top bit set into a negative number,
            // which then fails the c > 0 test and counts as no union move.
            const s32 c = d != nullptr ? s32(s16(d->union_waza)) : 0;
            s32& u = match_info.union_work[p->ply_no % MI_PLAYERS].union_waza;
            // A move for two or more performers is replaced by the answer of WAZGetUnited for this
            // player. With a performer count of 0 or 1 the player's own number is kept. The
            // availability filter of the move table is not applied here.
            if (c > 0) u = waza_union(c) >= 2 ? WAZGetUnited(p->ply_id, p->side, true) : c;
            else u = 0;
        }
}

// ---- The special shot's ball effect ----

const char* MP_getShootHeadName(u8 code) {
    // The search cannot fail: it stops at the code or at the closing row, and returns that row's
    // name either way. Code 13 gives SHH_FLARE_FIRE, while 200 runs to the end and gives
    // SHH_EXTRA_144.
    const EFF_NAME* r = headList;
    while (r->code >= 0 && r->code != code) r++;
    return r->name;
}

// Unlike the head lookup, a miss is reported. Callers should go by found and not by the name;
// found may be null when the answer is not needed.
const char* MP_getShootTailName(u8 code, bool* found) {
    for (const EFF_NAME* r = tailList; r->code >= 0; r++)
        if (r->code == code) {
            if (found) *found = true;
            return r->name;
        }
    if (found) *found = false;
    return "";
}

void MP_SpShootEffectSe() {
    const MI_SP_SHOOT& s = match_info.sp_shoot;
    bool found = false;
    const char* head = MP_getShootHeadName(s.eff_head);
    const char* tail = MP_getShootTailName(s.eff_tail, &found);
    // The tail's found flag travels with its name, since the name alone does not say whether the
    // code was listed.
    BallEffectStart(true, head, tail, true, found, s.eff_arg0, s.eff_arg1);
}

// ---- Experience ----

void MP_addKizunaExp(int param, _PWORK* a, _PWORK* b) {
    MATCH_PLAYER_RESULT* ra = result_of(a);
    MATCH_PLAYER_RESULT* rb = result_of(b);
    if (ra == nullptr || rb == nullptr) return;
    const int sa = MatchSetting_GetPlyidToDef(a->side, a->ply_id);
    const int sb = MatchSetting_GetPlyidToDef(b->side, b->ply_id);
    // Both indices are checked before either result is written, so the bond grows on both sides or
    // on neither.
    if (sa < 0 || sa >= 16 || sb < 0 || sb >= 16) return;
    const s32 v = MM_getParam(param);
    // Each player's array is indexed by the other's definition slot: with a in slot 2 and b in
    // slot 5, a's entry 5 and b's entry 2 grow by the same amount.
    ra->kizuna_exp[sb] = s16(ra->kizuna_exp[sb] + v);
    rb->kizuna_exp[sa] = s16(rb->kizuna_exp[sa] + v);
}

void MP_addTPExp(int param, _PWORK* p) {
    MATCH_PLAYER_RESULT* r = result_of(p);
    if (r == nullptr) return;
    s32 v = MM_getParam(param);
    // A shot counts only from the opponent's half, and less from outside the box.
    if (param == 2617) {
        // The position test uses the team, while the result record was found through the side. A
        // shot that fails the test earns nothing at all, not a reduced amount.
        if (!MI_chkSide(p->team, 2, p->pos[1], 0.0f)) return;
        v = (p->area & PW_AREA_ATTR30) ? MM_getParam(2617) : MM_getParam(2618);
    }
    r->tp_exp = s16(r->tp_exp + v);
}

void MP_addLvExp(int param, _PWORK* p) {
    if (MATCH_PLAYER_RESULT* r = result_of(p)) r->awake_exp = s16(r->awake_exp + MM_getParam(param));
}

// ---- Rumble ----

void MP_setViberation(_PWORK* p, int kind) {
    // User numbers of 8 and above mean that no user controls the player. The hand-over below
    // relies on the same limit.
    if (p == nullptr || p->user >= 8) return;
    // Only this console's users have a pad here.
    if (p->user >= 4 || app_wk.user_vib[p->user] > 2) return;
    const int pad = app_wk.user_pad[p->user];
    if (pad < 0 || pad >= KLV_PAD_MAX) return;
    // Kind 1 sets half the time of any other kind. The timer is overwritten, so a new rumble
    // replaces the rest of a running one.
    klvwk.pad[pad].vib_timer[0] = s16(kind == 1 ? 960 : 1920);
}

// ---- The best-placed defender ----

u8 MP_selectBestDefender(u8 team, u32 exclude) {
    const _PWORK* ball = &pwk[1];
    // A copy, so that shifting the point does not move the ball itself.
    float pt[3] = {ball->pos[0], ball->pos[1], ball->pos[2]};
    // The target lies on the pitch's long axis at x = 0 and z = 0. A parameter of 5000 with a sign
    // of -1 gives y = -50, and the absolute value leaves the choice of end to dir_sign alone.
    const f32 gy = std::fabs(f32(MM_getParam(4)) / 100.0f) * match_info.dir_sign[team & 1][3];
    const f32 dx = 0.0f - pt[0], dy = gy - pt[1], dz = 0.0f - pt[2];
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Avoids dividing by zero when the ball is already at the target; the search then starts from
    // the ball's own position.
    if (d > 0.000001f) {
        pt[0] += dx / d * 3.0f;
        // The search point is 3 units from the ball towards the target, which favours defenders on
        // that side of it. From a ball at the origin and a target at y = -50 the point is y = -3.
        pt[1] += dy / d * 3.0f;
        pt[2] += dz / d * 3.0f;
    }
    return sel_near(pt, team, exclude);
}

// ---- The hand-over of a user's control ----

namespace {

void end_states(_PWORK* p, bool end_mode) {
    const int i = p->ply_no % MI_PLAYERS;
    MP_EFFECT_WORK& e = match_info.mp_eff[i];
    p->corv_power = 0.0f;
    p->corv_lv = 255;
    if (e.sp_eff_on) {
        // The effect may have ended by itself, so the handle is destroyed only while it is still
        // live. It is cleared in either case so that it cannot be used again.
        if (e.sp_eff != 0 && klvEffIsEnable(e.sp_eff)) klvEffDestroy(e.sp_eff);
        e.sp_eff = 0;
        e.sp_eff_on = 0;
        Replay_SeStop(174, e.sp_se);
    }
    const int how = end_mode ? 1 : 0;
    MP_endOffSpTime(p, how);
    MP_endDefSpTime(p, how);
    MP_endGkSpTime(p, how);
    match_info.gp_use_time[i] = 0.0f;
    match_info.ig_use_time[i] = 0.0f;
}

void end_hero(_PWORK* p) {
    p->hero_time = -1.0f;
    // A reference, so that clearing h below also clears the handle kept in match_info.
    u32& h = match_info.mp_eff[p->ply_no % MI_PLAYERS].hero_eff;
    if (h != 0 && klvEffIsEnable(h)) klvEffDestroy(h);
    h = 0;
    MP_clearFallOff(p, 0);
}

// Needs the player's new user number to be in place already, because the button is cleared for
// p->user. The time starts again in full; what the previous player had left is not carried over.
void start_hero(_PWORK* p) {
    p->hero_time = 36000.0f;
    create_herotime_effect(p);
    MI_clearButton(29, p->user);
}

}  // namespace

void MP_changeUserPw(u8 user, _PWORK* from, _PWORK* to, bool show, bool b, bool end_mode) {
    if (from == nullptr || to == nullptr) return;
    // 1.
    const u8 u = from->user;
    // Everything after the swap sees the new numbers. If the incoming player had no user, the
    // outgoing one is left without one.
    from->user = to->user;
    to->user = u;
    // 2.
    match_info.user_chg_time[user % MI_USERS] = 120.0f;
    // 3.
    match_gui_change_player(from, to, !show, b);
    // 4.
    end_states(to, end_mode);
    end_states(from, end_mode);
    // 5. Hero time follows the user.
    const bool f = from->hero_time > 0.0f, t = to->hero_time > 0.0f;
    // Both flags were read before this point because end_hero sets hero_time to -1. Both players
    // are ended before either is started, so an old effect is never mixed up with a new one.
    if (f) end_hero(from);
    if (t) end_hero(to);
    if (f) start_hero(to);
    // The outgoing player takes over the other's hero time only if a user came back to him in the
    // swap.
    if (t && from->user < 8) start_hero(from);
}

// Comparison for a qsort-style sort in descending order of the second s32 of each record: {5, 30}
// comes before {9, 10}.
int compare_per(const void* a, const void* b) {
    const s32* x = static_cast<const s32*>(a);
    const s32* y = static_cast<const s32*>(b);
    return x[1] < y[1] ? 1 : -1;
}

bool isAwakeWaza(_PWORK* p, int move) { return isWazaAwakeLevel(p->level, p->ply_id, move); }
