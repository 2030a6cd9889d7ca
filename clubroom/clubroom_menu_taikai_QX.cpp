// The tournament menu and the rally record of the user's slot, the only way the rest of the game
// reads and advances a rally (a series of up to three games played while winning).
#include <algorithm>
#include <cstring>

#include "app/file.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"
#include "app/mess.h"
#include "clubroom/clubroom_menu_siai.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include <cstdio>
#include "match/MatchSetting.h"

namespace {

SV_RALLY& rec() { return g_Savedata_Usr.rally; }

s32 game_word(int g, int w) { return s32(get_be32(rec().game[g] + 4 * w)); }

bool second_commentator(int team) { return team == 18 || team == 19 || team == 20 || team == 23 || team == 24; }

}  // namespace

const u8* NSClubroomMenu::RallyTable_Check(const void* blk, u32 size, u32* count) {
    const u8* t = DCSectionChecked(blk, size, RALLY_TABLE_DC, 0, RALLY_GAME_SIZE);
    if (count != nullptr) *count = DCCount(blk, 0);
    return t;
}

bool NSClubroomMenu::RallyIsSane() {
    const int r = rec().rank;
    if (r >= 0 && r < RALLY_RANKS) return true;
    rec().flags = u16(rec().flags.get() & ~(RALLY_ENDED | RALLY_SUSPENDED));
    return false;
}

int NSClubroomMenu::GetRallyRank() { return RallyGetRank(); }
int NSClubroomMenu::GetRallyTeamIndex() { return RallyGetTeamIdx(); }

int NSClubroomMenu::RallyGetTeamID(long n) {
    if (n < 0 || n > 2) return -1;
    return rec().team[n];
}

int NSClubroomMenu::RallyGetRank() { return rec().rank; }
int NSClubroomMenu::RallyGetTeamIdx() { return rec().game_idx.get(); }
int NSClubroomMenu::RallyIsEasyMode() { return (rec().flags.get() & RALLY_EASY) ? 1 : 0; }
int NSClubroomMenu::RallyIsNextGame() { return rec().game_idx.get() < rec().games.get() ? 1 : 0; }

int NSClubroomMenu::RallyNextGame() {
    const int k = rec().game_idx.get();
    if (k >= rec().games.get() || k < 0 || k > 2) return 0;
    static SAVEDATA_RIM own;
    SetRimData(&own, -1);
    MatchSetting_SetTeamID(0, &own);
    MatchSetting_EntryPlayerForMatch(0, &own);
    const int team = game_word(k, 0);
    MatchSetting_SetTeamID(1, team);
    match_setting.team[1].uniform = 0;
    MatchSetting_EntryPlayerForMatch(1, team, 0);
    match_setting.broadcast = second_commentator(team) ? 1 : 0;
    MatchSetting_SetStadium(MatchSetting_GetTeamToStadium(team));
    rec().com_level = s16(game_word(k, 2));
    rec().prm_level = s16(game_word(k, 3));
    int com = 0, prm = 0;
    RallyGetLevel(&com, &prm);
    match_setting.cpu_level = s8(com);
    cprintf(" ComLv[%d], PrmLv[%d]\n", com, prm);
    const int rank = rec().rank;
    const bool won = rank >= 0 && rank < RALLY_RANKS && Savedata_ChkFlag(RALLY_TROPHY_FLAG + rank);
    rec().game_flags = won ? 0 : 1;
    rec().game_idx = s16(k + 1);
    return 1;
}

void NSClubroomMenu::RallyGetLevel(int* com, int* prm) {
    if (com != nullptr) *com = std::clamp(rec().com_level.get() - 2, -2, 2);
    if (prm != nullptr) *prm = std::clamp(int(rec().prm_level.get()), 0, 4);
}

int NSClubroomMenu::RallyIsVictory() { return (rec().flags.get() & RALLY_VICTORY) ? 1 : 0; }

void NSClubroomMenu::RallyGetTrophy() {
    if (RallyIsSane()) Savedata_SetFlag(RALLY_TROPHY_FLAG + rec().rank, true);
}

void NSClubroomMenu::RallyGetVictoryParam(long& rank, long& sub) {
    rank = rec().rank;
    sub = rec().victory_sub;
}

int NSClubroomMenu::RallyIsVictoryFirst() { return rec().game_flags.get() & 1; }

int NSClubroomMenu::RallyCanInterrupt(long point) {
    const int set = rec().game_idx.get();
    if (point == 1 || point == 2) return 0;
    if (point == 0) return set >= 2 ? 1 : 0;
    return set >= 1 ? 1 : 0;
}

void NSClubroomMenu::RallyInterruptOn(long point) {
    // the interrupted game is set up again on resuming
    if ((point == 0 || point == 1) && rec().game_idx.get() > 0) rec().game_idx = s16(rec().game_idx.get() - 1);
    rec().flags = u16(rec().flags.get() | RALLY_SUSPENDED);
}

void NSClubroomMenu::RallyInterruptOff() { rec().flags = u16(rec().flags.get() & ~RALLY_SUSPENDED); }

// ---- the tournament menu ----

namespace {

using NSClubroomMenu::CClubroomMenuTaikaiTop;
using Top = CClubroomMenuTaikaiTop;
using namespace NSClubroomMenu;

constexpr int kFlagOpen = 2036, kFlagAnnounced = 2045, kFlagSeen = 2054, kFlagPresented = 2063;
constexpr int kFlagFirst = 2035, kFlagNinth = 3353, kFlagAllOpen = 2044;
constexpr int kBeginnerBit = 0x4;  // of the user flag word
constexpr u32 kRight = 0x2, kLeft = 0x1, kMinus = 0x1000;
constexpr int kSeDecide = 2, kSeCancel = 3, kSeCursor = 1, kSeError = 4;

Top* me(void* p) { return static_cast<Top*>(p); }
cTASK s_task;
cTASK::ENTRY s_entries[16];

bool beginner() { return (g_Savedata_Usr.flag.get() & kBeginnerBit) != 0; }

void comment_step(int phase, void* self, const char* label, int cursor_after) {
    Top* t = me(self);
    stClubroomComment* c = t->m_commentWin;
    if (phase == TASK_PHASE_START) {
        if (c != nullptr && c->IsClosed()) c->Open(1, false);
        t->Jump(label);
        HelpBar_Start(3361);
    }
    if (phase == TASK_PHASE_EXEC && CommentRested(c)) s_task.Pop(false);
    if (phase == TASK_PHASE_END) {
        if (cursor_after != -2) t->m_cursor = s16(cursor_after);
        t->m_refresh = 1;
    }
}

// A pop-up of one message and one choice: pops on a decision.
void message_step(int phase, void* self, int mess) {
    if (phase == TASK_PHASE_START) me(self)->m_notice = mess;
    if (phase == TASK_PHASE_EXEC && (IsButtonPushed_OK(0) || IsButtonPushed_Cancel(0))) s_task.Pop(false);
}

}  // namespace

const s16 Top::m_sRallyTable[RALLY_RANKS * 3] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1, -1, -1};
const char* const Top::m_szRallyStartMess[RALLY_RANKS] = {"START01", "START02", "START03", "START04", "START05",
                                                          "START06", "START07", "START08", "START09"};
const char* const Top::m_szRallyRestartMess[RALLY_RANKS] = {"RESTART01", "RESTART02", "RESTART03",
                                                            "RESTART04", "RESTART05", "RESTART06",
                                                            "RESTART07", "RESTART08", "RESTART09"};

int Top::PositionRank(int n, int c) {
    static const int kStep[6] = {0, -1, 0, 1, 2, -2};
    const int d = n >= 1 && n <= 5 ? kStep[n] : 0;
    return ((c + d) % RALLY_RANKS + RALLY_RANKS) % RALLY_RANKS;
}

void Top::Load() {
    s_task.entries = s_entries;
    s_task.capacity = 16;
    s_task.Clear();
    m_task = &s_task;
    u32 size = 0;
    void* blk = DCLoad(RALLY_TABLE_DC, -1, &size);
    m_table = RallyTable_Check(blk, size, &m_tableNum);
}

s32 Top::TableTeam(int index) const {
    if (m_table == nullptr || index < 0 || u32(index) >= m_tableNum) return -1;
    return s32(get_be32(m_table + RALLY_GAME_SIZE * u32(index)));
}

bool Top::Open(int rank) const { return rank >= 0 && rank < RALLY_RANKS && Savedata_ChkFlag(kFlagOpen + rank); }

int Top::GameTeam(int rank, int game) const {
    if (!Open(rank)) return 0;
    if (rank < 8) return TableTeam(m_sRallyTable[3 * rank + game]);
    const SV_RALLY& r = g_Savedata_Usr.rally;
    if (m_suspended == 8 && r.rank == 8 && game <= r.game_idx.get() && game < 3) return r.team[game];
    return -1;
}

const char* Top::RankLabel(int rank) const {
    if (!Open(rank)) return "LOCK";
    return rank == m_suspended ? m_szRallyRestartMess[rank] : m_szRallyStartMess[rank];
}

void Top::Jump(const char* label) {
    m_comment = label;
    if (m_commentWin != nullptr) m_commentWin->JumpName(label, 0);
}

void Top::Init() {
    if (m_task == nullptr) Load();
    SV_RALLY& r = g_Savedata_Usr.rally;
    RallyIsSane();
    // 1. the carousel
    m_cursor = -1, m_game = 0, m_suspended = -1, m_suspendedGame = 0, m_refresh = 0, m_firstNew = 0;
    m_trophyShown = -1;
    m_task->Clear();
    m_task->Push(AlgoLoop, this);
    // 2. the ninth rally opens after the eighth trophy
    bool ninth = false;
    if (!Savedata_ChkFlag(kFlagAllOpen)) {
        bool all = true;
        for (int k = 0; k < 8; k++) all = all && Savedata_ChkFlag(RALLY_TROPHY_FLAG + k);
        if (all) Savedata_SetFlag(kFlagAllOpen, true), ninth = true;
    }
    // 3. the cups
    const bool suspended = (r.flags.get() & RALLY_SUSPENDED) != 0;
    bool announce = false;
    m_anyOpen = 0;
    for (int k = 0; k < RALLY_RANKS; k++) {
        if (Savedata_ChkFlag(kFlagOpen + k) && !Savedata_ChkFlag(kFlagAnnounced + k)) {
            Savedata_SetFlag(kFlagAnnounced + k, true);
            if (!announce) m_firstNew = s16(3346 + k);
            announce = true;
        }
        for (int g = 0; g < 3; g++) {
            int team = 0;
            if (Open(k)) {
                team = k < 8 ? TableTeam(m_sRallyTable[3 * k + g])
                             : (suspended && r.rank == 8 && g <= r.game_idx.get() ? r.team[g] : -1);
                m_anyOpen = 1;
            }
            m_emblemTeam[k][g] = s8(team);
        }
    }
    // 5. the greeting, unless an outcome is shown
    const bool ended = (r.flags.get() & RALLY_ENDED) != 0;
    if (!ended) {
        if (m_anyOpen && !Savedata_ChkFlag(kFlagFirst)) {
            Savedata_SetFlag(kFlagFirst, true);
            m_task->Push(Algo1st, this);
        } else if (suspended) {
            m_task->Push(AlgoRestart, this);
            m_suspended = r.rank;
            m_suspendedGame = r.game_idx.get();
            m_game = m_suspendedGame;
        } else {
            m_task->Push(AlgoIn, this);
        }
    }
    // 6. and 7. new rallies, the ninth
    if (announce) m_task->Push(AlgoNew, this);
    if (ninth && !Savedata_ChkFlag(kFlagNinth)) m_task->Push(Algo9thOpen, this);
    // 8. the outcome of an ended rally
    if (ended) {
        m_cursor = r.rank;
        if (r.result <= 0) {
            m_task->Push(AlgoLose, this);
        } else if (r.flags.get() & RALLY_VICTORY) {
            if (!Savedata_ChkFlag(kFlagPresented + r.rank))
                m_task->Push(AlgoTrophyIn, this);
            else
                m_trophyShown = r.rank;
            m_task->Push(AlgoVictory, this);
        } else {
            m_task->Push(AlgoWin, this);
        }
    }
    // 9. the opening
    m_task->Push(AlgoWait, this);
    r.flags = u16(r.flags.get() & ~(RALLY_ENDED | RALLY_VICTORY));
    m_active = 1;
}

int Top::HitCheck(u32 pad) {
    const int prev = m_refresh ? -2 : m_cursor;
    m_refresh = 0;
    m_turning = 0;
    int rank = m_cursor;
    if (pad & kRight) {
        rank = rank >= RALLY_RANKS - 1 ? 0 : rank + 1;
        m_turning = 1;
    } else if (pad & kLeft) {
        rank = rank <= 0 ? RALLY_RANKS - 1 : rank - 1;
        m_turning = 1;
    }
    m_cursor = s16(rank);
    if (rank != prev && rank >= 0) {
        m_game = rank == m_suspended ? m_suspendedGame : 0;
        Jump(RankLabel(rank));
        SNDSePlay(kSeCursor, 128, 128);
    }
    if (rank >= 0 && Open(rank)) Savedata_SetFlag(kFlagSeen + rank, true);
    return m_turning;
}

int Top::GoToGame() {
    SV_RALLY& r = g_Savedata_Usr.rally;
    const int rank = m_cursor;
    if (rank != m_suspended) {
        r.games = 0;
        r.game_idx = 0;
        r.flags = u16(r.flags.get() & RALLY_KEPT);
        r.result = 0;
        r.victory_sub = 0;
        r.rank = 0;
        for (s8& t : r.team) t = -1;
        int index[3];
        for (int g = 0; g < 3; g++) {
            index[g] = rank >= 0 && rank < RALLY_RANKS ? m_sRallyTable[3 * rank + g] : -1;
            if (rank == 8) {
                int count = 0;
                while (TableTeam(kGroupStart[g] + count) > 0) count++;
                index[g] = count > 0 ? kGroupStart[g] + klvRndi(0, count - 1) : -1;
            }
        }
        for (int g = 0; g < 3; g++) {
            const int team = TableTeam(index[g]);
            if (index[g] < 0 || r.games.get() >= 3 || team == -1) continue;
            std::memcpy(r.game[r.games.get()], m_table + RALLY_GAME_SIZE * u32(index[g]), RALLY_GAME_SIZE);
            r.team[r.games.get()] = s8(team);
            r.games = s16(r.games.get() + 1);
        }
    }
    r.flags = u16((r.flags.get() & ~RALLY_EASY) | (beginner() ? RALLY_EASY : 0) | RALLY_VICTORY);
    r.rank = s8(rank);
    r.victory_sub = 0;
    RallyNextGame();
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->reqMode(50);
    return 50;
}

// ---- steps ----

void Top::AlgoWait(int ph, void*) {
    if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
}
void Top::Algo1st(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START && t->m_commentWin != nullptr) t->m_commentWin->arg[0].text = MESSGet(1, t->m_firstNew);
    comment_step(ph, s, "FIRST", 0);
}
void Top::AlgoNew(int ph, void* s) {
    Top* t = me(s);
    comment_step(ph, s, "OPEN", -2);
    if (ph == TASK_PHASE_END && t->m_cursor == -1) t->m_cursor = t->m_suspended >= 0 ? t->m_suspended : 0;
}
void Top::AlgoVictory(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "VICTORY02" : "VICTORY01", -2); }
void Top::AlgoWin(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "WIN02" : "WIN01", -2); }
void Top::AlgoLose(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "LOSE02" : "LOSE01", -2); }
void Top::AlgoRestart(int ph, void* s) {
    static const char* const in[4] = {"IN01", "IN02", "IN03", "IN04"};
    comment_step(ph, s, in[klvRnd() % 4], me(s)->m_suspended);
}
void Top::AlgoIn(int ph, void* s) {
    static const char* const in[4] = {"IN01", "IN02", "IN03", "IN04"};
    comment_step(ph, s, me(s)->m_anyOpen ? in[klvRnd() % 4] : "BAD", 0);
}

void Top::AlgoTrophyIn(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        const int rank = g_Savedata_Usr.rally.rank;
        if (rank >= 0 && rank < RALLY_RANKS) Savedata_SetFlag(kFlagPresented + rank, true);
        t->m_trophyShown = s8(rank);
    }
    if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
}

void Top::Algo9thOpen(int ph, void* s) {
    message_step(ph, s, 2845);
    if (ph == TASK_PHASE_END) Savedata_SetFlag(kFlagNinth, true);
}

void Top::AlgoNotBeginner(int ph, void* s) {
    if (ph == TASK_PHASE_START) SNDSePlay(kSeError, 128, 128);
    message_step(ph, s, 4042);
}

void Top::AlgoToBeginner(int ph, void* s) {
    message_step(ph, s, 4039);
    if (ph == TASK_PHASE_END) g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() | kBeginnerBit;
}

void Top::AlgoFromBeginner(int ph, void* s) {
    message_step(ph, s, 4041);
    if (ph == TASK_PHASE_END) g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() & ~u32(kBeginnerBit);
}

void Top::AlgoLoop(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START || ph == TASK_PHASE_RESUME) {
        HelpBar_Start(t->m_suspended >= 0 ? 2531 : 3362);
        if (t->m_cursor >= 0) t->Jump(t->RankLabel(t->m_cursor));
        return;
    }
    if (ph != TASK_PHASE_EXEC || !ChildMenu_TexSyncIsLoaded()) return;
    const KLV_PAD& pad = klvwk.pad[0];
    if (t->HitCheck(pad.pressed | pad.repeat | pad.stick_pressed | pad.stick_repeat)) return;
    if (IsButtonPushed_OK(0)) {
        if (t->m_cursor < 0) return;
        if (!t->Open(t->m_cursor)) {
            SNDSePlay(kSeError, 128, 128);
            t->Jump("LOCK");
        } else {
            s_task.Push(AlgoDecide, s);
        }
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSePlay(kSeCancel, 128, 128);
        s_task.Pop(false);
        s_task.Push(AlgoBack, s);
    } else if (pad.pressed & kMinus) {
        if (t->m_suspended >= 0)
            s_task.Push(AlgoNotBeginner, s);
        else
            s_task.Push(beginner() ? AlgoFromBeginner : AlgoToBeginner, s);
    }
}

void Top::AlgoBack(int ph, void* s) {
    if (ph == TASK_PHASE_START) {
        if (me(s)->m_commentWin != nullptr) me(s)->m_commentWin->Close(false);
        TitleBar_Hide(false);
        HelpBar_Hide();
    }
    if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
    if (ph == TASK_PHASE_END) me(s)->m_active = 0;
}

void Top::AlgoDecide(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) SNDSePlay(kSeDecide, 128, 128);
    if (ph != TASK_PHASE_EXEC) return;
    s_task.Pop(false);
    s_task.Push(t->m_suspended >= 0 && t->m_cursor != t->m_suspended ? AlgoConfirmRetire : AlgoConfirmStart, s);
}

void Top::AlgoConfirmStart(int ph, void* s) {
    if (ph == TASK_PHASE_START) me(s)->m_notice = 3359, HelpBar_Start(2531);
    if (ph != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_OK(0)) {
        s_task.Pop(false);
        s_task.Push(AlgoOut, s);
        s_task.Push(AlgoStartVoice, s);
    } else if (IsButtonPushed_Cancel(0)) {
        s_task.Pop(false);
    }
}

void Top::AlgoStartVoice(int ph, void* s) {
    if (ph == TASK_PHASE_START) {
        const int voice = StartVoice(g_Savedata_Usr.team.manager.get());
        if (voice >= 0) SNDVceLoad(voice, 0, 1);
        if (me(s)->m_commentWin != nullptr) me(s)->m_commentWin->Close(false);
    } else if (ph == TASK_PHASE_EXEC && klvVcePlayChk(0) == 0) {
        s_task.Pop(false);
    }
}

void Top::AlgoOut(int ph, void* s) {
    if (ph == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
    } else if (ph == TASK_PHASE_EXEC) {
        s_task.Pop(false);
    } else if (ph == TASK_PHASE_END) {
        me(s)->GoToGame();
        me(s)->m_active = 0;
    }
}

void Top::AlgoConfirmRetire(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) t->m_notice = 3360;
    if (ph != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_OK(0)) {
        t->m_suspended = -1;
        for (s8& e : t->m_emblemTeam[8]) e = s8(Savedata_ChkFlag(kFlagAllOpen) ? -1 : 0);
        RallyInterruptOff();
        s_task.Pop(false);
        s_task.Push(AlgoOut, s);
        s_task.Push(AlgoStartVoice, s);
    } else if (IsButtonPushed_Cancel(0)) {
        s_task.Pop(false);
    }
}

// ---- the part and mode 20 ----

namespace {

NSClubroomMenu::ClubroomMenuTaikai s_part;
stClubroomComment s_comment;
COMMENT_DATA* s_script = nullptr;
constexpr int kScript = 40095;
constexpr u32 kMcb = 0x50502;

bool run_taikai(bool first) {
    Top* t = s_part.top;
    if (t == nullptr) return false;
    if (first) t->Init();
    t->m_task->Update();
    if (t->m_active) s_comment.exec();
    if (!t->m_task->IsEmpty() && t->m_active) return true;
    t->m_active = 0;
    return false;
}

}  // namespace

NSClubroomMenu::ClubroomMenuTaikai& NSClubroomMenu::TaikaiPart() { return s_part; }

void NSClubroomMenu::ClubroomMenuTaikai::init(short o, short o2) {
    ot = o, ot2 = o2;
    s_comment.init(o2);
}

void NSClubroomMenu::ClubroomMenuTaikai::regist() {
    if (top == nullptr) {
        top = new Top();
        s_comment.regist();
    }
    top->m_ot = ot, top->m_ot2 = ot2;
    top->m_commentWin = &s_comment;
    top->Load();
}

void NSClubroomMenu::ClubroomMenuTaikai::term() {
    if (top != nullptr) s_comment.term();
    delete top;
    top = nullptr;
    s_script = nullptr;
}

void ClubroomMenu::loadRegistModeTaikai() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(int(kMcb));
    s_comment.registAsync();
    if (s_script == nullptr) s_script = ClubroomComment_Load(kScript);
    s_comment.SetScript(s_script);
}

void ClubroomMenu::execModeTaikai(bool) {
    if (s_part.top == nullptr) s_part.regist();
    NSClubroomMenu::WhiteboardMenuExec(m_childSwitch, &s_comment, 0, run_taikai);
}

void ClubroomMenu::drawModeTaikai() {
    Top* t = s_part.top;
    if (t != nullptr && t->m_active) t->OnDraw();
}

// The carousel drawn over the room: the five cups around the centred rally, its games and
// opponents, the open question.
void Top::OnDraw() {
    const int x43 = UtilityKit::isWideMonitor() ? 0 : -106;
    const int cup = m_ot + 4, panel = m_ot + 5, text = m_ot + 7;
    const int centre = m_cursor >= 0 ? m_cursor : m_suspended >= 0 ? m_suspended : 0;
    static const int kX[6] = {0, 236, 356, 496, 616, 116};
    static const int kW[6] = {0, 110, 140, 110, 100, 100};
    for (int n = 1; n <= 5; n++) {
        const int r = PositionRank(n, centre);
        const int w = kW[n], x = kX[n] + x43, y = n == 2 ? 70 : 90;
        const bool won = Savedata_ChkFlag(RALLY_TROPHY_FLAG + r) && Savedata_ChkFlag(kFlagPresented + r);
        disp_bmask(cup, n == 2 ? 0xD0C09030u : Open(r) ? 0xA0806020u : 0xA0404040u, x, y, w, w);
        disp_zenRect_ot(MESSGet(1, 3346 + r), x + 4, y + w / 2 - 10, w - 8, n == 2 ? 50 : 40, text);
        if (won) disp_zen_ot("TROPHY", x + 4, y + 4, 35, text);
        if (Open(r) && !Savedata_ChkFlag(kFlagSeen + r)) disp_zen_ot("NEW", x + 4, y + w - 22, 35, text);
        if (r == m_suspended) disp_zen_ot("||", x + w - 24, y + 4, 40, text);
    }
    // the panel: the centred rally's games
    const int px = 176 + x43, py = 214;
    disp_bmask(panel, 0xB0202030u, px, py, 500, 112);
    disp_zen_ot(MESSGet(1, 3346 + centre), px + 10, py + 6, 60, text);
    for (int g = 0; g < 3; g++) {
        const int team = GameTeam(centre, g);
        const char* name = team > 0 ? MatchSetting_GetDefTeamName(team) : MESSGet(1, 3358);
        char line[160];
        std::snprintf(line, sizeof line, "%s%s  %s", g == m_game ? "> " : "  ", MESSGet(1, 3355 + g), name != nullptr ? name : "");
        disp_zen_ot(line, px + 10, py + 36 + 24 * g, 50, text);
    }
    if (beginner()) disp_zen_ot("BEGINNER", 660 + x43, 30, 50, text);
    if (m_notice > 0 && !m_task->IsEmpty()) {
        const TASK_STEP s = m_task->entries[m_task->top].step;
        if (s == AlgoConfirmStart || s == AlgoConfirmRetire || s == AlgoNotBeginner || s == Algo9thOpen ||
            s == AlgoToBeginner || s == AlgoFromBeginner) {
            char line[COMMENT_TEXT_SIZE];
            const COMMENT_ARG arg{0, MESSGet(1, m_suspended >= 0 ? 3346 + m_suspended : 3346)};
            ClubroomComment_Format(line, MESSGet(1, m_notice), &arg, 1);
            disp_bmask(3938, 0xE0202020u, 176 + x43, 170, 500, 120);
            disp_zen_ot(line, 196 + x43, 190, 60, 3939);
        }
    }
    if (m_commentWin != nullptr) m_commentWin->draw();
}
