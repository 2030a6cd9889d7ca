// The championship screen: the players and their places, the poses, the manager's voice, the event
// timeline and the way on to the photo room.
#include "menu/MenuVictory.h"

#include <cstring>
#include <utility>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"

namespace MENU_VICTORY {

const s32 CMenuVictory::m_sTrophyTable[10] = {3880, 3885, 3881, 3882, 3884, 3886, 3887, 3883, 3888, 0};
const s32 CMenuVictory::m_sVoiceTable[8][2] = {{4497, 4503}, {4575, 4584}, {4228, 4234}, {4348, 4354},
                                                {6705, 6711}, {6719, 6725}, {6733, 6739}, {4452, 4458}};
const s32 CMenuVictory::anmid_tbl[6] = {87, 88, 90, 89, 91, 92};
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

CMenuVictory* self(void* w) { return static_cast<CMenuVictory*>(w); }

void AlgoStart(int phase, void* w) {
    if (phase == TASK_PHASE_START && appFadeIsBusy()) appFadeIn(FADE_FRAMES);
    if (phase == TASK_PHASE_EXEC && !appFadeIsBusy()) self(w)->pTask->Pop(false);
}

void AlgoLoop(int phase, void* w) {
    CMenuVictory* v = self(w);
    if (phase != TASK_PHASE_EXEC || v->events < EVENTS) return;
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        v->pTask->Pop(false);
    }
}

// The last 30 frames before the photo room.
s32 s_wait = 0;
void AlgoWait(int phase, void* w) {
    if (phase == TASK_PHASE_START) s_wait = WAIT_FRAMES * 32;
    if (phase != TASK_PHASE_EXEC) return;
    s_wait -= klvwk.frame_step;
    if (s_wait <= 0) self(w)->pTask->Pop(false);
}

}  // namespace

CMenuVictory::CMenuVictory() : CModeScreen(3) {
    for (s32& i : plyId) i = 0;
    for (s32& v : plyValue) v = 0;
    for (s32& s : stagePos) s = -1;
    for (s32& p : pose) p = -1;
    std::memset(eventKind, 0xFF, sizeof eventKind);
    marked = -1;
    trophyIndex = secondValue = 0;
    trophyModel = 0;
    voice = -1;
    clock = events = 0;
    captionHidden = 1;
    trophyShown = 0;
    noPlayers = 0;
}

CMenuVictory::~CMenuVictory() {}

// Key players (role bit 14) take places 0-1, the others the next of 2-10; the lower id first.
void CMenuVictory::ChoosePlayers() {
    const PLAYER_DEF* list = PlyDefSideList(0);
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
    if (plyId[1] != 0 && plyId[1] < plyId[0]) {
        std::swap(plyId[0], plyId[1]);
        std::swap(plyValue[0], plyValue[1]);
        if (marked == 0 || marked == 1) marked = 1 - marked;
    }
}

// Places 0 and 1 keep theirs; body types 1 and 3 fill from place 2 up, the others from 10 down.
void CMenuVictory::Placement() {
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
    for (int p = 0; p < PLAYERS; p++) stagePos[p] = place[p] >= 0 ? place_order[place[p]] : -1;
}

// Each player draws a pose from the pool of its group and body type.
void CMenuVictory::InitAnimation() {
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
        const int g = cls == 2 || cls == 3 ? 1 : 0;
        int b = s32(d->body_type);
        if (b < 0 || b > 5) b = 0;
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
        pool[g][b][at] = pool[g][b][--left[g][b]];
        if (b == 2 && s32(d->chara_kind) == 0 && drawn > 7) drawn = klvRndi(0, 7);
        pose[p] = drawn;
    }
}

// The manager's pair of voices; one of the two. A manager outside the table speaks none.
void CMenuVictory::ChooseVoice() {
    static const s32 kManager[8] = {196, 195, 198, 197, 278, 279, 280, 199};
    const int manager = s32(g_Savedata_Usr.team.manager);
    voice = -1;
    for (int i = 0; i < 8; i++)
        if (kManager[i] == manager) voice = m_sVoiceTable[i][klvRndi(0, 1)];
}

void CMenuVictory::OnDatset() {
    noPlayers = (app_wk.flag & APP_NO_PLAYERS) != 0;
    ChoosePlayers();
    if (noPlayers)
        for (s32& i : plyId) i = 0;
    long rank = 0, second = 0;
    NSClubroomMenu::RallyGetVictoryParam(rank, second);
    trophyIndex = s32(rank);
    secondValue = s32(second);
    trophyModel = trophyIndex >= 0 && trophyIndex < 9 ? m_sTrophyTable[trophyIndex] : 0;
    ChooseVoice();
    if (voice >= 0) SNDVceLoad(voice, VOICE_CH, 0);
    match_setting.mode_flag = s8(match_setting.mode_flag | 0x80);
}

void CMenuVictory::OnTopLoop() {
    match_setting.team[1].uniform = u8(s16(g_Savedata_Usr.team.head0) & 0xFF);
    Placement();
    InitAnimation();
    Init();
}

void CMenuVictory::Init() {
    pTask->Create(TASKS);
    pTask->Push(AlgoWait, this);
    pTask->Push(AlgoLoop, this);
    pTask->Push(AlgoStart, this);
    clock = events = 0;
}

// The events whose time has come, in order: each waits for the one before it.
void CMenuVictory::RunTimeline() {
    clock += klvwk.frame_step;
    while (events < EVENTS) {
        const int time = GameParam(TIMELINE_WORD + 2 * events);
        const int kind = GameParam(TIMELINE_WORD + 2 * events + 1);
        if (time < 0 || clock < time * 32) break;
        switch (kind) {
        case 1: SNDBgmPlay(BGM_VICTORY, 0); break;
        case 3: trophyShown = 1; break;
        case 5:
            if (voice >= 0) SNDVcePlay(voice, VOICE_CH);
            break;
        case 7: captionHidden = 0; break;
        case 9: SNDSePlay(SE_TROPHY, 128, 128); break;
        default: break;  // the stage's effects and the trophy's animations
        }
        eventKind[events++] = u8(kind);
    }
}

void CMenuVictory::OnLoop1() {
    RunTimeline();
    pTask->Update();
    HelpBar_Exec();
}

void CMenuVictory::OnLoop3() { HelpBar_Draw(); }

void CMenuVictory::OnExit() {}

}  // namespace MENU_VICTORY
