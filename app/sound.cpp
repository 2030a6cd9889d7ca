// Sound choice: the decisions (which table entry, which channel, which fade); the tables hold the
// tunes and sounds.
#include "app/sound.h"

#include <cstdlib>

#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/endian.h"

// Turns the game's sound requests into library calls: an index picks a big-endian word in a table,
// the word leads to a label, and the label to the id that is played. Music uses two channels;
// g_BgmStatus holds the tune number recorded for each, 0 meaning none, and requests compare it to
// keep, fade or restart a tune. Effect groups load in the background: SNDLoadSeGrp_Init, then
// SNDLoadSEGrp per group, then SNDLoadSeGrp_Exec each frame until it returns 0. The tables must be
// in app_wk before SNDInit, which reads default volumes and a group label from them.
s32 g_BgmStatus[2];

namespace {

enum { TBL_PARAM = 0, TBL_BGM = 1, TBL_VCE = 2, TBL_SE = 3, TBL_GRP = 4 };

// Label k of a label table, or null.
const char* label(int tbl, int k) {
    const u8* t = app_wk.snd_tbl[tbl];
    if (!t || k < 0 || u32(k) >= app_wk.snd_tbl_num[tbl]) return nullptr;
    u32 a = get_be32(t + 4 * k);
    // A zero word marks an entry without a label, so it gives null just like an index out of
    // range.
    return a ? klvPtr<const char>(a) : nullptr;
}

int label_id(int tbl, int k) {
    const char* l = label(tbl, k);
    return l ? wiiSndGetNameToID(l) : -1;
}

bool vol_off(int k) { return klvwk.volume[k] == 0; }

// Plays tune k on channel c: nothing for a label without an id; a stop while music is off.
void bgm_play(int k, int c) {
    int id = label_id(TBL_BGM, k);
    // This comes before the volume test, so a label without an id leaves the channel's current
    // tune alone even while music is off.
    if (id < 0) return;
    if (vol_off(KLV_VOL_BGM)) klvBgmStop(c);
    else klvBgmLoad(c, id, klvwk.volume[KLV_VOL_BGM], 1);
}

// Forgets the recorded tunes without stopping them. Afterwards fade_if_status and stop_if_prepared
// pass over whatever is still playing, and the next field or menu request starts its tune anew.
void clear_status() { g_BgmStatus[0] = g_BgmStatus[1] = 0; }

// Fades channel c out over 15 frames when a tune is recorded there.
void fade_if_status(int c) {
    if (g_BgmStatus[c] != 0) {
        // The library's fade length is the frame count times 32, as in SNDBgmFadeOut; 15 frames
        // give 480.
        klvBgmFadeOut(c, 15 * 32, 0);
        g_BgmStatus[c] = 0;
    }
}

void stop_if_prepared(int c) {
    // A recorded tune that has already ended keeps its status here; the callers overwrite it
    // straight afterwards.
    if (g_BgmStatus[c] != 0 && klvBgmPlayChk(c)) {
        klvBgmStop(c);
        g_BgmStatus[c] = 0;
    }
}

// Menus keep a tune that is already playing, and restart it when it ended.
void menu_rule(int k) {
    fade_if_status(1);
    if (g_BgmStatus[0] != k) {
        if (klvBgmPlayChk(0)) klvBgmStop(0);
        g_BgmStatus[0] = 0;
        bgm_play(k, 0);
        // The number is recorded even when music is off and nothing was loaded; the play check in
        // the other branch then lets a later call try the same tune again.
        g_BgmStatus[0] = k;
    } else if (!klvBgmPlayChk(0)) {
        bgm_play(k, 0);
    }
}

// Indexed by team id. The values are parameter indexes, not tune numbers, so team 2 plays the tune
// in SNDGetParam(63); -1 keeps the default field tune.
const s32 bgmTable[25] = {-1, -1, 63, 64, -1, 66, 67, 68, -1, 69, 70, 71, 65,
                          72, -1, 73, 75, 74, 83, 76, 79, 77, 78, 80, 81};

// Gives -1 both for a label without an id and while effects are off, so callers need a single
// test.
int se_id(int i) { return vol_off(KLV_VOL_SE) ? -1 : label_id(TBL_SE, i); }

void sys_se(int i) {
    int id = se_id(i);
    if (id >= 0) klvSePlay(id, 128, 128);
}

}  // namespace

// ---------------------------------------------------------------- start-up and settings

void SNDInit() {
    klvSndInit();
    if (const char* g = label(TBL_GRP, 1)) wiiSndLoadGroup(g);
    SNDSetDefVolume();
    // Saved after the resident group has loaded, so that SNDUnloadSEGrp can return to this level
    // and keep that group.
    wiiSndSaveState();
    app_wk.snd_res_level = wiiSndGetSaveStateLev();
    SEGRP::thLoadSeGrp.entry = SEGRP::cbLoadSeGrp;
    SEGRP::thLoadSeGrp.arg = nullptr;
    SEGRP::thLoadSeGrp.stack = MEMAlloc(0x8000, 64, MEMAREA_MEM1, 29);
    SEGRP::thLoadSeGrp.stack_size = 0x8000;
    SEGRP::thLoadSeGrp.priority = 31;
    SEGRP::taskSeGrp.Create(8);
    clear_status();
    app_wk.bgm_variant = 0;
}

void SNDSetDefVolume() {
    klvwk.volume[KLV_VOL_BGM] = u16(SNDGetParam(1));
    klvwk.volume[KLV_VOL_SE] = u16(SNDGetParam(7));
    klvwk.volume[KLV_VOL_VCE] = u16(SNDGetParam(4));
}

int SNDGetParam(int i) {
    const u8* t = app_wk.snd_tbl[TBL_PARAM];
    // A missing table or index reads as 0. For the default volumes that means off, so SNDInit
    // needs the parameter table in place.
    if (!t || i < 0 || u32(i) >= app_wk.snd_tbl_num[TBL_PARAM]) return 0;
    return s32(get_be32(t + 4 * i));
}

// ---------------------------------------------------------------- music

void SNDBgmPlay(int k, int c) { bgm_play(k, c); }

void SNDBgmPlayTitle() {
    bgm_play(SNDGetParam(10), 0);
    clear_status();
}
void SNDBgmPlayMainMenu() {
    bgm_play(SNDGetParam(11), 0);
    clear_status();
}
void SNDBgmPlayRoom(int n) {
    bgm_play(SNDGetParam(12 + n), 0);
    clear_status();
}

void SNDBgmPlaySavedata() {
    int k = SNDGetParam(22);
    // Both tests are needed: a recorded tune may have ended, in which case it starts again.
    if (klvBgmPlayChk(0) && g_BgmStatus[0] == k) return;
    bgm_play(k, 0);
    g_BgmStatus[0] = k;
}

void SNDBgmPlayField(bool force) {
    const int v = app_wk.bgm_variant;
    int k = SNDGetParam(23 + v);
    const int mode = match_setting.game_mode;
    if (mode == 5 || mode == 7) {
        int t = match_setting.team[1].team_id;
        if (t < 25 && bgmTable[t] >= 0) {
            k = SNDGetParam(bgmTable[t]);
            // Team 24 in mode 5 has a second tune directly after its first: with an odd variant
            // the result is the tune number in parameter 81 plus one, not parameter 82.
            if (mode == 5 && t == 24 && (v & 1)) k = SNDGetParam(bgmTable[t]) + 1;
        }
    } else {
        // Outside modes 5 and 7 the team comes from side 0, or from side 1 when side 0 is empty.
        // Teams 14, 15 and 18 to 24 move to a second set of parameters: variant 1 reads 33 instead
        // of 24.
        int t = MatchSetting_GetSideNum(0) > 0 ? match_setting.team[0].team_id : match_setting.team[1].team_id;
        if (t == 14 || t == 15 || (t >= 18 && t <= 24)) k = SNDGetParam(32 + v);
    }
    // Done before the early return, so a tune recorded on channel 1 fades even when the field tune
    // simply goes on.
    fade_if_status(1);
    // Compares the record alone and does not ask whether the tune still plays; force restarts it
    // regardless.
    if (!force && g_BgmStatus[0] == k) return;
    bgm_play(k, 0);
    g_BgmStatus[0] = k;
}

void SNDBgmPlayHerotime(bool force) {
    int k = SNDGetParam(41);
    // This also clears channel 0's record, so the next SNDBgmPlayField starts the field tune again
    // even without force.
    fade_if_status(0);
    if (!force && g_BgmStatus[1] == k) return;
    bgm_play(k, 1);
    g_BgmStatus[1] = k;
}

void SNDBgmPlayGameSet() {
    int k = SNDGetParam(45);
    fade_if_status(0);
    stop_if_prepared(1);
    bgm_play(k, 1);
    g_BgmStatus[1] = k;
}

void SNDBgmPlayGoal() {
    int k = SNDGetParam(43);
    // Channel 1 is cut at once because the new tune takes it over, while channel 0 can fade out
    // underneath. The record is not compared, so a second goal starts the tune again.
    stop_if_prepared(1);
    fade_if_status(0);
    bgm_play(k, 1);
    g_BgmStatus[1] = k;
}

void SNDBgmPlayOwnGoal() {
    int k = SNDGetParam(57);
    stop_if_prepared(1);
    fade_if_status(0);
    bgm_play(k, 1);
    g_BgmStatus[1] = k;
}

void SNDBgmPlayGameSetting() { menu_rule(SNDGetParam(48)); }
void SNDBgmPlayTournament(int n) { menu_rule(SNDGetParam(51 + n)); }
void SNDBgmPlayGameSettingRally() { menu_rule(SNDGetParam(61)); }
void SNDBgmPlayGameSettingBstTokkun() { menu_rule(SNDGetParam(90)); }
void SNDBgmPlayResult() { menu_rule(SNDGetParam(56)); }

void SNDBgmPlayOpposingGame() {
    int k = SNDGetParam(match_setting.game_mode == 5 ? 84 : 55);
    bgm_play(k, 0);
    g_BgmStatus[0] = k;
}

namespace {
void play_clear(int word) {
    bgm_play(SNDGetParam(word), 0);
    clear_status();
}
}  // namespace

void SNDBgmPlayPK() { play_clear(58); }
void SNDBgmPlayPKSelect() { play_clear(59); }
void SNDBgmPlayPKResult() { play_clear(60); }
void SNDBgmPlayKizunaResultBstTokkun() { play_clear(91); }
void SNDBgmPlayKizunaResultBstSyugyo() { play_clear(92); }
void SNDBgmPlayWazaZukan(int n) { play_clear(93 + n); }
void SNDBgmPlayCaravan(int k) {
    bgm_play(k, 0);
    clear_status();
}

void SNDBgmStop(int c) {
    if (klvBgmPlayChk(c)) klvBgmStop(c);
    // The mask keeps the index inside the two-entry array; the library receives the channel number
    // unmasked.
    g_BgmStatus[c & 1] = 0;
}

void SNDBgmFadeOut(int c, int frames) {
    klvBgmFadeOut(c, frames * 32, 0);
    g_BgmStatus[c & 1] = 0;
}

void SNDBgmStopRoom() {
    // 3840 is 120 frames at 32 units each; the next two functions use 5 and 15 frames. All three
    // drop both records although one channel fades.
    klvBgmFadeOut(0, 3840, 0);
    clear_status();
}
void SNDBgmStopRoomIBox() {
    klvBgmFadeOut(1, 160, 0);
    clear_status();
}
void SNDBgmStopWazaZukan() {
    klvBgmFadeOut(0, 480, 0);
    clear_status();
}

// ---------------------------------------------------------------- effect groups

namespace SEGRP {
// Group table indexes, filled by SNDLoadSEGrp and read by the loader without a lock, so the batch
// must be complete before the task starts.
s16 grp_ent_list[8];
s16 grp_ent_num;
cTASK taskSeGrp;
KLV_THREAD thLoadSeGrp;
// 1 from the start of Task_Load until the loader has finished; the loader clears it and the task
// polls it, both under mutex 0.
u8 thread_exec;

void Task_Load(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // Must be set before the loader runs. Set later, it could overwrite the loader's 0, and
        // the task would never pop.
        thread_exec = 1;
        // without a thread the groups load here, so that nobody waits for a loader that never ran
        if (klvCreateThread(&thLoadSeGrp)) klvResumeThread(&thLoadSeGrp);
        else cbLoadSeGrp(nullptr);
    } else if (phase == TASK_PHASE_EXEC) {
        klvLockMutex(0);
        bool running = thread_exec != 0;
        klvUnlockMutex(0);
        if (!running) taskSeGrp.Pop(false);
    }
}

void cbLoadSeGrp(void*) {
    for (int i = 0; i < grp_ent_num; i++)
        if (const char* g = label(TBL_GRP, grp_ent_list[i])) wiiSndLoadGroup(g);
    klvLockMutex(0);
    thread_exec = 0;
    klvUnlockMutex(0);
}
}  // namespace SEGRP

void SNDLoadSEGrp(int g) {
    using namespace SEGRP;
    // A ninth request is dropped with a message.
    if (grp_ent_num >= 8) {
        cprintf("* SNDLoadSEGrp(%d): the group queue is full *\n", g);
        return;
    }
    // The first entry alone pushes the task. The count stays up after loading, so
    // SNDLoadSeGrp_Init has to run before the next batch or its groups are never loaded.
    if (grp_ent_num == 0) taskSeGrp.Push(Task_Load, nullptr);
    grp_ent_list[grp_ent_num++] = s16(g);
}

void SNDLoadSEGrpMenu() { SNDLoadSEGrp(10); }
void SNDLoadSEGrpMatch() { SNDLoadSEGrp(2); }
void SNDLoadSEGrpMatchNew() { SNDLoadSEGrp(4); }
void SNDLoadSEGrpResult() { SNDLoadSEGrp(11); }
void SNDLoadSEGrpRoom(bool b) { SNDLoadSEGrp(b ? 13 : 14); }

void SNDLoadSeGrp_Init() {
    SEGRP::grp_ent_num = 0;
    SEGRP::taskSeGrp.Clear();
}

int SNDLoadSeGrp_Exec() {
    SEGRP::taskSeGrp.Update();
    return SEGRP::taskSeGrp.IsEmpty() ? 0 : 1;
}

void SNDUnloadSEGrp() {
    app_wk.snd_grp_word = -1;
    wiiSndLoadState(app_wk.snd_res_level);
}

// ---------------------------------------------------------------- effects

int SNDSePlay(int i, int left, int right) {
    int id = se_id(i);
    return id < 0 ? -1 : klvSePlay(id, left, right);
}

void SNDSeStop(int, int playId) { klvSeStop(0, playId, 5); }
void SNDSeStopMatch(int, int playId) { klvSeStop(0, playId, 5); }
int SNDSeMatch(int i) { return SNDSePlay(i, 128, 128); }
int SNDSeMatchVol(int i, int level) { return SNDSePlay(i, level, level); }

int SNDSeMatchPos(int i, float* pos) {
    float p = SNDGetPan3D(pos);
    // Only the side away from the sound gets quieter. A pan of -0.8 keeps left at 128 and lowers
    // right to 25.
    int l = 128, r = 128;
    if (p < 0.0f) r = int(128.0f * (1.0f + p));
    else if (p > 0.0f) l = int(128.0f * (1.0f - p));
    return SNDSePlay(i, l, r);
}

void SNDSeSysCLICK(int) { sys_se(1); }
void SNDSeSysOK(int) { sys_se(2); }
void SNDSeSysCANCEL(int) { sys_se(3); }
void SNDSeSysBAD(int) { sys_se(4); }
void SNDSeSysSaveDeleteWarning() { sys_se(13); }
void SNDSeSysWindowOpen() { sys_se(89); }
void SNDSeMatchupStep() { sys_se(105); }
void SNDSeSysOK2() { sys_se(246); }
void SNDSeItemEff() { sys_se(249); }
void SNDSeUIChangeDisp() { sys_se(255); }
void SNDSeSysSaveComplete() { sys_se(278); }
void SNDSeSysLoadComplete() { sys_se(279); }

// ---------------------------------------------------------------- voices

int appVcePlay(int id, int ch, int permille) { return vol_off(KLV_VOL_VCE) ? 1 : klvVcePlay(id, ch, permille); }
int appVceLoad(u32 id, int ch, int mode) { return vol_off(KLV_VOL_VCE) ? 1 : klvVceLoad(id, ch, mode); }

namespace {
int vce_load(int id, int ch, int mode) {
    if (vol_off(KLV_VOL_VCE)) return 1;
    if (mode > 0) {
        // A positive mode loads and starts the voice in one go, and 1 is returned even if the load
        // failed. Other modes load without starting: 2 for success, 0 for failure.
        if (klvVceLoad(u32(id), ch, 1) == 0) klvVcePlay(id, ch, 1000);
        return 1;
    }
    return klvVceLoad(u32(id), ch, mode) == 0 ? 2 : 0;
}
}  // namespace

int SNDVceLoad(int i, int ch, int mode) {
    int id = label_id(TBL_VCE, i);
    if (id < 0) {
        cprintf("* %d:Failed SNDVceLoad(%d,%d,%d) *\n", klvwk.frame_count, i, ch, mode);
        return 0;
    }
    return vce_load(id, ch, mode);
}

int SNDVceLoad(char* lbl, int ch, int mode) {
    int id = lbl ? wiiSndGetNameToID(lbl) : -1;
    if (id < 0) {
        cprintf("* %d:Failed SNDVceLoad(%s,%d,%d) *\n", klvwk.frame_count, lbl ? lbl : "(null)", ch, mode);
        return 0;
    }
    return vce_load(id, ch, mode);
}

int SNDVcePlay(int i, int ch) {
    int id = label_id(TBL_VCE, i);
    // An unknown label gives 0 even with voices off; the 1 for muted voices needs a valid id.
    if (id < 0) return 0;
    if (vol_off(KLV_VOL_VCE)) return 1;
    return klvVcePlay(id, ch, 1000);
}

void SNDVceSetPan(int ch, float pan) { klvVceSetPan(ch, pan); }
int SNDVceChk(int ch) { return klvVcePlayChk(ch); }

const char* SNDBroadcastLabel(int line, int column) {
    if (!app_wk.brd_line_tbl || line < 0 || line >= app_wk.brd_line_num || column < 0 || column > 1) return nullptr;
    const u32 a = get_be32(app_wk.brd_line_tbl + 8 * line + 4 * column);
    return a ? klvPtr<const char>(a) : nullptr;
}

int SNDVcePlayBtlEvt(int playerId, int side, int event, int ch, float pan) {
    int st = klvVcePlayChk(ch);
    if (st == 1) return 0;
    // The channel is stopped before the player is looked up, so its old voice ends even if no new
    // one follows.
    if (st == 2) klvVceStop(ch);
    const PLAYER_DEF* def = GetPLYIDToPlayerEntry(playerId, side);
    if (!def) return 0;
    // The big-endian word at byte 260 is the player's first entry in the voice table, and the
    // event counts on from it: base 400 with event 3 plays entry 403. A base of 0 means no voices.
    s32 base = s32(get_be32(reinterpret_cast<const u8*>(def) + 260));
    if (base == 0) return 0;
    int id = label_id(TBL_VCE, base + event);
    if (id < 0) return 0;
    int r = vol_off(KLV_VOL_VCE) ? 1 : klvVcePlay(id, ch, 1000);
    klvVceSetPan(ch, pan);
    return r;
}

// ---------------------------------------------------------------- pans

float SNDGetPan3D(float* pos) {
    float scr[3];
    klvCnvScreen(scr, pos);
    // Scales x to a 640-wide screen, which SNDScreenPan expects: with w2d at 800, x 400 becomes
    // 320. Without a positive width x is used as it is.
    return SNDScreenPan(klvwk.w2d > 0 ? scr[0] * 640.0f / float(klvwk.w2d) : scr[0]);
}

float SNDScreenPan(float x) {
    if (x < 100.0f) return -0.8f;
    if (x > 540.0f) return 0.8f;
    float d = std::abs(x - 320.0f);
    if (d < 100.0f) return 0.0f;
    // Outside the silent middle of 100 units either side of 320, the pan grows evenly and meets
    // the 0.8 limit at the edges. For x 480 the distance is 160, giving 60 / 120 * 0.8 = 0.4; x
    // 160 gives -0.4.
    float p = (d - 100.0f) / 120.0f * 0.8f;
    return x < 320.0f ? -p : p;
}

// Side 0 gets the full left pan and any other value the full right, matching the limits of
// SNDScreenPan.
float SNDGetPanSide(signed char side) { return side == 0 ? -0.8f : 0.8f; }
