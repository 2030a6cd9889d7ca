// The championship screen: the players and their places on the stage, the poses, the trophy, the
// manager's voice, the camera, the event timeline and the way on to the photo room.
#include "menu/MenuVictory.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "app/file_res.h"
#include "app/master.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "chara/Facial.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuText.h"
#include "platform/nw4r/g3d/g3d.h"
#include "scene/Photo.h"
#include "ui/HelpBar.h"
#include "ui/UtilityKit.h"

namespace MENU_VICTORY {

// A zero closes this table, and OnDatset's registration loop stops there. The nine entries before
// it are the valid indices 0 to 8, the same bound that guards trophyModel; index 3, for example,
// gives 3882.
const s32 CMenuVictory::m_sTrophyTable[10] = {3880, 3885, 3881, 3882, 3884, 3886, 3887, 3883, 3888, 0};
// Row i belongs to entry i of kManager in ChooseVoice, so the two tables must keep the same order
// and length.
const s32 CMenuVictory::m_sVoiceTable[8][2] = {{4497, 4503}, {4575, 4584}, {4228, 4234}, {4348, 4354},
                                                {6705, 6711}, {6719, 6725}, {6733, 6739}, {4452, 4458}};
// Indexed by body_type 0 to 5: type 2 gives pose set 90 and type 3 gives 89. BuildDefs checks the
// range before reading it.
const s32 CMenuVictory::anmid_tbl[6] = {87, 88, 90, 89, 91, 92};
// Turns the place chosen in Placement into the number of a stage node. From place 2 on it runs
// backwards: place 2 stands on node 10 and place 10 on node 2.
const s32 CMenuVictory::place_order[PLAYERS] = {0, 1, 10, 9, 8, 7, 6, 5, 4, 3, 2};

namespace {

constexpr int TASKS = 5;
constexpr int FADE_FRAMES = 15;
constexpr int WAIT_FRAMES = 30;
constexpr int BGM_VICTORY = 97;
constexpr int SE_TROPHY = 226;
constexpr int VOICE_CH = 0;
constexpr u32 APP_NO_PLAYERS = 0x10000000u;
constexpr int LARGE_POSES = 10, SMALL_POSES = 3;
constexpr int EFFECTS = 6;
constexpr int FACE = 20;
constexpr u32 KIT_BLOCK = 0x20000, SECOND_KIT = 0x100;
constexpr f32 CONFETTI_HEIGHT = 2.5f;
constexpr const char* TROPHY_NODE = "Pos_Trophy";
constexpr const char* SHINE_NODE = "root";
constexpr int CAPTION_FILES[3] = {33977, 33975, 33976};  // by animation
constexpr int PROMPT_SIZE = 75;
constexpr u32 SSA_ONCE = SSA_KEEP | SSA_WIDE, SSA_LOOPED = SSA_LOOP | SSA_WIDE;

CMenuVictory* self(void* w) { return static_cast<CMenuVictory*>(w); }

// First task to run, since Init pushes it last. It holds the caption in its waiting loop and gives
// way to AlgoLoop once the fade is no longer busy.
void AlgoStart(int phase, void* w) {
    if (phase == TASK_PHASE_START) {
        if (appFadeIsBusy()) appFadeIn(FADE_FRAMES);
        self(w)->SetAnime(CAPTION_WAIT, SSA_LOOPED);
    }
    if (phase == TASK_PHASE_EXEC && !appFadeIsBusy()) self(w)->pTask->Pop(false);
}

// Main task: moves the caption from its entrance to its standing loop, then waits for the OK
// button.
void AlgoLoop(int phase, void* w) {
    CMenuVictory* v = self(w);
    if (phase != TASK_PHASE_EXEC) return;
    // The lAnime test makes this a single step: once CAPTION_STAND is set the condition fails, so
    // the loop isn't restarted on later frames.
    if (!v->captionHidden && v->lAnime == CAPTION_IN && v->SlotEnded(CAPTION_IN)) v->SetAnime(CAPTION_STAND, SSA_LOOPED);
    // The button isn't read until the whole timeline has fired, so OK can't cut the ceremony
    // short.
    if (v->events < EVENTS) return;
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        v->pTask->Pop(false);
    }
}

// The last 30 frames before the photo room.
s32 s_wait = 0;
void AlgoWait(int phase, void* w) {
    // Time is counted in 1/32 frames, as in RunTimeline: 30 frames are 960 units, and a frame_step
    // of 32 uses them up in 30 updates.
    if (phase == TASK_PHASE_START) s_wait = WAIT_FRAMES * 32;
    if (phase != TASK_PHASE_EXEC) return;
    s_wait -= klvwk.frame_step;
    if (s_wait <= 0) self(w)->pTask->Pop(false);
}

}  // namespace

CMenuVictory::CMenuVictory() : CModeScreen(3) {
    for (s32& i : plyId) i = 0;
    for (s32& v : plyValue) v = 0;
    // -1 means no place on the stage; 0 is a real node number, so it can't serve as the empty
    // value. The same holds for pose, where 0 is a real pose.
    for (s32& s : stagePos) s = -1;
    for (s32& p : pose) p = -1;
    // Slots whose event has not fired yet read 0xFF; RunTimeline overwrites them one by one.
    std::memset(eventKind, 0xFF, sizeof eventKind);
    marked = -1;
    trophyIndex = secondValue = 0;
    trophyModel = 0;
    voice = -1;
    clock = events = 0;
    captionHidden = 1;
    trophyShown = 0;
    noPlayers = 0;
    std::memset(static_cast<void*>(def), 0, sizeof def);
    for (_PWORK*& c : chr) c = nullptr;
    stage = trophy = nullptr;
    trophyPos[0] = trophyPos[1] = trophyPos[2] = 0.0f;
    blink = nullptr;
    effect = burst[0] = burst[1] = 0;
    savedMode = 0;
    savedLight[0] = savedLight[1] = savedLight[2] = 0.0f;
    savedAmbient = 0;
    back = nullptr;
    captionPages = 0;
    backPage = -1;
}

// After OnExit this finds cleared handles and null pointers, so the second release does nothing.
// If OnExit never ran, the release happens here.
CMenuVictory::~CMenuVictory() {
    ReleaseScene();
    ReleaseSprites();
    delete blink;
}

// Key players (role bit 14) take places 0-1, the others the next of 2-10; the lower id first.
void CMenuVictory::ChoosePlayers() {
    const PLAYER_DEF* list = PlyDefSideList(0);
    // Ordinary players start at 2 even if there are fewer than two key players. With a single one,
    // place 1 keeps id 0 and stays empty.
    int keys = 0, next = 2;
    for (int i = 0; i < 16 && list != nullptr; i++) {
        const int id = s32(list[i].ply_id);
        if (id <= 0) continue;
        const u32 role = u32(list[i].flags);
        int place = -1;
        if ((role & PLYDEF_KEYMAN) && keys < 2) place = keys++;
        else if (next < PLAYERS) place = next++;
        if (place < 0) continue;
        plyId[place] = id;
        plyValue[place] = s32(list[i].position);
        if (role & 0x1u) marked = place;
    }
    // Puts the lower id first: ids 40 and 12 become 12 and 40. Values and the marked place must
    // move along, or the mark would end up on the other player.
    if (plyId[1] != 0 && plyId[1] < plyId[0]) {
        std::swap(plyId[0], plyId[1]);
        std::swap(plyValue[0], plyValue[1]);
        if (marked == 0 || marked == 1) marked = 1 - marked;
    }
}

// Places 0 and 1 keep theirs; body types 1 and 3 fill from place 2 up, the others from 10 down.
void CMenuVictory::Placement() {
    // Works on places, not node numbers, and translates at the end. If place 2 has body type 0 and
    // place 3 has type 1, the first takes place 10 (node 2) and the second place 2 (node 10).
    bool taken[PLAYERS] = {};
    int place[PLAYERS];
    for (int p = 0; p < PLAYERS; p++) place[p] = -1;
    for (int p = 0; p < 2; p++)
        if (plyId[p] != 0) {
            place[p] = p;
            taken[p] = true;
        }
    for (int p = 2; p < PLAYERS; p++) {
        if (plyId[p] == 0) continue;
        const PLAYER_DEF* d = GetPlayerDefMaster(plyId[p]);
        // A player without a master record counts as body type 0 and so fills from place 10 down.
        const int body = d != nullptr ? s32(d->body_type) : 0;
        if (body == 1 || body == 3) {
            for (int q = 2; q < PLAYERS && place[p] < 0; q++)
                if (!taken[q]) place[p] = q;
        } else {
            for (int q = PLAYERS - 1; q >= 2 && place[p] < 0; q--)
                if (!taken[q]) place[p] = q;
        }
        if (place[p] >= 0) taken[place[p]] = true;
    }
    // Empty places get -1, which CreateScene tests before it looks up a node name.
    for (int p = 0; p < PLAYERS; p++) stagePos[p] = place[p] >= 0 ? place_order[place[p]] : -1;
}

// Each player draws a pose from the pool of its group and body type.
void CMenuVictory::InitAnimation() {
    // Poses are drawn without replacement, so players of the same group and body type differ as
    // long as their pool lasts.
    s32 pool[2][6][LARGE_POSES];
    s32 left[2][6];
    for (int g = 0; g < 2; g++)
        for (int b = 0; b < 6; b++) {
            const int n = g == 0 ? LARGE_POSES : SMALL_POSES;
            for (int k = 0; k < n; k++) pool[g][b][k] = k;
            left[g][b] = n;
        }
    for (int p = 0; p < PLAYERS; p++) {
        if (plyId[p] == 0) continue;
        const PLAYER_DEF* d = GetPlayerDefMaster(plyId[p]);
        if (d == nullptr) continue;
        const int cls = s32(d->motion_kind);
        // Motion kinds 2 and 3 form the group with three poses per body type; the rest share the
        // group with ten.
        const int g = cls == 2 || cls == 3 ? 1 : 0;
        int b = s32(d->body_type);
        if (b < 0 || b > 5) b = 0;
        // An empty small pool is refilled, so its fourth player starts a new round. An empty large
        // pool is not: that player gets a free draw which may repeat a pose.
        if (left[g][b] == 0) {
            if (g == 1) {
                for (int k = 0; k < SMALL_POSES; k++) pool[g][b][k] = k;
                left[g][b] = SMALL_POSES;
            } else {
                pose[p] = klvRndi(0, LARGE_POSES - 1);
                continue;
            }
        }
        const int at = klvRndi(0, left[g][b] - 1);
        int drawn = pool[g][b][at];
        // The last unused entry fills the gap. Drawing slot 3 from a full pool of ten moves pose 9
        // into slot 3 and leaves nine entries.
        pool[g][b][at] = pool[g][b][--left[g][b]];
        // Body type 2 with chara_kind 0 may not use poses 8 and 9. The redraw bypasses the pool,
        // so it can repeat a pose another player has.
        if (b == 2 && s32(d->chara_kind) == 0 && drawn > 7) drawn = klvRndi(0, 7);
        pose[p] = drawn;
    }
}

// The manager's pair of voices; one of the two. A manager outside the table speaks none.
void CMenuVictory::ChooseVoice() {
    // Parallel to m_sVoiceTable: manager 198 is entry 2 and speaks either 4228 or 4234.
    static const s32 kManager[8] = {196, 195, 198, 197, 278, 279, 280, 199};
    const int manager = s32(g_Savedata_Usr.team.manager);
    voice = -1;
    for (int i = 0; i < 8; i++)
        if (kManager[i] == manager) voice = m_sVoiceTable[i][klvRndi(0, 1)];
}

void CMenuVictory::OnDatset() {
    // 1. the caption's pictures and the background, the blink driver, the stage, the trophies and the
    // effects (no registry before the master data)
    LoadSprites();
    roombodylist_load();
    blink = new cFacial(0);
    blink->Regist();
    // The master table supplies the model records, so nothing is looked up without it; trophies
    // are registered for every rank because the won one is read further down.
    if (app_wk.mdl_tbl != nullptr) {
        if (MDLGet(STAGE_MODEL)->label > 0) MDLRegist(STAGE_MODEL);
        for (int k = 0; m_sTrophyTable[k] != 0; k++)
            if (MDLGet(m_sTrophyTable[k])->label > 0) MDLRegist(m_sTrophyTable[k]);
    }
    EFFRegist(EFFECTS);
    klvEffRelocate();
    // 2.-3.
    noPlayers = (app_wk.flag & APP_NO_PLAYERS) != 0;
    // The mark and the position values are collected here, before BuildDefs copies them into the
    // records.
    ChoosePlayers();
    if (noPlayers)
        for (s32& i : plyId) i = 0;
    else if (app_wk.mdl_tbl != nullptr)
        BuildDefs();
    // 4.
    long rank = 0, second = 0;
    NSClubroomMenu::RallyGetVictoryParam(rank, second);
    trophyIndex = s32(rank);
    secondValue = s32(second);
    trophyModel = trophyIndex >= 0 && trophyIndex < 9 ? m_sTrophyTable[trophyIndex] : 0;
    // 5.
    ChooseVoice();
    // Loaded now so that timeline event 5 merely has to start it.
    if (voice >= 0) SNDVceLoad(voice, VOICE_CH, 0);
    match_setting.mode_flag = s8(match_setting.mode_flag | 0x80);
}

// Each place's player as shown: the master record in the club's kit, posed by its body type; its
// head read in its own block, the bodies in the kit's.
void CMenuVictory::BuildDefs() {
    const int team = Ending_ClubTeam();
    const int kit = s16(g_Savedata_Usr.team.head0) & 0xFF;
    const TEAM_DEF* club = getTeamDef(team, 0);
    for (int p = 0; p < PLAYERS; p++) {
        // An id without a master record is cleared, so that Placement and CreateScene treat the
        // place as empty.
        const PLAYER_DEF* m = plyId[p] != 0 ? GetPlayerDefMaster(plyId[p]) : nullptr;
        if (m == nullptr) {
            plyId[p] = 0;
            continue;
        }
        PLAYER_DEF& d = def[p];
        // The whole record is copied first; the id, position, team and mark set below would be
        // lost if the copy came later.
        d = *m;
        d.ply_id = plyId[p];
        d.position = plyValue[p];
        d.team_id = team;
        // The mark came from the side list in ChoosePlayers, and the copy of the master record
        // replaced the flags, so it is set again.
        if (p == marked) d.flags = u32(d.flags) | 1u;
        if (club != nullptr) SetTeamDefToBodyExDirect(&d, d.position, kit & 1, club);
        const int type = s32(d.body_type);
        // A body type outside 0 to 5 gives set 0, for which no animation is registered.
        const s32 set = type >= 0 && type < 6 ? anmid_tbl[type] : 0;
        Ending_MarkPoseSet(d.body_mdl, set);
        if (set > 0 && set < app_wk.anmdt_num) ANMRegist(set);
        klvMcbOpen(PLAYER_BLOCK + u32(d.ply_id));
        CHRRegist(d.face_mdl[0], d.ply_id);
        klvMcbClose();
    }
    // One block holds the bodies of the whole team, hence a second pass after the heads. Team 5
    // with a non-zero kit opens 0x20000 + 5 + 0x100 = 0x20105.
    klvMcbOpen(KIT_BLOCK + u32(team) + (kit != 0 ? SECOND_KIT : 0));
    for (int p = 0; p < PLAYERS; p++)
        if (plyId[p] != 0) MDLRegist(def[p].body_mdl);
    klvMcbClose();
}

// The caption's pictures into the pages from 158 (the won trophy's among them), the background's
// into a free menu page; the caption's animations, and the background started for good.
void CMenuVictory::LoadSprites() {
    if (app_wk.texlist_tbl == nullptr) return;
    const be<s32>* list = TEXListGet(CAPTION_SET);
    // Pictures start at entry 1 and end at a zero. captionPages ends as their count: three
    // pictures fill CAPTION_PAGE to CAPTION_PAGE + 2, and ReleaseSprites frees exactly these.
    for (int i = 1; list[0] != 0 && list[i] != 0; i++) {
        TEXLoad(list[i], CAPTION_PAGE + i - 1);
        captionPages = i;
    }
    Load();
    const be<s32>* bg = TEXListGet(BACK_SET);
    if (bg[0] == 0) return;
    // Stays -1 when the set has no picture, which tells ReleaseSprites there is no page to free.
    if (bg[1] != 0) backPage = MenuTEXLoad_Alloc(bg[1]);
    back = new KIT_UTILITY::CSSComponent(this, 1);
    SSALoadSet2(back, 0, BACK_SET);
    back->SetOT(BACK_LAYER);
    back->SetAnime(0, SSA_LOOPED);
}

void CMenuVictory::Load() {
    for (int a = 0; a < 3; a++) SSALoadSub(this, a, CAPTION_FILES[a]);
    SSASetTPage(this, CAPTION_SET);
    SetCallback(this);
}

// Only the pages this screen filled.
void CMenuVictory::ReleaseSprites() {
    // The background goes before the page it draws from.
    delete back;
    back = nullptr;
    for (int k = 0; k < captionPages; k++) TEXFree(CAPTION_PAGE + k);
    captionPages = 0;
    if (backPage > 0) TEXFree(backPage);
    backPage = -1;
}

// Called per caption part; the part's user data selects the case. Returning 1 leaves the part out,
// returning 0 lets it be drawn with the changes made to prim.
int CMenuVictory::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    switch (ud->lRect[0]) {
    case 0: {
        // a rank past the set's pictures shows none rather than another page's picture
        const int page = TROPHY_PAGE + trophyIndex;
        if (trophyIndex < 0 || page >= CAPTION_PAGE + captionPages) return 1;
        prim->tex = s16(page);
        prim->layer = s16(CAPTION_LAYER);
        return 0;
    }
    case 1:
        // The prompt is written in place of its part, and not before event 7 shows the caption.
        // Coordinates arrive in sixteenths of a pixel.
        if (!captionHidden)
            MenuText_Centre(CAPTION_TEXT, UtilityKit::PartTextX(int(x / 16)), int(y / 16), PROMPT_SIZE, CAPTION_LAYER + 1);
        return 1;
    case 2: prim->layer = s16(CAPTION_LAYER); return 0;
    default: return 0;
    }
}

// The order matters: CreateScene needs the nodes Placement assigns and reads trophyPos, which the
// timeline's effects use once Init has started it.
void CMenuVictory::OnTopLoop() {
    match_setting.team[1].uniform = u8(s16(g_Savedata_Usr.team.head0) & 0xFF);
    Placement();
    CreateScene();
    SetCamera();
    SetLight(true);
    Init();
}

// The stage, the players on their places in their poses, the trophy hidden on its place.
void CMenuVictory::CreateScene() {
    stage = Ending_StageModel(STAGE_MODEL);
    for (int p = 0; p < PLAYERS; p++) {
        // A place whose body was not registered gets no character; its chr entry stays null, and
        // the later loops skip it.
        if (plyId[p] == 0 || !MDLIsRegist(def[p].body_mdl)) continue;
        _PWORK* c = pw_aloc_id(&def[p], nullptr, plyId[p], 0, 0x11);
        if (c == nullptr) continue;
        chr[p] = c;
        c->member = s8(p);
        c->flag |= PW_NOCOLLI;
        pw_change_face(c, FACE);
        if (blink != nullptr) blink->Entry(c);
        // A place without a node leaves the player at the origin, facing direction 0.
        f32 pos[3] = {}, dir = 0.0f;
        if (stagePos[p] >= 0) Ending_StageNode(stage, NameTblGet(ENDING_NODE_NAME + stagePos[p]), pos, &dir);
        pw_set_pos(c, pos[0], pos[1], pos[2]);
        c->dir = dir;
        pd_update_pos(c);
    }
    InitAnimation();
    // Poses are started in a second pass, once InitAnimation has drawn them for the whole team.
    for (int p = 0; p < PLAYERS; p++)
        if (chr[p] != nullptr && pose[p] >= 0) pw_ini_anm(chr[p], pose[p], 0);
    trophy = trophyModel != 0 ? Ending_StageModel(trophyModel) : nullptr;
    f32 facing = 0.0f;
    // Read even when there is no trophy model, because the confetti and the trophy effects are
    // placed by it as well.
    Ending_StageNode(stage, TROPHY_NODE, trophyPos, &facing);
    if (trophy != nullptr) {
        // Hidden until timeline event 3 clears the flag.
        trophy->flag |= PW_HIDE;
        pw_set_pos(trophy, trophyPos[0], trophyPos[1], trophyPos[2]);
        pd_update_pos(trophy);
    }
}

// The library camera from the game parameters: eye, pitch, distance and field of view, looking back
// along the x axis.
void CMenuVictory::SetCamera() {
    // The parameters are integers: lengths in thousandths, so 2500 is 2.5, and the pitch in
    // hundredths of a degree, so 1500 is 15 degrees or about 0.26 radians.
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = f32(GameParam(CAMERA_WORD + k)) / 1000.0f;
    klvwk.cam_yaw = f32(M_PI);
    klvwk.cam_pitch = f32(GameParam(CAMERA_WORD + 3)) / 100.0f * f32(M_PI) / 180.0f;
    klvwk.cam_dist = f32(GameParam(CAMERA_WORD + 4)) / 1000.0f;
    klvwk.cam_fov = GameParam(CAMERA_WORD + 5);
    klvCamCalTrg();
}

// The open-air stage is lit by the library's light from over the camera's shoulder while the screen
// runs (the other scenes light themselves through their scene animations).
void CMenuVictory::SetLight(bool on) {
    if (on) {
        // These globals outlive the screen, so their values are kept and OnExit puts them back.
        savedMode = klvwk.mode;
        std::memcpy(savedLight, klvwk.light_dir, sizeof savedLight);
        savedAmbient = klvwk.ambient_col;
        klvwk.mode &= u16(~0x10u);
        klvwk.light_dir[0] = -1.0f, klvwk.light_dir[1] = 0.4f, klvwk.light_dir[2] = -1.2f;
        klvCalNormal(klvwk.light_dir);
        // A savedMode of 0 means nothing is held, so a second call with false changes nothing.
        klvwk.ambient_col = 0x585858;
    } else if (savedMode != 0) {
        klvwk.mode = savedMode;
        std::memcpy(klvwk.light_dir, savedLight, sizeof savedLight);
        klvwk.ambient_col = savedAmbient;
        savedMode = 0;
    }
}

// Animation `index` of the trophy's file in place of the one it plays, with its texture animation.
void CMenuVictory::TrophyAnimation(int index, bool texture) {
    if (trophy == nullptr || trophy->disp == nullptr || trophy->disp->mdl == nullptr) return;
    nw4r::g3d::KlvScnMdl* mdl = trophy->disp->mdl;
    nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(trophy->disp->resfile));
    nw4r::g3d::ResMdl res = mdl->GetResMdl();
    // The running animation has to come off the model before the new one is bound in its place.
    mdl->RemoveAnmObj(nw4r::g3d::ANMOBJTYPE_CHR);
    MDLBind_rcha(file, res, mdl, index);
    if (texture) {
        mdl->RemoveAnmObj(nw4r::g3d::ANMOBJTYPE_TEXSRT);
        // The texture animation is number 0 whatever index is asked for; event 8 pairs it with
        // model animation 1.
        MDLBind_rtsa(file, res, mdl, 0);
    }
}

// The shine stays on the trophy's node as the trophy turns.
void CMenuVictory::FollowShine() {
    // Does nothing until event 6 has created the shine or when no trophy was won.
    if (effect == 0 || trophy == nullptr || trophy->disp == nullptr || trophy->disp->mdl == nullptr) return;
    const int node = klvGetNodeID(trophy->disp, SHINE_NODE);
    Mtx m;
    if (node >= 0 && trophy->disp->mdl->GetScnMtxPos(m, u32(node))) klvEffSetPos(effect, &m);
}

void CMenuVictory::ReleaseScene() {
    // Each handle is cleared after its release, which lets both OnExit and the destructor call
    // this.
    for (u32* h : {&effect, &burst[0], &burst[1]}) {
        if (*h != 0) klvEffDestroy(*h);
        *h = 0;
    }
    for (_PWORK*& c : chr) {
        if (c != nullptr) pw_free(c);
        c = nullptr;
    }
    for (_PWORK** m : {&trophy, &stage}) {
        if (*m != nullptr) pw_free(*m);
        *m = nullptr;
    }
}

void CMenuVictory::Init() {
    // The tasks are stacked, so they are pushed in reverse: AlgoStart runs first, its Pop uncovers
    // AlgoLoop, and that one's Pop uncovers AlgoWait.
    pTask->Create(TASKS);
    pTask->Push(AlgoWait, this);
    pTask->Push(AlgoLoop, this);
    pTask->Push(AlgoStart, this);
    clock = events = 0;
}

// The events whose time has come, in order: each waits for the one before it.
void CMenuVictory::RunTimeline() {
    clock += klvwk.frame_step;
    // Several events can fire in one frame. With times 60 and then 30, the second waits for the
    // first and follows at once when the clock reaches 60 * 32 = 1920.
    while (events < EVENTS) {
        const int time = GameParam(TIMELINE_WORD + 2 * events);
        const int kind = GameParam(TIMELINE_WORD + 2 * events + 1);
        // A negative time stops the timeline at that event. The count then stays below EVENTS, and
        // AlgoLoop keeps ignoring the button.
        if (time < 0 || clock < time * 32) break;
        switch (kind) {
        case 0: {
            const f32 above[3] = {trophyPos[0], trophyPos[1], trophyPos[2] + CONFETTI_HEIGHT};
            burst[0] = klvEffCreate("EFF_WIN_Confetti", 0.0f, above);
            break;
        }
        case 1: SNDBgmPlay(BGM_VICTORY, 0); break;
        case 2: burst[1] = klvEffCreate("EFF_WIN_GetTrophy", 0.0f, trophyPos); break;
        case 3:
            trophyShown = 1;
            if (trophy != nullptr) trophy->flag &= ~PW_HIDE;
            break;
        case 4: TrophyAnimation(0, false); break;
        case 5:
            if (voice >= 0) SNDVcePlay(voice, VOICE_CH);
            break;
        case 6: effect = klvEffCreate("EFF_WIN_ShineTrophy", 0.0f, trophyPos); break;
        case 7:
            captionHidden = 0;
            SetAnime(CAPTION_IN, SSA_ONCE);
            break;
        case 8: TrophyAnimation(1, true); break;
        case 9: SNDSePlay(SE_TROPHY, 128, 128); break;
        default: break;
        }
        // An unknown kind is counted too, so it can't block the events after it.
        eventKind[events++] = u8(kind);
    }
}

void CMenuVictory::OnLoop1() {
    // The timeline runs first: a shine created this frame is moved to its node at once, and
    // AlgoLoop sees the last event in the same frame.
    RunTimeline();
    FollowShine();
    pTask->Update();
    AllExec();
    if (blink != nullptr) blink->Exec();
    HelpBar_Exec();
}

void CMenuVictory::OnLoop3() {
    AllDraw();
    HelpBar_Draw();
}

void CMenuVictory::OnExit() {
    // Gives the library's light back before the scene goes; the blink driver is deleted after the
    // characters entered in it are freed.
    SetLight(false);
    ReleaseScene();
    ReleaseSprites();
    delete blink;
    blink = nullptr;
}

}  // namespace MENU_VICTORY
