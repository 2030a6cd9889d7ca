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
#include "library/klv_pad.h"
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
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "library/klv_pspr.h"

namespace {

// The rally functions and the menu share this one record in the user's save data. The accessor
// returns a reference, so writes through it change the save data in place.
SV_RALLY& rec() { return g_Savedata_Usr.rally; }

// Reads big-endian word w of the stored record of game g. RallyNextGame takes the opponent's team
// from word 0 and the two levels from words 2 and 3, at byte offsets 0, 8 and 12. Neither index is
// checked here, so g must already be known to lie in 0 to 2.
s32 game_word(int g, int w) { return s32(get_be32(rec().game[g] + 4 * w)); }

bool second_commentator(int team) { return team == 18 || team == 19 || team == 20 || team == 23 || team == 24; }

}  // namespace

const u8* NSClubroomMenu::RallyTable_Check(const void* blk, u32 size, u32* count) {
    const u8* t = DCSectionChecked(blk, size, RALLY_TABLE_DC, 0, RALLY_GAME_SIZE);
    // The count is written even when the section check has returned null, so a caller must test
    // the returned table before trusting the count, as TableTeam does.
    if (count != nullptr) *count = DCCount(blk, 0);
    return t;
}

// A rank outside the table drops the ended and suspended flags, so Init then neither shows an
// outcome nor offers a restart and does not index its per-rank arrays with the bad value. The rest
// of the record stays as it was.
bool NSClubroomMenu::RallyIsSane() {
    const int r = rec().rank;
    if (r >= 0 && r < RALLY_RANKS) return true;
    rec().flags = u16(rec().flags.get() & ~(RALLY_ENDED | RALLY_SUSPENDED));
    return false;
}

int NSClubroomMenu::GetRallyRank() { return RallyGetRank(); }
int NSClubroomMenu::GetRallyTeamIndex() { return RallyGetTeamIdx(); }

// Returns -1 for a game number outside 0 to 2. GoToGame also fills the team slots with -1 before
// it enters the games, so -1 can equally mean that the slot holds no game.
int NSClubroomMenu::RallyGetTeamID(long n) {
    if (n < 0 || n > 2) return -1;
    return rec().team[n];
}

int NSClubroomMenu::RallyGetRank() { return rec().rank; }
// RallyNextGame raises this index as soon as it has set a game up, so while the first game is
// being played the value is already 1.
int NSClubroomMenu::RallyGetTeamIdx() { return rec().game_idx.get(); }
int NSClubroomMenu::RallyIsEasyMode() { return (rec().flags.get() & RALLY_EASY) ? 1 : 0; }
int NSClubroomMenu::RallyIsNextGame() { return rec().game_idx.get() < rec().games.get() ? 1 : 0; }

// Sets up the match for the game at game_idx and returns 1, or returns 0 without touching anything
// when the series has no further game or the index is outside the three slots. The user's own team
// goes to side 0, the opponent to side 1.
int NSClubroomMenu::RallyNextGame() {
    const int k = rec().game_idx.get();
    if (k >= rec().games.get() || k < 0 || k > 2) return 0;
    // Static, so the pointer handed to the match setting stays valid after this function returns.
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
    // The levels must be in the record before RallyGetLevel is called, because it reads them from
    // there and not from the game's words.
    rec().com_level = s16(game_word(k, 2));
    rec().prm_level = s16(game_word(k, 3));
    int com = 0, prm = 0;
    RallyGetLevel(&com, &prm);
    match_setting.cpu_level = s8(com);
    cprintf(" ComLv[%d], PrmLv[%d]\n", com, prm);
    const int rank = rec().rank;
    // The trophy flag is sampled now because RallyGetTrophy may set it later. Bit 0 of game_flags
    // keeps the answer, so RallyIsVictoryFirst can still tell a first win after the trophy has
    // been given.
    const bool won = rank >= 0 && rank < RALLY_RANKS && Savedata_ChkFlag(RALLY_TROPHY_FLAG + rank);
    rec().game_flags = won ? 0 : 1;
    // Raised last, as the setup above works on game k. From here on the index names the game after
    // the one just prepared.
    rec().game_idx = s16(k + 1);
    return 1;
}

// Either pointer may be null. The stored com level is centred on 2 and limited to -2 to 2, so 0
// gives -2, 3 gives 1 and 7 gives 2. The prm level is limited to 0 to 4 without a shift.
void NSClubroomMenu::RallyGetLevel(int* com, int* prm) {
    if (com != nullptr) *com = std::clamp(rec().com_level.get() - 2, -2, 2);
    if (prm != nullptr) *prm = std::clamp(int(rec().prm_level.get()), 0, 4);
}

int NSClubroomMenu::RallyIsVictory() { return (rec().flags.get() & RALLY_VICTORY) ? 1 : 0; }

void NSClubroomMenu::RallyGetTrophy() {
    // The rank is checked first because it is added to the flag base; a bad rank would set a flag
    // that belongs to something else.
    if (RallyIsSane()) Savedata_SetFlag(RALLY_TROPHY_FLAG + rec().rank, true);
}

void NSClubroomMenu::RallyGetVictoryParam(long& rank, long& sub) {
    rank = rec().rank;
    sub = rec().victory_sub;
}

int NSClubroomMenu::RallyIsVictoryFirst() { return rec().game_flags.get() & 1; }

// Works from the number of games set up so far. Points 1 and 2 are refused, point 0 needs the
// second game to have been set up, and other points need the first.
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

// Each base is followed by one flag per rank, nine in a row. The open flags therefore run from
// 2036 to 2044, and the last of them is the same flag as kFlagAllOpen: setting that one is what
// opens the ninth rally.
constexpr int kFlagOpen = 2036, kFlagAnnounced = 2045, kFlagSeen = 2054, kFlagPresented = 2063;
constexpr int kFlagFirst = 2035, kFlagNinth = 3353, kFlagAllOpen = 2044;
constexpr int kBeginnerBit = 0x4;  // of the user flag word
constexpr u32 kRight = PAD_RIGHT, kLeft = PAD_LEFT, kMinus = PAD_MINUS;
constexpr int kSeDecide = 2, kSeCancel = 3, kSeCursor = 1, kSeError = 4;

Top* me(void* p) { return static_cast<Top*>(p); }
// One stack drives the whole menu. The topmost step runs, and popping it resumes the one below;
// Load ties the stack to its sixteen entries.
cTASK s_task;
cTASK::ENTRY s_entries[16];

bool beginner() { return (g_Savedata_Usr.flag.get() & kBeginnerBit) != 0; }

// Common body of the spoken steps: the start phase jumps to the label, the step pops once the
// comment rests, and the end phase prepares the carousel. A cursor_after of -2 leaves the cursor
// alone; another value is stored in it.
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
        // Makes the next HitCheck treat the cursor as moved, so the label, the game number and the
        // panel are set up even if the rank is the same as before.
        t->m_refresh = 1;
        t->LoadEmblem();
    }
}

// A pop-up of one message and one choice: pops on a decision.
void message_step(int phase, void* self, int mess) {
    // The number stays set after the step has gone. OnDraw therefore also checks which step is on
    // top before it draws the message.
    if (phase == TASK_PHASE_START) me(self)->m_notice = mess;
    if (phase == TASK_PHASE_EXEC && (IsButtonPushed_OK(0) || IsButtonPushed_Cancel(0))) s_task.Pop(false);
}

}  // namespace

// ---- the carousel's sprites ----

namespace {

using KIT_UTILITY::CSSComponent;
constexpr unsigned long ONCE = MENU_ANIM_ONCE, LOOP = MENU_ANIM_LOOP;
constexpr int kSet = 1078, kBeginnerSet = 1122, kPanelTex = 30281, kLayout = 30282, kUnknownEmblem = 32523;
enum { TEX_TITLE = 9, TEX_BEGINNER = 10, TEX_PANEL = 11, TEX_EMBLEM = 12, TEX_EMBLEM_LABEL = 13 };

// The tournament's texture slots: set 1078's ten (the title last), set 1122's, the panel's picture,
// and the opponent's emblem now shown with its file label.
s32 g_RoomMenuTaikaiWork[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};

// An alpha byte on a drawn part (-1 leaves it).
void part_alpha(PRIM_SPR* p, int alpha) {
    // Takes alpha on a scale where 128 is full and doubles it into the colour's top byte: 64 gives
    // 128, and 128 gives 256, which is cut to 255. The lower 24 colour bits are kept.
    if (p == nullptr || alpha < 0) return;
    p->col = (p->col & 0x00FFFFFFu) | (u32(std::min(255, alpha * 2)) << 24);
}

// One game of a rally on its cup: the opponent's emblem and the game's mark.
class CupEmblem : public MenuEmblem {
public:
    CupEmblem(CSSComponent* parent, const MenuCuts* cuts) : MenuEmblem(parent, 33275), m_cuts(cuts) {}
    // Part 1 shows the opponent, parts 2 and 3 are the two marks. A mark part that does not match
    // m_mark returns 1 before the alpha is applied; the others get their alpha and return 0.
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* p) override {
        if (ud == nullptr || p == nullptr) return 0;
        switch (ud->lRect[0]) {
        // Team ids start at 1 and cuts at 0, so team 5 takes cut 4. A negative team is an opponent
        // not yet known and takes cut 57; 0 stands for a rally that is not open and takes cut 58.
        case 1: MenuPartCut(p, m_cuts->at(m_team > 0 ? m_team - 1 : m_team < 0 ? 57 : 58)); break;
        case 2:
            if (m_mark != 1) return 1;
            break;
        case 3:
            if (m_mark != 2) return 1;
            break;
        default: break;
        }
        part_alpha(p, m_alpha);
        return 0;
    }
    // Mark 1 is the game a suspended rally resumes with, mark 2 a game before it, 0 no mark.
    s8 m_team = 0, m_mark = 0;
    s16 m_alpha = -1;
    const MenuCuts* m_cuts;
};

// A cup on the carousel: the rank it shows with that rank's three emblems, its trophy and new mark,
// or the panel it carries in the middle.
class CupIcon : public CSSComponent, public SpriteAnimationCallback {
public:
    CupIcon(CSSComponent* parent, int ot, const MenuCuts* cups, const MenuCuts* trophies)
        : CSSComponent(parent, 1), m_cups(cups), m_trophies(trophies) {
        SSALoadSub(this, 0, 33274);
        SetOT(u32(ot));
        SetCallback(this);
        m_new = MenuSprite(this, 33273, 1, kSet, ot + 2, nullptr);
        m_trophy = new CSSComponent(this, 2);
        SSALoadSub(m_trophy, 0, 33287);
        SSALoadSub(m_trophy, 1, 33286);
        m_trophy->SetOT(u32(ot + 2));
    }
    // k is the game the suspended rally stands at, or negative for none. With k = 1 the three
    // emblems get the marks 2, 1 and 0. The emblems must already belong to the rank shown, so
    // SetEmblemOffset assigns them first.
    void SetSuspend(int k) {
        for (int g = 0; g < 3; g++)
            if (m_em[g] != nullptr) m_em[g]->m_mark = s8(k < 0 ? 0 : g < k ? 2 : g == k ? 1 : 0);
        m_suspended = k >= 0;
    }
    // Uses the cup's own parts as anchors: the trophy, the new mark, the carried panel and the
    // three emblems are separate sprites that are moved to wherever the animation has put the
    // matching part.
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* p) override {
        if (ud == nullptr) return 0;
        // Low alphas are faded out quickly: each call takes 8 off, so 31 runs 23, 15, 7, 0. The
        // value -1 and values from 32 up are left alone.
        if (m_alpha > 0 && m_alpha < 32) m_alpha = s16(std::max(0, m_alpha - 8));
        const int index = ud->lRect[1];
        switch (ud->lRect[0]) {
        case 1:
            m_trophy->SetOffset(x / 16, y / 16);
            m_trophy->SetVisible(m_trophyRank >= 0);
            return 1;
        case 2:
            if (m_panel != nullptr && p != nullptr) {
                // Sprite positions are in sixteenths of a pixel. Adding two opposite corners and
                // dividing by 32 halves and scales in one step: corners at 1600 and 3200 give
                // pixel 150.
                m_panel->SetOffset((p->pos[0][0] + p->pos[2][0]) / 32, (p->pos[0][1] + p->pos[2][1]) / 32);
                return 1;
            }
            MenuPartCut(p, m_cups->at(17 + m_rank));
            break;
        case 3:
            if (index >= 0 && index < 3 && m_em[index] != nullptr) {
                m_em[index]->SetOffset(x / 16, y / 16);
                // The emblem draws itself with its own alpha, so the cup's must be passed on for
                // both to fade together.
                m_em[index]->m_alpha = m_alpha;
            }
            return 1;
        case 4:
            if (!m_suspended) return 1;
            // Adds 4 pixels to the y of the part's corners, in the sixteenths the sprite uses.
            if (p != nullptr)
                for (auto& c : p->pos) c[1] = s16(c[1] + 16 * 4);
            break;
        case 5:
            if (m_trophyRank < 0) return 1;
            MenuPartCut(p, m_trophies->at(2 + m_trophyRank));
            break;
        case 6:
            m_new->SetOffset(x / 16, y / 16);
            return 1;
        default: break;
        }
        part_alpha(p, m_alpha);
        return 0;
    }
    s16 m_rank = 0, m_alpha = -1;
    s8 m_trophyRank = -1;
    bool m_suspended = false;
    CupEmblem* m_em[3] = {};
    CSSComponent* m_panel = nullptr;  // carried in the middle (not owned)
    CSSComponent* m_new;
    CSSComponent* m_trophy;
    const MenuCuts* m_cups;
    const MenuCuts* m_trophies;
};

// The carousel's sprites and tables. There are 27 emblems, three for each rank, but just four
// cups; a cup borrows the emblems of the rank it currently shows, so the pointers in CupIcon
// change while the carousel turns.
struct Sprites {
    CSSComponent* root = nullptr;
    CSSComponent* panel = nullptr;
    CSSComponent* arrows[2] = {};  // the first at the carousel's sides, the second placed by the top
    CSSComponent* beginner = nullptr;
    CupIcon* icons[4] = {};
    CupEmblem* emblems[RALLY_RANKS][3] = {};
    MenuCuts emblemCuts, cupCuts, trophyCuts;
    STRUC_LAYOUT* layout = nullptr;
    u32 layoutRows = 0;
    MenuTopCallback<CClubroomMenuTaikaiTop> cb;
};
Sprites s_spr;

// Moves the emblems off the screen. Only emblems borrowed by a cup are placed again by its
// callback, so those of a rank that has left the carousel would otherwise stay at their last
// place.
void emblems_off() {
    for (auto& rank : s_spr.emblems)
        for (CupEmblem* e : rank)
            if (e != nullptr) e->SetOffset(-500, -500);
}

void icons_off() {
    for (CupIcon* i : s_spr.icons)
        if (i != nullptr) i->SetOffset(-500, -500);
}

}  // namespace

void Top::LoadSprites() {
    // Makes a repeated call possible: regist loads the sprites each time it runs, and the old tree
    // has to go before the pointers are overwritten.
    FreeSprites();
    Sprites& S = s_spr;
    S.cb.top = this;
    S.emblemCuts.load(32525);
    S.cupCuts.load(30283);
    S.trophyCuts.load(30284);
    S.layout = LOLoad(kLayout, &S.layoutRows);
    S.root = new CSSComponent(nullptr, 5);
    // The root's five animations, by index: 0 opens the carousel and, reversed, closes it, 1 is
    // the rest loop, 2 turns left, 3 turns right and 4 leaves for the match. The steps compare
    // lAnime with these numbers.
    for (int i = 0; i < 5; i++) SSALoadSub(S.root, i, 33268 + i);
    S.root->SetOT(u32(m_ot));
    S.root->SetCallback(&S.cb);
    S.panel = MenuSprite(S.root, 33278, 2, kSet, m_ot + 5, nullptr);
    S.arrows[0] = MenuSprite(S.root, 33281, 3, kSet, m_ot + 6, nullptr);
    S.arrows[1] = MenuSprite(S.root, 33280, 3, kSet, m_ot + 6, nullptr);
    for (int i : {1, 2}) {
        // the arrows' files lie interleaved: the first's 33281, 33283, 33285, the second's 33280, 33282, 33284
        SSALoadSub(S.arrows[0], i, 33281 + 2 * i);
        SSALoadSub(S.arrows[1], i, 33280 + 2 * i);
    }
    S.beginner = MenuSprite(S.root, 33312, 4, kBeginnerSet, m_ot + 8, nullptr);
    for (auto& i : S.icons) i = new CupIcon(S.root, m_ot + 2, &S.cupCuts, &S.trophyCuts);
    for (auto& rank : S.emblems)
        for (auto& e : rank) e = new CupEmblem(S.root, &S.emblemCuts);
    m_sprites = true;
}

void Top::FreeSprites() {
    // Just the root is deleted, as the other sprites were created below it. The struct is then
    // reset so that no pointer to them remains.
    delete s_spr.root;
    // the cut tables and the layout live in the work area, which the room resets
    s_spr = Sprites{};
}

// Puts the loaded sprites into their state for a new visit. Init must have filled m_emblemTeam
// before, since the emblems copy their teams from it here.
void Top::ShowSprites() {
    if (!m_sprites) return;
    Sprites& S = s_spr;
    for (int k = 0; k < RALLY_RANKS; k++)
        for (int g = 0; g < 3; g++) {
            CupEmblem* e = S.emblems[k][g];
            e->m_team = m_emblemTeam[k][g];
            // -1 is none of the states 0 to 2 used by this menu, so the following SetState(0)
            // counts as a change even if the emblem was already in state 0.
            e->m_state = -1;
            e->SetState(0, m_ot + 4);
            e->m_mark = 0;
            e->m_alpha = -1;
        }
    emblems_off();
    for (CupIcon* i : S.icons) {
        i->m_panel = nullptr;
        i->m_alpha = -1;
        i->m_trophyRank = -1;
        MenuSpritePlay(i, 0, LOOP);
        MenuSpritePlay(i->m_new, 0, LOOP, false);
        MenuSpritePlay(i->m_trophy, 0, LOOP, false);
    }
    S.icons[3]->m_alpha = 0;
    // the pages the visit's textures went to
    for (CSSComponent* c : {S.root, S.panel, S.arrows[0], S.arrows[1]}) SSASetTPage(c, kSet);
    for (CupIcon* i : S.icons) SSASetTPage(i, kSet), SSASetTPage(i->m_new, kSet), SSASetTPage(i->m_trophy, kSet);
    for (auto& rank : S.emblems)
        for (CupEmblem* e : rank) SSASetTPage(e, kSet);
    SSASetTPage(S.beginner, kBeginnerSet);
    MenuSpritePlay(S.beginner, 0, ONCE, beginner());
    MenuSpritePlay(S.panel, 0, LOOP, false);
    S.panel->SetOffset(-500, -500);
    MenuSpritePlay(S.arrows[0], 0, LOOP);
    MenuSpritePlay(S.arrows[1], 0, LOOP, false);
    // the opening waits for AlgoWait, which plays it from its start
    MenuSpritePlay(S.root, 0, ONCE);
    TitleBar_setOt(m_ot + 9);
}

// Called for the root's parts. Part 4 carries the number of a cup position and places that cup,
// part 5 is the centred rally's cup picture, which also takes the centre alpha by falling into
// part 6, and part 7 places the second arrow.
int Top::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* p) {
    if (ud == nullptr) return 0;
    switch (ud->lRect[0]) {
    case 4: SetEmblemOffset(ud->lRect[1], int(x / 16), int(y / 16), int(alpha * 128.0f)); return 1;
    case 5: MenuPartCut(p, s_spr.cupCuts.at(17 + (m_cursor >= 0 ? m_cursor : 0))); [[fallthrough]];
    case 6: part_alpha(p, m_centreAlpha); return 0;
    case 7:
        if (s_spr.arrows[1] != nullptr) s_spr.arrows[1]->SetOffset(x / 16, y / 16);
        return 1;
    default: return 0;
    }
}

// Places the cup for carousel position n and gives it the rank that stands there. Positions 1 to 3
// have a cup of their own, with 2 in the centre; 4 and 5 share the fourth. Until a rally is
// selected, the ranks are counted from the suspended one, or from 0.
void Top::SetEmblemOffset(int n, int x, int y, int alpha) {
    if (!m_sprites || n < 1 || n > 5) return;
    const int c = m_cursor >= 0 ? m_cursor : m_suspended >= 0 ? m_suspended : 0;
    const int e = PositionRank(n, c);
    CupIcon* icon = s_spr.icons[n <= 3 ? n - 1 : 3];
    icon->SetOffset(x, y);
    for (int g = 0; g < 3; g++) icon->m_em[g] = s_spr.emblems[e][g];
    if (n != 4 && n != 5) icon->m_alpha = s16(alpha);
    // The field is a signed byte. A full alpha of 128 would wrap to -128, which part_alpha takes
    // as "leave it", so it is capped at 127.
    if (n == 2) m_centreAlpha = s8(std::min(alpha, 127));
    icon->m_rank = s16(e);
    icon->SetSuspend(m_cursor >= 0 && e == m_suspended ? m_suspendedGame : -1);
    // A won trophy is kept off its cup until it has been presented. During the presentation
    // m_trophyShown lets the centre cup show it.
    const bool trophy = Savedata_ChkFlag(RALLY_TROPHY_FLAG + e) && Savedata_ChkFlag(kFlagPresented + e);
    icon->m_trophyRank = s8(trophy || (n == 2 && m_trophyShown == e) ? e : -1);
    // The new mark stays on an open rally until HitCheck has set its seen flag, which happens when
    // the cursor stands on it.
    icon->m_new->SetVisible(Open(e) && !Savedata_ChkFlag(kFlagSeen + e));
}

void Top::LoadEmblem() {
    if (m_cursor < 0) return;
    const int team = Open(m_cursor) ? GameTeam(m_cursor, std::clamp<int>(m_game, 0, 2)) : 0;
    // No picture is needed for a rally that is not open, an unknown opponent has a fixed one, and
    // a known team has its own.
    const int label = team == 0 ? 0 : team < 0 ? kUnknownEmblem : GetTeamIDToEmblem(team);
    s32* w = g_RoomMenuTaikaiWork;
    // The slot remembers the label of its texture. The old texture is freed and a new one
    // requested when the label differs, so going between games with the same opponent does not
    // reload it.
    if (label != w[TEX_EMBLEM_LABEL]) {
        if (w[TEX_EMBLEM] >= 0) ChildMenu_TexFree(w[TEX_EMBLEM]);
        w[TEX_EMBLEM] = label > 0 ? ChildMenu_TexSyncLoadEntry(label, -1) : -1;
        w[TEX_EMBLEM_LABEL] = label;
    }
    ChildMenu_TexSyncLoadStart();
}

void Top::DrawTeamInfo() {
    const Sprites& S = s_spr;
    if (S.layout == nullptr || m_cursor < 0) return;
    const int text = m_ot + 7;
    const s32* w = g_RoomMenuTaikaiWork;
    const bool loaded = ChildMenu_TexSyncIsLoaded() != 0;
    // The game number is limited to 0 to 2 because it can come from the saved record's game index.
    const int team = Open(m_cursor) ? GameTeam(m_cursor, std::clamp<int>(m_game, 0, 2)) : 0;
    // the panel's pieces go without the sprite layer's move: placed as its texts are
    const auto draw = [&](const STRUC_LAYOUT* l, int tex, const KLV_TEXCUT* cut, int layer = 5) {
        if (tex < 0) return;
        PRIM_SPR p{};
        if (cut != nullptr)
            make_sprtprim(cut, &p, UtilityKit::PartTextX(l->x.get()), l->y.get(), 0, 1.0f);
        else
            make_sprt_layout(l, &p, 0, UtilityKit::PartTextX(l->x.get()), l->y.get(), 1.0f);
        p.tex = s16(tex);
        p.layer = s16(m_ot + layer);
        klvSetSprt(&p);
    };
    // Draws the layout's rows from the last towards row 1, at most up to row 14; row 0 is skipped.
    // With an empty layout the start is -1 and nothing is drawn.
    for (int row = std::min<int>(14, int(S.layoutRows) - 1); row >= 1; row--) {
        const STRUC_LAYOUT* l = &S.layout[row];
        // The first field packs two numbers: the low byte is the row's type, the next byte its
        // variant. A value of 0x0207 means type 7, variant 2.
        const int type = l->f0.get() & 0xFF, sub = (l->f0.get() >> 8) & 0xFF;
        char line[160];
        if (type == 5 && sub == 0) {
            draw(l, w[TEX_PANEL], nullptr, 4);
        } else if (type == 6) {
            if (m_suspended >= 0 && m_cursor == m_suspended) draw(l, w[sub == 2 ? 0 : 6], nullptr);
        } else if (type == 7 && sub == 1) {
            draw(l, w[0], S.cupCuts.at(6 + m_cursor));
        } else if (type == 7 && sub == 2) {
            // The message follows the game number: game 0 uses 3355 and game 2 uses 3357. Message
            // 3358 further down is the one for an opponent without a name.
            std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3355 + std::clamp<int>(m_game, 0, 2)));
            ZENSetOT(text);
            // The opponent's name waits for the texture load just as the emblem below does, so the
            // two change together.
            disp_zenRect(line, UtilityKit::PartTextX(l->x.get()), l->y.get(), l->w.get(), 65);
        } else if (type == 7 && sub == 3 && loaded) {
            const char* name = team > 0 ? MatchSetting_GetDefTeamName(team) : nullptr;
            if (name != nullptr)
                std::snprintf(line, sizeof line, "%s#I1#=%s", MESSGet(0, 26), name);
            else
                std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, 3358));
            ZENSetOT(text);
            disp_zenRect(line, UtilityKit::PartTextX(l->x.get()), l->y.get(), l->w.get(), 70);
        } else if (type == 7 && sub == 4 && team != 0 && loaded) {
            draw(l, w[TEX_EMBLEM], nullptr);
        }
    }
}

// Three indices into the rally table for each rank, found at 3 * rank + game: game 1 of rank 2 is
// entry 7. The ninth rally has -1 here because GoToGame draws its opponents when it starts.
const s16 Top::m_sRallyTable[RALLY_RANKS * 3] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1, -1, -1};
const char* const Top::m_szRallyStartMess[RALLY_RANKS] = {"START01", "START02", "START03", "START04", "START05",
                                                          "START06", "START07", "START08", "START09"};
const char* const Top::m_szRallyRestartMess[RALLY_RANKS] = {"RESTART01", "RESTART02", "RESTART03",
                                                            "RESTART04", "RESTART05", "RESTART06",
                                                            "RESTART07", "RESTART08", "RESTART09"};

// Turns a carousel position into a rank relative to the centred rank c, wrapping at both ends.
// With c = 0, position 1 gives -1 and wraps to 8; with c = 8, position 4 gives 10 and wraps to 1.
// A position outside 1 to 5 counts as the centre.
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

// Returns the first word of a table record, or -1 when there is no table or the index is outside
// it. The -1 also ends the group count in GoToGame at the table's end.
s32 Top::TableTeam(int index) const {
    if (m_table == nullptr || index < 0 || u32(index) >= m_tableNum) return -1;
    return s32(get_be32(m_table + RALLY_GAME_SIZE * u32(index)));
}

bool Top::Open(int rank) const { return rank >= 0 && rank < RALLY_RANKS && Savedata_ChkFlag(kFlagOpen + rank); }

// Gives 0 for a rally that is not open and -1 for an unknown opponent. In the ninth rally the
// opponents are known just for a suspended run, up to the game it stands at: with game_idx 1,
// games 0 and 1 are named and game 2 stays hidden.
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

// Prepares a visit by pushing its steps in reverse, since the last one pushed runs first. The
// opening plays, then the outcome, the notices of new rallies and the greeting follow, and
// AlgoLoop at the bottom takes the input.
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
    // Has to come before the loop over the cups: setting kFlagAllOpen also sets the ninth rank's
    // open flag, and the loop then finds that rank newly opened and announces it.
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
            // Keeps the first newly opened rally by its name message: rank 2 gives 3348.
            if (!announce) m_firstNew = s16(3346 + k);
            announce = true;
        }
        for (int g = 0; g < 3; g++) {
            int team = 0;
            if (Open(k)) {
                // Repeats the rule of GameTeam with the record's own flag, because m_suspended is
                // still -1 at this point and GameTeam would report the ninth rally's opponents as
                // unknown.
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
            // Set after the push without harm: the step first runs when the stack is updated, and
            // it reads m_suspended then.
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
        // The result is tested before the victory flag because GoToGame already sets that flag
        // when a rally starts, so the flag alone does not show a win.
        if (r.result <= 0) {
            m_task->Push(AlgoLose, this);
        } else if (r.flags.get() & RALLY_VICTORY) {
            // The presentation is pushed before the victory comment and so plays after it. A
            // trophy already presented is simply shown on the centre cup.
            if (!Savedata_ChkFlag(kFlagPresented + r.rank))
                m_task->Push(AlgoTrophyIn, this);
            else
                m_trophyShown = r.rank;
            m_task->Push(AlgoVictory, this);
        } else {
            m_task->Push(AlgoWin, this);
        }
    }
    // After an outcome the cursor is already on a rally, so its emblem can be requested now.
    // Otherwise the cursor is still -1 and the greeting's end loads it.
    if (ended) LoadEmblem();
    // 9. the opening
    m_task->Push(AlgoWait, this);
    ShowSprites();
    // Cleared once the steps have been chosen, so an outcome is shown for one visit. The suspended
    // flag is kept.
    r.flags = u16(r.flags.get() & ~(RALLY_ENDED | RALLY_VICTORY));
    m_active = 1;
}

// Handles the turning and keeps the centred rally's display up to date. Returns 1 when a turn has
// begun, which tells AlgoLoop to ignore the other buttons in that step.
int Top::HitCheck(u32 pad) {
    // -2 differs from any cursor value, so a requested refresh takes the same path as a real move.
    const int prev = m_refresh ? -2 : m_cursor;
    m_refresh = 0;
    m_turning = 0;
    int rank = m_cursor;
    // the carousel turns only while its arrows show
    const bool arrows = !m_sprites || s_spr.arrows[1]->bVisible;
    if ((pad & kRight) && arrows) {
        // Wraps at the ends: right from 8 goes to 0, and left from 0 goes to 8.
        rank = rank >= RALLY_RANKS - 1 ? 0 : rank + 1;
        m_turning = 1;
        if (m_sprites) {
            MenuSpritePlay(s_spr.root, 3, ONCE);
            icons_off();
            // The turn step lies on top of AlgoLoop, so no input is read until it has popped.
            s_task.Push(AlgoArrowR, this);
        }
    } else if ((pad & kLeft) && arrows) {
        rank = rank <= 0 ? RALLY_RANKS - 1 : rank - 1;
        m_turning = 1;
        if (m_sprites) {
            MenuSpritePlay(s_spr.root, 2, ONCE);
            icons_off();
            s_task.Push(AlgoArrowL, this);
        }
    }
    m_cursor = s16(rank);
    if (rank != prev && rank >= 0) {
        m_game = rank == m_suspended ? m_suspendedGame : 0;
        Jump(RankLabel(rank));
        LoadEmblem();
        if (m_sprites) {
            emblems_off();
            MenuSpritePlay(s_spr.panel, 0, LOOP);
        }
        SNDSePlay(kSeCursor, 128, 128);
    }
    if (rank >= 0 && Open(rank)) Savedata_SetFlag(kFlagSeen + rank, true);
    if (m_sprites) {
        Sprites& S = s_spr;
        // Animation 1 is the rest loop. While the carousel opens or turns, the panel is hidden and
        // the emblems go back to state 0.
        const bool idle = S.root->lAnime == 1;
        // State 1 goes to the centred rally's games from m_game on. A rally suspended at game 1
        // leaves its first emblem in state 0.
        for (int k = 0; k < RALLY_RANKS; k++)
            for (int g = 0; g < 3; g++) S.emblems[k][g]->SetState(idle && k == rank && g >= m_game ? 1 : 0, m_ot + 4);
        // the centre cup carries the panel while the carousel rests
        S.icons[1]->m_panel = idle ? S.panel : nullptr;
        S.panel->SetVisible(idle);
        if (idle && !S.arrows[1]->bVisible) MenuSpritePlay(S.arrows[1], 0, LOOP);
    }
    return m_turning;
}

// Fills the record for the chosen rally, sets its next game up and asks the room for mode 50. A
// suspended rally keeps its games, teams and index, so RallyNextGame goes on where it stopped;
// another choice rebuilds them from the table.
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
            // The games counter is also the next free slot, so a skipped entry leaves no gap: if
            // the middle game is missing, the other two go to slots 0 and 1 and games becomes 2.
            if (index[g] < 0 || r.games.get() >= 3 || team == -1) continue;
            std::memcpy(r.game[r.games.get()], m_table + RALLY_GAME_SIZE * u32(index[g]), RALLY_GAME_SIZE);
            r.team[r.games.get()] = s8(team);
            r.games = s16(r.games.get() + 1);
        }
    }
    // The easy flag is taken again from the user's current setting on each start, for a resumed
    // rally too.
    r.flags = u16((r.flags.get() & ~RALLY_EASY) | (beginner() ? RALLY_EASY : 0) | RALLY_VICTORY);
    // Must be set before RallyNextGame, which uses the rank to look up whether the trophy is
    // already held.
    r.rank = s8(rank);
    r.victory_sub = 0;
    RallyNextGame();
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->reqMode(50);
    return 50;
}

// ---- steps ----

void Top::AlgoWait(int ph, void* s) {
    Top* t = me(s);
    if (!t->m_sprites) {
        if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
        return;
    }
    if (ph == TASK_PHASE_START) MenuSpritePlay(s_spr.root, 0, ONCE);
    if (ph == TASK_PHASE_EXEC && MenuSpriteEnded(s_spr.root)) s_task.Pop(false);
    // Going to animation 1 marks the carousel as resting, which HitCheck needs before it shows the
    // panel and the arrows that allow a turn.
    if (ph == TASK_PHASE_END) MenuSpritePlay(s_spr.root, 1, LOOP);
}

// The carousel's turn: both arrows point the way; the step ends once the top and the arrows rest.
static void turn_step(int ph, void* s, int anim) {
    Sprites& S = s_spr;
    if (!me(s)->m_sprites) {
        if (ph == TASK_PHASE_EXEC) s_task.Pop(false);
        return;
    }
    if (ph == TASK_PHASE_START) {
        for (CSSComponent* a : S.arrows) MenuSpritePlay(a, anim, ONCE, a->bVisible != 0);
        return;
    }
    if (ph != TASK_PHASE_EXEC) return;
    // The root and the two arrows end at different times, and each returns to its rest loop by
    // itself. The step pops when the three have done so, so a new turn cannot start on a
    // half-finished one.
    if ((S.root->lAnime == 2 || S.root->lAnime == 3) && MenuSpriteEnded(S.root)) {
        MenuSpritePlay(S.root, 1, LOOP);
        S.icons[3]->m_alpha = 0;
    }
    for (CSSComponent* a : S.arrows)
        if (a->lAnime != 0 && MenuSpriteEnded(a)) MenuSpritePlay(a, 0, LOOP, a->bVisible != 0);
    if (S.root->lAnime == 1 && S.arrows[0]->lAnime == 0 && S.arrows[1]->lAnime == 0) {
        me(s)->m_refresh = 1;
        s_task.Pop(false);
    }
}

void Top::AlgoArrowL(int ph, void* s) { turn_step(ph, s, 1); }
void Top::AlgoArrowR(int ph, void* s) { turn_step(ph, s, 2); }
void Top::Algo1st(int ph, void* s) {
    Top* t = me(s);
    // The argument is filled in before comment_step, whose start phase jumps to the label.
    if (ph == TASK_PHASE_START && t->m_commentWin != nullptr) t->m_commentWin->arg[0].text = MESSGet(1, t->m_firstNew);
    comment_step(ph, s, "FIRST", 0);
}
void Top::AlgoNew(int ph, void* s) {
    Top* t = me(s);
    comment_step(ph, s, "OPEN", -2);
    // Gives the carousel a valid rank after the announcement if no greeting or outcome has set one
    // yet.
    if (ph == TASK_PHASE_END && t->m_cursor == -1) t->m_cursor = t->m_suspended >= 0 ? t->m_suspended : 0;
}
// A label is drawn at random on each call, but comment_step uses it in the start phase alone, so
// the spoken line does not change midway.
void Top::AlgoVictory(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "VICTORY02" : "VICTORY01", -2); }
void Top::AlgoWin(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "WIN02" : "WIN01", -2); }
void Top::AlgoLose(int ph, void* s) { comment_step(ph, s, klvRnd() % 2 ? "LOSE02" : "LOSE01", -2); }
void Top::AlgoRestart(int ph, void* s) {
    static const char* const in[4] = {"IN01", "IN02", "IN03", "IN04"};
    comment_step(ph, s, in[klvRnd() % 4], me(s)->m_suspended);
}
void Top::AlgoIn(int ph, void* s) {
    static const char* const in[4] = {"IN01", "IN02", "IN03", "IN04"};
    // With no rally open, the label "BAD" replaces the random greeting.
    comment_step(ph, s, me(s)->m_anyOpen ? in[klvRnd() % 4] : "BAD", 0);
}

void Top::AlgoTrophyIn(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        const int rank = g_Savedata_Usr.rally.rank;
        // From here on SetEmblemOffset shows the trophy because of the flag, and a later visit
        // does not present it again.
        if (rank >= 0 && rank < RALLY_RANKS) Savedata_SetFlag(kFlagPresented + rank, true);
        t->m_trophyShown = s8(rank);
        if (t->m_sprites) MenuSpritePlay(s_spr.icons[1]->m_trophy, 1, ONCE);
    }
    if (ph != TASK_PHASE_EXEC) return;
    // Waits for the trophy's entry animation on the centre cup. Init has put the cursor on the
    // rally's rank, so that is the right cup.
    if (t->m_sprites && !MenuSpriteEnded(s_spr.icons[1]->m_trophy)) return;
    if (t->m_sprites) MenuSpritePlay(s_spr.icons[1]->m_trophy, 0, LOOP);
    s_task.Pop(false);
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
    // The setting changes when the message is closed, not when it appears, and the mark's
    // animation starts with it.
    if (ph == TASK_PHASE_END) {
        g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() | kBeginnerBit;
        if (me(s)->m_sprites) MenuSpritePlay(s_spr.beginner, 0, ONCE);
    }
}

void Top::AlgoFromBeginner(int ph, void* s) {
    message_step(ph, s, 4041);
    if (ph == TASK_PHASE_END) {
        g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() & ~u32(kBeginnerBit);
        if (me(s)->m_sprites) MenuSpritePlay(s_spr.beginner, 2, ONCE);
    }
}

// The bottom step of the visit. It runs its start branch again whenever a step above it has
// popped, which restores the help bar and the centred rally's comment after a message or a refused
// question.
void Top::AlgoLoop(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START || ph == TASK_PHASE_RESUME) {
        HelpBar_Start(t->m_suspended >= 0 ? 2531 : 3362);
        if (t->m_cursor >= 0) t->Jump(t->RankLabel(t->m_cursor));
        return;
    }
    // Input waits for the emblem's texture, so the cursor cannot move on while a load is still
    // running.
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
        // The loop removes itself before the closing step goes on, so the stack is empty once
        // AlgoBack has popped, and run_taikai then ends the visit.
        s_task.Pop(false);
        s_task.Push(AlgoBack, s);
    } else if (pad.pressed & kMinus) {
        // The beginner setting cannot be switched while a rally is suspended; a notice appears
        // instead.
        if (t->m_suspended >= 0)
            s_task.Push(AlgoNotBeginner, s);
        else
            s_task.Push(beginner() ? AlgoFromBeginner : AlgoToBeginner, s);
    }
}

void Top::AlgoBack(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        if (t->m_commentWin != nullptr) t->m_commentWin->Close(false);
        TitleBar_Hide(false);
        HelpBar_Hide();
        if (t->m_sprites) {
            s_spr.arrows[1]->SetVisible(false);
            MenuSpritePlay(s_spr.root, 0, ONCE | SSA_REVERSE);
        }
    }
    if (ph == TASK_PHASE_EXEC && (!t->m_sprites || MenuSpriteEnded(s_spr.root))) s_task.Pop(false);
    if (ph == TASK_PHASE_END) {
        s32* w = g_RoomMenuTaikaiWork;
        // The emblem's slot is emptied together with its label. With a label left behind,
        // LoadEmblem would take the freed texture for the one it needs.
        if (w[TEX_EMBLEM] >= 0) ChildMenu_TexFree(w[TEX_EMBLEM]);
        w[TEX_EMBLEM] = -1, w[TEX_EMBLEM_LABEL] = 0;
        t->m_active = 0;
    }
}

void Top::AlgoDecide(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        SNDSePlay(kSeDecide, 128, 128);
        if (t->m_sprites && t->m_cursor >= 0) {
            for (int g = t->m_game; g < 3; g++) s_spr.emblems[t->m_cursor][g]->SetState(2, t->m_ot + 4);
            MenuSpritePlay(s_spr.panel, 1, ONCE);
        }
    }
    if (ph != TASK_PHASE_EXEC) return;
    // The loop above runs up to the third emblem, so that one stands for the group. The question
    // waits until its animation has ended.
    if (t->m_sprites && t->m_cursor >= 0 && !MenuSpriteEnded(s_spr.emblems[t->m_cursor][2])) return;
    s_task.Pop(false);
    // Choosing another rally while one is suspended first asks whether to give that one up. This
    // step has popped already, so a "no" leads straight back to AlgoLoop.
    s_task.Push(t->m_suspended >= 0 && t->m_cursor != t->m_suspended ? AlgoConfirmRetire : AlgoConfirmStart, s);
}

void Top::AlgoConfirmStart(int ph, void* s) {
    const int answer = BoardQuestion(ph, me(s)->m_popup, MESSGet(1, 3359), 0);
    // A negative answer means that nothing has been decided yet. Answer 1 goes ahead; another
    // answer just closes the question.
    if (answer < 0) return;
    s_task.Pop(false);
    if (answer == 1) {
        // Pushed in reverse: the voice plays first and the carousel leaves after it.
        s_task.Push(AlgoOut, s);
        s_task.Push(AlgoStartVoice, s);
    }
}

void Top::AlgoStartVoice(int ph, void* s) {
    if (ph == TASK_PHASE_START) {
        const int voice = StartVoice(g_Savedata_Usr.team.manager.get());
        // A negative number means that there is no voice for this manager; the step then pops as
        // soon as nothing is playing.
        if (voice >= 0) SNDVceLoad(voice, 0, 1);
        if (me(s)->m_commentWin != nullptr) me(s)->m_commentWin->Close(false);
    } else if (ph == TASK_PHASE_EXEC && klvVcePlayChk(0) == 0) {
        s_task.Pop(false);
    }
}

void Top::AlgoOut(int ph, void* s) {
    Top* t = me(s);
    if (ph == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        if (t->m_sprites) {
            s_spr.arrows[1]->SetVisible(false);
            MenuSpritePlay(s_spr.root, 4, ONCE);
            if (beginner()) MenuSpritePlay(s_spr.beginner, 3, ONCE);
        }
    } else if (ph == TASK_PHASE_EXEC) {
        if (!t->m_sprites || MenuSpriteEnded(s_spr.root)) s_task.Pop(false);
    } else if (ph == TASK_PHASE_END) {
        // The record and the match are set up after the leaving animation. Clearing m_active ends
        // the visit although AlgoLoop is still on the stack; Init clears the stack next time.
        me(s)->GoToGame();
        me(s)->m_active = 0;
    }
}

void Top::AlgoConfirmRetire(int ph, void* s) {
    Top* t = me(s);
    char line[COMMENT_TEXT_SIZE] = "";
    if (ph == TASK_PHASE_START) {
        const COMMENT_ARG arg{0, MESSGet(1, 3346 + (t->m_suspended >= 0 ? t->m_suspended : 0))};
        ClubroomComment_Format(line, MESSGet(1, 3360), &arg, 1);
    }
    // giving a rally up is asked with the cursor on no
    const int answer = BoardQuestion(ph, t->m_popup, line, 1);
    if (answer < 0) return;
    if (answer == 1) {
        // Has to be cleared before AlgoOut calls GoToGame. If it still held a rank, the menu would
        // go on treating the abandoned rally as resumable.
        t->m_suspended = -1;
        // The abandoned ninth rally's opponents become unknown again: -1 while that rally is open,
        // 0 while it is not.
        for (s8& e : t->m_emblemTeam[8]) e = s8(Savedata_ChkFlag(kFlagAllOpen) ? -1 : 0);
        RallyInterruptOff();
        s_task.Pop(false);
        s_task.Push(AlgoOut, s);
        s_task.Push(AlgoStartVoice, s);
    } else {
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

// One step of the menu for the whiteboard's host. It returns false when the stack has run empty or
// a step has cleared m_active, and the visit is then over.
bool run_taikai(bool first) {
    Top* t = s_part.top;
    if (t == nullptr) return false;
    if (first) t->Init();
    t->m_task->Update();
    t->OnExec();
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
    // The menu object and the comment window are made once. The rest is repeated on each call, so
    // new drawing layers, the table and the sprites are taken over by an existing object.
    if (top == nullptr) {
        top = new Top();
        s_comment.regist();
    }
    top->m_ot = ot, top->m_ot2 = ot2;
    top->m_commentWin = &s_comment;
    top->Load();
    top->LoadSprites();
}

void NSClubroomMenu::ClubroomMenuTaikai::term() {
    // The sprites go first, because their callback holds a pointer to the object deleted below.
    Top::FreeSprites();
    if (top != nullptr) s_comment.term(), delete top->m_popup;
    delete top;
    top = nullptr;
    s_script = nullptr;
}

void ClubroomMenu::loadRegistModeTaikai() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(int(kMcb));
    // set 1078's textures into slots 0-9 (the title last), set 1122's into 10, the panel's into 11
    s32* w = g_RoomMenuTaikaiWork;
    for (int i = 0; i < 13; i++) w[i] = -1;
    w[TEX_EMBLEM_LABEL] = 0;
    const be<s32>* l = TEXListGet(kSet);
    // The list ends at the first 0. Entry i goes to slot i - 1, so the tenth texture, the title,
    // lands in slot 9, where execModeTaikai looks for it.
    for (int i = 1; i <= 10 && l[0] != 0 && l[i] != 0; i++) w[i - 1] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(l[i], -1);
    l = TEXListGet(kBeginnerSet);
    if (l[0] != 0 && l[1] != 0) w[TEX_BEGINNER] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(l[1], -1);
    w[TEX_PANEL] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kPanelTex, -1);
    s_comment.registAsync();
    // Loaded once and reused until term drops the pointer.
    if (s_script == nullptr) s_script = ClubroomComment_Load(kScript);
    s_comment.SetScript(s_script);
}

void ClubroomMenu::execModeTaikai(bool) {
    if (s_part.top == nullptr) s_part.regist();
    NSClubroomMenu::WhiteboardMenuExec(m_childSwitch, &s_comment, g_RoomMenuTaikaiWork[TEX_TITLE], run_taikai);
}

void ClubroomMenu::drawModeTaikai() {
    Top* t = s_part.top;
    if (t == nullptr || !t->m_active) return;
    if (t->m_sprites) s_spr.root->AllDraw();
    t->OnDraw();
}

// The carousel drawn over the room: the five cups around the centred rally, its games and
// opponents, the open question.
void Top::OnExec() {
    if (!m_active) return;
    if (m_sprites) {
        MenuBeginnerMarkStep(s_spr.beginner);
        s_spr.root->AllExec();
    }
    s_comment.exec();
}

// Over the carousel: the centred rally's information panel and the open question.
void Top::OnDraw() {
    if (m_sprites) DrawTeamInfo();
    if (m_notice > 0 && !m_task->IsEmpty()) {
        // The top entry is read only after the stack is known not to be empty. The comparison
        // keeps an old message from being drawn over later steps.
        const TASK_STEP s = m_task->entries[m_task->top].step;
        if (s == AlgoNotBeginner || s == Algo9thOpen || s == AlgoToBeginner || s == AlgoFromBeginner) {
            char line[COMMENT_TEXT_SIZE];
            const COMMENT_ARG arg{0, MESSGet(1, m_suspended >= 0 ? 3346 + m_suspended : 3346)};
            ClubroomComment_Format(line, MESSGet(1, m_notice), &arg, 1);
            disp_bmask(3938, 0xE0202020u, 176, 170, 500, 120);
            disp_zen_ot(line, UtilityKit::PartTextX(196), 190, 60, 3939);
        }
    }
    NSClubroomMenu::BoardQuestionDraw(m_popup);
    if (m_commentWin != nullptr) m_commentWin->draw();
}
