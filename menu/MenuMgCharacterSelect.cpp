// Mini-game character select: every connected user may join and pick a home-side member; a lone
// user also picks the computer's partner. Picks stand on a turning stage once the loader thread has
// brought their models; nothing that loads, leaves or decides is accepted while it runs.
#include "menu/MenuMgCharacterSelect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Facial.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_anm.h"
#include "library/klv_mdl.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "library/klvScnMdl.h"
#include "platform/nw4r/g3d/g3d.h"
#include "match/match_gui.h"
#include "app/master.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuKizunaTask.h"
#include "menu/MenuTrainingRecord.h"
#include "scene/Minigame.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"

// Runs the select screen on stacks of phase tasks. Task_Logic, Task_Draw and Task_Data sit on the
// menu's own stacks, and Task_Logic drives a second stack inside the shared work, where the step
// pushed last runs first. Task_Loop is its resting step: it passes each user's input to accept,
// which changes picks or pushes further steps, and then lets poll_loader turn loaded picks into
// models on the stage. The steps share the one work behind gpMGCSWork, whose flags decide what is
// drawn and when the outer stacks may empty. PreInit must run before Init, and Term follows once
// the logic has ended.
MenuMgCharacterSelect_WORK* gpMGCSWork;

namespace MENU_MG_CHARACTERSELECT {

// Task_Ready, Task_Logic, Task_Draw and Task_Data run on the menu's stacks and cast their argument
// to _stMenuWork. The other steps run on the work's inner stack, ignore the argument and reach
// their state through W().
void Task_Ready(int phase, void* work);
void Task_Logic(int phase, void* work);
void Task_Draw(int phase, void* work);
void Task_Data(int phase, void* work);
void Task_PlateIn(int phase, void* work);
void Task_TopLoop(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Flash(int phase, void* work);
void Task_DecideAsk(int phase, void* work);
void Task_CancelAsk(int phase, void* work);
void Task_Wait(int phase, void* work);
void Task_DecideMotion(int phase, void* work);
void Task_Closing(int phase, void* work);
void Task_DisconnectIn(int phase, void* work);
void Task_DisconnectOut(int phase, void* work);
void Task_StatusStart(int phase, void* work);
void Task_StatusLoop(int phase, void* work);
void Task_StatusFinish(int phase, void* work);
void Task_KizunaBefore(int phase, void* work);
void Task_Kizuna(int phase, void* work);
void Task_KizunaAfter(int phase, void* work);

namespace {

// Init opens the block it is given and then that number plus one, so the first two constants each
// stand for a pair: 0x3F001B goes with 0x3F001C, and 0x3F001D with 0x3F001E.
constexpr u32 kBlockMenu = 0x3F001B, kBlockRoom = 0x3F001D, kBlockAnm = 0x1C00D;
constexpr int kLayout = 30631;
constexpr int kPage[MGCS_PAGES] = {30505, 30507, 30506, 30530, 30422, 30117, 30119, 30620, 30621, 30424,
                                   30560, 30561, 30562, 30572, 30623, 30624, 30625, 30626, 30627, 30429};
// These are indexes into kPage, not page labels. kPageUser is the first of four, one for each
// user: user 3 takes 15 + 3 = 18, which is why the title follows at 19. Inserting a page into the
// table means moving these along.
constexpr int kPageMarker = 9, kPageJoin = 14, kPageUser = 15, kPageTitle = 19;
constexpr int kTexMarkPage = 16, kTexGuiPage = 12;  // the library's texture pages
// Entry 0 is the stage, entries 1 to 4 are the markers of users 0 to 3, and entry 5 is the marker
// of the computer's partner.
constexpr int kModelTbl[6] = {3911, 3912, 3913, 3914, 3915, 3916};
constexpr int kAnmidTbl[6] = {96, 97, 99, 98, 100, 101};
// The row is the player's motion_kind. Column 0 is the motion on being placed, column 1 the one
// started at the decision, and column 2 the one that follows it. Kinds 2 and 3 share the same
// motions.
constexpr int kPersonalityMotion[4][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {6, 7, 8}};
constexpr int kLayerStage = 3842, kLayerOpen = 3843, kLayerButton = 3844, kLayerLabel = 3845, kLayerGuide = 3846,
              kLayerRoll = 3847, kLayerPlate = 3848, kLayerMark = 3849, kLayerTag = 3852, kLayerDim = 3853, kLayerStatus = 3854, kLayerKizuna = 3855,
              kLayerPopup = 3861, kLayerTitle = 3860, kLayerCursor = 4123;
constexpr u32 kOnce = 0x50, kLoop = 0x48, kOnceFree = 0x40;
constexpr int kVoiceGreeting = 35, kVoicePick = 36;  // the character select's two calls
// Times are in the units of kStep, 32 to a 60 Hz frame. The guide lasts 38400 / 32 = 1200 frames,
// or 20 seconds, and blinks 48 frames on and 24 off.
constexpr int kGuideTime = 38400, kBlinkOn = 1536, kBlinkOff = 768;
constexpr int kStep = 32;  // one 60 Hz frame
// The application's flag under which a caller holds the menu's animations and team textures itself.
constexpr u32 kAppHeldRes = 0x10000000u;
// First of four consecutive node names, 2747 to 2750. stage_node adds 0 to 3 to it, and place
// subtracts it again for its fallback spots.
constexpr int kNodeName = 2747;
constexpr u32 kSceneEntries = 9;  // the stage, four picks and their markers
constexpr int kMotionMax = 32 * 60 * 4;  // the decide motions' longest wait
// Half a degree in radians, added once for each drawn frame, so a full turn of the stage takes 720
// draws.
constexpr f32 kTurn = 0.0087266f, kTwoPi = 6.2831855f;

MenuMgCharacterSelect_WORK* W() { return gpMGCSWork; }
bool flag(u16 f) { return W() != nullptr && (W()->flags & f) != 0; }
bool room() { return MenuWork_IsFromRoomTokkun() != 0; }
bool caravan() { return match_setting.game_mode == 7; }
// A frame step of zero or less counts as one 60 Hz frame, so the timers that subtract this keep
// running down.
int step_units() { return klvwk.frame_step > 0 ? klvwk.frame_step : kStep; }

void play(CSprAnim* s, int slot, int layer, long x, long y, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr) s->PlaySsa(slot, layer, x, y, flags, cb);
}
void end(CSprAnim* s, std::initializer_list<int> slots) {
    if (s != nullptr)
        for (int k : slots) s->EndSsa(k);
}
void show(CSprAnim* s, int first, int last, bool on) {
    if (s != nullptr)
        for (int k = first; k <= last; k++) s->ShowSsa(k, on);
}
// A missing animation counts as ended, so a step that waits for it moves on instead of holding the
// stack.
bool ended(CSprAnim* s, int slot) { return s == nullptr || s->SlotEnded(slot); }

// Looks up a layout entry, or gives null when no layout is loaded or n lies outside it. The
// unsigned cast turns a negative n into a huge number, so one comparison covers both ends. Callers
// supply their own fallback position.
const STRUC_LAYOUT* entry(int n) {
    const MenuMgCharacterSelect_WORK* w = W();
    return w->pLayout != nullptr && u32(n) < w->nLayoutRows ? &w->pLayout[n] : nullptr;
}

// A user counts as gone when no pad in 0 to 3 is assigned to it, or when the assigned pad reports
// a negative kind. The range test must come first, because p indexes the pad array.
bool pad_gone(int u) {
    const int p = app_wk.user_pad[u];
    return p < 0 || p > 3 || klvwk.pad[p].kind < 0;
}

// The record that plays a player's body motions.
_PANM* body_anm(_PWORK* pw) {
    _PDISP* d = pw->disp;
    // With the head kind set, the first display record is passed over and the second one's
    // animation is used, provided there is a second.
    if (d != nullptr && (pw->kind & PW_KIND_HEAD) && d->next != nullptr) d = d->next;
    return d != nullptr ? d->anm : nullptr;
}

MenuMgCharacterSelectThread* loader() { return MenuMgCharacterSelectThread::s_pThread; }

// Covers the whole path of a pick: queued for the loader, being loaded, and loaded but not yet
// taken over by poll_loader. The last stage shows only in the users' load fields, so testing the
// thread alone would report idle a step too early.
bool busy() {
    MenuMgCharacterSelectThread* t = loader();
    if (t != nullptr && (t->pendingNum > 0 || !t->isFinished())) return true;
    for (const MGCS_USER& r : W()->users)
        if (r.load != 0) return true;
    return false;
}

bool picks_complete() { return W()->picked >= W()->required; }

bool alone() { return W()->participants == 1; }

// Restarts the guide from its full time in the lit phase. It also lifts MGCS_GUIDE_HELD, which
// would otherwise keep guide_exec from counting.
void start_guide() {
    MenuMgCharacterSelect_WORK* w = W();
    w->guideTimer = kGuideTime;
    w->blinkTimer = kBlinkOn;
    w->blinkOn = 1;
    w->flags = u16((w->flags | MGCS_GUIDE) & ~MGCS_GUIDE_HELD);
}

// Users 0 to 3 start at layout entries 45 to 48. Without the entry they line up 60 pixels apart at
// height 240, so user 2 starts at x = 100 + 120 = 220.
void cursor_start(int u) {
    const STRUC_LAYOUT* e = entry(45 + u);
    MenuCsrPointer_Start(u, kLayerCursor, e != nullptr ? s16(e->x) : 100 + 60 * u, e != nullptr ? s16(e->y) : 240);
}

// Buttons slots 3-10 as the picks and the highlighted button say.
void set_rollover_plate(int b) {
    MenuMgCharacterSelect_WORK* w = W();
    show(w->pButton, 3, 10, false);
    const int decide = !picks_complete() ? 10 : b == 0 ? 8 : 7;
    show(w->pButton, decide, decide, true);
    show(w->pButton, b == 1 ? 4 : 3, b == 1 ? 4 : 3, room());
    w->users[0].button = b;
}

// Chooses the node from the user number and the head count. With two participants the second
// stands on the third node whichever user it is, and the computer's partner stands there too. With
// three or four, users 1, 2 and 3 take nodes +1, +2 and +3. A change in participants can therefore
// move picks that are already placed, which dispose_pchr carries out.
int stage_node(int u) {
    const MenuMgCharacterSelect_WORK* w = W();
    const bool two = w->participants == 2;
    switch (u) {
    case 0: return kNodeName;
    case 1: return w->users[1].partner || two ? kNodeName + 2 : kNodeName + 1;
    case 2: return kNodeName + 2;
    default: return two ? kNodeName + 2 : kNodeName + 3;
    }
}

// A node of the stage in the game's frame and the facing toward it; false without the stage.
bool stage_place(int name, f32 pos[3], f32* dir) {
    _PWORK* s = W()->pStage;
    if (s == nullptr || s->disp == nullptr || s->disp->mdl == nullptr) return false;
    nw4r::g3d::ResNode n = s->disp->mdl->GetResMdl().GetResNode(NameTblGet(name));
    if (!n.IsValid()) return false;
    Vec t;
    n.GetTranslate(&t);
    // The axes rotate from the model library's frame, where y is up, to the game's, where z is up.
    // A node at (1, 0, 0) lands at (0, 1, 0), and its facing is atan2(1, 0), a quarter turn.
    pos[0] = t.z, pos[1] = t.x, pos[2] = t.y;
    *dir = std::atan2(t.x, t.z);
    return true;
}

// The models of a work take its place and facing; the scene group turns them with the table.
void update_models(_PWORK* pw) {
    if (pw == nullptr) return;
    pd_update_pos(pw);
    for (_PDISP* d = pw->disp; d != nullptr && d->use; d = d->next) klvUpdateMdl(d);
}

// Places on the stage are the table's own: the group's turn carries them round.
void place(int u, int name) {
    MGCS_USER& r = W()->users[u];
    if (r.player == nullptr) return;
    // Fallback spots for when the stage model or its node is missing: four places 0.9 apart,
    // centred on zero, from -1.35 for the first node to 1.35 for the fourth. stage_place writes
    // its outputs only on success, so its result needs no test here.
    f32 pos[3] = {0.0f, 0.9f * f32(name - kNodeName) - 1.35f, 0.0f}, dir = 0.0f;
    stage_place(name, pos, &dir);
    pw_set_pos(r.player, pos[0], pos[1], pos[2]);
    pw_set_dir(r.player, dir);
    update_models(r.player);
    if (r.marker != nullptr) {
        const PCHRDT* c = MDLGet(r.player->pchr);
        const f32 h = c != nullptr ? f32(c->height) : 0.0f;
        // The marker floats 0.1 above the character's height. Without a character record the
        // height is taken as 0 and the marker stays near the feet.
        pw_set_pos(r.marker, pos[0], pos[1], pos[2] + h + 0.1f);
        update_models(r.marker);
    }
}

// The scene object that carries a display record's model: its expansion when it has one.
nw4r::g3d::ScnObj* scene_obj(_PDISP* d) {
    if (d == nullptr || !d->use) return nullptr;
    if (d->mdlx != nullptr) return d->mdlx;
    return d->mdl;
}

// Every model of a work that no other model holds, into the group.
void group_add(_PWORK* pw) {
    nw4r::g3d::ScnGroup* g = W()->pScene;
    if (g == nullptr || pw == nullptr) return;
    // A model that already has a parent is left out, because it is drawn through that parent and a
    // scene object can sit in only one group.
    for (_PDISP* d = pw->disp; d != nullptr && d->use; d = d->next)
        if (nw4r::g3d::ScnObj* o = scene_obj(d); o != nullptr && o->GetParent() == nullptr) g->PushBack(o);
}

void group_remove(_PWORK* pw) {
    nw4r::g3d::ScnGroup* g = W()->pScene;
    if (g == nullptr || pw == nullptr) return;
    for (_PDISP* d = pw->disp; d != nullptr && d->use; d = d->next)
        if (nw4r::g3d::ScnObj* o = scene_obj(d)) g->Remove(o);
}

// Every placed pick of a joined user or of the partner on its node.
void dispose_pchr() {
    MenuMgCharacterSelect_WORK* w = W();
    for (int u = 0; u < 4; u++) {
        const MGCS_USER& r = w->users[u];
        if (r.placed && (r.joined || r.partner)) place(u, stage_node(u));
    }
}

// Undoes put_player. The models leave the scene group and the facial manager before pw_free gives
// them back, otherwise both would keep pointers to freed works. It does not touch the plate, the
// picked count or the placed mark, which belong to the caller.
void free_player(MGCS_USER& r) {
    MenuMgCharacterSelect_WORK* w = W();
    group_remove(r.player);
    group_remove(r.marker);
    if (r.player != nullptr) {
        if (w->pFacial != nullptr) w->pFacial->Release(r.player);
        pw_free(r.player);
    }
    if (r.marker != nullptr) pw_free(r.marker);
    r.player = r.marker = nullptr;
}

// Builds the pick's player and marker once the models are there, and stands them on the stage. It
// does nothing for a user already placed, so a replaced pick must go through unselect_player
// first. Either model may be missing: the user still counts as placed, which keeps poll_loader
// from trying again at each step.
void put_player(int u, int plate) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    if (plate < 0 || r.placed) return;
    // 1.
    if (!flag(MGCS_STAGE)) {
        // The first pick brings up the stage at three quarters of pi, or 135 degrees, and ends the
        // guide. Later picks find MGCS_STAGE set and leave the angle alone, so the table does not
        // jump.
        w->angle = 2.3561945f;
        w->flags = u16((w->flags | MGCS_STAGE) & ~MGCS_GUIDE);
    }
    // 2.
    const PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(r.plyid, 0);
    if (def != nullptr && MDLIsRegist(def->body_mdl)) r.player = pw_aloc_id(def, nullptr, r.plyid, 0, 9);
    const int marker = kModelTbl[r.partner ? 5 : 1 + u];
    if (MDLIsRegist(marker)) r.marker = pw_aloc(nullptr, short(marker), 0x11);
    // 3.
    if (r.player != nullptr) {
        r.player->flag |= PW_NOCOLLI;
        if (w->pFacial != nullptr) w->pFacial->Entry(r.player, -1, 0);
        if (r.kubifuri != nullptr) {
            UtilityKit::stKubifuriWork& k = *r.kubifuri;
            // The head-turn work is allocated once for each user in Init and reused, so it is
            // reset before being tied to the new player.
            k = UtilityKit::stKubifuriWork{};
            k.pw = r.player;
            k.quat = colli::_Vec4D{0.0f, 0.0f, 0.0f, 1.0f};
            k.axis[2] = 1.0f;
            k.weight = -1.0f;
            k.limit[0] = 45.0f, k.limit[1] = 60.0f, k.limit[2] = 70.0f;
            k.rate[0] = k.rate[1] = 0.11f;
            k.rate[2] = 7.5f, k.rate[3] = 6.5f;
            r.player->proc = UtilityKit::stKubifuriWork::callBack;
            r.player->proc_arg = reinterpret_cast<uintptr_t>(r.kubifuri);
        }
    }
    // 4.
    const int kind = def != nullptr ? s32(def->motion_kind) : -1;
    // A missing definition or a kind outside 0 to 3 falls back to motion 0 in all three columns.
    for (int m = 0; m < 3; m++) r.motion[m] = kind >= 0 && kind < 4 ? kPersonalityMotion[kind][m] : 0;
    // 5.-6.
    place(u, r.partner ? kNodeName + 2 : stage_node(u));
    group_add(r.player);
    group_add(r.marker);
    // 6.
    if (r.player != nullptr) pw_ini_anm(r.player, r.motion[0], 0);
    r.placed = 1;
}

// Books a plate for a user and asks the loader for its player. Callers must have checked that the
// plate is free and that the user holds none, since neither is tested here. If queuePlayer returns
// nothing above zero, load stays as it was; when that is 0, the next poll_loader places the pick
// without waiting for a run.
void selected_player(int u, int plate) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    MGCS_PLATE& p = w->plates[plate];
    if (MenuMgCharacterSelectThread* t = loader())
        if (const PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(p.plyid, 0))
            if (t->queuePlayer(*def, match_setting.team[0].team_id, false) > 0) r.load |= 1;
    r.plyid = p.plyid;
    r.plate = plate;
    p.taker = r.partner ? MGCS_PARTNER : u;
    // The call is heard only for a lone user's own pick. MenuMgCharacterSelect_Recovery clears
    // MGCS_ACTIVE while it picks again, which keeps the calls silent on a return from a game.
    if (!r.partner && alone() && flag(MGCS_ACTIVE)) SNDVcePlay(kVoicePick, 0);
    w->picked++;
    set_rollover_plate(w->users[0].button);
}

// Takes a pick back completely: models, plate, count and load state. When the last pick goes, the
// stage is switched off and the guide starts over. It returns at once for a user without a plate,
// because plate is used as an index further down.
void unselect_player(int u) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    if (r.plate < 0) return;
    free_player(r);
    if (--w->picked <= 0) {
        w->picked = 0;
        w->flags &= ~MGCS_STAGE;
        start_guide();
    }
    w->plates[r.plate].taker = -1;
    r.plyid = 0;
    r.plate = -1;
    r.load = 0;
    set_rollover_plate(w->users[0].button);
    // Picks that remain are put on their nodes again. The user being cleared still has placed set
    // here, but place returns early for it because free_player has cleared its player.
    dispose_pchr();
    r.placed = 0;
}

// Takes a user out of the selection while keeping its cursor for a later return. accept has
// already taken back any pick with unselect_player, so picked does not change here.
void leave_user(int u) {
    MenuMgCharacterSelect_WORK* w = W();
    for (int i = 0; i < w->plateNum; i++)
        if (w->plates[i].taker == u) {
            w->plates[i].taker = -1;
            break;
        }
    w->participants--;
    // Two picks are needed even with one user left, since the computer's partner takes the second
    // place: going from two users to one keeps required at 2, while going from three to two lowers
    // it from 3 to 2.
    if (w->participants == 1) {
        w->users[1].partner = 1;
        w->required = 2;
    } else {
        w->required--;
    }
    MGCS_USER& r = w->users[u];
    r.joined = 0;
    r.plyid = 0;
    r.plate = -1;
    MenuCsrPointer_Show(u, false);
    MenuCsrPointer_Disable(u);
    MenuCsrPointer_ResRollover(u);
    set_rollover_plate(w->users[0].button);
    dispose_pchr();
}

// Brings a user in and adjusts the number of picks needed. When the second user joins, the
// computer's partner gives way: its pick is taken back, user 1 stops being the partner, and
// required stays at 2. A third user raises it to 3.
void join_user(int u) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    w->participants++;
    if (w->participants == 2) {
        MGCS_USER& partner = w->users[1];
        if (partner.partner) {
            if (partner.plate >= 0) unselect_player(1);
            partner.partner = 0;
        }
        w->required = 2;
    } else {
        w->required++;
    }
    // The cursor is started once for each user. leave_user only hides and disables it, so a
    // returning user's cursor is shown and recovered instead.
    if (r.first) {
        r.first = 0;
        cursor_start(u);
    } else {
        MenuCsrPointer_Show(u, true);
        MenuCsrPointer_Recover(u);
    }
    r.joined = 1;
    r.plate = -1;
    SNDSeSysOK(-1);
}

// The question is pushed first and the flash second, so the button flashes before the popup opens.
// flashButton is set before the flash is pushed, because Task_Flash reads it in each of its
// phases.
void push_decide() {
    MenuMgCharacterSelect_WORK* w = W();
    w->task.Push(Task_DecideAsk, w);
    w->flashButton = 0;
    w->task.Push(Task_Flash, w);
}

// Leaves without a result. It pops exactly one step, which must be Task_Loop, and leaves
// Task_Closing alone on the stack; when that ends the stack is empty and Task_Logic finishes.
// Task_CancelAsk therefore has to pop itself before calling this.
void quit() {
    MenuMgCharacterSelect_WORK* w = W();
    if (MenuMgCharacterSelectThread* t = loader()) t->release();
    w->flags |= MGCS_CANCELLED;
    w->task.Pop(false);
    w->task.Push(Task_Closing, w);
}

// The user's plate under its cursor; -1 none.
int plate_under(int u) {
    MenuMgCharacterSelect_WORK* w = W();
    for (int i = 0; i < w->plateNum; i++) {
        const MGCS_PLATE& p = w->plates[i];
        // Plates without a player stay in the range as gaps with plyid 0 and are passed over. The
        // rectangle is the one the frame's callback last stored, so the test follows the plate as
        // it is drawn.
        if (p.plyid != 0 && MenuCsrPointer_GetInnerToRect(u, p.x0, p.y0, p.x1, p.y1, 0, 0)) return i;
    }
    return -1;
}

bool button_under(int n) {
    const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexLayout(n);
    if (e == nullptr) return false;
    const int x = s16(e->x), y = s16(e->y);
    return MenuCsrPointer_GetInnerToRect(0, x, y, x + s16(e->dw), y + s16(e->dh), 0, 0) != 0;
}

// Handles OK on a plate. A plate held by another joined user is refused, as is any pick while the
// loader is busy. A lone user's first plate is their own and the second is the partner's; a
// further one replaces the partner's pick and leaves their own in place. With more users, a new
// plate replaces the user's own pick. It returns 0 because the task stack is not changed.
int pick_plate(int u, int plate) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    const int taker = w->plates[plate].taker;
    if ((taker >= 0 && taker < 4 && taker != u && w->users[taker].joined) || busy()) {
        SNDSeSysBAD(-1);
        return 0;
    }
    if (r.plate < 0) {
        selected_player(u, plate);
    } else if (alone()) {
        MGCS_USER& partner = w->users[1];
        if (plate == r.plate || plate == partner.plate) {
            SNDSeSysBAD(-1);
            return 0;
        }
        if (partner.plate >= 0) unselect_player(1);
        selected_player(1, plate);
    } else {
        if (plate == r.plate) {
            SNDSeSysBAD(-1);
            return 0;
        }
        unselect_player(u);
        selected_player(u, plate);
    }
    SNDSeSysOK(-1);
    return 0;
}

// Handles one user's input for one step. A result other than 0 means the task stack has changed,
// and Task_Loop must stop at once instead of serving the remaining users. The tests run in order
// of priority: lost pad, joining, cancel, ready, plates, and then the buttons, which belong to
// user 0.
int accept(int u) {
    MenuMgCharacterSelect_WORK* w = W();
    MGCS_USER& r = w->users[u];
    // 1.
    if (pad_gone(u)) {
        // User 0 cannot drop out this way: Task_Loop checks that pad before calling and shows the
        // disconnect steps instead.
        if (r.joined && u != 0) {
            if (r.plate >= 0) unselect_player(u);
            leave_user(u);
        }
        return 0;
    }
    // 2.
    if (!r.joined) {
        if (IsButtonPushed_OK(u)) join_user(u);
        return 0;
    }
    // 3.
    if (IsButtonPushed_Cancel(u)) {
        if (r.plate >= 0) {
            // Cancel undoes picks in reverse order. A lone user with both picks first loses the
            // partner's, then their own, and the next press leaves the menu or asks whether to.
            if (alone() && w->users[1].partner && w->users[1].plate >= 0) unselect_player(1);
            else unselect_player(u);
            SNDSeSysCANCEL(-1);
        } else if (u != 0) {
            leave_user(u);
            SNDSeSysCANCEL(-1);
        } else if (busy()) {
            SNDSeSysBAD(-1);
        } else {
            SNDSeSysCANCEL(-1);
            // From the room or in game mode 7 leaving is confirmed by a popup; otherwise the menu
            // closes directly. Both paths come after the busy test, so the loader is not released
            // in the middle of a run.
            if (room() || caravan()) {
                w->task.Push(Task_CancelAsk, w);
                return 1;
            }
            quit();
            return -1;
        }
        return 0;
    }
    // 4.
    if (u == 0 && picks_complete() && IsButtonPushed_Ready(0)) {
        if (busy()) {
            SNDSeSysBAD(-1);
            return 0;
        }
        w->task.Push(Task_DecideAsk, w);
        return 1;
    }
    // 5.-6.
    const int plate = plate_under(u);
    if (plate >= 0) {
        const MGCS_PLATE& p = w->plates[plate];
        // the rollover frame is drawn from a plate's corner, as the team-member kit places it
        MenuCsrPointer_SetRollover(u, kLayerRoll, p.x0, p.y0);
        if (u == 0) w->statusTarget = plate;
        if (u == 0 && room() && IsButtonPushed_Status(0)) {
            if (busy()) {
                SNDSeSysBAD(-1);
                return 0;
            }
            SNDSeSysOK(-1);
            // Pushed in reverse: the window opens, then takes input, then closes.
            // Task_StatusFinish at the bottom is what clears MGCS_STATUS and gives the cursors
            // back.
            w->task.Push(Task_StatusFinish, w);
            w->task.Push(Task_StatusLoop, w);
            w->task.Push(Task_StatusStart, w);
            return 1;
        }
        if (IsButtonPushed_OK(u)) return pick_plate(u, plate);
        return 0;
    }
    // 7.
    if (u != 0) {
        MenuCsrPointer_ResRollover(u);
        return 0;
    }
    const bool onBond = room() && button_under(22);
    const bool onDecide = button_under(room() ? 23 : 24);
    const int b = onDecide ? 0 : onBond ? 1 : -1;
    // The plates are switched only when the highlight changes, not at every step the cursor rests
    // on a button.
    if (b != r.button) set_rollover_plate(b);
    if (b < 0) {
        MenuCsrPointer_ResRollover(0);
        return 0;
    }
    if (!IsButtonPushed_OK(0)) return 0;
    if (b == 0 && !picks_complete()) {
        SNDSeSysBAD(-1);
        return 0;
    }
    if (busy()) {
        SNDSeSysBAD(-1);
        return 0;
    }
    SNDSeSysOK(-1);
    if (b == 0) {
        push_decide();
        return 1;
    }
    w->task.Push(Task_KizunaAfter, w);
    w->task.Push(Task_Kizuna, w);
    w->task.Push(Task_KizunaBefore, w);
    // Set before the flash is pushed on top. The order of play is flash, frame out, bond screen,
    // frame in.
    w->flashButton = 1;
    w->task.Push(Task_Flash, w);
    return 1;
}

// The loader's finished users stand on the stage; the next run starts.
void poll_loader() {
    // Called from Task_Loop, so finished models wait while another step is on top. A pick's load
    // goes 1 when queued, 2 when its run starts, and 0 when that run has ended and it is placed. A
    // user still at 1 is passed over, because its models belong to the next run.
    MenuMgCharacterSelect_WORK* w = W();
    MenuMgCharacterSelectThread* t = loader();
    if (t != nullptr && !t->isFinished()) return;
    bool built = false;
    for (int u = 0; u < 4; u++) {
        MGCS_USER& r = w->users[u];
        if ((r.load & 2) || r.load == 0) {
            r.load = 0;
            if (r.plate >= 0 && !r.placed) {
                put_player(u, r.plate);
                built = true;
            }
        }
    }
    if (built) dispose_pchr();
    // Requests gathered during the last run start together. Users at 1 move to 2 only if start
    // succeeds; otherwise they stay queued for the next try.
    if (t != nullptr && t->pendingNum > 0 && t->start())
        for (MGCS_USER& r : w->users)
            if (r.load & 1) r.load = 2;
}

void guide_exec() {
    MenuMgCharacterSelect_WORK* w = W();
    // Both timers stand still while the status window is open or the guide is held, so the guide
    // goes on afterwards with the time it had left.
    if (!flag(MGCS_GUIDE) || flag(MGCS_STATUS) || flag(MGCS_GUIDE_HELD)) return;
    w->guideTimer -= step_units();
    w->blinkTimer -= step_units();
    if (w->blinkTimer <= 0) {
        w->blinkOn ^= 1;
        // The overshoot is carried over by adding instead of assigning, which keeps the rhythm
        // even when a step is longer than a frame.
        w->blinkTimer += w->blinkOn ? kBlinkOn : kBlinkOff;
    }
    if (w->guideTimer <= 0) w->flags &= ~MGCS_GUIDE;
}

void guide_draw() {
    MenuMgCharacterSelect_WORK* w = W();
    if (!w->blinkOn) return;
    const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexLayout(20);
    const long x = e != nullptr ? s16(e->x) + s16(e->dw) / 2 : 426, y = e != nullptr ? s16(e->y) : 400;
    // Positions go to the text routine in sixteenths of a pixel. The text is centred by its
    // measured width: around 426 with a width of 200 it starts at pixel 326, passed as 5216.
    MenuTrainingRecord_Text(MESSGet(1, 90), (x - w->guideWidth / 2) * 16, y * 16, 75, kLayerGuide);
}

// The menu background's band lies across the middle of the picture, where the camera sees the
// stage: the scene is drawn once more just above the band, so the stage and its picks stand in
// front of it.
void stage_over_band(void*) {
    nw4r::g3d::ScnRoot* r = klvGetScnRoot();
    if (r == nullptr || W() == nullptr) return;
    r->DrawOpa();
    r->DrawXlu();
    // The second scene pass changes the graphics state behind the sprite code's back, so the
    // cached state is dropped and the render flag reset before later layers draw.
    nw4r::g3d::G3DState::Invalidate(0x7FF);
    klvResetRenderFlag();
}

// The application leaves animations and models alone while the menu runs (its flag 0x800): the
// group enters the scene here, with the animations' step and what the models draw with.
void stage_draw() {
    MenuMgCharacterSelect_WORK* w = W();
    if (w->pScene == nullptr || klvGetScnRoot() == nullptr) return;
    // The group is pushed into the scene for each frame that shows the stage; leaving out this
    // call is how the stage is hidden.
    klvScenePushBack(w->pScene);
    for (int i = 0; i < panm_num && panm != nullptr; i++)
        if (panm[i].use) klvAnmExec(&panm[i]);
    for (int i = 0; i < pdsp_num && pdsp != nullptr; i++) {
        _PDISP& d = pdsp[i];
        if (!d.use) continue;
        if (d.mdl != nullptr) d.mdl->SetAlphaID(0);
        for (nw4r::g3d::ScnObj* a : d.attach)
            if (a != nullptr && a->GetParent() == nullptr) klvScenePushBack(a);
    }
    OT_FUNC f{stage_over_band, nullptr};
    klvSetOTFunc(kLayerStage, &f);
}

// The stage and its picks turn together about the upright axis.
void turntable() {
    MenuMgCharacterSelect_WORK* w = W();
    // The angle itself advances in MenuMgCharacterSelect_Draw. This only turns it into the group's
    // matrix, which carries the stage, picks and markers together.
    if (!flag(MGCS_STAGE) || w->pScene == nullptr) return;
    Mtx m;
    PSMTXRotRad(m, 'y', w->angle);
    w->pScene->SetMtx(nw4r::g3d::ScnObj::MTX_LOCAL, m);
}

void main_step() {
    MenuMgCharacterSelect_WORK* w = W();
    // 1.
    w->flags = u16((w->flags & MGCS_READY) | MGCS_ACTIVE | MGCS_RUNNING);
    // The steps are pushed in reverse: the frame comes in first, then the title and buttons, and
    // Task_Loop is left at the bottom as the resting step.
    w->task.Clear();
    w->task.Push(Task_Loop, w);
    w->task.Push(Task_TopLoop, w);
    w->task.Push(Task_PlateIn, w);
    // 2.
    u32 size = 0;
    w->pScene = nw4r::g3d::ScnGroup::Construct(klvGetAllocator(1), &size, kSceneEntries);
    if (MDLIsRegist(kModelTbl[0])) {
        w->pStage = pw_aloc(nullptr, short(kModelTbl[0]), 0x11);
        if (w->pStage != nullptr) {
            w->pStage->flag |= PW_NOCOLLI;
            pw_set_pos(w->pStage, 0.0f, 0.0f, 0.0f);
            update_models(w->pStage);
            group_add(w->pStage);
        }
    }
    // 3.
    for (MGCS_USER& r : w->users) {
        // A plate of -1 means no pick, since 0 is a real plate. The start is one participant, user
        // 0, with user 1 standing in as the computer's partner, hence two picks required.
        r.joined = 0, r.first = 1, r.partner = 0, r.placed = 0, r.load = 0;
        r.plyid = 0, r.plate = -1, r.button = -1;
    }
    w->participants = 1, w->required = 2, w->picked = 0;
    w->users[0].joined = 1;
    w->users[0].first = 0;
    w->users[1].partner = 1;
    // 4.
    if (Minigame_IsRecover())
        MenuMgCharacterSelect_Recovery();
    else
        start_guide();
    // 5.
    cursor_start(0);
}

// MGCS_DECIDED alone tells a decision from a cancel, so it must be set before the inner stack runs
// empty.
void set_result() {
    if (flag(MGCS_DECIDED))
        MenuMgCharacterSelect_ResultSetup();
    else
        Minigame_SetResult(-1);
}

}  // namespace

// ---- The menu work's stacks ----

void Task_Ready(int phase, void* p) {
    // Sits above Task_Logic on the exec stack, so its one step sets MGCS_READY before the logic
    // begins.
    if (phase != TASK_PHASE_EXEC) return;
    if (W() != nullptr) W()->flags |= MGCS_READY;
    static_cast<_stMenuWork*>(p)->pTaskExec->Pop(false);
}

// Ties the inner stack to the menu. START builds the scene, EXEC runs the current step, and an
// empty inner stack pops this task. END writes the result and clears MGCS_RUNNING, the signal on
// which Task_Draw and Task_Data leave their own stacks.
void Task_Logic(int phase, void* p) {
    MenuMgCharacterSelect_WORK* w = W();
    _stMenuWork* menu = static_cast<_stMenuWork*>(p);
    if (w == nullptr) {
        if (phase == TASK_PHASE_EXEC) menu->pTaskExec->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) main_step();
    if (phase == TASK_PHASE_END) {
        set_result();
        w->flags &= ~MGCS_RUNNING;
        MenuCsrPointer_EndAllUser();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->task.Update();
    if (w->task.IsEmpty()) {
        menu->pTaskExec->Pop(false);
        return;
    }
    MenuMgCharacterSelect_Exec();
}

void Task_Draw(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC || W() == nullptr || !flag(MGCS_ACTIVE)) return;
    // Active but no longer running means that the logic has ended. Before main_step neither flag
    // is set, and the task waits without drawing.
    if (!flag(MGCS_RUNNING)) {
        static_cast<_stMenuWork*>(p)->pTaskDraw->Pop(false);
        return;
    }
    MenuMgCharacterSelect_Draw();
}

// Keeps the work alive until the logic has ended, then pops; its END phase frees everything. Term
// is tied to this stack so that it does not run while Task_Logic is still using the work.
void Task_Data(int phase, void* p) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        if (w == nullptr || (flag(MGCS_ACTIVE) && !flag(MGCS_RUNNING))) static_cast<_stMenuWork*>(p)->pTaskData->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_END && w != nullptr) MenuMgCharacterSelect_Term();
}

// ---- Steps ----

void Task_PlateIn(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        play(w->pFrame, 0, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pFrame, 0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pFrame, {0});
        // The frame uses slot 0 for coming in, 1 for resting and 2 for leaving. The button sprite
        // uses its slots 0 to 2 the same way.
        play(w->pFrame, 1, kLayerOpen, 0, 0, kLoop, w->pCbMenu);
    }
}

void Task_TopLoop(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(w->tex[kPageTitle], 0, 0);
        TitleBar_setOt(kLayerTitle);
        play(w->pButton, 0, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        // The button plates start at height 480, just below the picture. They come into view when
        // the menu callback learns the buttons' places and moves the slots. Slots 3 to 6 carry the
        // bond text and 7 to 10 the decide text.
        for (int k = 3; k <= 10; k++) play(w->pButton, k, kLayerButton, 0, 480, kLoop, w->pCbText[k < 7 ? 1 : 0]);
        set_rollover_plate(-1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pButton, 0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pButton, {0});
        play(w->pButton, 1, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        if (!(w->voice & 1)) {  // the greeting, once: a return from a game counts it as played
            w->voice |= 1;
            SNDVcePlay(kVoiceGreeting, 0);
        }
    }
}

void Task_Loop(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The id is kept in the work because the disconnect steps hide the help bar and must later
        // start it again with the same text.
        w->helpId = room() ? 811 : 812;
        MenuWork_HelpBarStart(w->helpId);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Checked before any input, since user 0 leads the menu. The three steps are pushed in
    // reverse, so the set-up of Task_DisconnectIn comes first and Task_DisconnectOut restores the
    // menu last.
    if (pad_gone(0)) {
        w->task.Push(Task_DisconnectOut, w);
        w->task.Push(Task_1PDisconnect, w);
        w->task.Push(Task_DisconnectIn, w);
        return;
    }
    for (int u = 0; u < 4; u++)
        if (accept(u) != 0) return;
    poll_loader();
}

void Task_Flash(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    const bool decide = w->flashButton == 0;
    // Slots 9 and 5 are the flashing plates of decide and bond. They are played where the menu
    // callback last saw each button, as stored in decidePos and bondPos.
    const int slot = decide ? 9 : 5;
    const s32* pos = decide ? w->decidePos : w->bondPos;
    if (phase == TASK_PHASE_START) {
        show(w->pButton, 3, 10, false);
        if (room()) {
            // The button that was not pressed stays visible in its plain state, which for decide
            // still depends on whether the picks are complete.
            const int other = decide ? 3 : picks_complete() ? 7 : 10;
            show(w->pButton, other, other, true);
        }
        play(w->pButton, slot, kLayerButton, pos[0], pos[1], kOnceFree, w->pCbText[decide ? 0 : 1]);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pButton, slot)) w->task.Pop(false);
    }
}

void Task_DecideAsk(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    cPopup* pop = w->pDecidePopup;
    if (phase == TASK_PHASE_START) {
        pop->open(0, 0);
        w->pShown = pop;
        w->flags |= MGCS_POPUP;
        MenuCsrPointer_ResRolloverAllUser();
        set_rollover_plate(-1);
        MenuCsrPointer_DisableAllUser();
        HelpBar_Push(pop->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (pop->exec(0) == 0) return;
        if (pop->nDecideId == 1) {
            // Set before the pop, because the END phase reads it to decide whether the cursors
            // come back. After a decision they stay disabled.
            w->flags |= MGCS_DECIDED;
            w->task.Pop(false);
            HelpBar_Hide();
            MenuCsrPointer_ShowAllUser(false);
            // Clearing also removes Task_Loop, so no more input is taken. What remains is a pause
            // of 480 / 32 = 15 frames, then the decide motions, then the closing; after that the
            // stack is empty and the logic ends.
            w->task.Clear();
            w->task.Push(Task_Closing, w);
            w->task.Push(Task_DecideMotion, w);
            w->wait = 480;
            w->task.Push(Task_Wait, w);
            return;
        }
        HelpBar_Pop();
        w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~MGCS_POPUP;
        w->pShown = nullptr;
        if (!flag(MGCS_DECIDED)) {
            // After a refusal the highlight is taken from where user 0's cursor stands now, since
            // it was cleared when the popup opened.
            set_rollover_plate(button_under(room() ? 23 : 24) ? 0 : -1);
            MenuCsrPointer_RecoverAllUser();
        }
    }
}

void Task_CancelAsk(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    cPopup* pop = w->pCancelPopup;
    if (phase == TASK_PHASE_START) {
        pop->open(1, 0);
        MenuCsrPointer_ResRolloverAllUser();
        HelpBar_Push(pop->get_selectnum_to_helpid());
        w->pShown = pop;
        w->flags |= MGCS_POPUP;
        MenuCsrPointer_DisableAllUser();
    } else if (phase == TASK_PHASE_EXEC) {
        if (pop->exec(0) == 0) return;
        HelpBar_Pop();
        if (pop->nDecideId == 1) {
            // Removes this question, so that the pop inside quit takes Task_Loop and not this
            // step.
            w->task.Pop(false);
            quit();
            return;
        }
        w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~MGCS_POPUP;
        w->pShown = nullptr;
        if (!flag(MGCS_CANCELLED)) MenuCsrPointer_RecoverAllUser();
    }
}

void Task_Wait(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    // The wait field is shared with Task_DecideMotion, so whoever pushes this step must set it
    // first.
    W()->wait -= step_units();
    if (W()->wait <= 0) W()->task.Pop(false);
}

// Plays each pick's decide motion once and moves each into its follow-up motion when the first is
// over. The step ends when as many users as required have reached the follow-up, or after four
// seconds at most.
void Task_DecideMotion(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        play(w->pButton, 2, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        w->flags |= MGCS_MOTIONS;
        for (MGCS_USER& r : w->users) {
            if (r.player == nullptr) continue;
            pw_ini_anm(r.player, r.motion[1], 0);
            // The two bits mark a finished pass in the test further down. They are cleared so that
            // a mark left from the previous motion does not end this one at once.
            if (_PANM* a = body_anm(r.player)) a->flag &= ~0x3u;
        }
        MenuCsrPointer_ShowAllUser(false);
        w->wait = kMotionMax;
    } else if (phase == TASK_PHASE_EXEC) {
        int playing = 0;
        for (MGCS_USER& r : w->users) {
            if (r.plate < 0) continue;
            _PANM* a = r.player != nullptr ? body_anm(r.player) : nullptr;
            if (a == nullptr || a->no == r.motion[2]) {
                playing++;  // nothing to show counts as done
                continue;
            }
            // a looping motion has ended after one pass
            if (a->flag & 0x3) pw_ini_anm(r.player, r.motion[2], 0);
        }
        // a motion set whose clips never report their end must not hold the menu
        w->wait -= step_units();
        // Despite its name, playing counts the users who are done. The limit is 7680 units, or 240
        // frames of 32.
        if (playing >= w->required || w->wait <= 0) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pButton, {2});
    }
}

void Task_Closing(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        play(w->pFrame, 2, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        MenuCsrPointer_ResRolloverAllUser();
        // After a decision Task_DecideMotion has already played the buttons' way out, so it is
        // neither played nor waited for again. A cancel comes here without that step and plays it
        // now.
        if (!flag(MGCS_MOTIONS)) play(w->pButton, 2, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        w->flags &= ~(MGCS_STAGE | MGCS_GUIDE);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pFrame, 2) && (flag(MGCS_MOTIONS) || ended(w->pButton, 2))) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pFrame, {2});
        end(w->pButton, {2});
    }
}

void Task_DisconnectIn(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    w->pShown = nullptr;
    // The popup flag with no popup in pShown makes MenuMgCharacterSelect_Draw leave out both the
    // popup and the guide while the disconnect step is in charge.
    w->flags |= MGCS_POPUP;
    MenuCsrPointer_DisableAllUser();
    set_rollover_plate(-1);
    MenuCsrPointer_ResRolloverAllUser();
    HelpBar_Hide();
    w->task.Pop(false);
}

void Task_DisconnectOut(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        MenuCsrPointer_RecoverAllUser();
        w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->pShown = nullptr;
        w->flags &= ~MGCS_POPUP;
        MenuWork_HelpBarStart(w->helpId);
    }
}

namespace {

// The status window's page of a plate: pages are the built plates' in order.
int status_page(int plate) {
    // Converts a plate number to a window page. Plates without status data have no page: if plates
    // 0, 1 and 3 are built, plate 3 is page 2. This relies on Init registering the pages in plate
    // order.
    int page = 0;
    for (int i = 0; i < plate && i < W()->plateNum; i++)
        if (W()->plates[i].status != nullptr) page++;
    return page;
}

u32 user0_repeat() {
    const int p = app_wk.user_pad[0];
    // Without a valid pad for user 0 the first pad is read, which keeps the index in range.
    // Buttons and stick are merged, so either one turns the pages.
    const KLV_PAD& pad = klvwk.pad[p >= 0 && p <= 3 ? p : 0];
    return pad.repeat | pad.stick_repeat;
}

}  // namespace

void Task_StatusStart(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Push(759);
        // This flag stops the turntable and swaps the stage for the dimmed window, and it stays
        // set until Task_StatusFinish ends.
        w->flags |= MGCS_STATUS;
        MenuCsrPointer_ResRolloverAllUser();
        MenuCsrPointer_DisableAllUser();
        w->pStatus->setPage(status_page(w->statusTarget), true);
        w->pStatus->setWindowAnm(0, true);
        play(w->pButton, 2, kLayerOpen, 0, 0, kOnceFree, w->pCbMenu);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pStatus->isWindowAnmEnd()) w->task.Pop(false);
    }
}

void Task_StatusLoop(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    const u32 rep = user0_repeat();
    if (rep & PAD_LEFT) {
        w->pStatus->changePageBack();
        SNDSeSysCLICK(-1);
    } else if (rep & PAD_RIGHT) {
        w->pStatus->changePageForward();
        SNDSeSysCLICK(-1);
    } else if (IsButtonPushed_Cancel(0)) {
        // Cancel only pops this step. Closing the window is left to Task_StatusFinish, which was
        // pushed beneath it.
        SNDSeSysCANCEL(-1);
        w->task.Pop(false);
    }
}

void Task_StatusFinish(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        play(w->pButton, 0, kLayerOpen, 0, 0, kOnceFree, w->pCbMenu);
        w->pStatus->setWindowAnm(2, true);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pStatus->isWindowAnmEnd() && ended(w->pButton, 0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        play(w->pButton, 1, kLayerOpen, 0, 0, kLoop, w->pCbMenu);
        w->flags &= ~MGCS_STATUS;
        MenuCsrPointer_RecoverAllUser();
        HelpBar_Pop();
    }
}

void Task_KizunaBefore(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuCsrPointer_DisableAllUser();
        set_rollover_plate(-1);
        // the frame and the buttons leave: their resting slots give way to the out animation
        end(w->pFrame, {1});
        end(w->pButton, {1});
        play(w->pFrame, 2, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        play(w->pButton, 2, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        TitleBar_Hide(false);
        HelpBar_Hide();
        // Hides the stage without ending it: MGCS_STAGE, the angle and the picks are kept, so it
        // comes back as it was. The guide is held in the same way and keeps its remaining time.
        w->flags |= MGCS_STAGE_HIDDEN | MGCS_GUIDE_HELD;
    } else if (phase == TASK_PHASE_EXEC) {
        bool stopped = true;
        for (CSprAnim* s : {w->pFrame, w->pButton}) {
            if (!ended(s, 2)) stopped = false;
            else end(s, {2});
        }
        if (stopped) w->task.Pop(false);
    }
}

void Task_Kizuna(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuKizunaTask_Start(0, true);
        w->flags |= MGCS_KIZUNA;
        HelpBar_Push(814);
    } else if (phase == TASK_PHASE_EXEC) {
        // The bond screen runs its own input; a return of 0 means it is finished.
        if (MenuKizunaTask_Exec() == 0) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~MGCS_KIZUNA;
        w->helpId = 811;
        MenuWork_HelpBarStart(w->helpId);
        TitleBar_Start(w->tex[kPageTitle], 0, 0);
        TitleBar_setOt(kLayerTitle);
    }
}

void Task_KizunaAfter(int phase, void*) {
    MenuMgCharacterSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        play(w->pFrame, 0, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        play(w->pButton, 0, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pFrame, 0) && ended(w->pButton, 0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pFrame, {0});
        end(w->pButton, {0});
        play(w->pFrame, 1, kLayerOpen, 0, 0, kLoop, w->pCbMenu);
        play(w->pButton, 1, kLayerOpen, 0, 0, kOnce, w->pCbMenu);
        MenuCsrPointer_RecoverAllUser();
        // The counterpart to Task_KizunaBefore: stage and guide return only after the frame and
        // buttons have come in again.
        w->flags &= ~(MGCS_STAGE_HIDDEN | MGCS_GUIDE_HELD);
    }
}

}  // namespace MENU_MG_CHARACTERSELECT


// ---- Sprite callbacks ----

namespace MG_CHARACTER_SELECT {

// Called for marked parts of the frame and button animations, so that what this menu draws itself
// follows them as they move. The first number of the part's user data selects the case and the
// second its argument; positions arrive in sixteenths of a pixel and are divided by 16 first.
int MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                         PRIM_SPR* prim) {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    const int id = ud->lRect[0], arg = ud->lRect[1];
    const int px = int(x / 16), py = int(y / 16);
    switch (id) {
    case 10:
    case 11: return 1;
    case 1:
    case 2: {
        s32* pos = id == 1 ? w->decidePos : w->bondPos;
        pos[0] = px, pos[1] = py;
        // All four plates of a button move together, hidden ones included, so that switching the
        // visible slot does not make the button jump. Decide owns slots 7 to 10 and bond 3 to 6.
        for (int k = id == 1 ? 7 : 3, n = 0; n < 4; k++, n++) w->pButton->SSA_SetOffset(k, px, py);
        return 1;
    }
    case 100: {
        for (int i = 0; i < w->plateNum; i++) {
            MGCS_PLATE& p = w->plates[i];
            if (p.plyid == 0) continue;
            const STRUC_LAYOUT* e = entry(1 + i);
            const int ex = px + (e != nullptr ? s16(e->x) : 0), ey = py + (e != nullptr ? s16(e->y) : 0);
            MenuCmnTeamMember_SetPrimPlayerPos(&p.prim, ex, ey);
            // The rectangle is stored as the plate is drawn, and plate_under tests the cursors
            // against it.
            p.x0 = ex, p.y0 = ey;
            p.x1 = ex + gpMenuCmnTeamMember_Work->plateW, p.y1 = ey + gpMenuCmnTeamMember_Work->plateH;
            MenuCmnTeamMember_RenderPrimPlayer(&p.prim, alpha);
            if (p.taker < 0) continue;
            const u32 a = 0x80u << 24;
            // The taker's colour supplies the low 24 bits and the alpha is fixed at 0x80. The
            // taker number also picks the tag's cut, 48 + taker.
            MenuCmnTeamMember_DrawIconCell(3, w->tex[kPageMarker], ex, ey, (u32(GameParam(201 + p.taker)) & 0xFFFFFF) | a,
                                           kLayerMark);
            // texture pages 16 and 12 are the library's own, not this menu's table
            MenuCmnTeamMember_DrawIconCell(1, klvIsTexEnable(kTexMarkPage) ? kTexMarkPage : -1, ex, ey,
                                           (u32(GameParam(196 + p.taker)) & 0xFFFFFF) | a, kLayerMark);
            const STRUC_LAYOUT* tag = MenuCmnTeamMember_GetIndexIconsetLayout(6);
            // the match interface's cuts are there only while it has loaded them
            KLV_TEXCUT* cut = match_gui_get_tcut_to_parts(48 + p.taker);
            if (tag != nullptr && cut != nullptr)
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(tag), cut, kTexGuiPage, kLayerTag, ex, ey, 0, 0, false);
        }
        return 1;
    }
    case 200: {
        // Each user's panel has six layout entries: the first for a joined user, the second for
        // the user's label, the next three for the join prompt by controller extension, and the
        // last for a missing pad. User 1 with a lost pad draws entries 32 and 28.
        static constexpr int kEntry[4] = {21, 27, 33, 39};
        if (arg < 0 || arg > 3) return 1;
        const int e = kEntry[arg];
        // Alpha 1.0 gives 0x80808080 and alpha 0.5 gives 0x40808080, so the cells fade together
        // with the animation.
        const u32 col = u32(alpha * 128.0f) << 24 | 0x808080u;
        auto cell = [&](int n, int page) {
            if (const STRUC_LAYOUT* c = entry(n)) MenuCmnTeamMember_DrawCell(c, w->tex[page], s16(c->x), s16(c->y), col, kLayerOpen);
        };
        if (pad_gone(arg)) {
            cell(e + 5, kPageJoin);
            cell(e + 1, kPageUser + arg);
        } else if (w->users[arg].joined) {
            cell(e, kPageUser + arg);
        } else {
            const int kind = wiiConGetExtension(arg);
            cell(kind == 1 ? e + 2 : kind == 2 ? e + 3 : e + 4, kPageJoin);
            cell(e + 1, kPageUser + arg);
        }
        return 1;
    }
    default: return 0;
    }
}

int PLATE_TEXT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                               PRIM_SPR* prim) {
    using namespace MENU_MG_CHARACTERSELECT;
    if (ud == nullptr || prim == nullptr) return 0;
    long x, y, w, h;
    MenuTrainingRecord_PartBox(prim, &x, &y, &w, &h);
    // The box is in sixteenths of a pixel, hence the factors on the 852 x 480 picture. A plate
    // wholly outside it, such as one still waiting at height 480, draws no text.
    if (x + w < 0 || y + h < 0 || x > 852 * 16 || y > 480 * 16) return 1;
    const int tw = MenuTrainingRecord_TextWidth(label, 80);
    // Centres the label in the part: a box 1600 wide with a text of 800 starts it 400 further in.
    // A text wider than the box sticks out equally on both sides.
    MenuTrainingRecord_Text(label, x + (w - tw) / 2, y, 80, kLayerLabel);
    return 1;
}

}  // namespace MG_CHARACTER_SELECT

// ---- Life cycle ----

int MenuMgCharacterSelect_StageNode(int user) {
    using namespace MENU_MG_CHARACTERSELECT;
    if (W() == nullptr || user < 0 || user > 3) return 0;
    return user == 1 && W()->users[1].partner ? kNodeName + 2 : stage_node(user);
}

// Creates the work and the loader object in a fresh work arena and prepares the team data that
// Init reads. It has to come first, because Init takes its work from the pointer set here.
void MenuMgCharacterSelect_PreInit() {
    using namespace MENU_MG_CHARACTERSELECT;
    // 1.
    gwork_push();
    auto* w = static_cast<MenuMgCharacterSelect_WORK*>(gwork_alloc(sizeof(MenuMgCharacterSelect_WORK), 8));
    // Zeroing matters: flags, pointers and counters are read before main_step sets up the users.
    // Fields where 0 is a real value, such as taker and plate, are set to -1 separately.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpMGCSWork = w;
    auto* t = static_cast<MenuMgCharacterSelectThread*>(gwork_alloc(sizeof(MenuMgCharacterSelectThread), 32));
    MenuMgCharacterSelectThread::s_pThread = new (t) MenuMgCharacterSelectThread();
    // 2.
    if (room() || caravan()) {
        // From the room or in game mode 7 the home side is built from the saved team, and the away
        // side's ids are cleared so that nobody from an earlier setup remains in that list.
        SV_TEAM_INFO& team = g_Savedata_Usr.team;
        match_setting.team[0].team_id = s8(u16(team.emblem));
        MatchSetting_SetSide(0, 0);
        match_setting.team[0].uniform = u8(u16(team.head0));
        MakePlyDefFromTeam(reinterpret_cast<const SV_TEAM_HEAD*>(&team), 0, 82, false);
        MatchSetting_MakePlayerFromFavorite(reinterpret_cast<SV_FAVORITE_DATA*>(&team), 0);
        match_setting.team[0].saved_team = 1;
        if (PLAYER_DEF* away = PlyDefSideList(1))
            for (int k = 0; k < MS_PLAYERS; k++) away[k].ply_id = 0;
    }
    // 3.
    if (!(app_wk.flag & kAppHeldRes)) {
        // Loaded here only if the caller does not hold them already. Term tests the same flag
        // before releasing, so the flag must not change while the menu lives.
        klvMcbOpen(kBlockAnm);
        for (int a : kAnmidTbl) ANMRegist(a);
        klvMcbClose();
        TEXLoad_TeamSide2(0);
    }
}

// Builds everything drawn or asked by this menu: layout, textures, sprites, plates, status pages
// and popups. It opens two resource blocks in turn, the given one and the next, so each load has
// to stay between the open and close of the block that holds it.
void MenuMgCharacterSelect_Init(unsigned long block) {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    // 1.
    w->task.Create(8);
    klvMcbOpen(u32(block));
    w->pLayout = LOLoad(kLayout, &w->nLayoutRows);
    for (int i = 0; i < MGCS_PAGES; i++) {
        const int held = TEXGetTPageToFlab(kPage[i]);
        // A page that is already loaded is borrowed and marked as not owned, so Term leaves it to
        // its holder. A failed load is not owned either, since there is nothing to free.
        w->texOwn[i] = held > 0 ? 0 : 1;
        w->tex[i] = s16(held > 0 ? held : MenuTEXLoad_Alloc(kPage[i]));
        if (w->tex[i] <= 0) w->texOwn[i] = 0;
    }
    MenuCmnTeamMember_Init(0);
    // 2.
    const bool tokkun = room();
    w->pFrame = new CSprAnim;
    w->pFrame->SSA_alloc(3);
    SSALoadSet2(w->pFrame, 0, 1574);
    SSALoadSub(w->pFrame, 1, 33765);
    SSALoadSub(w->pFrame, 2, 33766);
    w->pButton = new CSprAnim;
    w->pButton->SSA_alloc(11);
    static constexpr int kRoomButtons[7] = {32943, 32945, 32944, 32949, 32950, 32951, 32952};
    static constexpr int kButtons[3] = {32946, 32948, 32947};
    for (int k = 0; k < 3; k++) SSALoadSub(w->pButton, k, tokkun ? kRoomButtons[k] : kButtons[k]);
    for (int k = 0; k < 4; k++) {
        if (tokkun) SSALoadSub(w->pButton, 3 + k, kRoomButtons[3 + k]);
        // From the room, slots 7 to 10 use the same four animations as the bond slots 3 to 6.
        // Otherwise they take 32953 to 32956 and slots 3 to 6 stay without an animation, as the
        // bond button is then not offered.
        SSALoadSub(w->pButton, 7 + k, tokkun ? kRoomButtons[3 + k] : 32953 + k);
    }
    SSASetTPage(w->pButton, 759);
    w->pCbMenu = new MG_CHARACTER_SELECT::MENU::CSetCallback;
    for (int k = 0; k < 2; k++) {
        w->pCbText[k] = new MG_CHARACTER_SELECT::PLATE_TEXT::CSetCallback;
        const int msg = k == 0 ? (tokkun ? 1167 : 1168) : (tokkun ? 1166 : 0);
        std::snprintf(w->pCbText[k]->label, sizeof w->pCbText[k]->label, "%s%s%s", MESSGet(0, 22), MESSGet(0, 26),
                      msg > 0 ? MESSGet(1, msg) : "");
    }
    // 3.
    for (int m : kModelTbl)
        if (MDLGet(m) != nullptr && MDLGet(m)->label > 0) MDLRegist(m);
    w->pStatus = new stStatusWindow;
    w->pStatus->init(kLayerStatus, 0);
    PLAYER_DEF* defs = PlyDefSideList(0);
    for (int k = 0; k < MGCS_PLATES && defs != nullptr; k++) {
        MGCS_PLATE& p = w->plates[k];
        // Set before the entry can be skipped, because the zeroed value would mean that user 0
        // holds the plate.
        p.taker = -1;
        const int id = defs[k].ply_id;
        // Empty entries, supporters and players without match information get no plate. Their
        // index stays behind as a gap with plyid 0.
        if (id == 0 || ChkPlyIDToSupporter(id) || MatchSetting_GetPlayerInfo(0, id) == nullptr) continue;
        p.plyid = id;
        MenuCmnTeamMember_SetPrimPlayerSub(0, k, 0, 0, &p.prim);
        if (tokkun) {
            p.status = new stStatusData{};
            p.status->init(&defs[k], 1);
            w->pStatus->registPage(p.status);
        }
        // until the frame reports its place, the layout's
        const STRUC_LAYOUT* e = entry(1 + k);
        p.x0 = e != nullptr ? s16(e->x) : 0, p.y0 = e != nullptr ? s16(e->y) : 0;
        p.x1 = p.x0 + gpMenuCmnTeamMember_Work->plateW, p.y1 = p.y0 + gpMenuCmnTeamMember_Work->plateH;
        MenuCmnTeamMember_SetPrimPlayerPos(&p.prim, p.x0, p.y0);
        // The highest used index plus one, not a count: with players at 0, 1 and 3 it is 4. Loops
        // up to plateNum must therefore expect gaps.
        w->plateNum = k + 1;
    }
    // 4.
    klvwk.cam_eye[0] = 11.0f, klvwk.cam_eye[1] = -1.75f, klvwk.cam_eye[2] = 3.05f;
    klvwk.cam_trg[0] = 1.95f, klvwk.cam_trg[1] = -1.6f, klvwk.cam_trg[2] = 1.2f;
    klvwk.cam_fov = 25;
    klvCamCalAng();
    // 5.
    klvMcbClose();
    klvMcbOpen(u32(block + 1));
    // From here until Term the application no longer steps animations and models itself;
    // stage_draw does that for the frames in which the stage is shown.
    app_wk.flag |= 0x800;
    for (MGCS_USER& r : w->users) {
        r.kubifuri = static_cast<UtilityKit::stKubifuriWork*>(gwork_alloc(sizeof(UtilityKit::stKubifuriWork), 8));
        *r.kubifuri = UtilityKit::stKubifuriWork{};
    }
    // 6.
    w->pDecidePopup = new cPopup();
    w->pDecidePopup->alloc(4, kLayerPopup);
    // Item 0 is the question and items 1 and 2 are the answers. The asking steps compare nDecideId
    // with 1, so the confirming answer has to keep that id.
    w->pDecidePopup->add_item(0, 512, 0);
    w->pDecidePopup->add_item(1, 2528, POPUP_CHOICE);
    w->pDecidePopup->add_item(2, 2529, POPUP_CHOICE);
    w->pCancelPopup = new cPopup();
    w->pCancelPopup->alloc(4, kLayerPopup);
    w->pCancelPopup->add_item(0, caravan() ? 514 : 513, 0);
    w->pCancelPopup->add_item(1, 2528, POPUP_CHOICE);
    w->pCancelPopup->add_item(2, 2529, POPUP_CHOICE);
    w->pFacial = new cFacialManager();
    w->pFacial->Regist();
    MenuKizunaTask_Init(kLayerKizuna, MENU_KZ_SET::MODE_STANDARD, false);
    // Measured once and stored in whole pixels, because guide_draw centres in pixels before it
    // multiplies by 16.
    w->guideWidth = MenuTrainingRecord_TextWidth(MESSGet(1, 90), 75) / 16;
    klvMcbClose();
}

void MenuMgCharacterSelect_RESLoadThread() {
    using namespace MENU_MG_CHARACTERSELECT;
    // Both halves of the set-up run in this load function, which TaskStart hands to the menu as
    // pfnLoad.
    MenuMgCharacterSelect_PreInit();
    MenuMgCharacterSelect_Init(room() || caravan() ? kBlockRoom : kBlockMenu);
}

void MenuMgCharacterSelect_Exec() {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    // The turntable stands still behind the open status window; the guide's own tests stop its
    // timers as well.
    if (flag(MGCS_STATUS))
        w->pStatus->exec();
    else
        turntable();
    guide_exec();
    MenuCmnTeamMember_Exec(1);
    if (w->pFacial != nullptr) w->pFacial->Exec();
    for (CSprAnim* s : {w->pFrame, w->pButton})
        if (s != nullptr) s->Exec(kStep, 0);
}

void MenuMgCharacterSelect_Draw() {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    // A popup takes the guide's place, so the two are not drawn together. With the flag set and
    // pShown null, neither appears.
    if (flag(MGCS_POPUP)) {
        if (w->pShown != nullptr) w->pShown->draw();
    } else if (flag(MGCS_GUIDE) && !flag(MGCS_STATUS) && !flag(MGCS_GUIDE_HELD)) {
        guide_draw();
    }
    if (flag(MGCS_STATUS)) {
        disp_bmask(kLayerDim, 0x40000000u, 0, 0, 852, 480);
        w->pStatus->draw();
    } else if (flag(MGCS_STAGE) && !flag(MGCS_STAGE_HIDDEN)) {
        stage_draw();
        // The angle grows only in frames that draw the stage and while neither pause is set, so
        // the table continues from the same angle afterwards. Subtracting a full turn keeps the
        // value small without a visible jump.
        if (klvwk.pause_a == 0 && klvwk.pause_b == 0) {
            w->angle += kTurn;
            if (w->angle >= kTwoPi) w->angle -= kTwoPi;
        }
    }
    for (CSprAnim* s : {w->pFrame, w->pButton})
        if (s != nullptr) s->Draw();
    if (flag(MGCS_KIZUNA)) MenuKizunaTask_Draw();
}

// Frees everything PreInit and Init made, and what the steps built since. The loader is released
// first, so that it is not still bringing in models while they are freed. The work must stay valid
// until the end, since the helpers called here read it through W().
void MenuMgCharacterSelect_Term() {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    if (w == nullptr) return;
    if (MenuMgCharacterSelectThread* t = loader()) t->release();
    if (w->pScene != nullptr) {
        // The group is emptied before it is destroyed, because the models belong to the works
        // freed below. With pScene null, the group_remove calls inside free_player do nothing.
        while (w->pScene->PopBack() != nullptr) {
        }
        w->pScene->Destroy();
        w->pScene = nullptr;
    }
    // Must run before pFacial is deleted, because free_player takes each player out of that
    // manager.
    for (MGCS_USER& r : w->users) free_player(r);
    if (w->pStage != nullptr) pw_free(w->pStage);
    for (MGCS_PLATE& p : w->plates) delete p.status;
    if (w->pStatus != nullptr) {
        w->pStatus->term();
        delete w->pStatus;
    }
    delete w->pFacial;
    MenuCmnTeamMember_Term();
    MenuKizunaTask_Term();
    MEMFree(w->task.entries);
    delete w->pFrame;
    delete w->pButton;
    delete w->pCbMenu;
    delete w->pCbText[0];
    delete w->pCbText[1];
    delete w->pDecidePopup;
    delete w->pCancelPopup;
    for (int i = 0; i < MGCS_PAGES; i++)
        if (w->tex[i] > 0 && w->texOwn[i]) TEXFree(w->tex[i]);
    PLYMDL_ReleaseForce_Side(0);
    for (int m : kModelTbl) MDLRelease(m);
    if (!(app_wk.flag & kAppHeldRes)) {
        TEXFree_TeamSide(0);
        for (int a : kAnmidTbl) ANMRelease(a);
    }
    app_wk.flag &= ~0x800u;
    MenuMgCharacterSelectThread::s_pThread = nullptr;
    gpMGCSWork = nullptr;
    // Gives back the arena that holds the work, the loader object and the head-turn works, so it
    // comes last, after both global pointers have been cleared.
    gwork_pop();
}

// Writes the picks into the match setting. If a lone user picked 12 and partner 15, user 0 gets
// side 0 with 12, user 1 gets side 1 with 15, and users 2 and 3 get side 3 with no character.
// Recovery reads the same form back.
void MenuMgCharacterSelect_ResultSetup() {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    for (int u = 0; u < 4; u++) {
        const MGCS_USER& r = w->users[u];
        if (r.plyid > 0) {
            MatchSetting_SetSide(u, r.partner ? 1 : 0);
            MatchSetting_SetCharacter(u, r.plyid, 0);
        } else {
            MatchSetting_SetSide(u, 3);
            MatchSetting_SetCharacter(u, 0, 0);
        }
    }
    Minigame_SetResult(1);
}

// Restores the picks after a game from what ResultSetup stored. The number of users on side 0
// tells the cases apart: one means a lone user whose partner sits on side 1, more means users who
// each picked for themselves. The models come later, through poll_loader.
void MenuMgCharacterSelect_Recovery() {
    using namespace MENU_MG_CHARACTERSELECT;
    MenuMgCharacterSelect_WORK* w = W();
    auto plate_of = [w](int id) {
        for (int i = 0; i < w->plateNum; i++)
            if (id != 0 && w->plates[i].plyid == id) return i;
        return -1;
    };
    auto repick = [&](int u, int id) {
        const int p = plate_of(id);
        // An id that no longer has a plate is dropped, leaving that user without a pick.
        if (p >= 0) selected_player(u, p);
    };
    w->voice |= 1;
    w->flags &= ~MGCS_ACTIVE;
    const int n = MatchSetting_GetSideNum(0);
    const int slot1 = MatchSetting_GetCharacter(1, 1);
    if (n <= 1) {
        w->participants = 1;
        w->users[0].joined = 1;
        // Set before the picks are repeated, because selected_player uses it to mark the plate as
        // the partner's and not as user 1's.
        w->users[1].partner = 1;
        repick(0, MatchSetting_GetCharacter(0, 1));
        repick(1, slot1);
        w->required = w->picked = 2;
    } else {
        w->participants = 0;
        w->picked = 0;
        for (int u = 0; u < 4; u++) {
            if (MatchSetting_GetSide(u) != 0) continue;
            // A user whose pad has gone since the game is not brought back. User 0 is kept
            // regardless, and Task_Loop deals with that pad.
            if (u != 0 && pad_gone(u)) continue;
            MGCS_USER& r = w->users[u];
            r.joined = 1;
            r.first = 0;
            r.partner = 0;
            w->participants++;
            repick(u, MatchSetting_GetCharacter(u, 1));
            if (u != 0) cursor_start(u);
        }
        if (w->participants <= 1) {
            // If only user 0 is left, the selection falls back to the lone form, and a partner has
            // to be picked before deciding.
            w->participants = 1;
            w->required = 2;
            w->users[1].partner = 1;
        } else {
            w->required = w->participants;
        }
    }
    // Sets the stage flag in advance, so put_player skips its first-pick step and the table starts
    // from the zeroed angle instead of 135 degrees.
    w->flags |= MGCS_ACTIVE | MGCS_STAGE;
}

void MenuMgCharacterSelect_TaskStart(_stMenuWork* work) {
    using namespace MENU_MG_CHARACTERSELECT;
    // Task_Logic goes beneath Task_Ready, so readiness is marked before the logic starts.
    work->pTaskExec->Push(Task_Logic, work);
    work->pTaskExec->Push(Task_Ready, work);
    work->pTaskDraw->Push(Task_Draw, work);
    work->pTaskData->Push(Task_Data, work);
    work->pfnLoad = MenuMgCharacterSelect_RESLoadThread;
}
