// The ending's 3D in the game booted in this process (once: the program boots once per process):
// the staff roll's team travels on the path's nodes and its runners change animation on the sound
// events; the photo room's team stands on the set's places with the rally's trophy; a won rally's
// championship poses the club on the stage round the trophy; leaving each program gives every
// character and model back. Pictures of the scenes are kept in build/shots/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/master.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "clubroom/clubroom.h"
#include "library/bench/bench_boot.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_eff.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuVictory.h"
#include "platform/addr.h"
#include "platform/gx/gx_host.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "scene/MenuProgram.h"
#include "scene/Photo.h"
#include "scene/StaffRoll.h"
#include "scene/mapsys.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace nw4r::g3d;

// Drawing costs ten times as much under the sanitizer: that build plays the ending undrawn and
// leaves the pictures to the normal build.
const bool kDrawn = !gametest::sanitized();

int pw_in_use() {
    int n = 0;
    for (const _PWORK& p : pwk) n += p.pchr > 0;
    return n;
}

// Frames nobody looks at are played undrawn as a --draw-shots-only run plays them (hair and capes
// still move), and the few before each picture drawn: the pictures are those of a run drawing every
// frame, byte for byte.
void draw_frames(bool on) {
    if (!kDrawn) return;
    hostOptions().drawShotsOnly = !on;  // with no --shot listed: every frame undrawn
    GXHostSetNoRender(!on);
}
constexpr int kSettle = 4;  // the frames drawn before a picture

// FRAMES frames, the last kSettle of them drawn.
void frames_to_shot(int frames) {
    for (int f = 0; f < frames; f++) {
        if (f == frames - kSettle) draw_frames(true);
        klvFrame();
    }
}

// One frame with a picture of it kept as build/shots/NAME.
void frame_shot(const char* name) {
    if (!kDrawn) {
        klvFrame();
        return;
    }
    ASSERT_TRUE(benchboot::frameShot(fs::path(GAME_BINARY_DIR) / "shots" / name)) << "no picture";
}

bool until(bool (*cond)(), int frames) {
    for (int f = 0; f < frames; f++) {
        if (cond()) return true;
        klvFrame();
    }
    return cond();
}

// The club of the save: team 1's sixteen members, two of them in the front row, one the captain.
void club_team() {
    const TEAM_DEF* t = getTeamDef(1, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->member, nullptr);
    SV_TEAM_INFO& club = g_Savedata_Usr.team;
    std::memset(&club, 0, sizeof club);
    for (int k = 0; k < 16 && t->member[k].ply_id != 0; k++) {
        club.member[k].player = u32(s32(t->member[k].ply_id));
        club.member[k].number = s32(t->member[k].number);
        club.member[k].flags = (k == 9 || k == 10 ? 0x4000 : 0) | (k == 4 ? 0x1 : 0);
    }
    club.manager = t->manager_id;
    club.coach = t->coach_id;
}

// The side's list of the won rally's last match: the club's members, those of the photo's front
// row (members 9 and 10) the key players, member 4 marked.
void rally_side() {
    const SV_TEAM_INFO& club = g_Savedata_Usr.team;
    PLAYER_DEF* list = PlyDefSideList(0);
    ASSERT_NE(list, nullptr);
    for (int k = 0; k < 16; k++) {
        const PLAYER_DEF* m = club.member[k].player != 0u ? GetPlayerDefMaster(s32(club.member[k].player.get())) : nullptr;
        std::memset(static_cast<void*>(&list[k]), 0, sizeof list[k]);
        if (m == nullptr) continue;
        list[k] = *m;
        list[k].flags = (k == 9 || k == 10 ? u32(PLYDEF_KEYMAN) : 0u) | (k == 4 ? 1u : 0u);
    }
}

// Controller 0 holds `button` for two frames from the next one (an input script of two lines).
void script_press(const char* button) {
    const long at = long(klvwk.frame_count) + 1;
    std::ostringstream script;
    script << at << " 0 " << button << '\n' << at + 2 << " 0 -\n";
    std::string err;
    ASSERT_TRUE(hostInputLoadScript(script.str(), &err)) << err;
}

bool in_staffroll() { return mapprg == mpprg_staffroll && !MCHGIsExec() && gpStaffRollWork != nullptr; }
bool in_photo() { return mapprg == mpprg_photo && !MCHGIsExec(); }
MENU_VICTORY::CMenuVictory* victory() { return MAPPRG_MENU<MENU_VICTORY::CMenuVictory>::menu(); }
bool in_victory() { return mapprg == mpprg_victory && victory() != nullptr && victory()->stage != nullptr; }
// The boot data in: the first-save program (a fresh save) waits there for its user.
bool booted() { return cur_maph == 0 && (cur_mapl == 2 || cur_mapl == 0) && !MCHGIsExec(); }

// A character's blob shadow: a draw procedure on its display record carrying the shadow record.
const SHADOW_REC* shadow_of(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return nullptr;
    for (ScnObj* o : d->attach) {
        if (o == nullptr || !o->IsDerivedFrom(ScnProc::GetTypeObjStatic())) continue;
        const auto* r = static_cast<const SHADOW_REC*>(static_cast<ScnProc*>(o)->GetUserData());
        if (r != nullptr && r->tag == SHADOW_TAG && r->enabled) return r;
    }
    return nullptr;
}

// The world position (game frame, z up) of a node of a model.
bool node_pos(_PWORK* mdl, int slot, f32 out[3]) {
    const int id = klvGetNodeID(mdl->disp, NameTblGet(ENDING_NODE_NAME + slot));
    Mtx m;
    if (id < 0 || !mdl->disp->mdl->GetScnMtxPos(m, u32(id))) return false;
    out[0] = m[2][3], out[1] = m[0][3], out[2] = m[1][3];
    return true;
}

TEST(EndingScene, TheTeamTravelsRunsAndPosesAndIsGivenBack) {
    std::vector<std::string> args = {"ending", "--headless", "--wide", "--save", benchboot::freshSave("ending_scene"),
                                     "--disc", std::string(GAME_BINARY_DIR) + "/disc", "--frames", "1000000"};
    if (!kDrawn) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;  // only the pictures below
    draw_frames(false);
    ASSERT_TRUE(until(booted, 4000)) << "the boot (at " << cur_maph << ", " << cur_mapl << ")";
    for (int f = 0; f < 30; f++) klvFrame();
    const int before = pw_in_use();
    ASSERT_NO_FATAL_FAILURE(club_team());
    match_setting.game_mode = 5;  // a rally: the photo shows the rank's trophy
    NSClubroomMenu::rally_standin.victory_rank = 3;
    MCHGSet(2, 8, 15);
    ASSERT_TRUE(until(in_staffroll, 3000));
    for (int f = 0; f < 240; f++) klvFrame();
    stStaffRollWork* w = gpStaffRollWork;
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS) << "the roll runs at 30 frames a second";

    // the team and the runners stand on their nodes of the path and the runners' path
    ASSERT_NE(w->scene_mdl, nullptr);
    ASSERT_NE(w->mdl3921, nullptr);
    ASSERT_NE(w->mdl3879, nullptr);
    EXPECT_NE(w->scn, nullptr) << "Ending_00";
    for (int p = 0; p < stStaffRollWork::kChars; p++) {
        SCOPED_TRACE(p);
        ASSERT_NE(w->chr[p], nullptr);
        f32 at[3];
        ASSERT_TRUE(node_pos(p < 11 ? w->scene_mdl : w->mdl3921, w->place[p], at));
        for (int k = 0; k < 3; k++) EXPECT_NEAR(w->chr[p]->pos[k], at[k], 1e-4f);
        EXPECT_FALSE(w->chr[p]->flag & PW_HIDE);
    }
    const f32 was[2] = {w->chr[0]->pos[0], w->chr[0]->pos[1]};
    frames_to_shot(60);
    EXPECT_GT(std::hypot(w->chr[0]->pos[0] - was[0], w->chr[0]->pos[1] - was[1]), 0.5f) << "travelling with the path";
    ASSERT_NO_FATAL_FAILURE(frame_shot("ending_staff_roll_3d.png"));
    draw_frames(false);

    // runner events bind the slot's animation object to the runner's body, from its first frame
    for (int r = 0; r < 2; r++) {
        ASSERT_NE(w->runner[r].pw, nullptr) << r;
        for (int k = 0; k < 4; k++) ASSERT_NE(w->runner[r].anm[k], nullptr) << r << "/" << k;
    }
    struct Case {
        int id, runner, anm, slot;
    } cases[] = {{103, 0, 13, 2}, {202, 1, 12, 1}, {150, 0, 10, 0}, {204, 1, 14, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ending_cb_snd_anim(nullptr, c.id, nullptr, 0);
        const STAFFROLL_RUNNER& run = w->runner[c.runner];
        EXPECT_EQ(run.anm_no, c.anm);
        EXPECT_EQ(run.slot, c.slot);
        KlvScnMdl* body = pw_get_pdisp(run.pw)->mdl;
        EXPECT_EQ(body->GetAnmObj(ANMOBJTYPE_CHR), run.anm[c.slot]);
        EXPECT_FLOAT_EQ(run.anm[c.slot]->GetFrame(), 0.0f);
        for (int f = 0; f < 5; f++) klvFrame();
        EXPECT_GT(run.anm[c.slot]->GetFrame(), 0.0f) << "playing";
    }
    EXPECT_EQ(pw_get_pdisp(w->runner[0].pw)->mdl->GetAnmObj(ANMOBJTYPE_CHR), w->runner[0].anm[0]) << "runner 0 kept its own";

    // on into the photo room: the staff roll's characters and models are given back
    gpStaffRollWork->mode.lNextMode = 4;
    ASSERT_TRUE(until(in_photo, 3000));
    EXPECT_EQ(gpStaffRollWork, nullptr);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);
    frames_to_shot(20);
    ASSERT_NO_FATAL_FAILURE(frame_shot("ending_photo_room_3d.png"));  // drawn on to the border's picture

    // the photo room: eighteen characters on the set's places, the trophy of rank 3 on its node
    ASSERT_NE(Photo_Holder(), nullptr);
    MENU_PHOTO::CMenuPhoto* ph = Photo_Holder()->menu;
    ASSERT_NE(ph->set, nullptr);
    for (int p = 0; p < MENU_PHOTO::kPlaces; p++) {
        SCOPED_TRACE(p);
        ASSERT_NE(ph->member[p].pw, nullptr);
        f32 at[3];
        ASSERT_TRUE(node_pos(ph->set, ph->slot[p], at));
        for (int k = 0; k < 3; k++) EXPECT_NEAR(ph->member[p].pw->pos[k], at[k], 1e-3f);
    }
    EXPECT_EQ(ph->slot[0], 11);
    EXPECT_EQ(ph->slot[1], 12);
    // each one's shadow lies at the height of its place (the riser's rows above the ground)
    int raised = 0;
    for (int p = 0; p < MENU_PHOTO::kPlaces; p++) {
        const SHADOW_REC* r = shadow_of(ph->member[p].pw);
        ASSERT_NE(r, nullptr) << "shadow of " << p;
        EXPECT_NEAR(r->offset, ph->member[p].pw->pos[2] + 0.02f, 0.02f) << p;
        raised += ph->member[p].pw->pos[2] > 0.1f;
    }
    EXPECT_GT(raised, 0) << "the riser's rows";

    // the pose sets are read as one group, each of them whoever wears it
    for (int id = MENU_PHOTO::kPoseAnmFirst; id <= MENU_PHOTO::kPoseAnmLast; id++) {
        ASSERT_LT(id, app_wk.anmdt_num);
        EXPECT_TRUE(ANMGet(id)->flags & RESF_LOADED) << "pose set " << id;
    }
    // the coach and the manager are supporters: counted apart, their heads read with the bodies
    int supporters = 0;
    for (int p = 0; p < MENU_PHOTO::kPlaces; p++) {
        SCOPED_TRACE(p);
        const PLAYER_DEF& d = ph->def[p];
        supporters += ChkPlyIDToSupporter(d.ply_id);
        EXPECT_TRUE(MDLIsRegist(d.body_mdl));
        EXPECT_TRUE(MDLIsRegist(d.face_mdl[0]));
    }
    EXPECT_TRUE(ChkPlyIDToSupporter(ph->def[16].ply_id));
    EXPECT_TRUE(ChkPlyIDToSupporter(ph->def[17].ply_id));
    EXPECT_EQ(ph->supporters, supporters);
    EXPECT_EQ(ph->trophy_mdl, MENU_PHOTO::m_sTrophyTable[3]);
    ASSERT_NE(ph->trophy, nullptr);
    ResNode fx = ph->trophy->disp->mdl->GetResMdl().GetResNode(MENU_PHOTO::m_sEffectTable[3]);
    ASSERT_TRUE(fx.IsValid());
    EXPECT_FALSE(fx.IsVisible()) << "the shown trophy's effect node";
    f32 tpos[3];
    {
        ResNode n = ph->set->disp->mdl->GetResMdl().GetResNode(MENU_PHOTO::kTrophyNode);
        ASSERT_TRUE(n.IsValid());
        Vec t;
        n.GetTranslate(&t);
        tpos[0] = t.z, tpos[1] = t.x, tpos[2] = t.y;
    }
    for (int k = 0; k < 3; k++) EXPECT_NEAR(ph->trophy->pos[k], tpos[k], 1e-4f);
    EXPECT_NE(map_wk.disp, nullptr) << "the rally's stadium";

    // the script's flash and the photo's border are the child's two animations
    ASSERT_NE(ph->child, nullptr);
    static MENU_PHOTO::CMenuPhoto* cur;
    cur = ph;
    ASSERT_TRUE(until([] { return cur->event >= 4; }, 600)) << "the flash";
    EXPECT_TRUE(ph->child->bVisible);
    EXPECT_EQ(ph->child->lAnime, 0);
    EXPECT_TRUE(ph->child->IsExec(0));
    ASSERT_NO_FATAL_FAILURE(frame_shot("ending_photo_room_flash.png"));
    ASSERT_TRUE(until([] { return cur->event >= 6; }, 600)) << "the border";
    EXPECT_EQ(ph->child->lAnime, 1);
    for (int f = 0; f < 10; f++) klvFrame();
    ASSERT_NO_FATAL_FAILURE(frame_shot("ending_photo_room_border.png"));
    draw_frames(false);

    // leaving: the photo room's characters, trophy, set and map are given back
    ASSERT_TRUE(until([] { return mapprg != mpprg_photo && !MCHGIsExec(); }, 6000));
    EXPECT_EQ(map_wk.disp, nullptr);
    EXPECT_LE(pw_in_use(), before) << "every character of the ending freed";
    fs::remove_all(fs::temp_directory_path() / ("ending_scene_" + std::to_string(getpid())));
}

TEST(EndingScene, AWonRallyPosesTheClubRoundTheTrophyAndLeadsOnToThePhotoRoom) {
    using MENU_VICTORY::CMenuVictory;
    std::vector<std::string> args = {"ending", "--headless", "--wide", "--save", benchboot::freshSave("championship_scene"),
                                     "--disc", std::string(GAME_BINARY_DIR) + "/disc", "--frames", "1000000"};
    if (!kDrawn) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;
    draw_frames(false);
    ASSERT_TRUE(until(booted, 4000)) << "the boot (at " << cur_maph << ", " << cur_mapl << ")";
    for (int f = 0; f < 30; f++) klvFrame();
    const int before = pw_in_use();
    ASSERT_NO_FATAL_FAILURE(club_team());
    ASSERT_NO_FATAL_FAILURE(rally_side());
    match_setting.game_mode = 5;
    NSClubroomMenu::rally_standin.victory = 1;
    NSClubroomMenu::rally_standin.victory_rank = 2;
    MCHGSet(2, 22, 15);
    ASSERT_TRUE(until(in_victory, 3000));
    CMenuVictory* v = victory();

    // the key players in places 0 and 1, the lower id first; eleven on the stage's places
    const SV_TEAM_INFO& club = g_Savedata_Usr.team;
    const s32 keys[2] = {s32(club.member[9].player.get()), s32(club.member[10].player.get())};
    EXPECT_EQ(v->plyId[0], std::min(keys[0], keys[1]));
    EXPECT_EQ(v->plyId[1], std::max(keys[0], keys[1]));
    EXPECT_EQ(v->marked, 6) << "member 4, the fifth of the others";
    bool taken[MENU_VICTORY::PLAYERS] = {};
    for (int p = 0; p < MENU_VICTORY::PLAYERS; p++) {
        SCOPED_TRACE(p);
        ASSERT_NE(v->chr[p], nullptr);
        ASSERT_GE(v->stagePos[p], 0);
        EXPECT_FALSE(taken[v->stagePos[p]]) << "one player a place";
        taken[v->stagePos[p]] = true;
        f32 at[3];
        ASSERT_TRUE(node_pos(v->stage, v->stagePos[p], at));
        for (int k = 0; k < 3; k++) EXPECT_NEAR(v->chr[p]->pos[k], at[k], 1e-3f);
        EXPECT_GT(v->chr[p]->pos[2], 0.2f) << "on the stage, not the ground";
        // posed from its body type's set, read with the players
        const int set = CMenuVictory::anmid_tbl[v->def[p].body_type];
        ASSERT_LT(set, app_wk.anmdt_num);
        EXPECT_TRUE(ANMGet(set)->flags & RESF_LOADED) << "pose set " << set;
        EXPECT_EQ(v->def[p].team_id, Ending_ClubTeam());
        EXPECT_EQ((v->def[p].flags & 1u) != 0, p == v->marked);
    }
    EXPECT_EQ(v->stagePos[0], 0);
    EXPECT_EQ(v->stagePos[1], 1);
    // the rank's trophy, hidden on its place; the camera from the game parameters
    EXPECT_EQ(v->trophyModel, CMenuVictory::m_sTrophyTable[2]);
    ASSERT_NE(v->trophy, nullptr);
    ASSERT_LT(v->events, 4) << "the timeline has only begun";
    EXPECT_TRUE(v->trophy->flag & PW_HIDE);
    {
        ResNode n = v->stage->disp->mdl->GetResMdl().GetResNode("Pos_Trophy");
        ASSERT_TRUE(n.IsValid());
        Vec t;
        n.GetTranslate(&t);
        EXPECT_NEAR(v->trophy->pos[0], t.z, 1e-4f);
        EXPECT_NEAR(v->trophy->pos[1], t.x, 1e-4f);
        EXPECT_NEAR(v->trophy->pos[2], t.y, 1e-4f);
    }
    for (int k = 0; k < 3; k++) EXPECT_NEAR(klvwk.cam_eye[k], GameParam(MENU_VICTORY::CAMERA_WORD + k) / 1000.0f, 1e-4f);
    EXPECT_NEAR(klvwk.cam_dist, GameParam(MENU_VICTORY::CAMERA_WORD + 4) / 1000.0f, 1e-4f);
    EXPECT_LT(klvwk.cam_trg[0], klvwk.cam_eye[0]) << "looking back along x, at the stage";
    EXPECT_NEAR(klvwk.cam_trg[0], v->trophyPos[0], 2.5f);

    // the timeline shows the trophy, turns it, then plays its second animation with the gleam; the
    // shine stays on the trophy's root node
    static CMenuVictory* cur;
    cur = v;
    ASSERT_TRUE(until([] { return cur->events >= 4; }, 600));
    EXPECT_FALSE(v->trophy->flag & PW_HIDE);
    ASSERT_TRUE(until([] { return cur->events >= 10; }, 600));
    KlvScnMdl* tm = v->trophy->disp->mdl;
    EXPECT_NE(tm->GetAnmObj(ANMOBJTYPE_CHR), nullptr);
    EXPECT_NE(tm->GetAnmObj(ANMOBJTYPE_TEXSRT), nullptr) << "the gleam";
    if (klvEffIsInit()) {
        EXPECT_TRUE(klvEffIsEnable(v->effect)) << "the shine";
        for (int f = 0; f < 3; f++) klvFrame();
        const int root = klvGetNodeID(v->trophy->disp, "root");
        ASSERT_GE(root, 0);
        Mtx at;
        ASSERT_TRUE(tm->GetScnMtxPos(at, u32(root)));
        // it stands on the node every frame, turned as the node was when the frame began
        const nw4r::ef::Effect* e = klvPtr<nw4r::ef::Effect>(v->effect);
        for (int r = 0; r < 3; r++) {
            EXPECT_NEAR(e->GetRootMtx()[r][3], at[r][3], 1e-4f);
            for (int c = 0; c < 3; c++) EXPECT_NEAR(e->GetRootMtx()[r][c], at[r][c], 0.15f);
        }
    }
    frames_to_shot(20);
    ASSERT_NO_FATAL_FAILURE(frame_shot("championship_stage_3d.png"));
    draw_frames(false);

    // OK, the wait, then the photo room; the stage's characters and models are given back
    ASSERT_NO_FATAL_FAILURE(script_press("A"));
    ASSERT_TRUE(until(in_photo, 600));
    EXPECT_EQ(cur_mapl, 23);
    ASSERT_NE(Photo_Holder(), nullptr);
    EXPECT_EQ(Photo_Holder()->menu->trophy_mdl, CMenuVictory::m_sTrophyTable[2]);
    ASSERT_TRUE(until([] { return mapprg != mpprg_photo && !MCHGIsExec(); }, 6000));
    EXPECT_LE(pw_in_use(), before) << "every character freed";
    fs::remove_all(fs::temp_directory_path() / ("championship_scene_" + std::to_string(getpid())));
}

}  // namespace
