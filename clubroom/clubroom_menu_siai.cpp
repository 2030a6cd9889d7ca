// The club room's friendly matches: what a match played from the room's modes leaves in the save
// (players' matches and goals, the club room match record and its medal grades) and in the room's
// event parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchmgr.h"
#include "match/stats.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "app/mess.h"
#include "app/file.h"
#include "app/file_res.h"
#include "chara/pchr.h"
#include "colli/klv_colli.h"
#include "library/klvScnMdl.h"
#include "library/klv_pspr.h"
#include "ui/SSComponent.h"
#include "ui/UtilityKit.h"

namespace {

// Ceiling for the saved counters; both count_up overloads stop here, so a long-played save settles
// at 9999 instead of wrapping.
constexpr int kCountMax = 9999;
constexpr int kLastPlayer = 411;
constexpr int kBeginnerBit = 0x2;  // of the user flag word

// Took part and goals of each side's match players, by slot: the match's own player results hold
// the experience.
NSClubroomMenu::MATCH_TALLY s_tally[2][MS_PLAYERS];

// Adds first and caps afterwards: 9998 plus 3 goals is stored as 9999. The s16 overload below adds
// one and leaves a counter at the cap untouched.
void count_up(be<s32>& n, int add) { n = std::min(n.get() + add, kCountMax); }
void count_up(be<s16>& n) {
    if (n.get() < kCountMax) n = s16(n.get() + 1);
}

// Finds the first match slot on one side holding this player id, or -1 when the side has none.
// Callers must test for -1 before indexing s_tally.
int slot_of(int side, int ply_id) {
    for (int i = 0; i < MS_PLAYERS; i++)
        if (match_setting.team[side].player[i].ply_id == ply_id) return i;
    return -1;
}

// 1. Every listed member took part; each goal goes to its scorer.
void tally_sides() {
    static unsigned long times[STATS_GOALS], scorers[STATS_GOALS], periods[STATS_GOALS];
    for (int side = 0; side < 2; side++) {
        // Resets the slot before goals are counted, so nothing carries over from the previous
        // match. took_part is set even for slots without a usable player; credit_players filters
        // those by id.
        for (auto& t : s_tally[side]) t = {1, 0};
        StatsGetGoalHistory(u8(side), times, scorers, periods);
        // The score can exceed what the history arrays hold, so the count is cut to STATS_GOALS
        // before it is used as an index limit.
        const int goals = std::min<int>(*MM_getGoal(u8(side), true), STATS_GOALS);
        for (int g = 0; g < goals; g++) {
            const int scorer = int(long(scorers[g]));
            // A scorer of 0 is skipped before the lookup, otherwise it would match any slot whose
            // ply_id is 0. A scorer who is not on this side's list also yields -1, and that goal
            // is credited to nobody.
            const int slot = scorer != 0 ? slot_of(side, scorer) : -1;
            if (slot >= 0) s_tally[side][slot].goals++;
        }
    }
}

// 2. The club's players count the match and their goals.
void credit_players() {
    for (int i = 0; i < MS_PLAYERS; i++) {
        const int id = match_setting.team[0].player[i].ply_id;
        // Only ids 1 to 411 have a player record to credit here; other ids are passed over before
        // the save is asked for them.
        if (id < 1 || id > kLastPlayer) continue;
        SAVEDATA_PLAYER* p = Savedata_getPlayerData(id);
        if (p == nullptr) continue;
        if (s_tally[0][i].took_part & 1) count_up(p->matches, 1);
        count_up(p->goals, s_tally[0][i].goals);
    }
}

// 3. The club room match record after a friendly match.
void record_match() {
    SV_BST_MATCH& m = g_Savedata_Usr.bst_match;
    const s8 result = match_setting.win_lose;
    // Tells the next Top::Init that a result waits to be shown. Init clears it again, so the
    // reaction plays once.
    m.last.pending = 1;
    m.last.result = result;
    for (int course = 0; course < 5; course++) ClubroomEventManager::addSyugyoExpBonusCount(course, 0);
    const int n = u8(match_setting.team[1].team_id);
    // a number outside the board writes no opponent record
    if (n < 1 || n > 24) return;
    // Teams are numbered from 1 and the record array from 0, so team 24 uses entry 23. A draw
    // raises games alone; ShownRecord later derives draws from games, wins and losses.
    SV_BST_MATCH_TEAM& t = m.team[n - 1];
    count_up(t.games);
    if (result > 0) {
        count_up(t.wins);
        const bool beginner = (g_Savedata_Usr.flag.get() & kBeginnerBit) != 0;
        // Grades are earned only while medals are enabled and the beginner course is off. The win
        // itself has already been counted above in either case.
        if (Savedata_IsBSTGameMedal() && !beginner) {
            m.last.medal_up = 0;
            const int grade = NSClubroomMenu::MedalGrade(match_setting.cpu_level, *MM_getGoal(0, true) - *MM_getGoal(1, true));
            // The stored medal never drops. With grade 3 stored, a level 2 win by 4-1 gives margin
            // 3 and grade 4, so medal_up is raised; winning again at grade 3 leaves it at 0, and
            // Init then plays the ordinary win line instead of the presentation.
            if (grade > t.medal) {
                t.medal = s8(grade);
                m.last.medal_up = 1;
            }
        }
    } else if (result < 0) {
        count_up(t.losses);
    }
}

// 4. The room's events react to the last match.
void hand_event_params() {
    const s8 r = match_setting.win_lose;
    u8 keep[2] = {};
    StatsGetBallKeepPer(&keep[0], &keep[1]);
    // The entries must stand in the order of the EVE_TEAM_PARM values, because the loop below
    // turns the array index straight into the parameter. The result is reduced to 1, 0 or -1
    // whatever the size of win_lose.
    const int v[EVE_TEAM_PARM_NUM] = {r > 0 ? 1 : r < 0 ? -1 : 0, keep[0], *MM_getGoal(0, true), *MM_getGoal(1, true),
                                      *StatsGetFreekick(0), *StatsGetCorner(0), *StatsGetOffside(0), *StatsGetFoul(0)};
    for (int p = 0; p < EVE_TEAM_PARM_NUM; p++) ClubroomEventManager::setEventTeamParam(EVE_TEAM_PARM(p), v[p]);
}

}  // namespace

// No window and no active line both count as rested, so a step that waits on a comment cannot hang
// when there is nothing to show.
bool NSClubroomMenu::CommentRested(const stClubroomComment* c) {
    const COMMENT_DATA* d = c != nullptr ? c->getActiveCommentData() : nullptr;
    return d == nullptr || (d->flags.get() & (COMMENT_END | COMMENT_STOP)) != 0;
}

// Levels 0 and below give 1, level 1 gives 2, and anything higher gives 3, or 4 when won by three
// goals or more. At level 2 a 2-0 win is grade 3 and a 3-0 win is grade 4; the margin has no
// effect at lower levels.
int NSClubroomMenu::MedalGrade(int level, int margin) {
    if (level <= 0) return 1;
    if (level == 1) return 2;
    return margin >= 3 ? 4 : 3;
}

// The masks wrap an index instead of refusing it, so side 2 reads side 0. The values are those of
// the latest MatchEnd and stay until the next one.
const NSClubroomMenu::MATCH_TALLY& NSClubroomMenu::MatchTally(int side, int slot) { return s_tally[side & 1][slot & 15]; }

// The tally must come first, since credit_players reads it. The per-opponent record is kept for
// game mode 4 only, while player credits and event parameters follow from whatever mode was
// played.
void NSClubroomMenu::MatchEnd() {
    tally_sides();
    credit_players();
    if (match_setting.game_mode == 4) record_match();
    hand_event_params();
}

// ---- the board ----

namespace {

using NSClubroomMenu::CClubroomMenuGameTop;
using Top = CClubroomMenuGameTop;

// kNewMark and kAnnounced are offsets added to a team number, not flags themselves. Team 14 uses
// flag 14 for being open, 38 for its new mark and 1989 for having been announced. Teams start at
// 1, so the announced range begins at 1976 and does not meet kFlagLevelSelect at 1975.
constexpr int kFlagFirstVisit = 1969, kFlagLevelSelect = 1975, kNewMark = 24, kAnnounced = 1975;
constexpr int kSeDecide = 2, kSeCancel = 3, kSeCursor = 1, kSeError = 4;
constexpr u32 kUp = PAD_UP, kDown = PAD_DOWN, kRight = PAD_RIGHT, kLeft = PAD_LEFT, kMinus = PAD_MINUS;
constexpr f32 kMedalScale = 0.05f;
// Where the panel lays out the medal mark (its part's centre), for a board drawn without sprites.
constexpr int kMedalX = 660, kMedalY = 262;

Top* me(void* p) { return static_cast<Top*>(p); }
// The single step stack of the board. Load points m_task at it, so steps that call s_task and code
// that goes through m_task work on the same stack.
cTASK s_task;
cTASK::ENTRY s_entries[32];

SV_BST_MATCH& rec() { return g_Savedata_Usr.bst_match; }

// The spinning medal of the presentation: a player work of the grade's model, or none when the
// model is not registered or no work is free.
_PWORK* s_medalPw = nullptr;
// Overwrites s_medalPw without freeing it, so the caller must make sure none is held; MedalInit
// does that by returning early.
bool MedalModelAlloc(int model) {
    const PCHRDT* chr = MDLGet(model);
    if (chr == nullptr || !(chr->flags & MDLF_LOADED)) return false;
    s_medalPw = pw_aloc(nullptr, short(model), 1);
    return s_medalPw != nullptr;
}
// Clearing the pointer makes a second call harmless, which matters because both AlgoMedalWait and
// term release the medal.
void MedalModelFree() {
    if (s_medalPw != nullptr) pw_free(s_medalPw);
    s_medalPw = nullptr;
}

bool beginner() { return (g_Savedata_Usr.flag.get() & kBeginnerBit) != 0; }

// ---- the board's sprites ----

using KIT_UTILITY::CSSComponent;
constexpr unsigned long ONCE = NSClubroomMenu::MENU_ANIM_ONCE, LOOP = NSClubroomMenu::MENU_ANIM_LOOP;
constexpr int kSet = 1155, kBeginnerSet = 1122, kEmblemCuts = 32527, kMarkCuts = 30629, kMedalCuts = 30329;
// These are matched against the first number of a sprite part's user data. KIND_PLATE and
// KIND_ARROW may share the value 1 because the emblems answer through their own callback and the
// arrows through Top's.
enum { KIND_EMBLEM = 0, KIND_PLATE = 1, KIND_ARROW = 1, KIND_PLACE = 100, KIND_MEDALS = 200, KIND_INFO = 300 };

// The texture handles of the visit: set 1155's ten (the last the title) and set 1122's.
s32 g_RoomMenuSiaiWork[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

using Cuts = NSClubroomMenu::MenuCuts;
void put_cut(PRIM_SPR* p, const KLV_TEXCUT* c) { NSClubroomMenu::MenuPartCut(p, c); }

// The plates' looks are drawn from a source of their own: the room's random sequence, which its
// characters follow, stays as it would be without the board.
u32 plate_rnd() {
    static u32 seed = 0x2545F491u;
    // A linear congruential step that relies on u32 wrapping. The upper half is returned because
    // the low bits of such a generator repeat after short periods. The seed is fixed, so each run
    // of the program starts the same sequence.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
}

// One opponent on the board: its plate (a variant and a jitter drawn once) and its emblem.
class Emblem : public NSClubroomMenu::MenuEmblem {
public:
    Emblem(CSSComponent* parent, const Cuts* cuts) : MenuEmblem(parent, 33351), m_cuts(cuts) {
        // The variant is 0 to 2, the sideways jitter -5 to 5 and the vertical one -2 to 0: a draw
        // of 8 modulo 11 becomes a shift of 3. They are drawn at construction, so a plate keeps
        // its look until the sprites are loaded again.
        m_variant = s8(plate_rnd() % 3);
        m_jx = s8(int(plate_rnd() % 11) - 5);
        m_jy = s8(-int(plate_rnd() % 3));
    }
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* p) override {
        if (ud == nullptr || p == nullptr) return 0;
        if (ud->lRect[0] == KIND_EMBLEM) {
            // Cuts are numbered from 0 and teams from 1. A place whose opponent is not open has
            // team 0 and shows cut 58.
            put_cut(p, m_cuts->at(m_team > 0 ? m_team - 1 : 58));
        } else if (ud->lRect[0] == KIND_PLATE) {
            // Sprite coordinates are in sixteenths, so a jitter of 3 adds 48 to each corner. The
            // variant is chosen by sliding the texture window in steps of 176 texels: variant 2
            // starts 352 texels to the right.
            for (auto& c : p->pos) c[0] = s16(c[0] + 16 * m_jx), c[1] = s16(c[1] + 16 * m_jy);
            for (auto& c : p->uv) c[0] = s16(c[0] + 16 * 176 * m_variant);
        }
        return 0;
    }
    s16 m_team = 0;
    s8 m_variant = 0, m_jx = 0, m_jy = 0;
    const Cuts* m_cuts;
};

// Only root is owned. The other component pointers refer to its descendants, which go when root is
// deleted, so they must not be deleted one by one.
struct Sprites {
    CSSComponent* root = nullptr;  // the board: the emblems' places
    CSSComponent* panel = nullptr;
    CSSComponent* level = nullptr;
    CSSComponent* window = nullptr;
    CSSComponent* rows[4] = {};
    CSSComponent* beginner = nullptr;
    CSSComponent* marks[CClubroomMenuGameTop::kBoard] = {};
    Emblem* emblems[CClubroomMenuGameTop::kBoard] = {};
    Cuts emblemCuts, markCuts, medalCuts;
    NSClubroomMenu::MenuTopCallback<CClubroomMenuGameTop> cb;
};
Sprites s_spr;

CSSComponent* sprite(CSSComponent* parent, int first, int n, int set, int ot, SpriteAnimationCallback* cb) {
    return NSClubroomMenu::MenuSprite(parent, first, n, set, ot, cb);
}
bool ended(const CSSComponent* c) { return NSClubroomMenu::MenuSpriteEnded(c); }
void play(CSSComponent* c, int anim, unsigned long flags, bool shown = true) { NSClubroomMenu::MenuSpritePlay(c, anim, flags, shown); }

// A comment step: opens the window, jumps to its label and ends once the line has rested (or
// at once where there is no line to show).
void comment_step(int phase, void* self, const char* label) {
    Top* t = me(self);
    stClubroomComment* c = t->m_commentWin;
    if (phase == TASK_PHASE_START) {
        if (c != nullptr && c->IsClosed()) c->Open(1, false);
        t->Jump(label);
        HelpBar_Start(3676);
    }
    if (phase == TASK_PHASE_EXEC && NSClubroomMenu::CommentRested(c)) s_task.Pop(false);
}

// The lines and the argument are stored at the start for OnDraw, which does the drawing while the
// step is on top of the stack. Either OK or Cancel dismisses the notice, so it is an
// acknowledgement and not a choice.
void notice(int phase, void* self, int line0, int line1, int arg) {
    Top* t = me(self);
    if (phase == TASK_PHASE_START) {
        t->m_notice[0] = line0;
        t->m_notice[1] = line1;
        t->m_noticeArg = arg;
        SNDSePlay(89, 128, 128);
    } else if (phase == TASK_PHASE_EXEC && (IsButtonPushed_OK(0) || IsButtonPushed_Cancel(0))) {
        s_task.Pop(false);
    }
}

}  // namespace

// Maps a board position, counted row by row, to a team number. Each number from 1 to 24 appears
// exactly once, and the save record, flags and match setup go by the team number, not the
// position.
const s16 Top::m_sTeamTable[kBoard] = {14, 21, 22, 19, 20, 23, 15, 24, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 17, 16, 12, 13, 18};
// Runs parallel to m_sTeamTable, the label number being the team number less one: position 0 is
// team 14 and SEL13. Reordering one table means reordering the other.
const char* const Top::m_szTeamMess[kBoard] = {"SEL13", "SEL20", "SEL21", "SEL18", "SEL19", "SEL22", "SEL14", "SEL23",
                                               "SEL00", "SEL01", "SEL02", "SEL03", "SEL05", "SEL04", "SEL06", "SEL07",
                                               "SEL08", "SEL09", "SEL10", "SEL16", "SEL15", "SEL11", "SEL12", "SEL17"};
// The CPU level used when the level select is skipped, by board position. With the table all zero,
// such matches are played at level 0.
const s8 Top::m_sTeamLevels[kBoard] = {};
// Indexed by medal grade; 0 at grade 0 means there is no model to show.
const s16 Top::m_sMedalModel[5] = {0, 4088, 4085, 4087, 4086};

Top::Shown Top::ShownRecord(int team) {
    if (team < 1 || team > kBoard) return {0, 0, 0, 0};
    const SV_BST_MATCH_TEAM& r = rec().team[team - 1];
    const int wins = std::min<int>(r.wins.get(), 999), losses = std::min<int>(r.losses.get(), 999);
    // Draws are not stored but derived: 10 games with 6 wins and 3 losses show 1 draw. The clamp
    // keeps an inconsistent record from showing a negative number.
    return {r.games.get(), wins, losses, std::clamp(r.games.get() - wins - losses, 0, 999)};
}

void Top::MedalSpin(f32* angle, f32* speed, f32 factor) {
    constexpr f32 kDeg = 0.0174533f, kPi = 3.14159265f;
    // The speed loses 4 percent a call down to a floor of one degree. From MedalInit's 60 degrees
    // that takes about a hundred calls. The factor scales the turn but not this decay.
    if (*speed > kDeg) *speed = std::max(*speed * 0.96f, kDeg);
    // Motion goes on until the speed is at its floor and the angle is within one degree of the
    // front; then the angle is set to exactly 0. AlgoMedalGet relies on that exact value to know
    // the spin is over, and later calls leave it at 0.
    if (*speed > kDeg || std::fabs(*angle) > kDeg) {
        f32 a = *angle + *speed * factor;
        while (a > kPi) a -= 2 * kPi;
        while (a < -kPi) a += 2 * kPi;
        *angle = a;
    } else {
        *angle = 0;
    }
}

void Top::MedalInit() {
    if (s_medalPw != nullptr) return;
    // The cursor can be -1 while nothing is pointed at; the clamp then reads position 0 instead of
    // indexing before the table.
    const int n = m_sTeamTable[std::clamp<int>(m_cursor, 0, kBoard - 1)];
    const int grade = std::clamp<int>(rec().team[n - 1].medal, 0, 4);
    // Grade 0, a model that is not loaded and a failed allocation all leave m_medalModel false.
    // AlgoMedalGet then skips the spin, and OnExec does not turn anything.
    m_medalModel = m_sMedalModel[grade] != 0 && MedalModelAlloc(m_sMedalModel[grade]);
    m_spinAngle = 0;
    m_spinSpeed = 1.0472f;
    if (!m_medalModel) return;
    _PWORK* pw = s_medalPw;
    pw->flag |= PW_NOCOLLI;
    if (_PDISP* d = pw->disp; d != nullptr) {
        d->scale[0] = d->scale[1] = d->scale[2] = kMedalScale;
        if (d->mdl != nullptr) d->mdl->SetPriorityDrawXlu(255);
    }
    colli::_Vec3D v{0, 0, 0};
    colli::ScreenPosToWorldVec(&v, s32(m_medalPos[0]), s32(m_medalPos[1]));
    const f32* eye = klvwk.cam_eye;
    // The vector obtained for the screen point is used as an offset from the camera eye, which
    // places the medal behind that point of the panel. m_medalPos must be set before this, as
    // AlgoMedalGet does.
    pw_set_pos(pw, eye[0] + v.x, eye[1] + v.y, eye[2] + v.z);
    // Faces the medal towards the camera for its first placement. From the first MedalTurn on, the
    // direction comes from the spin angle plus a quarter turn.
    pw->dir = std::atan2(eye[1] - pw->pos[1], eye[0] - pw->pos[0]);
    pd_update_pos(pw);
}

void Top::MedalTurn(f32 factor) {
    MedalSpin(&m_spinAngle, &m_spinSpeed, factor);
    if (s_medalPw == nullptr) return;
    s_medalPw->dir = klvCalRegularAng(m_spinAngle + 1.5707963f);
    pd_update_pos(s_medalPw);
}

void Top::Load() {
    s_task.entries = s_entries;
    s_task.capacity = 32;  // a visit may push 17 steps
    s_task.Clear();
    m_task = &s_task;
}

// Remembers the label even without a window, because HitCheck compares against it to avoid
// restarting a line. Only the pointer is kept, so the label must outlive the call; the callers
// here pass string literals.
void Top::Jump(const char* label) {
    m_comment = label;
    cprintf("match board comment %s\n", label);  // a traced run shows the manager's line
    if (m_commentWin != nullptr) m_commentWin->JumpName(label, 0);
}

// Frees any earlier set first, so it may be called again. The root is created before the rest
// because it is their parent, and the window before its rows for the same reason.
void Top::LoadSprites() {
    FreeSprites();
    Sprites& S = s_spr;
    S.cb.top = this;
    S.emblemCuts.load(kEmblemCuts);
    S.markCuts.load(kMarkCuts);
    S.medalCuts.load(kMedalCuts);
    S.root = sprite(nullptr, 33345, 3, kSet, m_ot, &S.cb);
    S.panel = sprite(S.root, 33348, 3, kSet, m_ot + 5, &S.cb);
    S.level = sprite(S.root, 33355, 3, kSet, m_ot + 7, &S.cb);
    S.window = sprite(S.root, 33358, 3, kSet, m_ot2 + 2, &S.cb);
    for (auto& r : S.rows) r = sprite(S.window, 33361, 1, kSet, m_ot2 + 3, &S.cb);
    S.beginner = sprite(S.root, 33312, 4, kBeginnerSet, m_ot + 7, nullptr);
    for (int p = 0; p < kBoard; p++) {
        S.emblems[p] = new Emblem(S.root, &S.emblemCuts);
        SSASetTPage(S.emblems[p], kSet);
        S.marks[p] = sprite(S.root, 33354, 1, kSet, m_ot + 4, nullptr);
    }
    m_sprites = true;
}

// Works on the shared sprite set and leaves m_sprites alone, so a board that stays in use has to
// go through LoadSprites again before it touches the sprites.
void Top::FreeSprites() {
    // the root takes its children with it
    delete s_spr.root;
    // the cut tables live in the work area, which the room resets
    s_spr = Sprites{};
}

KIT_UTILITY::CSSComponent* NSClubroomMenu::MenuSprite(KIT_UTILITY::CSSComponent* parent, int first, int n, int set, int ot,
                                                      SpriteAnimationCallback* cb) {
    auto* c = new KIT_UTILITY::CSSComponent(parent, n);
    // Consecutive files fill slots 0 to n-1, which are the animation numbers passed to
    // MenuSpritePlay. The root's 33345 to 33347 thus become 0 for opening, 1 for the loop and 2
    // for closing.
    for (int i = 0; i < n; i++) SSALoadSub(c, i, first + i);
    SSASetTPage(c, set);
    c->SetOT(u32(ot));
    c->SetCallback(cb);
    return c;
}

// A missing component counts as ended, so a wait on it finishes at once.
bool NSClubroomMenu::MenuSpriteEnded(const KIT_UTILITY::CSSComponent* c) { return c == nullptr || !c->IsExec(-1); }

void NSClubroomMenu::MenuSpritePlay(KIT_UTILITY::CSSComponent* c, int anim, unsigned long flags, bool shown) {
    if (c == nullptr) return;
    c->SetVisible(shown);
    c->SetAnime(anim, flags);
}

// Animation 0 is the mark appearing and passes into loop 1 when done; animation 2 is it going away
// and ends hidden. Animation 3, played when the board closes, is left on its last frame.
void NSClubroomMenu::MenuBeginnerMarkStep(KIT_UTILITY::CSSComponent* mark) {
    if (mark == nullptr || !mark->bVisible || !MenuSpriteEnded(mark)) return;
    if (mark->lAnime == 0) MenuSpritePlay(mark, 1, MENU_ANIM_LOOP);
    if (mark->lAnime == 2) mark->SetVisible(false);
}

NSClubroomMenu::MenuEmblem::MenuEmblem(KIT_UTILITY::CSSComponent* parent, int first) : CSSComponent(parent, 3) {
    for (int i = 0; i < 3; i++) SSALoadSub(this, i, first + i);
    SetCallback(this);
}

void NSClubroomMenu::MenuEmblem::SetState(int s, int base) {
    // Repeating a state must not restart its animation, since CursorSprites sets the states on
    // each call. The layer is not updated either, so ShowSprites first puts m_state to -1 to force
    // both.
    if (s == m_state) return;
    m_state = s8(s);
    SetOT(u32(base + (s != 0 ? 1 : 0)));
    SetAnime(s, s == 1 ? MENU_ANIM_LOOP : MENU_ANIM_ONCE);
}

void NSClubroomMenu::MenuCuts::load(int flab) { num = TCLoad(flab, &cut, nullptr); }
// Returns null outside the loaded table. MenuPartCut then leaves the part with the cut it already
// has.
const KLV_TEXCUT* NSClubroomMenu::MenuCuts::at(int i) const { return cut != nullptr && i >= 0 && i < num ? &cut[i] : nullptr; }

void NSClubroomMenu::MenuPartCut(PRIM_SPR* p, const KLV_TEXCUT* c) {
    if (p != nullptr && c != nullptr) set_tcut_to_uv2(c, p, 0);
}

void NSClubroomMenu::MenuPartText(const char* text, int layer, const PRIM_SPR* p, int flags, int scale, f32 alpha) {
    // Full opacity is 128 on this scale, so an alpha of 0.5 becomes 64. The setting is global to
    // text drawing and has to be restored right after the call, or later text would be dimmed too.
    ZENSetCAlpha(u8(128.0f * std::clamp(alpha, 0.0f, 1.0f)));
    DispText(text, layer, p, 0, 0, flags, scale);
    ZENResCAlpha();
}

void NSClubroomMenu::MenuPic(int page, int u, int v, int uw, int vh, int cx, int cy, int w, int h, u32 col, int layer) {
    if (page < 0) return;
    PRIM_SPR p{};
    p.tex = s16(page), p.layer = s16(layer), p.col = col;
    p.attr = 1 | SPR_WIDE;
    // The caller gives the centre, the primitive wants the top left corner and a size: centre 100
    // with width 40 starts at 80. Texture coordinates are in sixteenths of a texel, hence the
    // factors of 16.
    p.pos[0][0] = s16(cx - w / 2), p.pos[0][1] = s16(cy - h / 2), p.pos[1][0] = s16(w), p.pos[1][1] = s16(h);
    p.uv[0][0] = s16(16 * u), p.uv[0][1] = s16(16 * v), p.uv[1][0] = s16(16 * uw), p.uv[1][1] = s16(16 * vh);
    klvSetSprt(&p);
}

void NSClubroomMenu::MenuTeamFaces(bool scout) {
    _stTeamFaceTex::init();
    for (int n = 1; n <= 26; n++) {
        const int label = scout ? _stTeamFaceTex::getFlabScout(n) : _stTeamFaceTex::getFlabTeamN(n);
        // A team without a label gets no page here. MenuPlayerFace draws nothing when the page it
        // looks up is negative.
        if (label > 0) _stTeamFaceTex::setTexpage(n, ChildMenu_TexSyncLoadEntry(label, -1));
    }
}

// Takes at most eight groups and ignores further ones. File numbers run on across the groups:
// counts of 3 and 1 load first to first+3. The manager is handed to the caller, who has to delete
// it.
CSSManager* NSClubroomMenu::MenuSpriteManager(int groups, const int* counts, int first, CSSManager::CBFUNC fn, void* user) {
    int n[8] = {};
    int files = 0;
    for (int g = 0; g < groups && g < 8; g++) files += n[g] = counts[g];
    CSSManager* m = new CSSManager(std::min(groups, 8), n);
    for (int f = 0; f < files; f++) SSALoadSub(m, f, first + f);
    m->SSM_CreateCallback(fn, user);
    m->SSM_SetCallbackAll(m->pCallback);
    return m;
}

void NSClubroomMenu::MenuPlayerFace(const MenuCuts& faces, int player, int cx, int cy, int size, u32 a, int layer) {
    const PLAYER_DEF* d = player >= 1 && player <= 411 ? GetPlayerDefMaster(player) : nullptr;
    const int page = d != nullptr ? _stTeamFaceTex::getTexpageFromTeam(d->team_id.get()) : -1;
    if (page < 0) return;
    // A face is made of two cuts, 28 apart in the table, drawn in this order at the same place and
    // size. A missing cut is skipped without dropping the other.
    for (int k : {0, 28}) {
        const KLV_TEXCUT* c = faces.at(d->param_row.get() + k);
        if (c == nullptr) continue;
        PRIM_SPR p{};
        make_sprtprim(c, &p, cx - size / 2, cy - size / 2, 0, 1.0f);
        p.tex = s16(page), p.layer = s16(layer);
        p.pos[1][0] = p.pos[1][1] = s16(size);
        p.col = a << 24 | 0x808080u;
        p.attr |= SPR_WIDE;
        klvSetSprt(&p);
    }
}

// Called for the parts of the board's sprites. Returning 1 keeps the part itself from being drawn,
// either because it is hidden or because it only marks where text or another sprite goes; 0 lets
// it be drawn, possibly with a cut swapped in.
int Top::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* p) {
    if (ud == nullptr) return 0;
    const int kind = ud->lRect[0], index = ud->lRect[1];
    char line[160];
    switch (kind) {
    case KIND_ARROW:
        // no arrow past the lowest or the highest level
        return (index == 0 && m_level <= 0) || (index == 1 && m_level >= 2) ? 1 : 0;
    case KIND_PLACE:
        if (index >= 0 && index < kBoard && s_spr.emblems[index] != nullptr) {
            // The part is only a place holder: the emblem and its new mark are moved to where the
            // animation has it now, so they follow the board's opening and closing. x and y come
            // in sixteenths.
            s_spr.emblems[index]->SetOffset(x / 16, y / 16);
            s_spr.marks[index]->SetOffset(x / 16, y / 16);
        }
        return 1;
    case KIND_MEDALS: {
        if (index >= 0 && index < 4) {
            // a row's place
            if (s_spr.rows[index] != nullptr) s_spr.rows[index]->SetOffset(x / 16, y / 16);
            return 1;
        }
        if (p == nullptr) return 0;
        if (index == 10) {
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3669));
            NSClubroomMenu::MenuPartText(line, m_ot2 + 3, p, 0, 70, alpha);
            return 1;
        }
        if (index < 20) return 0;
        // the row a part belongs to, from where it lies against the rows below the first
        int row = 0;
        // Picks the last row whose top, less 24, is not below the part, which needs the rows to
        // lie in order from top to bottom. With rows at 100, 150, 200 and 250, a part at 180
        // passes 126 and 176 but not 226 and belongs to row 2.
        for (int r = 1; r < 4; r++)
            if (s_spr.rows[r] != nullptr && p->pos[0][1] / 16 >= s_spr.rows[r]->lOffsetY - 24) row = r;
        // Rows run from the best grade down: row 0 is grade 4 and row 3 is grade 1. These cuts
        // must agree with the grade-indexed mark table used for the panel at the end of this
        // method.
        const int mark[4] = {0, 1, 2, 5};
        switch (index) {
        case 20: put_cut(p, s_spr.medalCuts.at(row)); break;
        case 22: put_cut(p, s_spr.markCuts.at(mark[row])); break;
        case 23:
        case 24:
            // Each row has two messages in sequence, so row 2 with part 24 takes 3661 + 4 + 1 =
            // 3666. The second of the pair is drawn smaller.
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3661 + 2 * row + (index - 23)));
            NSClubroomMenu::MenuPartText(line, m_ot2 + 3, p, 0, index == 23 ? 55 : 45, alpha);
            return 1;
        default: break;
        }
        return 0;
    }
    case KIND_INFO: break;
    default: return 0;
    }
    // the pointed opponent's information
    if (m_cursor < 0 || m_cursor >= kBoard || p == nullptr) return 1;
    // 0 here means the pointed opponent is not open yet. Its name is replaced by message 3651 and
    // the remaining parts of the panel stay hidden.
    const int n = m_team[m_cursor];
    if (index == 30) {
        const char* name = n != 0 ? MatchSetting_GetDefTeamName(n) : nullptr;
        std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), n != 0 ? (name != nullptr ? name : "") : MESSGet(1, 3651));
        NSClubroomMenu::MenuPartText(line, m_ot + 6, p, 0, 70, alpha);
        return 1;
    }
    if (n == 0) return 1;
    if (m_levelOpen) {
        if (index == 20) {
            if (s_spr.level != nullptr) s_spr.level->SetOffset(p->pos[0][0] / 16, p->pos[0][1] / 16);
            return 1;
        }
        if (index == 21) {
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3670));
            NSClubroomMenu::MenuPartText(line, m_ot + 6, p, 0, 65, alpha);
            return 1;
        }
        if (index >= 23 && index <= 27) {
            const int k = index - 23;
            // the level's pips: 0 and 1 below it, 2 always, 3 and 4 above it
            const bool shown = k == 2 || (k < 2 ? m_level <= k : m_level >= k - 2);
            // Three neighbouring pips are lit and move with the level: parts 23 to 25 at level 0,
            // 24 to 26 at level 1 and 25 to 27 at level 2.
            return shown ? 0 : 1;
        }
        return 1;
    }
    if (index >= 20) return 1;
    if (index <= 8) {
        const Shown r = ShownRecord(n);
        const int v[4] = {r.games, r.wins, r.losses, r.draws};
        // Even parts are captions and odd ones values, each with its own message. Part 3 uses
        // message 3655 and v[1], the wins.
        if (index % 2 == 1) {
            std::snprintf(line, sizeof line, "%s", MESSGet(1, 3652 + index));
            char value[32];
            // The message itself is the format string, so it may contain only one integer
            // conversion. A separate buffer is needed because line is the source here and the
            // target of the next call.
            std::snprintf(value, sizeof value, line, v[index / 2]);
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), value);
        } else {
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3652 + index));
        }
        NSClubroomMenu::MenuPartText(line, m_ot + 6, p, 0x4, 60, alpha);
        return 1;
    }
    if (!m_medal) return 1;
    // while a new medal is presented its model stands where the mark's part lies
    if (rec().last.medal_up != 0) {
        if (index == 11) {
            // Centre of the part from corners 0 and 2: the sum is halved and brought down from
            // sixteenths in one division by 32. Corners at 10240 and 10880 give 660.
            // m_medalPosLaid tells AlgoMedalGet that this measured place can be used.
            m_medalPos[0] = f32(UtilityKit::PartTextX((p->pos[0][0] + p->pos[2][0]) / 32));
            m_medalPos[1] = f32((p->pos[0][1] + p->pos[2][1]) / 32);
            m_medalPosLaid = true;
        }
        return 1;
    }
    const int g = std::clamp<int>(rec().team[n - 1].medal, 0, 4);
    if (index == 9) {
        if (g == 0) return 1;
        // The medal cuts are stored best first, so grade 4 takes cut 0 and grade 1 takes cut 3.
        put_cut(p, s_spr.medalCuts.at(4 - g));
    } else if (index == 11) {
        const int mark[5] = {4, 5, 2, 1, 0};
        put_cut(p, s_spr.markCuts.at(mark[g]));
    }
    return 0;
}

void Top::Init() {
    if (m_task == nullptr) Load();
    // 1. the board
    m_cursor = -1;
    m_levelOpen = 0;
    m_medal = Savedata_IsBSTGameMedal() ? 1 : 0;
    m_scoutMess = 2378;
    m_task->Clear();
    // The steps form a stack and the last one pushed runs first. Init therefore pushes in reverse
    // order of appearance: the board loop lies at the bottom and runs when the greetings, notices
    // and medal presentation above it are done.
    m_task->Push(AlgoLoop, this);
    // 2. the opponents
    m_anySelectable = 0;
    for (int p = 0; p < kBoard; p++) {
        const int n = m_sTeamTable[p];
        // The flag numbered like the team says whether the opponent is open. A closed one is kept
        // as 0, which the emblem, the panel and the new marks test.
        m_team[p] = Savedata_ChkFlag(n) ? s16(n) : 0;
        if (m_team[p] != 0) m_anySelectable = 1;
    }
    // 3. the greeting
    if (m_anySelectable && !Savedata_ChkFlag(kFlagFirstVisit)) {
        // Set when the step is pushed, not when it ends, so this greeting is given only on one
        // visit. It waits until at least one opponent is open.
        Savedata_SetFlag(kFlagFirstVisit, true);
        m_task->Push(Algo1st, this);
    } else {
        m_task->Push(AlgoIn, this);
    }
    // 4. the level select's announcement
    if (!Savedata_ChkFlag(kFlagLevelSelect) && m_medal) {
        Savedata_SetFlag(kFlagLevelSelect, true);
        m_task->Push(AlgoLevelSelectOpen, this);
    }
    // 5. new opponents
    bool opened = false;
    for (int p = 0; p < kBoard; p++) {
        const int n = m_sTeamTable[p];
        if (!Savedata_ChkFlag(n) || Savedata_ChkFlag(n + kAnnounced)) continue;
        // The mark flag is temporary and HitCheck clears it when the cursor reaches the team; the
        // announced flag stays and prevents a second announcement.
        Savedata_SetFlag(n + kNewMark, true);
        Savedata_SetFlag(n + kAnnounced, true);
        cprintf("open : %d\n", p);
        opened = true;
    }
    if (opened) m_task->Push(AlgoNewTeam, this);
    // 6. what a win unlocked
    CheckScount();
    // 7. the last match
    if (rec().last.pending.get() != 0) {
        rec().last.pending = 0;
        const int pos = rec().last.position.get();
        if (rec().last.medal_up != 0 && pos >= 0 && pos < kBoard) {
            m_cursor = s16(pos);
            // Run in reverse: AlgoMedalGetWait opens the panel, AlgoMedalGet spins the medal over
            // it, and AlgoMedalWait removes the model and speaks the line. medal_up stays raised
            // until that last step, so the panel keeps its flat medal hidden meanwhile.
            m_task->Push(AlgoMedalWait, this);
            m_task->Push(AlgoMedalGet, this);
            m_task->Push(AlgoMedalGetWait, this);
        } else {
            const int r = rec().last.result.get();
            m_task->Push(r < 0 ? AlgoLose : r > 0 ? AlgoWin : AlgoDraw, this);
        }
    }
    // 8. the opening
    m_task->Push(AlgoWait, this);
    // Must come after CheckScount and after the choice of the result line, as both read it.
    // Clearing it keeps the next visit from handling the same win again.
    rec().last.result = 0;
    m_medalPosLaid = false;
    ShowSprites();
    m_active = 1;
}

// The board as a visit opens it: the emblems at rest with their teams, the new marks, the panel
// and the beginner mark when the course is on, the level select and the medal window hidden.
void Top::ShowSprites() {
    if (!m_sprites) return;
    Sprites& S = s_spr;
    for (int p = 0; p < kBoard; p++) {
        S.emblems[p]->m_team = m_team[p];
        // No real state has this value, so the SetState below takes effect even if the emblem was
        // already at rest when the board was last closed.
        S.emblems[p]->m_state = -1;
        S.emblems[p]->SetState(0, m_ot + 2);
        play(S.marks[p], 0, LOOP, m_team[p] != 0 && Savedata_ChkFlag(m_team[p] + kNewMark));
    }
    play(S.root, 0, ONCE);
    play(S.panel, 1, LOOP);
    play(S.level, 1, LOOP, false);
    play(S.window, 1, LOOP, false);
    for (CSSComponent* r : S.rows) play(r, 0, LOOP);
    play(S.beginner, 1, LOOP, beginner());
    // the pages the visit's textures went to
    for (CSSComponent* c : {S.root, S.panel, S.level, S.window, S.rows[0], S.rows[1], S.rows[2], S.rows[3]}) SSASetTPage(c, kSet);
    for (int p = 0; p < kBoard; p++) SSASetTPage(S.emblems[p], kSet), SSASetTPage(S.marks[p], kSet);
    SSASetTPage(S.beginner, kBeginnerSet);
    // Puts the title above the board's layers. WhiteboardMenuExec sets the title layer to 3842
    // when the menu ends.
    TitleBar_setOt(m_ot2 + 4);
}

void Top::CloseSprites() {
    if (!m_sprites) return;
    play(s_spr.root, 2, ONCE);
    play(s_spr.panel, 2, ONCE);
    s_spr.level->SetVisible(false);
    if (s_spr.beginner->bVisible) play(s_spr.beginner, 3, ONCE);
    for (CSSComponent* m : s_spr.marks) m->SetVisible(false);
}

void Top::CursorSprites() {
    if (!m_sprites) return;
    for (int p = 0; p < kBoard; p++) {
        s_spr.emblems[p]->SetState(p == m_cursor ? 1 : 0, m_ot + 2);
        // HitCheck clears a team's new flag as soon as it is pointed at; this takes the visible
        // mark away to match.
        if (s_spr.marks[p]->bVisible && m_team[p] != 0 && !Savedata_ChkFlag(m_team[p] + kNewMark)) s_spr.marks[p]->SetVisible(false);
    }
}

void Top::CheckScount() {
    m_manager.clear(), m_kantoku.clear(), m_jersey.clear(), m_stadium.clear();
    // Only a stored result of exactly 1 unlocks anything. Init resets the result later in the same
    // call, so this must run before that.
    if (rec().last.result.get() != 1) return;
    const int pos = rec().last.position.get();
    // a position off the board unlocks nothing
    if (pos < 0 || pos >= kBoard) return;
    const int t = m_sTeamTable[pos];
    if (t != 4 && t != 8 && t != 14) return;
    int set = 0;
    for (int id = 0; id <= kLastPlayer; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        // Counts players of the beaten team who can be scouted and do not have player flag 0 yet.
        if (d == nullptr || !ChkPlayerEnableScout(d) || d->team_id.get() != t || Savedata_ChkPlayerFlag(id, 0)) continue;
        Savedata_SetPlayerFlag(id, 0, true);
        set++;
    }
    // Nothing newly set means this reward was given before, so a repeated win brings no notices
    // and also skips the manager, jersey and stadium unlocks below.
    if (set == 0) return;
    if (t == 14) {
        for (int m : {278, 279, 280}) m_manager.push(m);
        for (int k : {281, 282}) m_kantoku.push(k);
        m_jersey.push(14);
        m_jersey.push(60);
        for (int f : {3249, 3250, 3258, 3259, 3260, 91, 92}) Savedata_SetFlag(f, true);
        Savedata_SetUniformFlag(13, 0, true);
        MatchSetting_SetSelectStadium();
    } else if (t == 8) {
        m_jersey.push(58);
    }
    m_scoutMess = s16(t == 4 ? 2378 : t == 8 ? 2379 : 2380);
    if (t == 14) m_stadium.push(10), m_stadium.push(11);
    // One step per list entry, since each step takes a single id from its list when it starts. The
    // stack reverses the order: stadiums are shown first, then the scout notice, jerseys, kantoku
    // and manager entries. A first win over team 14 adds ten steps.
    for (int i = 0; i < m_manager.num; i++) m_task->Push(AlgoManager, this);
    for (int i = 0; i < m_kantoku.num; i++) m_task->Push(AlgoKantoku, this);
    for (int i = 0; i < m_jersey.num; i++) m_task->Push(AlgoJersy, this);
    m_task->Push(AlgoScout, this);
    for (int i = 0; i < m_stadium.num; i++) m_task->Push(AlgoStadium, this);
}

int Top::HitCheck(u32 fresh, u32 repeat) {
    const int prev = m_cursor;
    if (m_cursor >= 0) {
        const u32 any = fresh | repeat;
        const int row = m_cursor / kColumns, col = m_cursor % kColumns;
        int p = m_cursor;
        // One direction is handled per call, with up before down, right and left. A fresh press
        // wraps round an edge, a held one stops there: from position 3 a new press of up goes to
        // 19 in the bottom row, while a repeat stays at 3.
        if (any & kUp) {
            if (row > 0) p -= kColumns;
            else if (fresh & kUp) p += 2 * kColumns;
        } else if (any & kDown) {
            if (row < 2) p += kColumns;
            else if (fresh & kDown) p -= 2 * kColumns;
        } else if (any & kRight) {
            if (col < kColumns - 1) p++;
            else if (fresh & kRight) p -= kColumns - 1;
        } else if (any & kLeft) {
            if (col > 0) p--;
            else if (fresh & kLeft) p += kColumns - 1;
        }
        m_cursor = s16(p);
        const int n = m_sTeamTable[m_cursor];
        Savedata_SetFlag(n + kNewMark, false);
        // the pointed team's line, started again only when it changes
        const char* label = Selectable(m_cursor) ? m_szTeamMess[m_cursor] : "SELNG";
        if (m_cursor != prev || m_comment == nullptr || std::strcmp(m_comment, label) != 0) Jump(label);
    }
    CursorSprites();
    if (m_cursor != prev && m_cursor >= 0) {
        SNDSePlay(kSeCursor, 128, 128);
        return 1;
    }
    return 0;
}

int Top::GoToGame() {
    // Remembered so that AlgoDecideTeam can preselect it next time. Without medals the old value
    // is kept.
    if (m_medal) rec().last.level = s8(beginner() ? 0 : m_level);
    // Init and CheckScount look up the opponent of the finished match through this position, so it
    // has to be stored before the match starts.
    rec().last.position = m_cursor;
    const int n = m_cursor >= 0 && m_cursor < kBoard ? m_sTeamTable[m_cursor] : 0;
    MatchSetting_SetTeamID(1, n);
    // Cleared first because the bit would otherwise survive from an earlier beginner match once
    // the course has been switched off.
    match_setting.rule_flags = u16(match_setting.rule_flags & ~MS_RULE_CPU_WEAK);
    if (beginner()) match_setting.rule_flags |= MS_RULE_CPU_WEAK;
    match_setting.broadcast = (n == 18 || n == 19 || n == 20 || n == 23 || n == 24) ? 1 : 0;
    // Mode 51 lies in the 49 to 54 range that WhiteboardMenuExec checks at its end, which keeps it
    // from sending the room back to mode 35.
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->m_mode.lNextMode = 51, m->m_mode.lNextParam = 0;
    return 51;
}

// ---- steps ----

void Top::AlgoIn(int ph, void* s) {
    Top* t = me(s);
    static const char* const in[3] = {"IN00", "IN01", "IN02"};
    comment_step(ph, s, t->m_anySelectable ? in[klvRnd() % 3] : "BAD");
    // Init starts with no cursor. It is placed on the first opponent only if nothing else has
    // chosen one; a medal presentation leaves it on the opponent just beaten.
    if (ph == TASK_PHASE_END && t->m_cursor < 0) t->m_cursor = 0;
}
void Top::Algo1st(int ph, void* s) {
    comment_step(ph, s, "TOP");
    if (ph == TASK_PHASE_END && me(s)->m_cursor < 0) me(s)->m_cursor = 0;
}
void Top::AlgoWin(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "WIN01" : "WIN00"); }
void Top::AlgoLose(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "LOSE01" : "LOSE00"); }
void Top::AlgoDraw(int ph, void* s) { comment_step(ph, s, "DRAW00"); }
void Top::AlgoLevelSelectOpen(int ph, void* s) { comment_step(ph, s, "LVOK"); }
void Top::AlgoNewTeam(int ph, void* s) { comment_step(ph, s, "NEW"); }
// Lets one update pass before the steps beneath it start.
void Top::AlgoWait(int ph, void*) {
    if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
}

void Top::AlgoMedalGetWait(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        t->CursorSprites();
        if (t->m_sprites) play(s_spr.panel, 0, ONCE);
    }
    // Waits for the panel's opening animation to finish; without sprites the step ends on its
    // first execution.
    if (ph != TASK_PHASE_EXEC || (t->m_sprites && !ended(s_spr.panel))) return;
    if (t->m_sprites) play(s_spr.panel, 1, LOOP);
    s_task.Pop(false);
}

void Top::AlgoMedalGet(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        t->m_cursor = rec().last.position.get();
        t->CursorSprites();
        // the panel's medal place, where it has been drawn; else where the panel lays it out
        if (!t->m_medalPosLaid) {
            t->m_medalPos[0] = f32(UtilityKit::PartTextX(kMedalX));
            t->m_medalPos[1] = f32(kMedalY);
        }
        t->MedalInit();
    }
    if (ph != TASK_PHASE_EXEC) return;
    // without a model there is no spin to finish
    if (!t->m_medalModel) {
        s_task.Pop(false);
        return;
    }
    t->MedalTurn(1.0f);
    // An exact comparison works because MedalSpin assigns 0 when it stops. The panel and OnExec
    // carry on with the resting medal until AlgoMedalWait frees it.
    if (t->m_spinAngle == 0.0f) s_task.Pop(false);
}

void Top::AlgoMedalWait(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        SNDSePlay(240, 128, 128);
        MedalModelFree();
        t->m_medalModel = false;
        const int pos = rec().last.position.get();
        // With medal_up cleared the panel callback goes back to drawing the flat medal, now with
        // the new grade, in the place the model has just left.
        if (pos >= 0 && pos < kBoard && m_sTeamTable[pos] > 0) rec().last.medal_up = 0;
    }
    comment_step(ph, s, klvRnd() % 2 ? "MEDAL01" : "MEDAL00");
}

void Top::AlgoManager(int ph, void* s) {
    // next() uses up an entry, so it may be called in the start phase only. In the other phases
    // notice ignores the id, and the 0 passed there does no harm.
    const int id = ph == TASK_PHASE_START ? me(s)->m_manager.next() : 0;
    notice(ph, s, 326, 327, id);
}
void Top::AlgoKantoku(int ph, void* s) {
    const int id = ph == TASK_PHASE_START ? me(s)->m_kantoku.next() : 0;
    notice(ph, s, 324, 325, id);
}
void Top::AlgoJersy(int ph, void* s) {
    const int id = ph == TASK_PHASE_START ? me(s)->m_jersey.next() : 0;
    // Entries 58 and 14 have first lines of their own and others share 2384; only 14 has its own
    // second line. What is picked outside the start phase is not used.
    notice(ph, s, id == 58 ? 2382 : id == 14 ? 334 : 2384, id == 14 ? 335 : 2385, id);
}
void Top::AlgoStadium(int ph, void* s) {
    const int id = ph == TASK_PHASE_START ? me(s)->m_stadium.next() : 0;
    notice(ph, s, 330, 331, id);
}
void Top::AlgoScout(int ph, void* s) { notice(ph, s, me(s)->m_scoutMess, 2381, 0); }

void Top::AlgoLoop(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START || ph == TASK_PHASE_RESUME) {
        HelpBar_Start(t->m_medal ? 3673 : 3672);
        // Also done on resuming, so the panel returns to the record after the level select or a
        // refused match start.
        t->m_levelOpen = 0;
    }
    if (ph != TASK_PHASE_EXEC) return;
    const KLV_PAD& pad = klvwk.pad[0];
    t->HitCheck(pad.pressed | pad.stick_pressed, pad.repeat | pad.stick_repeat);
    if (IsButtonPushed_OK(0) && t->m_cursor >= 0) {
        if (t->Selectable(t->m_cursor)) {
            // The loop stays beneath the pushed step and resumes when that step is finished, which
            // is how cancelling leads back to the board.
            s_task.Push(AlgoDecideTeam, s);
        } else {
            SNDSePlay(kSeError, 128, 128);
            t->Jump("SELNG");
        }
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSePlay(kSeCancel, 128, 128);
        // Leaving is the one case where the loop removes itself first. When AlgoBack ends, the
        // stack is empty and run_siai reports the menu as finished.
        s_task.Pop(false);
        s_task.Push(AlgoBack, s);
    } else if (IsButtonPushed_Setting(0) && t->m_medal) {
        s_task.Push(AlgoMedalIn, s);
    } else if (pad.pressed & kMinus) {
        s_task.Push(beginner() ? AlgoFromBeginner : AlgoToBeginner, s);
    }
}

void Top::AlgoBack(int ph, void* s) {
    if (ph == TASK_PHASE_START) {
        // With no cursor the panel callback stops showing an opponent while the board closes.
        me(s)->m_cursor = -1;
        me(s)->CloseSprites();
        if (me(s)->m_commentWin != nullptr) me(s)->m_commentWin->Close(false);
        TitleBar_Hide(false);
        HelpBar_Hide();
    }
    if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
    if (ph == TASK_PHASE_END) me(s)->m_active = 0;
}

void Top::AlgoDecideTeam(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        SNDSePlay(kSeDecide, 128, 128);
        if (t->m_sprites && t->m_cursor >= 0) s_spr.emblems[t->m_cursor]->SetState(2, t->m_ot + 2);
        // Offers the level of the last match again, limited to the three levels that exist in case
        // the save holds something else.
        t->m_level = std::clamp<s8>(rec().last.level, 0, 2);
        t->Jump("LEVEL");
    } else if (ph == TASK_PHASE_EXEC) {
        // Replaces itself with the next question, so a refusal there returns to the level select
        // or the board and not to this step.
        s_task.Pop(false);
        if (t->m_medal && !beginner()) {
            s_task.Push(AlgoLevelSelect, s);
        } else {
            // Without medals, or in the beginner course, no level is asked for and the table
            // decides.
            match_setting.cpu_level = m_sTeamLevels[t->m_cursor];
            s_task.Push(AlgoConfirmStart, s);
        }
    }
}

void Top::AlgoConfirmStart(int ph, void* s) {
    const int answer = BoardQuestion(ph, me(s)->m_popup, MESSGet(1, 3671), 0);
    if (answer < 0) return;
    s_task.Pop(false);
    if (answer == 1) {
        // Pushed in reverse: the voice plays first and AlgoOut leaves afterwards. A refusal pushes
        // nothing and the step below resumes. The steps left under AlgoOut do not keep the menu
        // open, because it clears m_active.
        s_task.Push(AlgoOut, s);
        s_task.Push(AlgoStartVoice, s);
    }
}

void Top::AlgoLevelSelect(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        t->m_levelOpen = 1;
        t->Jump("LVSEL");
        if (t->m_sprites) play(s_spr.level, 0, ONCE);
    }
    // Stands outside the phase checks so that the opening animation still passes into its loop
    // whichever phase the step is called with.
    if (t->m_sprites && s_spr.level->lAnime == 0 && ended(s_spr.level)) play(s_spr.level, 1, LOOP);
    if (ph == TASK_PHASE_START || ph == TASK_PHASE_RESUME) HelpBar_Start(3674);
    if (ph != TASK_PHASE_EXEC) return;
    const KLV_PAD& pad = klvwk.pad[0];
    const u32 rep = pad.repeat | pad.stick_repeat;
    // Moves by repeat input and stops at 0 and 2 without wrapping, in line with the arrows the
    // callback hides at either end.
    if ((rep & kLeft) && t->m_level > 0) {
        t->m_level--;
        SNDSePlay(kSeCursor, 128, 128);
    } else if ((rep & kRight) && t->m_level < 2) {
        t->m_level++;
        SNDSePlay(kSeCursor, 128, 128);
    } else if (IsButtonPushed_OK(0)) {
        // Stored before the question is asked; a refusal returns here, and the next OK writes the
        // level again. MedalGrade later judges the win by this value.
        match_setting.cpu_level = t->m_level;
        SNDSePlay(kSeDecide, 128, 128);
        s_task.Push(AlgoConfirmStart, s);
    } else if (IsButtonPushed_Cancel(0)) {
        t->m_levelOpen = 0;
        if (t->m_sprites) s_spr.level->SetVisible(false);
        SNDSePlay(kSeCancel, 128, 128);
        s_task.Pop(false);
        t->Jump("IN2");
    } else if (IsButtonPushed_Setting(0)) {
        s_task.Push(AlgoMedalIn, s);
    }
}

// The medal list window over the board, until cancelled.
void Top::AlgoMedalIn(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        t->m_medalWindow = 1;
        HelpBar_Start(3675);
        SNDSePlay(kSeDecide, 128, 128);
        if (t->m_sprites) play(s_spr.window, 0, ONCE);
    } else if (ph == TASK_PHASE_EXEC) {
        if (t->m_sprites && s_spr.window->lAnime == 0 && ended(s_spr.window)) play(s_spr.window, 1, LOOP);
        if (IsButtonPushed_Cancel(0)) {
            SNDSePlay(kSeCancel, 128, 128);
            s_task.Pop(false);
        }
    } else if (ph == TASK_PHASE_END) {
        t->m_medalWindow = 0;
        if (t->m_sprites) s_spr.window->SetVisible(false);
    }
}

void Top::AlgoToBeginner(int ph, void* s) {
    if (ph == TASK_PHASE_START) HelpBar_Start(2530);
    notice(ph, s, me(s)->m_medal ? 4040 : 4039, 0, 0);
    if (ph == TASK_PHASE_END) {
        // The course changes when the notice closes, with either button. From then on GoToGame
        // asks for the weak CPU, the level select is skipped and wins earn no medal.
        g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() | kBeginnerBit;
        if (me(s)->m_sprites) play(s_spr.beginner, 0, ONCE);
    }
}

void Top::AlgoFromBeginner(int ph, void* s) {
    if (ph == TASK_PHASE_START) HelpBar_Start(2530);
    notice(ph, s, 4041, 0, 0);
    if (ph == TASK_PHASE_END) {
        g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() & ~u32(kBeginnerBit);
        if (me(s)->m_sprites) play(s_spr.beginner, 2, ONCE);
    }
}

// The manager's line before the match: the voice of his player id, if he has one.
int NSClubroomMenu::StartVoice(int manager) {
    static const s16 kVoice[][2] = {{198, 4233}, {196, 4502}, {195, 4581}, {197, 4353},
                                    {278, 6710}, {279, 6724}, {280, 6738}, {199, 4457}};
    for (const auto& v : kVoice)
        if (v[0] == manager) return v[1];
    return -1;
}

void Top::AlgoStartVoice(int ph, void* s) {
    Top* t = me(s);
    ClubroomManager* room = ClubroomManager::getInstance();
    ClubroomActor* a = room != nullptr ? room->getActor(17) : nullptr;
    if (ph == TASK_PHASE_START) {
        const int voice = StartVoice(g_Savedata_Usr.team.manager.get());
        if (voice >= 0) {
            // An unknown manager has no voice. The actor then does not talk, and the execution
            // phase below passes as soon as nothing is playing on channel 0.
            SNDVceLoad(voice, 0, 1);
            if (a != nullptr) a->talkState = ClubroomActor::TALK_SOFT;
        }
        if (t->m_commentWin != nullptr) t->m_commentWin->Close(false);
    } else if (ph == TASK_PHASE_EXEC && klvVcePlayChk(0) == 0) {
        if (a != nullptr) a->talkState = ClubroomActor::TALK_IDLE;
        s_task.Pop(false);
    }
}

void Top::AlgoOut(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        t->m_levelOpen = 0;
        t->CloseSprites();
        TitleBar_Hide(false);
        HelpBar_Hide();
    } else if (ph == TASK_PHASE_EXEC) {
        s_task.Pop(false);
    } else if (ph == TASK_PHASE_END) {
        // The match is set up at the end of the last step, while m_cursor and m_level still hold
        // the choice. Clearing m_active then makes run_siai return false.
        t->GoToGame();
        t->m_active = 0;
    }
}

// ---- the part, the whiteboard steps and mode 21 ----

namespace {

// The name a notice's first line is formatted with: a coach's or manager's, or a stadium's.
const char* NoticeName(TASK_STEP s, int id) {
    if (s == Top::AlgoKantoku || s == Top::AlgoManager) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        const char* n = d != nullptr ? MatchSetting_GetText(d->name_no.get()) : nullptr;
        return n != nullptr ? n : "";
    }
    if (s == Top::AlgoStadium && id >= 0 && id < STADIUM_DEF_NUM) {
        const char* n = MatchSetting_GetText(g_StadiumDef[id].name_text);
        // A missing text becomes an empty string, so the formatter is not handed a null name.
        return n != nullptr ? n : "";
    }
    return "";
}

NSClubroomMenu::ClubroomMenuSiai s_part;
stClubroomComment s_comment;
COMMENT_DATA* s_script = nullptr;
constexpr int kScript = 40099;
constexpr u32 kMcb = 0x50503;

bool run_siai(bool first) {
    Top* t = s_part.top;
    if (t == nullptr) return false;
    if (first) t->Init();
    t->m_task->Update();
    t->OnExec();
    // The menu ends either when the stack runs empty or when a step clears m_active. The second
    // matters for a match start, which leaves the board loop on the stack.
    if (!t->m_task->IsEmpty() && t->m_active) return true;
    t->m_active = 0;
    return false;
}

}  // namespace

NSClubroomMenu::ClubroomMenuSiai& NSClubroomMenu::SiaiPart() { return s_part; }

void NSClubroomMenu::ClubroomMenuSiai::init(short o, short o2) {
    ot = o, ot2 = o2;
    s_comment.init(o2);
}

// May be called again while the board exists: only the first call creates it and registers the
// comment window, later ones reload the steps and sprites. init must have stored the layers
// before, since they are copied here.
void NSClubroomMenu::ClubroomMenuSiai::regist() {
    if (top == nullptr) {
        top = new Top();
        s_comment.regist();
    }
    top->m_ot = ot, top->m_ot2 = ot2;
    top->m_commentWin = &s_comment;
    top->Load();
    top->LoadSprites();
}

void NSClubroomMenu::ClubroomMenuSiai::term() {
    MedalModelFree();
    Top::FreeSprites();
    // The popup is deleted while top still exists, as top holds the only pointer to it and the
    // delete below would lose an open question.
    if (top != nullptr) s_comment.term(), delete top->m_popup;
    delete top;
    top = nullptr;
    // Forgetting the script makes loadRegistModeSiai load it again on the next visit; otherwise it
    // would reuse the old pointer.
    s_script = nullptr;
}

void Top::OnExec() {
    if (!m_active) return;
    if (m_sprites) {
        if (s_spr.root->lAnime == 0 && ended(s_spr.root)) play(s_spr.root, 1, LOOP);
        NSClubroomMenu::MenuBeginnerMarkStep(s_spr.beginner);
        s_spr.root->AllExec();
    }
    // Scales the turn to the frame length, with a step of 32 giving the full turn and 16 half of
    // it.
    if (m_medalModel) MedalTurn(f32(klvwk.frame_step) / 32.0f);
    if (m_commentWin != nullptr) m_commentWin->exec();
}

// Returns -1 while the question is open, then 1 for the first choice and 0 for anything else. The
// caller supplies the pointer and keeps it between phases; it is created at the start and deleted
// and nulled once answered.
int NSClubroomMenu::BoardQuestion(int phase, cPopup*& popup, const char* text, int cursor) {
    if (phase == TASK_PHASE_START) {
        delete popup;
        popup = new cPopup;
        popup->alloc(3, 3938);
        popup->add_item(0, text, 0);
        popup->add_item(1, 2528, POPUP_CHOICE);
        popup->add_item(2, 2529, POPUP_CHOICE);
        popup->open(cursor, 0);
        HelpBar_Start(2531);
        return -1;
    }
    if (phase != TASK_PHASE_EXEC || popup == nullptr || popup->exec(0) == 0) return -1;
    // Read before the popup is deleted, as the answer lives inside it.
    const int id = popup->nDecideId;
    delete popup;
    popup = nullptr;
    return id == 1 ? 1 : 0;
}

void NSClubroomMenu::BoardQuestionDraw(const cPopup* popup) {
    if (popup != nullptr) const_cast<cPopup*>(popup)->draw();
}

// Runs a whiteboard menu in four modes: 0 prepares the room and actor, 1 calls run until it
// returns false, 2 waits, and 3 gives control back to the room. run gets true on its first call
// only, which is when run_siai sets up the board.
void NSClubroomMenu::WhiteboardMenuExec(UtilityKit::CModeSwitch& sw, stClubroomComment* comment, int titleTex,
                                        bool (*run)(bool first), int action, int heightParam, bool nearNode) {
    ClubroomManager* room = ClubroomManager::getInstance();
    sw.update();
    ClubroomActor* a = room != nullptr ? room->getActor(room->m_selectActor >= 0 ? room->m_selectActor : 17) : nullptr;
    switch (sw.lMode) {
    case 0:
        if (sw.lCount == 0) {
            if (room != nullptr) room->setProjectionShadow(17, true);
            if (comment != nullptr) comment->SetActor(a);
        } else {
            if (room != nullptr) {
                room->setPause(true, true);
                room->map().setDraw(false);
            }
            if (a != nullptr && room != nullptr) {
                // the room switched every model off on its way into the menu
                a->setPause(false);
                a->setVisible(true);
                a->resetTurn();
                a->action().setReq(action, 0, true);
                const ClubroomMap::Node* n = room->map().getObjectNode(0, room->getWhiteBoardNearNode(nearNode));
                if (n != nullptr) {
                    const int sup = GetPlyIDToSupporterDataIdx(a->playerId);
                    // Actors with a supporter index stand higher or lower by a room parameter kept
                    // in hundredths, so 15 raises one by 0.15. Others stand at the node's own
                    // height.
                    const f32 h = sup >= 0 ? f32(ClubroomEventManager::getRoomParam(heightParam + sup)) / 100.0f : 0.0f;
                    a->setPos(colli::_Vec3D{n->x, n->y, n->z + h});
                    a->setFacing(n->facing);
                }
            }
            sw.lNextMode = 1;
        }
        break;
    case 1:
        if (sw.lCount == 0 && titleTex > 0) TitleBar_Start(titleTex, 0, 0);
        if (!run(sw.lCount == 0)) {
            TitleBar_Hide(false);
            TitleBar_setOt(3842);
            sw.lNextMode = 2;
        }
        break;
    case 2:
        // Holds on until the count reaches 16 before the room takes over, after the menu has
        // already stopped running.
        if (sw.lCount >= 16) sw.lNextMode = 3;
        break;
    case 3:
        if (sw.lCount == 0 && room != nullptr) {
            room->map().setPause(false);
            // a start leaves for the match directly
            if (room->m_mode.lNextMode < 49 || room->m_mode.lNextMode > 54) room->reqMode(35);
        }
        break;
    }
}

void ClubroomMenu::loadRegistModeSiai() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(int(kMcb));
    // set 1155's textures into slots 0-9 (the title last), set 1122's into slot 10
    for (s32& h : g_RoomMenuSiaiWork) h = -1;
    const be<s32>* l = TEXListGet(kSet);
    // The first entry of the list must be non-zero for it to be used at all; entries 1 to 10 go to
    // slots 0 to 9, and a zero entry ends the loading early. Unfilled slots keep -1, which
    // titleTex > 0 later rejects.
    for (int i = 1; i <= 10 && l[0] != 0 && l[i] != 0; i++) g_RoomMenuSiaiWork[i - 1] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(l[i], -1);
    l = TEXListGet(kBeginnerSet);
    if (l[0] != 0 && l[1] != 0) g_RoomMenuSiaiWork[10] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(l[1], -1);
    s_comment.registAsync();
    if (s_script == nullptr) s_script = ClubroomComment_Load(kScript);
    s_comment.SetScript(s_script);
}

void ClubroomMenu::execModeSiai(bool) {
    // The board is created on the first frame of the mode and not during loading, so the textures
    // and script are in place by then.
    if (s_part.top == nullptr) s_part.regist();
    NSClubroomMenu::WhiteboardMenuExec(m_childSwitch, &s_comment, g_RoomMenuSiaiWork[9], run_siai);
}

// The board drawn over the room: the 24 opponents, the pointed one's record, the level select
// and the medal list.
void ClubroomMenu::drawModeSiai() {
    Top* t = s_part.top;
    if (t == nullptr || !t->m_active) return;
    // The sprites go first because their callback also sets the text and measures the medal's
    // place; OnDraw then adds the mask, notices, question and comment window.
    if (t->m_sprites) s_spr.root->AllDraw();
    t->OnDraw();
}

void Top::OnDraw() {
    // the board below the medal window darkened
    if (m_medalWindow) disp_bmask(m_ot2 + 1, 0x40000000, 0, 0, 852, 480);
    // the open notice or question
    if (m_notice[0] > 0 && !m_task->IsEmpty()) {
        // m_notice is not cleared when a notice closes, so the step on top of the stack decides
        // whether it is still drawn. The emptiness test before this guards the index.
        const TASK_STEP s = m_task->entries[m_task->top].step;
        if (s == AlgoScout || s == AlgoJersy || s == AlgoKantoku || s == AlgoManager || s == AlgoStadium ||
            s == AlgoToBeginner || s == AlgoFromBeginner) {
            char line[COMMENT_TEXT_SIZE];
            const COMMENT_ARG arg{0, NoticeName(s, m_noticeArg)};
            // The name belonging to the notice's id is put into the first line here; the second
            // line is fixed text and is left out when its number is 0, as with the beginner
            // notices.
            ClubroomComment_Format(line, MESSGet(1, m_notice[0]), &arg, 1);
            disp_bmask(3938, 0xE0202020u, 176, 170, 500, 120);
            disp_zen_ot(line, UtilityKit::PartTextX(196), 190, 60, 3939);
            if (m_notice[1] > 0) disp_zen_ot(MESSGet(1, m_notice[1]), UtilityKit::PartTextX(196), 240, 60, 3939);
        }
    }
    BoardQuestionDraw(m_popup);
    if (m_commentWin != nullptr) m_commentWin->draw();
}
