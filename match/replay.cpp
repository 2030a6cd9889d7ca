// Replay: the recorder of the last eight seconds of play and the calls through which the match
// registers its effects, sounds and voices.
#include "match/replay.h"

#include <cstring>
#include <new>

#include "app/master.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/CStrHashTbl.h"
#include "colli/phys_net.h"
#include "chara/PostEffect.h"
#include "colli/phys_cloth.h"
#include "colli/phys_rbody.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/player.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "chara/pchr_map.h"
#include "colli/phys_string.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/wii_debug.h"
#include "library/wii_thread.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/Result.h"
#include "match/ballctrl.h"
#include "match/camera.h"
#include "match/matchmgr.h"
#include "match/replay_cam.h"
#include "match/replay_scene.h"
#include "platform/os/os.h"
#include "platform/nw4r/g3d/g3d.h"
#include "library/klvScnMdl.h"
#include "wifi/wifi.h"

namespace {
// Null in wifi mode, after a failed allocation and after Replay_Cleanup. The effect, sound and
// voice calls still play live then and merely note nothing.
ReplayWork* Work;
// Effect names that must not be recorded. Replay_InitWork fills it from the name ids below, both
// ends included, and Replay_EffCreate searches it; if it is null, no name is excluded.
colli::CStrHashTbl* pStrHashTbl;

constexpr short BALL_CHR = 3889;
constexpr int EXCLUDE_FIRST = 3071, EXCLUDE_LAST = 3117;

bool no_record_state() {
    const s32 s = match_mgr.state;
    return s == MM_STATE_WAZAAFTER || s == MM_STATE_TACTICS || s == MM_STATE_GKWAZA;
}

// Events are only noted while sampling and outside the move and tactics states.
bool recording() { return Work != nullptr && (Work->flags & RF_SAMPLING) && !no_record_state(); }

// The ball is left out because store_ball records it separately. The afterimages use the same
// character id, so this test keeps them out of the frames too.
bool recorded_chr(const _PWORK* pw) { return pw->pchr >= 1 && !(pw->kind & PW_KIND_SLEEP) && pw->pchr != BALL_CHR; }

// strncpy writes no terminator when the source fills the buffer, so the last byte is set by hand.
// A null source becomes an empty name.
void copy_name(char* dst, size_t cap, const char* src) {
    std::strncpy(dst, src != nullptr ? src : "", cap - 1);
    dst[cap - 1] = '\0';
}

bool se_unrecorded(int id) {
    return id == 169 || (id >= 217 && id <= 222) || id == 245 || id == 267;
}

bool vce_unrecorded(int ch) { return ch == 2 || ch == 6 || ch == 7 || ch == 16 || (ch >= 22 && ch <= 31); }

// A negative id marks a free slot. store_events empties the slots into each frame it fills, so
// they hold just what was noted since the previous one.
ReplaySe* free_se() {
    for (ReplaySe& s : Work->sounds)
        if (s.id < 0) return &s;
    return nullptr;
}

// A sound that finds no free slot still plays: the live match keeps it, only the replay loses it.
int se_regist(int id, int volume, int handle, const char* over) {
    if (!recording() || se_unrecorded(id)) return handle;
    ReplaySe* s = free_se();
    if (s == nullptr) {
        OSReport("%s", over);
        return handle;
    }
    *s = ReplaySe{s16(id), 1, 0, u32(handle), u32(volume), u32(handle)};
    return handle;
}

// Also called by Replay_SamplingBallInfo to refresh the ball of a frame already in the ring, so it
// must touch nothing but the ball fields.
void store_ball(ReplayFrame* f) {
    if (colli::_RigidBody* b = bctrl_get_rbody()) {
        ReplayBall& o = f->ball;
        std::memcpy(o.pos, &b->pos, sizeof o.pos);
        std::memcpy(o.prev, &b->prevPos, sizeof o.prev);
        std::memcpy(o.rot, &b->rot, sizeof o.rot);
        std::memcpy(o.lin, &b->linMoment, sizeof o.lin);
        std::memcpy(o.ang, &b->angMoment, sizeof o.ang);
    }
    // Stays -1 when there is no log work, which tells that state apart from a valid index 0.
    f->ballLogIndex = -1;
    if (BCTRL_LOGWORK* log = bctrl_get_logwork()) {
        f->ballLogIndex = log->cur;
        for (int i = 0; i < REPLAY_BALLLOG_NUM && i < BCTRL_LOG_NUM; i++) {
            const BCTRL_LOG& s = log->logs[i];
            ReplayBallLog& d = f->ballLog[i];
            d.use = s.use;
            if (!s.use) continue;
            d.age = s.age;
            d.num = u32(s.num);
            d.top = u32(s.top);
            // The points are stored turned round: the log keeps them by point and then axis, the
            // frame by axis and then point.
            for (int k = 0; k < 15 && k < BCTRL_LOG_PT_NUM; k++)
                for (int a = 0; a < 3; a++) d.pt[a][k] = s.pt[k][a];
            d.alpha = s.alpha;
            d.tail = u32(s.tail);
        }
    }
}

// Effects and sounds are handled differently. An effect keeps its slot and is written again into
// each stored frame while it lives, whereas sounds and voices are single events, moved into one
// frame and then freed.
void store_events(ReplayFrame* f) {
    f->effCount = f->seCount = f->vceCount = 0;
    for (int i = 0; i < REPLAY_EFF_NUM; i++) {
        ReplayEffSlot& s = Work->effects[i];
        if (s.handle == 0) continue;
        ReplayEffect& e = f->eff[f->effCount++];
        e = ReplayEffect{};
        e.handle = s.handle;
        e.index = s.index;
        e.is_new = s.is_new;
        e.played = s.played;
        copy_name(e.name, sizeof e.name, s.name);
        std::memcpy(e.pos, s.pos, sizeof e.pos);
        e.yaw = s.yaw;
        // Cleared after the copy above, so only the first frame that stores the effect carries the
        // new mark.
        s.is_new = 0;
        if (klvEffIsEnable(s.handle)) {
            auto* eff = reinterpret_cast<nw4r::ef::Effect*>(uintptr_t(s.handle));
            e.alive = 1;
            std::memcpy(e.mtx, &eff->GetRootMtx(), sizeof e.mtx);
            if (nw4r::ef::Emitter* em = eff->GetRootEmitter()) {
                const Vec sc = em->GetScale();
                e.scale[0] = sc.x, e.scale[1] = sc.y, e.scale[2] = sc.z;
            }
        } else {
            // An effect that has ended is written one last time with alive 0, so the recording
            // shows its end, and then its slot is freed.
            e.alive = 0;
            s.handle = 0;
            s.index = -1;
        }
    }
    for (ReplaySe& s : Work->sounds) {
        if (s.id < 0) continue;
        f->se[f->seCount++] = s;
        s.id = -1;
    }
    for (ReplayVce& v : Work->voices) {
        if (v.id < 0) continue;
        ReplayVce& d = f->vce[f->vceCount++];
        d = v;
        d.played = 0;
        v.id = -1;
    }
}

// Replay_Sampling does not fill the fused field, so this has to follow it wherever the frame's
// forms will be compared later. Readers only test the value for non-zero.
void mark_fused(ReplayFrame* f) {
    for (int i = 0; i < f->chrCount; i++) {
        const _PWORK* pw = f->chr[i].pwork;
        f->chr[i].fused = (pw != nullptr && (pw->flag & PW_CORV)) ? 0x200000u : 0u;
    }
}

// The recorder's pause: the HOME button menu, the effect pause and the logic pause of the pause menu.
bool sampling_paused() {
    if (klvwk.pause_a & (0x4 | 0x400)) return true;
    // A pause_b of 2 does not pause while bit 0x2 of flag2 is clear. With that bit set, or with
    // another non-zero value, sampling stops.
    if (klvwk.pause_b != 0 && !(klvwk.pause_b == 2 && !(app_wk.flag2 & 0x2))) return true;
    return false;
}

// writeIndex is the slot to be written next, so the newest frame lies one before it. Once count
// reaches the ring's size, each new frame replaces the oldest. The scene analysis no longer fits
// the changed ring, hence the cleared flag.
void advance() {
    Work->writeIndex = s16((Work->writeIndex + 1) % REPLAY_FRAME_NUM);
    if (Work->count < REPLAY_FRAME_NUM) Work->count++;
    Work->flags &= ~RF_ANALYSED;
}

// One frame of the recording step.
void sample_step() {
    ReplayFrame* f = &Work->ring[Work->writeIndex];
    f->wazaId = -1;
    // Returning without advance() leaves writeIndex where it is, so the same slot is filled when
    // sampling goes on.
    if (Work->flags & RF_WAZA_STOP) return;
    // A special move takes up a single frame that carries its id, side and players. RF_WAZA_SCENE
    // then holds back further frames until the scene is over, since the replay plays the scene
    // again instead of showing sampled frames.
    if (Work->flags & RF_WAZA_PENDING) {
        f->wazaId = Work->wazaId;
        f->wazaSide = Work->wazaSide;
        std::memcpy(f->wazaPlayers, Work->wazaPlayers, sizeof f->wazaPlayers);
        f->wazaStartArg = Work->wazaStartArg;
        f->wazaRegistFlag = Work->wazaRegistFlag;
        Work->flags = (Work->flags & ~RF_WAZA_PENDING) | RF_WAZA_SCENE;
        Replay_Sampling(f, true);
        f->wazaId = Work->wazaId;
        mark_fused(f);
        advance();
        return;
    }
    if (Work->flags & RF_WAZA_SCENE) {
        // The scene counts as over when both bits of 0x18 are set; one bit alone is not enough.
        // waza_frame uses the same test during a replay.
        if ((app_wk.flag & 0x18u) == 0x18u) {
            Work->flags &= ~RF_WAZA_SCENE;
            Replay_Sampling(f, true);
            f->wazaId = -1;
            for (int i = 0; i < f->chrCount; i++) {
                const _PWORK* pw = f->chr[i].pwork;
                f->chr[i].fused = (pw != nullptr && (pw->flag & PW_CORV)) ? 0x200000u : 0u;
            }
            advance();
        } else {
            // Drops what was noted during the scene, so that it does not turn up in the first
            // frame after it.
            Replay_SamplingStartEffect();
        }
        return;
    }
    if ((app_wk.flag & 0x400000u) || no_record_state()) return;
    Replay_Sampling(f, true);
    f->wazaId = -1;
    mark_fused(f);
    advance();
}

// The side of a match character: status bit 0x20 marks side 0.
int chr_side(const _PWORK* pw) { return (pw->kind & PW_KIND_SIDE0) ? 0 : 1; }

bool shows_fused(const _PWORK* pw) { return (pw->flag & PW_CORV) != 0; }

// Works for a fused character too, because ply_id keeps the player's own id in either form.
PLAYER_DEF* def_of(const _PWORK* pw) { return GetPLYIDToPlayerEntry(pw->ply_id, chr_side(pw)); }

// Null means the player has no fused form to change to: no list entry, or a partner id of 0 or
// less. The partner id must therefore still be set whenever a form is looked up.
PLAYER_DEF* fused_def_of(const _PWORK* pw, const PLAYER_DEF* def) {
    if (def == nullptr || s16(def->corv_ply_id) <= 0) return nullptr;
    return MatchSetting_GetIDToCorvalenPlyDef(chr_side(pw), pw->ply_id, s16(def->corv_ply_id));
}

// Every listed player's fused-form id back to none (the form a recording starts from is the own one).
void clear_fused_ids() {
    for (int i = 0; i < 95; i++) {
        _PWORK* pw = &pwk[i];
        // A character still showing the fused form keeps its partner id, without which
        // fused_def_of could not find its record.
        if (pw->pchr < 1 || (pw->kind & PW_KIND_SLEEP) || pw->pchr == BALL_CHR || shows_fused(pw)) continue;
        if (PLAYER_DEF* d = def_of(pw)) d->corv_ply_id = s16(0);
    }
}

// Adds the model of the form a character must show to the load list, once.
void list_model(const _PWORK* pw, bool wantFused) {
    PLAYER_DEF* def = def_of(pw);
    if (def == nullptr) return;
    const PLAYER_DEF* need = def;
    if (wantFused) {
        need = fused_def_of(pw, def);
        if (need == nullptr) return;
    }
    const int id = s32(need->ply_id), mdl = s32(need->face_mdl[0]);
    // By model id: MDLIsLoaded looks a model up by its file label.
    if (id <= 0 || mdl <= 0 || MDLIsRegist(mdl) != 0) return;
    // Two frames or two characters may ask for the same player, so an id already listed is not
    // added again. A full list drops further requests.
    for (int k = 0; k < Work->loadCount; k++)
        if (Work->loadList[k][0] == id) return;
    if (Work->loadCount >= REPLAY_CHR_NUM) return;
    Work->loadList[Work->loadCount][0] = id;
    Work->loadList[Work->loadCount][1] = chr_side(pw);
    Work->loadMdl[Work->loadCount] = mdl;
    Work->loadCount++;
}

// The loader thread: each listed model from its load-cache block.
void thDataLoad(void*) {
    // May run on the loader thread or directly from start_loads. The block number is 0x18000 plus
    // the player id, so id 0x25 opens block 0x18025.
    for (int k = 0; k < Work->loadCount; k++) {
        if (Work->loadMdl[k] <= 0) continue;
        klvMcbOpen(u32(0x18000 + Work->loadList[k][0]));
        MDLRegist(Work->loadMdl[k]);
        klvMcbClose();
    }
    // The flag falls only after the last model is registered, under the same mutex loading()
    // takes, so whoever sees it clear can count on the whole list having been worked through.
    klvLockMutex(0);
    Work->flags &= ~RF_LOADING;
    klvUnlockMutex(0);
}

// 1 when a load was started for the listed models.
int start_loads() {
    // The 0 tells the caller that there is nothing to wait for, which lets end_stage skip its
    // waiting stage.
    if (Work->loadCount == 0) {
        Work->flags &= ~RF_LOADING;
        return 0;
    }
    // Must be set before the thread starts. A quick thread could otherwise clear it first, and it
    // would then stay set with nobody left to clear it.
    Work->flags |= RF_LOADING;
    const int r = MCHGLoaderStart(thDataLoad, nullptr);
    if (r == MCHG_LOADER_FAILED) app_err_prt("failed klvCreateThread");
    // The shared thread is busy with another load: these few models load here.
    if (r == MCHG_LOADER_BUSY) thDataLoad(nullptr);
    return 1;
}

bool loading() {
    klvLockMutex(0);
    const bool on = (Work->flags & RF_LOADING) != 0;
    klvUnlockMutex(0);
    return on;
}

void init_strings(const ReplayFrame* f) {
    for (int i = 0; i < f->chrCount; i++)
        if (f->chr[i].pwork != nullptr) colli::String_InitResNode(f->chr[i].pwork->pchr);
}

// Afterimages of the ball's spin: ball models parked hidden in the last free character slots, so
// that the match's own characters keep their slots.
void alloc_afterimages() {
    // The search runs down from slot 94 and stops at 24, so slots 0 to 23 are not taken. An
    // afterimage that finds no slot stays null, and show_afterimages skips it.
    int slot = 94;
    for (int i = 0; i < REPLAY_AFTERIMAGE_NUM; i++) {
        while (slot >= 24 && pwk[slot].pchr != 0) slot--;
        _PWORK* a = slot >= 24 ? pw_aloc(&pwk[slot], BALL_CHR, 1) : nullptr;
        if (a == nullptr) {
            OSReport("*** Replay_InitWork pw_aloc error ***\n");
            continue;
        }
        Work->afterimages[i] = a;
        // These bits include 0x1, the one show_afterimages clears to show the model and sets to
        // hide it.
        if (a->disp != nullptr) a->disp->flag |= 0xe7;
        a->kind |= 0x3;
        slot--;
    }
}

void show_afterimages(bool on) {
    _PWORK* ball = bctrl_get_pw();
    const _PDISP* bd = ball != nullptr ? pw_get_pdisp(ball) : nullptr;
    for (int i = 0; i < REPLAY_AFTERIMAGE_NUM; i++) {
        _PWORK* a = Work->afterimages[i];
        if (a == nullptr || a->disp == nullptr) continue;
        if (!on) {
            a->disp->flag |= 0x1;
            continue;
        }
        a->disp->flag &= u16(~0x1);
        if (bd == nullptr || bd->mdl == nullptr || a->disp->mdl == nullptr) continue;
        // Each afterimage gets a priority one lower than the one before: with the ball at 20 they
        // get 19, 18 and so on.
        a->disp->mdl->SetPriorityDrawOpa(u8(bd->mdl->GetPriorityDrawOpa() - 1 - i));
        a->disp->mdl->SetParent(bd->mdl);
    }
}

float clamp_speed(float v) { return v < 0.01f ? 0.01f : v > 1.0f ? 1.0f : v; }

// 128 is normal speed, so the usual 0.8 gives 102 after the fraction is cut off.
void set_multiplier() { klvwk.speed = s16(128.0f * Work->speed); }

int next_index(int i) { return (i + 1) % REPLAY_FRAME_NUM; }

void ball_disp_flag(bool on) {
    _PWORK* b = bctrl_get_pw();
    if (b == nullptr || b->disp == nullptr) return;
    if (on) b->disp->flag |= 0x40;
    else b->disp->flag &= u16(~0x40);
}

// The camera and scene work are reset before the analysis fills them. The flag lets later starts
// reuse the result until advance() records another frame.
void analyse() {
    RepCam_InitWork();
    RepScene_InitWork();
    RepScene_Analysis(Work);
    Work->flags |= RF_ANALYSED;
}

// With 10 frames recorded and writeIndex 10, play runs from 0 to 9. In a full ring with writeIndex
// 5 it starts at 5, the oldest frame, and ends at 4. Adding the ring's size keeps the difference
// from going negative.
void set_ring_start() {
    Work->curIndex = s16((Work->writeIndex - Work->count + REPLAY_FRAME_NUM) % REPLAY_FRAME_NUM);
    Work->endIndex = s16((Work->curIndex + Work->count - 1) % REPLAY_FRAME_NUM);
    Work->lerp = 0.0f;
}

// Swaps every character of the frame whose recorded form is not the one it shows.
void match_forms(const ReplayFrame* f) {
    for (int i = 0; i < f->chrCount; i++) {
        _PWORK* pw = f->chr[i].pwork;
        if (pw == nullptr) continue;
        const bool want = f->chr[i].fused != 0;
        if (want != shows_fused(pw)) Replay_XchgCorv(pw, want ? 1 : 0);
    }
}

// Start steps 1-5; false when too little was recorded.
bool play_start() {
    // Dropping both flags makes Replay_IsReplay false again at once. Replay_RegistHeadMdlEntry
    // uses the same limit of 8 frames.
    if (Work->count < 8) {
        Work->flags &= ~(RF_START | RF_PLAY);
        return false;
    }
    app_wk.flag &= ~0x4000000u;
    // The live scene is saved before the replay moves anything, because end_stage puts the match
    // back from this frame. It takes no events, so none are played again on return.
    Replay_Sampling(&Work->present, false);
    mark_fused(&Work->present);
    if (Replay_PresentHook != nullptr) Replay_PresentHook(false);
    klvwk.mode |= 0x40;
    set_multiplier();
    ball_disp_flag(true);
    show_afterimages(true);
    Replay_InitReplay();
    // Each start shows the ring from its oldest frame.
    set_ring_start();
    // Replay_RegistHeadMdlEntry may already have analysed this same ring while loading models.
    if (!(Work->flags & RF_ANALYSED)) analyse();
    // A repeated replay steps through the same scenes again.
    if (RepSceneWork* s = RepScene_GetWork()) s->curCat = -1;
    // The first scene need not begin at the oldest frame, so the characters take the forms
    // recorded where it does begin.
    const int start = RepScene_GetStartFrame();
    if (start >= 0 && start < REPLAY_FRAME_NUM) match_forms(&Work->ring[start]);
    return true;
}

// Fused-form flag bits of the player's entry from this frame's and the next frame's forms.
void waza_forms(const ReplayFrame* cur, const ReplayFrame* next) {
    // Tells the coming scene whether the move fuses or separates a player, by comparing the two
    // frames around it. A character missing from the next frame counts as unchanged, and one that
    // is fused in neither frame keeps its flags.
    for (int i = 0; i < cur->chrCount; i++) {
        const _PWORK* pw = cur->chr[i].pwork;
        if (pw == nullptr) continue;
        PLAYER_DEF* d = def_of(pw);
        if (d == nullptr) continue;
        const bool now = cur->chr[i].fused != 0;
        bool then = now;
        for (int k = 0; k < next->chrCount; k++)
            if (next->chr[k].pwork == pw) then = next->chr[k].fused != 0;
        u32 fl = u32(d->flags);
        if (now) {
            fl |= PLYDEF_CORV_SET | PLYDEF_CORV_ON;
            // Fused now but not afterwards: the move separates the pair, so OFF is set and CHG
            // removed. The branch below is the reverse, a move that fuses them.
            if (!then) fl = (fl | PLYDEF_CORV_OFF) & ~u32(PLYDEF_CORV_CHG);
        } else if (then) {
            fl = (fl | PLYDEF_CORV_SET | PLYDEF_CORV_ON | PLYDEF_CORV_CHG) & ~u32(PLYDEF_CORV_OFF);
        }
        d->flags = fl;
    }
}

// A recorded special move: its scene is played whole, at normal speed.
void start_waza(ReplayFrame* cur, ReplayFrame* next) {
    // When a cancel is pending the scene is not started, but the frame is still shown below.
    if (!(Work->flags & RF_CANCEL)) {
        waza_forms(cur, next);
        Replay_EffectClear();
        // The scene start hands back its eight participant slots.
        int players[8] = {};
        // The recorded ids fill the first places and the remaining ones stay 0.
        std::memcpy(players, cur->wazaPlayers, sizeof cur->wazaPlayers);
        WAZRegist(cur->wazaId, cur->wazaSide, cur->wazaRegistFlag != 0, players);
        WAZStart(cur->wazaId, players, cur->wazaSide, cur->wazaStartArg);
        // Clearing RF_WAZA_EFFCLR re-arms the step that waza_frame does once per scene.
        // RF_WAZA_SCALE asks that step to shrink the map, for moves of a category other than 3.
        Work->flags = (Work->flags | RF_WAZA_SCENE) & ~(RF_WAZA_EFFCLR | RF_WAZA_SCALE);
        if (WAZGetCategory(cur->wazaId) != 3) Work->flags |= RF_WAZA_SCALE;
    }
    Replay_Replay(cur, true);
    klvwk.speed = 128;
    cprintf("--- replay waza %d speed %d frame %d ---\n", int(cur->wazaId), int(klvwk.speed), int(klvwk.frame_count));
}

void update_map() {
    if (map_wk.disp != nullptr) klvUpdateMdl(map_wk.disp);
}

// Step 2: the replayed move's scene runs; nothing else this frame.
void waza_frame() {
    // curIndex stands still during the scene, so the frame that carries the move is shown
    // throughout.
    Replay_Replay(&Work->ring[Work->curIndex], false);
    // Waits for bit 0x4 and then runs once, guarded by RF_WAZA_EFFCLR. The map scale set here is
    // undone when the scene ends.
    if (!(Work->flags & RF_WAZA_EFFCLR) && (app_wk.flag & 0x4u)) {
        app_wk.flag |= 0x800u;
        Replay_EffectClear();
        if (Work->flags & RF_WAZA_SCALE) {
            MAPSetScale(0.86958f, false);
            update_map();
            Work->flags &= ~RF_WAZA_SCALE;
        }
        Work->flags |= RF_WAZA_EFFCLR;
    }
    WAZExec();
    if ((app_wk.flag & 0x18u) != 0x18u) return;
    Work->flags &= ~RF_WAZA_SCENE;
    app_wk.flag &= ~0x800u;
    cprintf("--- replay waza end speed %d frame %d ---\n", int(klvwk.speed), int(klvwk.frame_count));
    set_multiplier();
    Replay_EffectClear();
    MAPSetScale(1.0f, true);
    update_map();
    // With no time left, the next Replay_UpdateFrame steps on if frames remain. Staying on this
    // frame would start the same move again.
    Work->timeLeft = 0.0f;
    // The move may have fused or separated players, so their forms are matched to the following
    // frame before it is shown.
    match_forms(&Work->ring[next_index(Work->curIndex)]);
}

// One replay frame: the scene step first, then either the running move scene alone, or the clock,
// a pending cancel, the picture and finally camera and net.
void play_frame() {
    RepScene_Exec(Work);
    if (Work->flags & RF_WAZA_SCENE) {
        waza_frame();
        return;
    }
    Replay_UpdateFrame();
    RepScene_CameraHideExec(Work);
    // A cancel is not carried out here but handed to end_stage, which Replay_Exec calls from the
    // next frame on. RF_JUMP2 leaves out the cross-fade for this once. The current picture is
    // still drawn below.
    if (Work->flags & RF_CANCEL) {
        if (Work->flags & RF_JUMP2) {
            Work->flags &= ~RF_JUMP2;
        } else {
            Replay_PostEffectClear();
            CrossFade_InitWork(0.5f);
        }
        Work->flags = (Work->flags | RF_END | RF_END1) & ~RF_END2;
    }
    // An unsampled slot holds nothing to show, so the frame before it is held without blending.
    if (!(Work->ring[Work->curIndex].flags & RFF_SAMPLED)) {
        Work->curIndex = s16((Work->curIndex + REPLAY_FRAME_NUM - 1) % REPLAY_FRAME_NUM);
        Work->lerp = 0.0f;
    }
    ReplayFrame* cur = &Work->ring[Work->curIndex];
    ReplayFrame* next = &Work->ring[next_index(Work->curIndex)];
    // There are three ways to show the frame. A recorded move starts its scene, except in a goal
    // scene or at the end; otherwise the frame is blended with the next one if that was sampled;
    // at the last frame, or before a gap, it is shown alone.
    if (!RepScene_IsGoalScene() && cur->wazaId >= 0 && !(Work->flags & RF_END)) start_waza(cur, next);
    else if (Work->curIndex != Work->endIndex && (next->flags & RFF_SAMPLED)) Replay_Replay(cur, next, Work->lerp);
    else Replay_Replay(cur, true);
    if (Work->flags & RF_NET_RESTART) {
        colli::GoalNet_Restart();
        colli::Cloth_Restart();
        init_strings(&Work->present);
    }
    // RF_JUMP is cleared here and not in Replay_UpdateFrame, so it is still up while this frame is
    // shown.
    Work->flags &= ~(RF_NET_RESTART | RF_JUMP);
    if (app_wk.flag & 0x8u) WAZExec();
    if (Work->flags & RF_PLAY) {
        RepCam_Exec(Work->flags & 0xFFFFu, cur->flags);
        colli::GoalNet_Exec(cur->flags);
    }
}

// The end, one stage a frame: fused-form loads, their swaps, then the present frame back.
void end_stage() {
    // Models for the present forms are requested first. RF_END2, the wait for the loader, is set
    // only if a load was started; otherwise the next call goes straight to the swaps.
    if (Work->flags & RF_END1) {
        if (Replay_RegistRestoreMdl() == 1) Work->flags |= RF_END2;
        Work->flags &= ~RF_END1;
        return;
    }
    if (Work->flags & RF_END2) {
        if (loading()) return;
        Work->flags &= ~RF_END2;
    }
    // Every character whose form differs from the present one is swapped back, whether or not a
    // model had to be loaded for it.
    match_forms(&Work->present);
    Replay_SeClear();
    Replay_EffectClear();
    RepScene_HideNode(false);
    Replay_Replay(&Work->present, false);
    for (int i = 0; i < Work->present.chrCount; i++) {
        const ReplayChr& c = Work->present.chr[i];
        if (c.pwork == nullptr) continue;
        // Sampling stores the displayed position and the character's own position separately, as
        // they can differ. The own one has to be put back for the match to go on from where it
        // stood.
        std::memcpy(c.pwork->pos, c.ownPos, sizeof c.ownPos);
        c.pwork->dir = c.ownDir;
    }
    if (Replay_PresentHook != nullptr) Replay_PresentHook(true);
    // RF_SAMPLING was dropped by Replay_Start and is not set again here, so recording resumes only
    // with Replay_SamplingStart.
    Work->flags &= ~(RF_PLAY | RF_CANCEL | RF_END2 | RF_END);
    klvwk.mode &= u16(~0x40);
    colli::GoalNet_Restart();
    colli::Cloth_Restart();
    init_strings(&Work->present);
    ball_disp_flag(false);
    show_afterimages(false);
    bctrl_enable_ball_effect();
    klvwk.speed = 128;
    app_wk.flag |= 0x4000000u | 0x800u;
    // Must come after match_forms, which needs the partner ids to find the fused records.
    MatchSetting_ReleaseCorvalen();
    clear_fused_ids();
}
} // namespace

// Called with false once the present frame is saved, and with true after it has been put back.
void (*Replay_PresentHook)(bool restored) = nullptr;

ReplayWork* Replay_GetWork() { return Work; }

// May be called again: an existing block is cleared and reused, and the name table is rebuilt.
void Replay_InitWork() {
    if (is_wifi_mode()) return;
    if (Work == nullptr) {
        Work = new (std::nothrow) ReplayWork;
        if (Work == nullptr) {
            OSReport("*** Replay_InitWork mem1 alloc error ***\n");
            return;
        }
    }
    // Clearing also nulls the afterimage pointers, which the later code tests before use.
    std::memset(static_cast<void*>(Work), 0, sizeof *Work);
    delete pStrHashTbl;
    pStrHashTbl = new (std::nothrow) colli::CStrHashTbl;
    if (pStrHashTbl == nullptr) {
        OSReport("*** Replay_InitWork CStrHashTbl alloc error ***\n");
    } else {
        pStrHashTbl->SetMaxDataCount(128);
        for (int n = EXCLUDE_FIRST; n <= EXCLUDE_LAST; n++) {
            const char* name = NameTblGet(n);
            if (name == nullptr || name[0] == '\0') continue;
            if (!pStrHashTbl->Regist(name, n)) OSReport("*** StrHashTbl regist over ***\n");
        }
        pStrHashTbl->Build();
    }
    Work->flags = 0;
    Work->writeIndex = Work->count = 0;
    Work->speed = 0.8f;
    // Needed after the memset: an id of 0 counts as taken, so without this the sound and voice
    // slots would look full and free_se would find none.
    Replay_SamplingStartEffect();
    RepScene_AllocWork();
    RepCam_AllocWork();
    // Only a match that shows replays needs the afterimage balls: the others keep their character
    // slots and models as they were.
    if (match_setting.rule_flags & MS_RULE_REPLAY) alloc_afterimages();
}

void Replay_Cleanup() {
    RepCam_Cleanup();
    RepScene_Cleanup();
    delete Work;
    Work = nullptr;
    delete pStrHashTbl;
    pStrHashTbl = nullptr;
}

void Replay_SamplingStartEffect() {
    if (Work == nullptr) return;
    for (ReplayEffSlot& e : Work->effects) {
        e.handle = 0;
        e.index = -1;
    }
    for (ReplaySe& s : Work->sounds) {
        s.id = -1;
        s.handle = u32(-1);
    }
    for (ReplayVce& v : Work->voices) v.id = -1;
}

void Replay_SamplingStart() {
    // A second call while already sampling changes nothing, so the frames recorded so far are
    // kept. It is refused during a replay, which reads the same ring.
    if (Work == nullptr || (Work->flags & (RF_SAMPLING | RF_PLAY))) return;
    Work->flags |= RF_SAMPLING;
    Work->writeIndex = Work->count = 0;
    // Without RFF_SAMPLED the old frames count as empty, though their contents stay in memory.
    for (ReplayFrame& f : Work->ring) f.flags = 0;
    Replay_SamplingStartEffect();
    clear_fused_ids();
}

// The ring is left alone, so what was recorded can still be replayed.
void Replay_SamplingEnd() {
    if (Work != nullptr) Work->flags &= ~RF_SAMPLING;
}

// Fills a frame from the live state, for the ring as well as for the present frame. It leaves the
// move id and the fused marks alone; those belong to the callers.
void Replay_Sampling(ReplayFrame* f, bool withEvents) {
    // 1. clock, flags and camera
    f->stepScaled = klvwk.frames_f / 60.0f;
    f->stepReal = klvwk.frames_raw_f / 60.0f;
    s16 fl = RFF_SAMPLED;
    if (klvwk.speed < 128) fl |= RFF_SLOW;
    if (colli::GoalNet_ChkGoal(0)) fl |= RFF_GOAL0;
    if (colli::GoalNet_ChkGoal(1)) fl |= RFF_GOAL1;
    if (colli::GoalNet_ChkStick(0)) fl |= RFF_STICK0;
    if (colli::GoalNet_ChkStick(1)) fl |= RFF_STICK1;
    if (colli::GoalNet_ChkTouch(0)) fl |= RFF_NET0;
    if (colli::GoalNet_ChkTouch(1)) fl |= RFF_NET1;
    if (CameraChkFps()) fl |= RFF_CAMCUT;
    f->matchState = u8(match_mgr.state);
    // The first three floats are the camera's eye and the next three its target.
    std::memcpy(f->camera, klvwk.cam_eye, sizeof klvwk.cam_eye);
    std::memcpy(f->camera + 3, klvwk.cam_trg, sizeof klvwk.cam_trg);
    // 2. characters
    f->chrCount = 0;
    // Stops at REPLAY_CHR_NUM characters, so in a crowded match the higher slots are the ones left
    // out.
    for (int i = 0; i < 95 && f->chrCount < REPLAY_CHR_NUM; i++) {
        _PWORK* pw = &pwk[i];
        if (!recorded_chr(pw)) continue;
        ReplayChr& c = f->chr[f->chrCount++];
        c.pwork = pw;
        const _PDISP* d = pw_get_pdisp(pw);
        if (d != nullptr) {
            std::memcpy(c.pos, d->pos, sizeof c.pos);
            c.ang = d->ang;
        } else {
            std::memcpy(c.pos, pw->pos, sizeof c.pos);
            c.ang = pw->dir;
        }
        c.status = pw->flag;
        std::memcpy(c.ownPos, pw->pos, sizeof c.ownPos);
        c.ownDir = pw->dir;
        Replay_StoreAnmData(&c.anm, d != nullptr ? d->anm : nullptr);
        Replay_StoreHeadPose(&c);
    }
    // 3. ball
    if (bctrl_get_touch()) fl |= RFF_TOUCH;
    if (bctrl_get_kick()) fl |= RFF_KICK;
    f->kicked = (fl & RFF_KICK) ? 1 : 0;
    f->flags = fl;
    store_ball(f);
    // 6. events
    if (withEvents) store_events(f);
    else f->effCount = f->seCount = f->vceCount = 0;
}

void Replay_StoreAnmData(ReplayAnm* o, _PANM* a) {
    *o = ReplayAnm{};
    o->anm = a;
    // -1 means no animation. It stays in place when the character has none, so that index 0 is not
    // mistaken for one.
    o->no = o->old_no = o->mix_no = -1;
    if (a == nullptr) return;
    o->speed = a->speed;
    o->flag = a->flag;
    o->no = a->no;
    o->old_no = a->old_no;
    o->mix_no = a->mix_no;
    o->blend_cnt = a->blend_cnt;
    o->weight = a->weight;
    o->val01 = a->val01;
    if (a->blend == nullptr) return;
    const int n = a->blend->GetNumChild();
    // The numbers are checked against the blend's child count before they are used as an index;
    // outside it, the frame stays 0.
    if (a->no >= 0 && a->no < n)
        if (nw4r::g3d::AnmObjChrRes* c = a->blend->GetChild(a->no)) o->frame = c->GetFrame();
    if (a->old_no >= 0 && a->old_no < n)
        if (nw4r::g3d::AnmObjChrRes* c = a->blend->GetChild(a->old_no)) o->old_frame = c->GetFrame();
}

void Replay_StoreHeadPose(ReplayChr* c) {
    c->head[0] = c->head[1] = c->head[2] = 0.0f;
    // Together with the zeros above this is the identity rotation, which stands when the model or
    // its node cannot be read.
    c->head[3] = 1.0f;
    const _PDISP* d = c->pwork != nullptr ? pw_get_pdisp(c->pwork) : nullptr;
    if (d == nullptr || d->mdl == nullptr) return;
    nw4r::g3d::ResMdl rm = d->mdl->GetResMdl();
    if (!rm.IsValid()) return;
    nw4r::g3d::ResNode n = rm.GetResNode(0);
    if (!n.IsValid()) return;
    Quaternion q;
    n.GetRotate(&q);
    c->head[0] = q.x, c->head[1] = q.y, c->head[2] = q.z, c->head[3] = q.w;
}

// Sampling and playing exclude each other here, with playing first. RF_START stays up after
// play_start until Replay_UpdateFrame takes it, so the first picture appears in the same call.
void Replay_Exec() {
    if (Work == nullptr) return;
    if ((Work->flags & RF_SAMPLING) && !(Work->flags & RF_PLAY)) {
        if (sampling_paused()) return;
        sample_step();
        return;
    }
    if (!(Work->flags & RF_PLAY)) return;
    if ((Work->flags & RF_START) && !play_start()) return;
    if (Work->flags & RF_END) {
        end_stage();
        return;
    }
    play_frame();
}

// Overwrites the ball in the newest frame, one before writeIndex. Adding the ring's size first
// makes writeIndex 0 lead to the last slot. With nothing recorded there is no such frame.
void Replay_SamplingBallInfo() {
    if (Work == nullptr || (klvwk.pause_a & (0x4 | 0x400)) || Work->count < 1) return;
    const int last = (Work->writeIndex + REPLAY_FRAME_NUM - 1) % REPLAY_FRAME_NUM;
    store_ball(&Work->ring[last]);
}

// Holds recording until Replay_WazaSamplingRestart or a new Replay_SetWaza lifts it.
void Replay_WazaSamplingStop() {
    if (Work != nullptr && (Work->flags & RF_SAMPLING)) Work->flags |= RF_WAZA_STOP;
}

int replay_waza_restart_num;

void Replay_WazaSamplingRestart() {
    replay_waza_restart_num++;
    if (Work != nullptr && (Work->flags & RF_SAMPLING)) Work->flags &= ~RF_WAZA_STOP;
}

REPLAY_WAZA_LOG replay_waza_log;

void Replay_SetWaza(long waza_id, int* ids, int side, signed char fail, bool awake) {
    replay_waza_log = REPLAY_WAZA_LOG{replay_waza_log.num + 1, waza_id, side, fail, awake};
    if (Work == nullptr || !(Work->flags & RF_SAMPLING)) return;
    // The stop must be lifted here, since sample_step tests it before the pending move and would
    // never reach it.
    Work->flags = (Work->flags & ~RF_WAZA_STOP) | RF_WAZA_PENDING;
    Work->wazaId = s32(waza_id);
    Work->wazaSide = side;
    // Without a player list the places hold -1, not 0.
    for (int i = 0; i < 4; i++) Work->wazaPlayers[i] = ids != nullptr ? ids[i] : -1;
    Work->wazaStartArg = fail;
    Work->wazaRegistFlag = awake ? 1 : 0;
}

REPLAY_EFF_LOG replay_eff_log;

// The effect is created in any case and its handle returned; the tests after that only decide
// whether the replay hears of it.
unsigned long Replay_EffCreate(const char* name, float angle, const float* pos) {
    replay_eff_log = REPLAY_EFF_LOG{replay_eff_log.num + 1, name};
    const u32 h = klvEffCreate(name, angle, pos);
    if (!recording() || name == nullptr) return h;
    long v;
    if (pStrHashTbl != nullptr && pStrHashTbl->SerchData(name, &v)) return h;
    Replay_EffRegist(h, name, angle, pos);
    return h;
}

// Handle 0 marks a free slot, and the first one is taken. store_events frees it after the effect
// has ended. With no slot free, the effect goes on playing but is not recorded.
void Replay_EffRegist(unsigned long handle, const char* name, float yaw, const float* pos) {
    if (Work == nullptr) return;
    for (int i = 0; i < REPLAY_EFF_NUM; i++) {
        ReplayEffSlot& s = Work->effects[i];
        if (s.handle != 0) continue;
        s.handle = u32(handle);
        s.index = s8(i);
        s.alive = klvEffIsEnable(u32(handle)) ? 1 : 0;
        s.is_new = 1;
        s.played = 0;
        copy_name(s.name, sizeof s.name, name);
        for (int a = 0; a < 3; a++) s.pos[a] = pos != nullptr ? pos[a] : 0.0f;
        s.yaw = yaw;
        return;
    }
    OSReport("*** Replay_EffRegist work over [%s] ***\n", name);
}

REPLAY_SE_LOG replay_se_log;

static void log_se(int se, int volume) { replay_se_log = REPLAY_SE_LOG{replay_se_log.num + 1, se, volume}; }

void Replay_SeRegist(int se, int volume) {
    log_se(se, volume);
    // The sound is started while the arguments are worked out, before se_regist looks at any
    // condition, so it plays even when nothing is recorded.
    se_regist(se, volume, SNDSeMatchVol(se, volume), "*** Replay_SeRegist work over ***\n");
}
int Replay_SeRegist(int se) {
    log_se(se, 0);
    return se_regist(se, 128, SNDSeMatch(se), "*** Replay_SeRegist work over ***\n");
}
void Replay_SeRegistPos(int se, float* pos) {
    log_se(se, 0);
    se_regist(se, 128, SNDSeMatchPos(se, pos), "*** Replay_SeRegistPos work over ***\n");
}

// A stop is recorded as an event of its own: the second field is 0 here and 1 for a sound that
// starts, and the handle tells which sound is meant.
void Replay_SeStop(int se, int handle) {
    SNDSeStopMatch(se, handle);
    if (!recording() || se_unrecorded(se)) return;
    ReplaySe* s = free_se();
    if (s == nullptr) {
        OSReport("*** Replay_SeStop work over ***\n");
        return;
    }
    *s = ReplaySe{s16(se), 0, 0, u32(handle), 128, 0};
}

REPLAY_VCE_LOG replay_vce_log;

void Replay_VceRegist(int ply_id, int side, int type, int ch, float pan) {
    replay_vce_log = REPLAY_VCE_LOG{replay_vce_log.num + 1, ply_id, side, type, ch, pan};
    SNDVcePlayBtlEvt(ply_id, side, type, ch, pan);
    if (!recording() || vce_unrecorded(ch)) return;
    for (ReplayVce& v : Work->voices) {
        if (v.id >= 0) continue;
        v = ReplayVce{ply_id, u8(ch), u8(side), u8(type), 0};
        return;
    }
    OSReport("*** Replay_VceRegist work over ***\n");
}


// Only sets the request; play_start does the work at the next Replay_Exec and may call it off if
// too little was recorded.
void Replay_Start(signed char kind) {
    if (Work == nullptr) return;
    Work->flags = (Work->flags & ~RF_SAMPLING) | RF_START | RF_PLAY;
    Work->kind = kind;
    if (!(Work->flags & RF_WAZA_SCENE)) {
        Work->speed = clamp_speed(0.8f);
        set_multiplier();
    }
}

void Replay_SetReplaySpeed(float speed) {
    // During a move scene the request is dropped, as the scene runs at 128. Work->speed is kept
    // and comes back when the scene ends.
    if (Work == nullptr || (Work->flags & RF_WAZA_SCENE)) return;
    Work->speed = clamp_speed(speed);
    set_multiplier();
}

// play_frame reaches this flag only after its move-scene branch, so it waits while RF_WAZA_SCENE
// is up.
void Replay_Cancel() {
    if (Work != nullptr) Work->flags |= RF_CANCEL;
}

// Tests of the replay's callers may say a replay plays without one.
bool replay_standin_playing = false;
bool Replay_IsReplay() { return replay_standin_playing || (Work != nullptr && (Work->flags & RF_PLAY)); }

// Resets the played marks of the recorded events, so that a repeated replay plays its effects,
// sounds and voices again. Work must exist.
void Replay_InitReplay() {
    klvEffDestroyAll();
    for (ReplayFrame& f : Work->ring) {
        if (!(f.flags & RFF_SAMPLED)) continue;
        for (int i = 0; i < f.effCount; i++) f.eff[i].played = 0;
        for (int i = 0; i < f.seCount; i++) f.se[i].live = 0, f.se[i].played = 0;
        for (int i = 0; i < f.vceCount; i++) f.vce[i].played = 0;
    }
    for (ReplayEffSlot& e : Work->effects) e.handle = 0, e.index = -1;
    for (ReplaySe& s : Work->sounds) s.id = -1;
    Work->flags |= RF_NET_RESTART;
}

// timeLeft counts down to the next frame and lerp says how far along it is. With a step of 1/60 s
// and frames_f at 0.8, timeLeft falls to 0.2/60 and lerp is 0.8. The next call goes 0.6/60 below
// zero, moves one frame on, leaves 0.4/60 and gives 0.6.
void Replay_UpdateFrame() {
    const int end = Work->endIndex;
    auto nxt = [&](int i) { return i == end ? i : next_index(i); };
    if (Work->flags & (RF_START | RF_JUMP)) {
        Work->flags &= ~RF_START;
        Work->timeLeft = Work->ring[nxt(Work->curIndex)].stepReal;
        Work->lerp = 0.0f;
        return;
    }
    Work->timeLeft -= klvwk.frames_f / 60.0f;
    // Loops because one long display frame may span several recorded ones.
    while (Work->timeLeft <= 0.0f) {
        if (Work->curIndex == end) {
            Work->lerp = 0.0f;
            return;
        }
        Work->curIndex = s16(nxt(Work->curIndex));
        const float step = Work->ring[nxt(Work->curIndex)].stepReal;
        // A frame without duration would add nothing to timeLeft and let the loop run past it, so
        // play rests here and lerp stays 0.
        if (Work->curIndex == end || step <= 0.0f) {
            Work->lerp = 0.0f;
            Work->timeLeft = 0.0f;
            return;
        }
        Work->timeLeft += step;
    }
    const float step = Work->ring[nxt(Work->curIndex)].stepReal;
    float l = step > 0.0f ? 1.0f - Work->timeLeft / step : 0.0f;
    Work->lerp = l < 0.0f ? 0.0f : l > 1.0f ? 1.0f : l;
}

void Replay_EnableBallTail() {
    if (Work != nullptr) Work->flags &= ~RF_TAIL_OFF;
}
void Replay_DisableBallTail() {
    if (Work != nullptr) Work->flags |= RF_TAIL_OFF;
}

void Replay_EffectClear() {
    if (Work == nullptr) return;
    for (ReplayEffSlot& e : Work->effects) {
        if (e.handle != 0 && klvEffIsEnable(e.handle)) klvEffDestroy(e.handle);
        e.handle = 0;
        e.index = -1;
    }
    // Also removes effects that have no slot, such as those with excluded names.
    klvEffDestroyAll();
}

void Replay_SeClear() {
    if (Work == nullptr) return;
    for (ReplaySe& s : Work->sounds) {
        if (s.id >= 0) SNDSeStopMatch(s.id, int(s.live));
        s.id = -1;
    }
}

void Replay_PostEffectClear() {
    Blur_FreeWork();
    CrossFade_FreeWork();
    klvwk.post_eff_hook = nullptr;
}

// Rebuilds the character in its own slot from the other definition. Both definitions are looked up
// before pw_free, and a request for the fused form without a fused record leaves the character as
// it is.
void Replay_XchgCorv(_PWORK* pw, signed char fused) {
    if (pw == nullptr) return;
    const int side = chr_side(pw);
    PLAYER_DEF* def = def_of(pw);
    if (def == nullptr) return;
    PLAYER_DEF* fdef = fused_def_of(pw, def);
    if (fused && fdef == nullptr) return;
    // A full copy is needed because CreateMatchPlayer overwrites fields such as the position
    // number, which are put back below.
    const _PWORK keep = *pw;
    pw_free(pw);
    if (fused) {
        CreateMatchPlayer(pw, fdef, side, s8(side == 0));
        // CreateMatchPlayer wrote the fused record's id. The own id must return, or def_of would
        // no longer find the player's entry.
        pw->ply_id = keep.ply_id;
        pw->flag |= PW_CORV;
        def->flags = u32(def->flags) | PLYDEF_CORV_SET | PLYDEF_CORV_ON;
        WAZReleaseMDL(def, def->face_mdl[0]);
    } else {
        CreateMatchPlayer(pw, def, side, s8(side == 0));
        if (fdef != nullptr) WAZReleaseMDL(def, fdef->face_mdl[0]);
        def->flags = u32(def->flags) & ~u32(PLYDEF_CORV_SET | PLYDEF_CORV_ON | PLYDEF_CORV_CHG | PLYDEF_CORV_OFF);
    }
    // The character keeps its place in the team and its match state across the swap.
    pw->team_id = keep.team_id;
    pw->member = keep.member;
    pw->mparam = keep.mparam;
    pw->field_pos = keep.field_pos;
    pw->field_pos_def = keep.field_pos_def;
    std::memcpy(pw->user_area, keep.user_area, sizeof pw->user_area);
}

// Lets the caller load models ahead of Replay_Start: 1 means a load was started, and
// Replay_RegistHeadMdl then tells when it is done.
int Replay_RegistHeadMdlEntry() {
    if (Work == nullptr || Work->count < 8) return 0;
    if (!(Work->flags & RF_ANALYSED)) {
        // The analysis works on the ring, so its start and end are set first.
        set_ring_start();
        analyse();
    }
    Work->loadCount = 0;
    int i = RepScene_GetStartFrame();
    for (int n = 0; n < Work->count; n++, i = next_index(i)) {
        const ReplayFrame& f = Work->ring[i];
        // Looks for the first frame from the start that has characters, lists the models of those
        // whose form differs, and stops there.
        if (f.chrCount == 0) continue;
        for (int k = 0; k < f.chrCount; k++) {
            const _PWORK* pw = f.chr[k].pwork;
            if (pw == nullptr) continue;
            const bool want = f.chr[k].fused != 0;
            if (want != shows_fused(pw)) list_model(pw, want);
        }
        break;
    }
    return start_loads();
}

int Replay_RegistHeadMdl() { return Work != nullptr && loading() ? 1 : 0; }

// The counterpart for the way back: compares the characters with the present frame, and must run
// before end_stage swaps them.
int Replay_RegistRestoreMdl() {
    if (Work == nullptr) return 0;
    Work->loadCount = 0;
    for (int k = 0; k < Work->present.chrCount; k++) {
        const ReplayChr& c = Work->present.chr[k];
        if (c.pwork == nullptr) continue;
        const bool was = c.fused != 0;
        if (was != shows_fused(c.pwork)) list_model(c.pwork, was);
    }
    return start_loads();
}
