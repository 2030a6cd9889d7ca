// The training opening: the scene animation's camera flight with the start panels, the triathlon
// overview and turn panels, and the captions of start, finish and miss.
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/match_gui.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tkSubCls.h"

using namespace nw4r::g3d;

namespace {

constexpr u32 kA = 0x10;
constexpr s32 kSecond = 1920, kPanelWait = 640, kEndWait = 480;
// These bits are set together when the scene animation starts and cleared together when the flight
// is over.
constexpr u32 kScnFlags = 0x00040000u | 0x20u;

}  // namespace

// ---- Captions ----

void tkSubCls::tkOpeningStart() {
    match_gui_telop_phase_start(mode == TRMODE_ROOM ? 100 : 120);
    // Raised with the caption; tkFlowCommon holds its state until this is back at 0.
    telop = 1;
}
bool tkSubCls::tkOpeningExec() const { return telop != 0; }
void tkSubCls::tkTelopFinish() {
    // The finish caption runs once, so repeated calls do not restart it.
    if (finish_telop) return;
    finish_telop = 1;
    match_gui_telop_phase_start(mode == TRMODE_ROOM ? 110 : 130);
    telop = 1;
}
void tkSubCls::tkTelopMiss() {
    match_gui_telop_phase_start(560);
    telop = 1;
}
bool tkSubCls::IsTelopRun() const { return telop != 0; }

// ---- Scene animation ----

AnmScnRes* tkSubCls::scene_anm() const { return static_cast<AnmScnRes*>(scn_anm); }

void tkSubCls::tkSceneAnmStart(int plain) {
    // 1.
    char name[16];
    // The names count from 1 while game counts from 0: game 3 looks up "TR004_start".
    std::snprintf(name, sizeof name, "TR%03d_start", game + 1);
    ResFile file(scn_res);
    ResAnmScn res = file.IsValid() ? file.GetResAnmScn(name) : ResAnmScn();
    if (!res.IsValid()) app_err_prt("GetResAnmScn err");
    // 2.
    u32 size = 0;
    AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, res);
    if (a == nullptr) app_err_prt("GetResAnmScn err");
    a->SetFrame(0.0f);
    a->SetUpdateRate(1.0f);
    a->SetPlayPolicy(PlayPolicy_Loop);
    scn_anm = a;
    // Mode 1 is advanced by tkSceneAnmExec. Mode 2 is ignored there, so a plain start runs no
    // panels and does not return to 0 through that method.
    scn_mode = plain ? 2 : 1;
    // 3.
    scn_anm_save = app_wk.scn_anm;
    app_wk.scn_anm = a;
    scn_frame = u32(res.GetNumFrame());
    app_wk.flag |= kScnFlags;
    app_wk.flag &= ~0x40u;
    // 4.
    scn_state = 0;
    scn_timer = 0;
    ssa_he.mess = mode == TRMODE_ROOM ? 815 : 816;
}

int tkSubCls::IsSceneAnmExec() const { return scn_mode; }

void tkSubCls::tkSceneAnmGetCam() {
    AnmScnRes* a = scene_anm();
    if (a == nullptr) return;
    CameraAnmResult r{};
    if (!a->GetCameraResult(&r, 0)) app_err_prt("AnmScnRes::GetCamera err");
    // library frame (x, y on the ground, z up) from the 3D library's (z, x, y)
    scn_cam_pos[0] = r.pos.z, scn_cam_pos[1] = r.pos.x, scn_cam_pos[2] = r.pos.y;
    scn_cam_trg[0] = r.aim.z, scn_cam_trg[1] = r.aim.x, scn_cam_trg[2] = r.aim.y;
}

void tkSubCls::scene_release() {
    AnmScnRes* a = scene_anm();
    if (a == nullptr) return;
    // Both places that may still refer to the animation, the scene root and app_wk, are detached
    // before Destroy; otherwise they would keep a dangling pointer.
    if (klvGetScnRoot() != nullptr && klvGetScnRoot()->GetAnmScn() == a) klvGetScnRoot()->RemoveAnmScn();
    if (app_wk.scn_anm == a) app_wk.scn_anm = nullptr;
    a->Destroy();
    scn_anm = nullptr;
}

// Runs the opening as a chain of states: the bands (0), the overview in a triathlon's first round
// (1), a pause (2), the start panel (3), the turn panel if anyone has a turn (4 and 5), the bands'
// exit (9) and the release (10). States 1, 3 and 5 wait for the button, the others for scn_timer
// or nothing.
void tkSubCls::tkSceneAnmExec() {
    if (scn_mode != 1) return;
    tkSceneAnmGetCam();
    KLV_PAD pad;
    tkPadInput(0, &pad);
    const bool A = (pad.pressed & kA) != 0;
    const s32 step = s32(klvwk.frame_step);
    const bool tri = mode == TRMODE_TRIATHLON;
    switch (scn_state) {
    case 0:
        scn_timer += step;
        if (scn_timer < kSecond) break;
        ssa_rt.start(1, 0);
        ssa_rt.start(4, 0);
        scn_timer = 0;
        if (tri && g_tri_game_idx == 0) {
            ssa_to.start(1, 0);
            ssa_he.mess = 7530;
            ssa_he.start(1, 0);
            SNDSePlay(322, 128, 128);
            scn_state = 1;
        } else {
            scn_state = 2;
        }
        break;
    case 1:
        if (!A) break;
        // The entry and loop slots are ended before the exit slot starts. end2 also clears slot
        // 3's running mark, without which start would ignore the request if it were still set.
        ssa_to.end2(1, 3);
        ssa_to.start(3, 0);
        ssa_he.end2(1, 3);
        ssa_he.start(3, 0);
        scn_timer = 0;
        scn_state = 2;
        break;
    case 2:
        scn_timer += step;
        if (scn_timer < kPanelWait) break;
        ssa_st.start(1, 0);
        ssa_he.mess = mode == TRMODE_ROOM ? 815 : 7509;
        ssa_he.start(1, 0);
        scn_state = 3;
        break;
    case 3:
        if (!A) break;
        ssa_st.end2(1, 3);
        ssa_st.start(3, 0);
        ssa_he.end2(1, 3);
        ssa_he.start(3, 0);
        scn_timer = 0;
        scn_state = 9;
        if (tri) {
            // Lists in ascending order the participants assigned to this round. If there are none,
            // the state stays at 9 and the turn panel is skipped.
            tri_turn_num = 0;
            for (int k = 0; k < ply_num; k++)
                if (g_tri_ply_atc[k] == g_tri_game_idx) tri_turn[tri_turn_num++] = s8(k);
            if (tri_turn_num > 0) scn_state = 4;
        }
        break;
    case 4:
        scn_timer += step;
        if (scn_timer < kPanelWait) break;
        // Must come before the slots start, because it clears the window parts and positions they
        // are about to collect.
        ssa_rs.set_atc_mode(tri_turn_num);
        for (int s : {2, 4, 21}) ssa_rs.start(s, 0);
        ssa_to.start(4, 0);
        ssa_he.mess = 7510;
        ssa_he.start(1, 0);
        SNDSePlay(235, 128, 128);
        scn_state = 5;
        break;
    case 5:
        if (!A) break;
        // Slots 1 to 35 are all of the result player's slots, so nothing of the turn panel is left
        // when the mode goes back to 0.
        ssa_rs.end2(1, 35);
        ssa_rs.set_atc_mode(0);
        ssa_to.end2(4, 6);
        ssa_to.start(6, 0);
        ssa_he.end2(1, 3);
        ssa_he.start(3, 0);
        scn_timer = 0;
        scn_state = 9;
        break;
    case 9:
        ssa_rt.end2(1, 6);
        ssa_rt.start(3, 0);
        ssa_rt.start(6, 0);
        ssa_rs.set_atc_mode(0);
        scn_timer = 0;
        scn_state = 10;
        break;
    case 10:
        scn_timer += step;
        if (scn_timer < kEndWait) break;
        // The release clears app_wk.scn_anm if it still names this animation, so the saved pointer
        // is put back afterwards.
        scene_release();
        app_wk.scn_anm = static_cast<AnmScn*>(scn_anm_save);
        app_wk.flag &= ~kScnFlags;
        tr_ball_se_enb = 1;
        // IsSceneAnmExec now reports 0, which lets tkFlowCommon leave state 1.
        scn_mode = 0;
        break;
    default: break;
    }
}

// Drives the phases shared by the games: 0 to 3 are the opening and the start caption, 5 and 6 the
// finish. State 4 does nothing here; it lasts until something outside this switch, such as
// tkFlowCountdown, sets 5. The result is true just in state 6, once the finish caption has ended.
bool tkSubCls::tkFlowCommon(s8* state, s32* sub_timer) {
    switch (*state) {
    case 0:
        tkSceneAnmStart(0);
        *state = 1;
        break;
    case 1:
        if (IsSceneAnmExec() == 0) *state = 2;
        break;
    case 2:
        if (sub_timer != nullptr) *sub_timer = 0;
        tkOpeningStart();
        *state = 3;
        break;
    case 3:
        if (tkOpeningExec()) break;
        trSe(36);
        *state = 4;
        break;
    case 5:
        pmenu_enable(0);
        trSe(39);
        tkTelopFinish();
        tkClearGage();
        tkClearBgm();
        *state = 6;
        break;
    case 6: return !IsTelopRun();
    default: break;
    }
    return false;
}

// Counts the remaining time down and, on reaching zero, moves the flow to its finish state and
// returns true. The rest is clamped: 10 left with a step of 32 ends at 0, not -22.
bool tkSubCls::tkFlowCountdown(s8* state, s32* remain) {
    pmenu_enable(1);
    *remain -= s32(klvwk.frame_step);
    if (*remain > 0) return false;
    *remain = 0;
    *state = 5;
    return true;
}

void tkSubCls::tkHudPages() {
    // Entries 2 and 3 are copied from 34 and 35, so those have to be filled before this is called.
    tpage_map[0] = 136, tpage_map[1] = 137, tpage_map[2] = tpage_map[34], tpage_map[3] = tpage_map[35], tpage_map[4] = -1;
}
