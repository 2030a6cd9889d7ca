// Mini-game 8, the rice-bowl eating race: eaters empty bowl after bowl, pressing to build power up
// to rush bites, and cool down before the heat of eating makes them sit out.
#include "training/tr008.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

// Runs a race of up to four eaters at one table. construct registers the models and sets the
// clock; toploop places the table, eaters, bowls and spectators. loop1 then advances the flow
// before the eaters, and loop3 updates positions and draws the HUD. The shared state number steers
// chr_ctrl: below 4 it keeps resetting the race fields, at 4 it plays, above 4 it runs the finish.
// In play, presses raise power, power sets the speed of the eating cycle, and the cycle calls
// eat_bite and eat_cycle_end. Bites add heat, which the cooling animations clear, and emptied
// bowls become the score.
constexpr int kStage = 20;
constexpr int kTable = 4070, kBowl = 4071, kStackBowl = 4072, kSpoon = 4073, kCup = 4074;
constexpr int kEffects = 4;
// Timers run in units of 1/1920 second, so 32 units are a sixtieth of a second. Words multiplied
// by 32 below are therefore counts of sixtieths: 30 gives 960 units, half a second.
constexpr s32 kSec = 1920;
constexpr f32 kDeg = 0.017453292f;
constexpr u32 kBtnEat = 0x10, kBtnCool = 0x20;
// The bite falls halfway through the cycle. At speed 128 the cycle advances one animation frame
// per sixtieth, so it lasts ten of them; at speed 256 it lasts five.
constexpr f32 kBiteFrame = 5.0f, kCycle = 10.0f;  // the eating cycle, in animation frames
enum : int { ANM_WAIT = 7, ANM_EAT = 8, ANM_OVERHEAT = 9, ANM_COOL0 = 11, ANM_COOL1 = 12, ANM_COOL2 = 13, ANM_END0 = 14, ANM_END1 = 15 };

// The props by body type: 4073's offset and rotation (degrees), 4074's offset.
const f32 kProp[6][9] = {
    {-0.079552f, -0.051776f, 0.02656f, 92.987f, -37.416f, -14.876f, 0.04544f, -0.031232f, 0.0f},
    {-0.135872f, -0.090752f, 0.091328f, 94.73f, -36.657f, -26.988f, 0.107776f, -0.056384f, 0.07456f},
    {-0.06016f, -0.04992f, 0.016348f, 92.987f, -37.416f, -14.876f, 0.053696f, -0.033536f, 0.0f},
    {-0.186368f, -0.1248f, 0.053376f, 91.237f, -35.409f, -21.637f, 0.184576f, -0.066752f, 0.036032f},
    {-0.0576f, -0.034304f, 0.019264f, 92.987f, -37.416f, -14.876f, 0.046016f, -0.026688f, 0.0f},
    {-0.0576f, -0.034304f, 0.019264f, 92.987f, -37.416f, -14.876f, 0.046016f, -0.026688f, 0.0f},
};

// Turns an offset in the table's frame into world axes, with yaw in radians: at a quarter turn (1,
// 0) becomes (0, 1). Callers add the result to a seat or table position.
void rotate(f32 yaw, f32 x, f32 y, f32* ox, f32* oy) {
    *ox = x * std::cos(yaw) - y * std::sin(yaw);
    *oy = x * std::sin(yaw) + y * std::cos(yaw);
}

}  // namespace

MAPCLS_MINIGAME_008* mprg_tr008;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_008::construct(int limit) {
    const int n = tkConstructStart(393286, limit, &spectators);
    tkConstructChrs(393286, n, spectators);
    klvMcbOpen(393287);
    // Relies on the five model numbers being consecutive, 4070 to 4074; a model numbered outside
    // that run needs its own registration.
    for (int m = kTable; m <= kCup; m++) MDLRegist(m);
    tkConstructStage(kEffects, 262164, kStage);
    ShadowOffset = 0.0f;
    remain = P(925) * kSec;
    tkChrTexLoad(n);
    tkSeLoad();
    // Set here on the loader side and cleared in restore_light, so that call is needed even if
    // toploop has not run.
    app_wk.flag |= APPF_FREEZE_CHR;
}

// A display character of its own: every copy keeps its own node state (the bowls' rice).
_PWORK* MAPCLS_MINIGAME_008::create_obj(int model, f32* pos, f32 yaw) {
    // A failed allocation comes back as null, and the users of the table, bowls and stack test for
    // it, so the race can go on without a prop.
    _PWORK* pw = pw_aloc(nullptr, s16(model), 1);
    if (pw == nullptr) return nullptr;
    pw->flag |= PW_NOCOLLI;
    pw_set_pos(pw, pos[0], pos[1], pos[2]);
    pw->dir = yaw;
    if (pw->disp != nullptr) {
        pw->disp->scale[0] = pw->disp->scale[1] = pw->disp->scale[2] = 1.0f;
        pw->disp->scale2 *= 1.3f;
    }
    return pw;
}

// ---- Top loop ----

void MAPCLS_MINIGAME_008::toploop() {
    // 1. the table
    MAPCreate(kStage, false);
    // The saved pair is what restore_light puts back; lit records that the pair holds real values.
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    // Position words are in hundredths: 150 gives 1.5. The yaw word is in degrees and is added to
    // a base of 90.
    table_pos[0] = f32(P(926)) / 100.0f, table_pos[1] = f32(P(927)) / 100.0f, table_pos[2] = f32(P(928)) / 100.0f;
    table_yaw = f32(90 + P(929)) * kDeg;
    table = create_obj(kTable, table_pos, table_yaw);
    // 2. the eaters at the table's seats
    const int n = ply_num;
    // Without a table model this stays an invalid ResMdl, and the seats below fall back to
    // computed places.
    ResMdl tmdl = table != nullptr && table->disp != nullptr && table->disp->mdl != nullptr ? table->disp->mdl->GetResMdl() : ResMdl();
    for (int k = 0; k < n; k++) {
        TR008_PLY& p = ply[k];
        char name[16];
        // The table model carries a seat layout per number of participants: with three eaters, the
        // second looks for "match3_01".
        std::snprintf(name, sizeof name, "match%d_%02d", n, k);
        // The fallback row is centred on the table, 1.2 apart: three eaters sit at -1.2, 0 and
        // 1.2, four at -1.8, -0.6, 0.6 and 1.8.
        f32 off[3] = {0.0f, 1.2f * (f32(k) - f32(n - 1) / 2), 0.0f};
        ResNode seat = tmdl.IsValid() ? tmdl.GetResNode(name) : ResNode();
        if (seat.IsValid()) {
            Vec t;
            seat.GetTranslate(&t);
            off[0] = t.z, off[1] = t.x, off[2] = t.y;  // the 3D library's axes: (library y, library z, library x)
        }
        f32 rx, ry;
        // Just the horizontal part turns with the table; the height is added as it is.
        rotate(table_yaw, off[0], off[1], &rx, &ry);
        p.seat[0] = table_pos[0] + rx, p.seat[1] = table_pos[1] + ry, p.seat[2] = table_pos[2] + off[2];
        PLAYER_DEF* def = tkGetPlyDef(k);
        p.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
        if (p.pw != nullptr) {
            p.pw->flag |= PW_NOCOLLI;
            pw_set_pos(p.pw, p.seat[0], p.seat[1], p.seat[2]);
            p.pw->dir = table_yaw;
            pw_ini_anm(p.pw, ANM_WAIT, 0);
            p.anm = ANM_WAIT;
            // The props attach to the character, so they are made inside the null check.
            props(k);
        }
        f32 at[3];
        rotate(table_yaw, f32(P(930)) / 100.0f, f32(P(931)) / 100.0f, &rx, &ry);
        at[0] = p.seat[0] + rx, at[1] = p.seat[1] + ry, at[2] = p.seat[2] + f32(P(932)) / 100.0f;
        p.bowl = create_obj(kBowl, at, table_yaw);
        rotate(table_yaw, f32(P(933)) / 100.0f, f32(P(934)) / 100.0f, &rx, &ry);
        // The whole stack is created up front and hidden, bowl j standing j + 1 height steps above
        // the seat. Emptied bowls later just clear the hide flag.
        for (int j = 0; j < kStack; j++) {
            at[0] = p.seat[0] + rx, at[1] = p.seat[1] + ry;
            at[2] = p.seat[2] + f32(P(935)) / 100.0f * f32(j + 1);
            p.stack[j] = create_obj(kStackBowl, at, table_yaw);
            if (p.stack[j] != nullptr) p.stack[j]->flag |= PW_HIDE;
        }
        p.count = 0;
        // Has to follow the creation of the bowl, because refill sets the visibility of the rice
        // nodes in it.
        refill(k);
    }
    // 3. spectators behind the table
    for (int i = 0; i < spectators; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        // Spectators alternate sides while moving outwards: 0.5, -1.0, 1.5, -2.0 and so on, each
        // shifted by up to 0.25 so the row looks uneven.
        const f32 x = f32(i + 1) / 2.0f * (i % 2 ? -1.0f : 1.0f) + klvRndf(-0.25f, 0.25f);
        const f32 y = -6.0f + klvRndf(-1.0f, 1.0f);
        f32 rx, ry;
        rotate(table_yaw, x, y, &rx, &ry);
        pw_set_pos(crowd[i], table_pos[0] + rx, table_pos[1] + ry, table_pos[2]);
        crowd[i]->dir = table_yaw;
        pw_ini_anm(crowd[i], 0, 0);
    }
    // 4.
    trg[0] = table_pos[0], trg[1] = table_pos[1], trg[2] = table_pos[2] + f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    app_wk.flag |= APPF_HOME_OK;
    tkLoopTop();
    state = 0;
}

// The props in hand, moved from their rest pose by the body type's table and the size word.
void MAPCLS_MINIGAME_008::props(int k) {
    TR008_PLY& p = ply[k];
    const PLAYER_DEF* def = tkGetPlyDef(k);
    int b = def != nullptr ? int(def->body_type.get()) : 0;
    // An unexpected body type uses row 0, which keeps the index inside the six-row table.
    if (b < 0 || b > 5) b = 0;
    // The size word is in thousandths, 950 giving 0.95; zero or less counts as full size.
    const f32 size = def != nullptr && def->scale.get() > 0 ? f32(def->scale.get()) / 1000.0f : 1.0f;
    static const char* hand[2] = {"hand2R", nullptr};
    static const char* arm[2] = {"arm3L", nullptr};
    static const f32 place[7] = {0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 2; i++) {
        p.prop[i] = pw_aloc(nullptr, s16(i == 0 ? kSpoon : kCup), 1);
        _PWORK* pr = p.prop[i];
        if (pr == nullptr) continue;
        pr->flag |= PW_NOCOLLI;
        ChrAttach_Attach(p.pw, pr, const_cast<f32*>(place), i == 0 ? hand : arm, &p.attach[i], 0, nullptr);
        if (pr->disp == nullptr || pr->disp->mdl == nullptr) continue;
        ResNode node = pr->disp->mdl->GetResMdl().GetResNode(0);
        if (!node.IsValid()) continue;
        // Columns 0 to 2 hold the first prop's offset and 6 to 8 the second's; the rotation in
        // columns 3 to 5 is applied to the first prop alone.
        const f32* o = kProp[b] + (i == 0 ? 0 : 6);
        Vec t;
        node.GetTranslate(&t);
        // The offset is added to the translation the node already has, so running this twice on
        // one model would move it twice.
        node.SetTranslate(Vec{t.x + o[0] * size, t.y + o[1] * size, t.z + o[2] * size});
        if (i == 0) node.SetRotate(Vec{kProp[b][3], kProp[b][4], kProp[b][5]});
    }
}

void MAPCLS_MINIGAME_008::restore_light() {
    // Cleared before the lit test, because construct sets the flag earlier than toploop sets lit.
    app_wk.flag &= ~u32(APPF_FREEZE_CHR);
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
}

// ---- Per frame ----

void MAPCLS_MINIGAME_008::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    // The flow goes first: when the clock runs out in this call, the eaters already see state 5
    // and begin their finish in the same frame.
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    tkGalleryCtrl(crowd, spectators, 0);
    trg[0] = table_pos[0], trg[1] = table_pos[1], trg[2] = table_pos[2] + f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamExec(trg, 0);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_008::game_ctrl() {
    const s32 step = s32(klvwk.frame_step);
    switch (state) {
    case 4:
        pmenu_enable(1);
        remain -= step;
        // Clamped so that the HUD, which still reads remain after play, shows zero and not a
        // negative time.
        if (remain <= 0) remain = 0, state = 5;
        break;
    default:
        if (tkFlowCommon(&state, &sub_timer)) {
            // Scores are entered before the state becomes 7, since loop1 calls tkResultExe later
            // in this same frame.
            set_score();
            tkResultCam(table_pos[0], table_pos[1]);
            state = 7;
        }
        break;
    }
}

void MAPCLS_MINIGAME_008::set_anm(int k, int anm) {
    TR008_PLY& p = ply[k];
    p.anm = anm;
    // anm_done measures its one-second limit from here, so an animation change that skipped this
    // reset could end at once.
    p.anm_tm = 0;
    if (p.pw != nullptr) tkChgAnm(p.pw, short(anm));
}

// A one-shot animation has ended; one that reports no end is held no longer than a second.
bool MAPCLS_MINIGAME_008::anm_done(int k) {
    TR008_PLY& p = ply[k];
    return tkChkAnmEnd(p.pw) || p.anm_tm >= kSec;
}

// The bowl shows the rice of its stage: "rice_00" full, "rice_01", "rice_02", none when empty.
void MAPCLS_MINIGAME_008::bowl_show(int k) {
    _PWORK* b = ply[k].bowl;
    if (b == nullptr || b->disp == nullptr || b->disp->mdl == nullptr) return;
    ResMdl mdl = b->disp->mdl->GetResMdl();
    for (int i = 0; i < 3; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "rice_%02d", i);
        ResNode n = mdl.GetResNode(name);
        // At stage 2 the test holds for i = 1 alone; at stage 0 it holds for none of the three, so
        // the bowl looks empty.
        if (n.IsValid()) n.SetVisibility(ply[k].stage == 3 - i);
    }
}

void MAPCLS_MINIGAME_008::refill(int k) {
    // The stage is set before bowl_show, which reads it to choose the rice node.
    ply[k].stage = 3;
    ply[k].bites = P(946);
    bowl_show(k);
}

// Power from the eat presses; the cool-down request.
void MAPCLS_MINIGAME_008::eat_input(int k, u32 pressed) {
    TR008_PLY& p = ply[k];
    // Presses count while waiting or eating. During overheating and cooling they are dropped, and
    // power keeps draining.
    const bool ready = p.anm == ANM_WAIT || p.anm == ANM_EAT;
    if ((pressed & kBtnEat) && ready) {
        p.power += P(944);
        if (p.power > P(942)) p.power = P(942);
    } else {
        // A frame without an accepted eat press drains P(945) per sixtieth, scaled by the frame's
        // length. A frame with one adds power and skips the drain.
        p.power -= P(945) * s32(klvwk.frame_step) / 32;
        if (p.power < 0) p.power = 0;
    }
    if ((pressed & kBtnCool) && ready) p.cool_req = 1;
    // The gauge is a percentage of the rush threshold, not of the cap: with a threshold of 200,
    // power 150 shows 75, and power above the threshold passes 100.
    tkSetPowGage(k, P(943) > 0 ? p.power * 100 / P(943) : 0, 0);
}

// One bite: a whole stage in a rush once the aura hold has run out; the heat by the bites taken.
void MAPCLS_MINIGAME_008::eat_bite(int k) {
    TR008_PLY& p = ply[k];
    // An emptied bowl gives no bite and no heat until it is refilled.
    if (p.stage <= 0) return;
    const int b = p.power >= P(943) && p.aura_on && p.aura_hold <= 0 ? P(946) : 1;
    // A rush bite stops at the end of the current stage. With P(946) at 5 and 2 bites left, it
    // takes 2 and adds heat for 2.
    const int taken = b < p.bites ? b : p.bites;
    p.bites -= taken;
    if (p.bites <= 0) {
        p.stage--;
        bowl_show(k);
        p.bites = P(946);
    }
    p.heat += P(950) * taken;
    // The limit just sets a mark; the eater sits out when eat_cycle_end sees it, so the current
    // cycle is completed first.
    if (p.heat >= P(947)) p.heat = P(947), p.overheat = 1;
    p.bite = 1;
    trSe(304);
}

// The end of an eating cycle: an empty bowl counts and is refilled; an overheated eater sits out.
void MAPCLS_MINIGAME_008::eat_cycle_end(int k) {
    TR008_PLY& p = ply[k];
    p.bite = 0;
    if (p.stage == 0) {
        refill(k);
        // count still holds the old number here, so the first finished bowl reveals stack[0]. Past
        // 46 bowls the score goes on rising without a new bowl to show.
        if (p.count < kStack && p.stack[p.count] != nullptr) p.stack[p.count]->flag &= ~u32(PW_HIDE);
        p.count++;
        trSe(306);
    }
    if (p.overheat) {
        set_anm(k, ANM_OVERHEAT);
        // Dropping the power also lets aura_ctrl put the aura out later in this frame.
        p.power = 0;
        if (p.pw != nullptr) p.face = trEffCreate("EFF_BURNING_FACE", p.pw->dir, p.pw->pos, 1.6f);
        trSe(308);
        trChrVce(k, p.pw, 37);
        p.over_tm = P(953) * 32;
        p.over_se = P(941) * 32;
    } else if (p.power == 0) {
        set_anm(k, ANM_WAIT);
    }
}

// The aura at the rush threshold; rush bites wait for its hold to run out.
void MAPCLS_MINIGAME_008::aura_ctrl(int k) {
    TR008_PLY& p = ply[k];
    const s32 step = s32(klvwk.frame_step);
    // Falling below the threshold clears the hold as well, so climbing back has to wait through
    // the full hold again.
    if (p.power < P(943)) {
        if (p.aura != 0) trEffDestroy(p.aura), p.aura = 0;
        p.aura_on = 0, p.aura_hold = 0, p.aura_se = 0;
        return;
    }
    if (!p.aura_on) {
        p.aura_on = 1;
        if (p.pw != nullptr) p.aura = trEffCreate("EFF_AuraFull", p.pw->dir, p.pw->pos, 0.0f);
        p.aura_se = P(940) * 32;
        p.aura_hold = P(954) * 32;
        return;
    }
    if (p.aura_se > 0) {
        p.aura_se -= step;
        if (p.aura_se <= 0) p.aura_se = 0, trSe(307);
    }
    p.aura_hold = p.aura_hold > step ? p.aura_hold - step : 0;
}

void MAPCLS_MINIGAME_008::puff_ctrl(int k) {
    TR008_PLY& p = ply[k];
    if (p.heat < P(948) || p.pw == nullptr) return;
    const s32 span = P(949) - P(948);
    // r falls from 1 at P(948) to 0 at P(949), and puffs come faster as it falls: 512 units (16
    // sixtieths) apart at r = 1, 272 at 0.5, 32 at 0.
    f32 r = span > 0 ? 1.0f - f32(p.heat - P(948)) / f32(span) : 0.0f;
    if (r < 0.0f) r = 0.0f;
    p.puff_tm -= s32(klvwk.frame_step);
    if (p.puff_tm > 0) return;
    p.puff_tm = s32(480.0f * r) + 32;
    trEffCreate("EFF_Rush01", p.pw->dir, p.pw->pos, 1.6f);
    if (r < 0.6f) trEffCreate("EFF_Rush_Hot", p.pw->dir, p.pw->pos, 1.6f);
}

void MAPCLS_MINIGAME_008::chr_ctrl(int k) {
    TR008_PLY& p = ply[k];
    const s32 step = s32(klvwk.frame_step);
    p.anm_tm += step;
    // 7. before play: waiting with a full bowl; after it: the finish and no effects
    if (state < 4) {
        // These locals carry what must outlive the reset below. A new field that has to survive
        // until play starts must be saved and restored here too, or it is wiped on each frame
        // before play.
        const s32 count = p.count;
        _PWORK *pw = p.pw, *bowl = p.bowl, *pr0 = p.prop[0], *pr1 = p.prop[1];
        ChrAttachWork a0 = p.attach[0], a1 = p.attach[1];
        _PWORK* stack[kStack];
        std::memcpy(stack, p.stack, sizeof stack);
        const f32 seat[3] = {p.seat[0], p.seat[1], p.seat[2]};
        const int anm = p.anm;
        p = TR008_PLY{};
        p.pw = pw, p.bowl = bowl, p.prop[0] = pr0, p.prop[1] = pr1, p.attach[0] = a0, p.attach[1] = a1;
        std::memcpy(p.stack, stack, sizeof stack);
        std::memcpy(p.seat, seat, sizeof seat);
        p.count = count, p.anm = anm;
        if (p.anm != ANM_WAIT) set_anm(k, ANM_WAIT);
        p.stage = 3, p.bites = P(946);
        return;
    }
    if (state > 4) {
        // The first frame after play enters ANM_END0 and destroys the effect handles; zeroing them
        // prevents a second destroy.
        if (p.anm != ANM_END0 && p.anm != ANM_END1) {
            set_anm(k, ANM_END0);
            for (unsigned long* h : {&p.aura, &p.face})
                if (*h != 0) trEffDestroy(*h), *h = 0;
        } else if (p.anm == ANM_END0 && anm_done(k)) {
            set_anm(k, ANM_END1);
        }
        return;
    }
    // inputs: the pad, or the computer's rolls
    u32 pressed = 0;
    if (com_flag[k]) {
        // L picks the second word of each pair below for modes from TRMODE_CARAVAN up.
        const int L = mode >= TRMODE_CARAVAN ? 1 : 0;
        const bool cooling = p.anm == ANM_COOL0 || p.anm == ANM_COOL1 || p.anm == ANM_COOL2;
        // The words are chances per thousand per sixtieth: 50 at a step of 32 gives 5 percent, and
        // a longer step raises the chance in proportion.
        if (p.heat >= P(948) && klvRndi(0, 999) < step * P(963 + L) / 32) pressed |= kBtnCool;
        p.press_hold -= step;
        if (p.press_hold <= 0 && !cooling) {
            const bool low = p.power < P(943);
            if (klvRndi(0, 999) < step * P(low ? 955 + L : 959 + L) / 32) pressed |= kBtnEat;
            // The wait restarts whether or not the roll gave a press, so this word sets how often
            // the computer tries and the other how often it succeeds.
            p.press_hold = P(low ? 957 + L : 961 + L) * 32;
        }
    } else {
        KLV_PAD pad;
        if (tkPadInput(k, &pad) >= 0) pressed = pad.pressed;
    }
    // Runs before the switch, so a press can start the eating animation in the same frame.
    eat_input(k, pressed);
    switch (p.anm) {
    case ANM_WAIT:  // 1.
        if (p.cool_req) {
            p.cool_req = 0, p.power = 0;
            set_anm(k, ANM_COOL0);
        } else if (p.power > 0) {
            set_anm(k, ANM_EAT);
            p.cycle = 0.0f;
        }
        break;
    case ANM_EAT: {  // 2.
        // Cooling may cut in after the bite that emptied the bowl but before the cycle's end. That
        // bowl stays at stage 0 and is counted when ANM_COOL2 finishes.
        if (p.cool_req) {
            p.cool_req = 0, p.power = 0;
            set_anm(k, ANM_COOL0);
            break;
        }
        // Speed 128 is normal pace. Below the threshold it rises towards P(936): with P(936) = 192
        // and power at half the threshold, it is 160. Above it, the share is power over the cap,
        // measured from zero.
        const s32 speed = p.power < P(943) ? 128 + (P(936) - 128) * p.power / (P(943) > 0 ? P(943) : 1)
                                           : P(937) + (P(938) - P(937)) * p.power / (P(942) > 0 ? P(942) : 1);
        if (p.pw != nullptr && p.pw->disp != nullptr && p.pw->disp->anm != nullptr) p.pw->disp->anm->speed = u16(speed);
        const f32 before = p.cycle;
        p.cycle += klvwk.frames_f * f32(speed) / 128.0f;
        // Testing for the crossing gives one bite even when a step jumps past frame 5, as from 4.5
        // to 5.75.
        if (before < kBiteFrame && p.cycle >= kBiteFrame) eat_bite(k);
        if (p.cycle >= kCycle) {
            // The remainder is kept, 10.4 becoming 0.4, so fast eating loses no time between
            // cycles.
            p.cycle -= kCycle;
            eat_cycle_end(k);
        }
        break;
    }
    case ANM_OVERHEAT:  // 3.
        p.over_se -= step;
        if (p.over_se <= 0) p.over_se = P(941) * 32, trSe(308);
        p.over_tm -= step;
        if (p.over_tm <= 0) {
            if (p.face != 0) trEffDestroy(p.face), p.face = 0;
            p.power = 0;
            // Goes through the cooling animations and not straight to waiting, because the heat
            // and the overheat mark are cleared there.
            set_anm(k, ANM_COOL0);
        }
        break;
    case ANM_COOL0:  // 4.
        p.power = 0;
        if (anm_done(k)) {
            set_anm(k, ANM_COOL1);
            // Heat goes when the first cooling animation ends, not when cooling is requested, so
            // hot puffs can still appear until then.
            p.heat = 0, p.overheat = 0;
            if (p.pw != nullptr) trEffCreate("EFF_COOL_DOWN", p.pw->dir, p.pw->pos, 1.6f);
            trSe(305);
        }
        break;
    case ANM_COOL1:
        p.power = 0;
        if (anm_done(k)) set_anm(k, ANM_COOL2);
        break;
    case ANM_COOL2:
        p.power = 0;
        if (anm_done(k)) {
            if (p.stage == 0) {
                refill(k);
                if (p.count < kStack && p.stack[p.count] != nullptr) p.stack[p.count]->flag &= ~u32(PW_HIDE);
                p.count++;
                trSe(306);
            }
            p.cool_req = 0;
            set_anm(k, ANM_WAIT);
        }
        break;
    default: set_anm(k, ANM_WAIT); break;
    }
    // 5.-6.
    aura_ctrl(k);
    puff_ctrl(k);
}

void MAPCLS_MINIGAME_008::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].count, 4369);
    res.score_kind = 0;
    tkScoreRank(965);
}

void MAPCLS_MINIGAME_008::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (int k = 0; k < ply_num; k++) {
        TR008_PLY& p = ply[k];
        for (_PWORK* pw : {p.pw, p.bowl, p.prop[0], p.prop[1]})
            if (pw != nullptr) pd_update_pos(pw);
        for (_PWORK* pw : p.stack)
            if (pw != nullptr) pd_update_pos(pw);
    }
    if (table != nullptr) pd_update_pos(table);
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    // Positions above are updated regardless; a scene animation or frozen camera just holds back
    // the HUD.
    if (IsSceneAnmExec() || cam_freeze) return;
    tkHudPages();
    constexpr int layer = 4106;
    // Rounds up unless less than 320 units, a sixth of a second, remain over a whole second: 320
    // left shows 1, 319 shows 0.
    tkAnnNumb((remain + 1600) / kSec, 52, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScoreHai(k, ply[k].count, base + k, layer);
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    for (int k = 0; k < ply_num; k++) trMarkerDraw(ply[k].pw, k);
}

void mpprg_minigame_008(int step) { program<MAPCLS_MINIGAME_008, mprg_tr008, 6>(step); }
