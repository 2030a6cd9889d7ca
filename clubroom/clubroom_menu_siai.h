// The club room's friendly matches: the match result bookkeeping, the board of opponents, and the
// steps the tournament menu shares with it at the whiteboard.
#pragma once
#include "platform/types.h"
#include "ui/SSComponent.h"
#include "ui/SSManager.h"

struct stClubroomComment;
class cPopup;

namespace NSClubroomMenu {

// What the last match left per side and slot: bit 0 took part, and the goals scored.
struct MATCH_TALLY {
    s32 took_part;
    s32 goals;
};
const MATCH_TALLY& MatchTally(int side, int slot);
// The manager's voice before a match (-1: he has none).
int StartVoice(int manager);
// A comment step's line has rested (or there is none to show): the step may end.
bool CommentRested(const stClubroomComment* c);
// The medal grade of a win at a computer level (0-2) by a goal margin: 1, 2, 3, or 4 at level 2 by
// three goals or more.
int MedalGrade(int level, int margin);

}  // namespace NSClubroomMenu

class cTASK;
struct stClubroomComment;
struct SSAL_PARTS;
struct SSAL_USER_DATA;
struct PRIM_SPR;

namespace NSClubroomMenu {

// The friendly-match board's top: the 24 opponents, the visit's steps, the unlock notices after a
// win, the level and beginner course, and the start of a match.
class CClubroomMenuGameTop {
public:
    static constexpr int kBoard = 24, kColumns = 8;
    static const s16 m_sTeamTable[kBoard];
    static const char* const m_szTeamMess[kBoard];
    static const s8 m_sTeamLevels[kBoard];
    static const s16 m_sMedalModel[5];

    // An announcement queue: ids with a read position.
    struct Queue {
        s16 id[3] = {};
        s8 num = 0, pos = 0;
        void clear() { num = pos = 0; }
        void push(int v) {
            if (num < 3) id[num++] = s16(v);
        }
        int next() { return pos < num ? id[pos++] : 0; }
    };
    // Wins, losses and draws as the board shows them: wins and losses at most 999, draws the rest
    // of the games within 0-999.
    struct Shown {
        int games, wins, losses, draws;
    };
    static Shown ShownRecord(int team);
    // One step of the medal's spin: the speed slows by 4% down to 1 degree; the angle stops at 0.
    static void MedalSpin(f32* angle, f32* speed, f32 factor);

    u8 m_active = 0;
    cTASK* m_task = nullptr;
    stClubroomComment* m_commentWin = nullptr;  // not owned
    s16 m_ot = 0, m_ot2 = 0;
    u8 m_medalWindow = 0;
    s16 m_cursor = -1;
    s8 m_level = 0;
    s16 m_scoutMess = 2378;
    Queue m_manager, m_kantoku, m_jersey, m_stadium;
    u8 m_levelOpen = 0, m_medal = 0, m_anySelectable = 0;
    s16 m_team[kBoard] = {};  // the team shown at each position (0 not selectable)
    const char* m_comment = nullptr;  // the last label the comment jumped to
    s32 m_notice[2] = {};             // the open notice's two lines (message ids)
    s32 m_noticeArg = 0;              // the name id the first line is formatted with
    cPopup* m_popup = nullptr;        // the open question (owned)
    f32 m_spinAngle = 0, m_spinSpeed = 0;
    f32 m_medalPos[2] = {};  // where on screen the medal is placed (pixels)
    bool m_medalModel = false;
    bool m_medalPosLaid = false;  // the panel's medal place has been drawn (m_medalPos holds it)
    bool m_sprites = false;       // the board's sprites are loaded (LoadSprites)

    void Load();
    void Init();
    void OnExec();
    void OnDraw();
    void CheckScount();
    // The medal of the cursor opponent's best grade, small and translucent in front of the camera
    // at the kept screen position, facing the camera; its spin starts at a sixth of a turn a frame.
    void MedalInit();
    // One spin step of the placed medal, which turns with it.
    void MedalTurn(f32 factor);
    // Moves the cursor by the pad words (fresh presses wrap, repeats stop at the edges); 1 when it
    // moved.
    int HitCheck(u32 fresh, u32 repeat);
    // Records the match to start in the save and match setting; the manager's next mode (51).
    int GoToGame();
    bool Selectable(int pos) const { return pos >= 0 && pos < kBoard && m_team[pos] != 0; }
    void Jump(const char* label);
    // The board's sprite files, cut tables and texture pages (sets 1155 and 1122); FreeSprites
    // undoes it.
    void LoadSprites();
    static void FreeSprites();
    void ShowSprites();    // the board as a visit opens it
    void CursorSprites();  // the emblem under the cursor lit, the others at rest
    void CloseSprites();   // the board closing as the menu ends
    // The board's sprite parts by their kind and index: emblem places (100), the opponent's
    // information (300), the medal window (200) and the level arrows (1). Non-zero: handled here.
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* prim);

    static void AlgoLoop(int phase, void* self);
    static void AlgoBack(int phase, void* self);
    static void AlgoIn(int phase, void* self);
    static void Algo1st(int phase, void* self);
    static void AlgoWin(int phase, void* self);
    static void AlgoLose(int phase, void* self);
    static void AlgoDraw(int phase, void* self);
    static void AlgoLevelSelectOpen(int phase, void* self);
    static void AlgoNewTeam(int phase, void* self);
    static void AlgoMedalWait(int phase, void* self);
    static void AlgoMedalGet(int phase, void* self);
    static void AlgoMedalGetWait(int phase, void* self);
    static void AlgoWait(int phase, void* self);
    static void AlgoManager(int phase, void* self);
    static void AlgoKantoku(int phase, void* self);
    static void AlgoJersy(int phase, void* self);
    static void AlgoStadium(int phase, void* self);
    static void AlgoScout(int phase, void* self);
    static void AlgoDecideTeam(int phase, void* self);
    static void AlgoConfirmStart(int phase, void* self);
    static void AlgoLevelSelect(int phase, void* self);
    static void AlgoMedalIn(int phase, void* self);
    static void AlgoToBeginner(int phase, void* self);
    static void AlgoFromBeginner(int phase, void* self);
    static void AlgoStartVoice(int phase, void* self);
    static void AlgoOut(int phase, void* self);
};

}  // namespace NSClubroomMenu

namespace UtilityKit {
struct CModeSwitch;
}
struct KLV_TEXCUT;

namespace NSClubroomMenu {

// ---- sprite helpers both whiteboard menus draw with ----

// Play flags: once (kept at its end) and looped, laid out for the wide screen.
constexpr unsigned long MENU_ANIM_ONCE = 0x50, MENU_ANIM_LOOP = 0x48;

// A texture-cut table in the work area.
struct MenuCuts {
    KLV_TEXCUT* cut = nullptr;
    int num = 0;
    void load(int flab);
    const KLV_TEXCUT* at(int i) const;
};
// A component of `n` animations from the files `first`..., on the texture pages of `set`, at a draw
// order, its parts calling `cb`.
KIT_UTILITY::CSSComponent* MenuSprite(KIT_UTILITY::CSSComponent* parent, int first, int n, int set, int ot,
                                      SpriteAnimationCallback* cb);
// The component's animation has ended (or there is no component).
bool MenuSpriteEnded(const KIT_UTILITY::CSSComponent* c);
// Shows (or hides) a component playing an animation.
void MenuSpritePlay(KIT_UTILITY::CSSComponent* c, int anim, unsigned long flags, bool shown = true);

// The beginner course's mark after its coming in (0) rests (1); after going (2) it hides.
void MenuBeginnerMarkStep(KIT_UTILITY::CSSComponent* mark);

// An emblem on a menu's board: idle (0), highlighted (1, looped) or decided (2), its three
// animations from `first`; a state raises it one draw order above its base.
class MenuEmblem : public KIT_UTILITY::CSSComponent, public SpriteAnimationCallback {
public:
    MenuEmblem(KIT_UTILITY::CSSComponent* parent, int first);
    // A state already set is not restarted (-1 forgets it).
    void SetState(int s, int base);
    s8 m_state = -1;
};

// A menu top's sprite parts handed back to it.
template <class Top> struct MenuTopCallback : SpriteAnimationCallback {
    Top* top = nullptr;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 a, PRIM_SPR* p) override {
        return top != nullptr ? top->CallbackFunction(part, ud, x, y, a, p) : 0;
    }
};

// A part's picture replaced by a cut (nothing without one).
void MenuPartCut(PRIM_SPR* p, const KLV_TEXCUT* c);
// A text in a part's box (flags as DispText's) at the part's alpha.
void MenuPartText(const char* text, int layer, const PRIM_SPR* p, int flags, int scale, f32 alpha);
// A picture's rectangle (u, v, uw, vh texels) of a page, drawn centred at (cx, cy) of the wide
// screen in w x h; nothing without a page.
void MenuPic(int page, int u, int v, int uw, int vh, int cx, int cy, int w, int h, u32 col, int layer);
// The face pages of the 26 teams (their scouting faces, else their squads') queued for the visit.
void MenuTeamFaces(bool scout);
// A sprite manager over `groups` groups of `counts` animations, the files from `first` on, every
// part calling `fn` with `user`.
CSSManager* MenuSpriteManager(int groups, const int* counts, int first, CSSManager::CBFUNC fn, void* user);
// A player's face (its cut of `faces`, then the overlay 28 cuts on) from its team's face page,
// centred at (cx, cy) of the wide screen, `size` pixels square at alpha `a` (0-128).
void MenuPlayerFace(const MenuCuts& faces, int player, int cx, int cy, int size, u32 a, int layer);

}  // namespace NSClubroomMenu
struct stClubroomComment;

namespace NSClubroomMenu {

// A child menu a host hosts at the whiteboard (the manager: the tournament, the friendly match;
// the coach: the training journey): he stands at the board doing `action`, raised by the room
// parameter heightParam + his supporter index, the menu runs, a short pause, back to the room.
// `run` starts (first) and steps the menu, false once it has ended.
void WhiteboardMenuExec(UtilityKit::CModeSwitch& sw, stClubroomComment* comment, int titleTex,
                        bool (*run)(bool first), int action = 8, int heightParam = 19, bool nearNode = false);

// A yes/no question of a board (the friendly match's or the tournament's): `text` over the choices
// 2528 and 2529, opened on the first frame with the cursor on `cursor` (0 yes, 1 no) and run every
// frame after; 1 once yes is decided, 0 for no or a cancel, -1 while open. `popup` is the board's.
int BoardQuestion(int phase, cPopup*& popup, const char* text, int cursor);
void BoardQuestionDraw(const cPopup* popup);

// The match menu's part of the room menu layer.
struct ClubroomMenuSiai {
    s16 ot = 0, ot2 = 0;
    CClubroomMenuGameTop* top = nullptr;
    void init(short ot, short ot2);
    void regist();
    void term();
};
ClubroomMenuSiai& SiaiPart();

}  // namespace NSClubroomMenu
