// Tournament bracket: a new cup is drawn (computer teams, a roulette per entry), then the matches
// are played in bracket order, a user match through the exhibition flow (the program restarts from
// the tournament record afterwards), a computer match at once by a weighted draw; the winner's
// line runs up the bracket until the champion screen.
#pragma once
#include "menu/MenuTournament.h"
#include "platform/types.h"
#include "ui/SSComponent.h"

class cPopup;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

namespace MENU_TOURNAMENTTABLE {

extern s32 g_nTPage[272];

// Node flags.
enum : s32 {
    TI_WON = 0x01,
    TI_MOVED = 0x02,
    TI_LOST = 0x04,
    TI_WINNER = 0x08,
    TI_BATTLE = 0x10,
    TI_CHAMPION_SLOT = 0x20,
};

struct TEAMINFO {
    s32 flags;
    s32 team;         // 120 the entry's own team; -1 or 0 empty
    s32 emblem_team;
    s32 entry;        // user entry 0-3, -1 a computer team
    s32 x, y;
    f32 alpha;
};

// A bracket row: stage, winner node, first and second contestant nodes, the line animations (first
// wins, second wins) and the layout variant; then the result side.
struct MATCH {
    s32 row[7];
    s32 side;
};
enum { MR_STAGE, MR_WINNER, MR_FIRST, MR_SECOND, MR_LINE_FIRST, MR_LINE_SECOND, MR_VARIANT };

class CBattleEmblem : public KIT_UTILITY::CSSComponent, public SpriteAnimationCallback {
public:
    explicit CBattleEmblem(KIT_UTILITY::CSSComponent* parent);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    s32 nTeam;
};

class CMenuTournamentTableMain;

// The pre-match screen: both contestants, OK to play, cancel to abandon the cup.
class CMenuTournamentTableStart : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentTableStart(CMenuTournamentTableMain* parent);
    ~CMenuTournamentTableStart() override;
    void Load() override;
    void Init() override;
    void OnDraw() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    CMenuTournamentTableMain* pMain;
    cPopup* pQuit;
    TEAMINFO team[2];
    s32 nEmblem[2];
    u8 bQuit;
};

// The champion screen and its way on: 1 team select, 2 cup size, 3 the main menu.
class CMenuTournamentTableVictory : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentTableVictory(CMenuTournamentTableMain* parent);
    ~CMenuTournamentTableVictory() override;
    void Load() override;
    void Init() override;
    void OnDraw() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    CMenuTournamentTableMain* pMain;
    s32 nResult;
    cPopup* pExit;
    cPopup* pConfirm[3];
    cPopup* pOpen;
    TEAMINFO team;
    s32 nEmblem;
    s32 nLastChoice;
    s32 nEffect;
    s32 nTimer;
};

class CMenuTournamentTableMain : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentTableMain(KIT_UTILITY::CSSComponent* parent);
    ~CMenuTournamentTableMain() override;
    void Load() override;
    void Init() override;
    void OnDraw() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    // Controllers of a node's entry (every entry's for a computer team).
    u32 Controllers(int node) const;
    bool OkFrom(u32 mask) const;

    s32 nResult;  // 0 back to team select, 1-3 from the champion screen
    CMenuTournamentTableStart* pStart;
    CMenuTournamentTableVictory* pVictory;
    KIT_UTILITY::CSSComponent* pNotice;
    KIT_UTILITY::CSSComponent* pNoticeInner;
    CBattleEmblem* pEmblem[3];
    KIT_UTILITY::CSSComponent* pLine[7];
    STRUC_LAYOUT* pLayout;       // 30717
    u32 nLayoutRows;
    STRUC_LAYOUT* pLayoutStart;  // 30721
    u32 nLayoutStartRows;
    KLV_TEXCUT* pCut;  // 30718
    s32 nCuts;
    TEAMINFO node[TOURNAMENT_NODES];
    MATCH match[7];
    s32 aCom[8];
    s32 nComNum;
    s32 nWinnerEmblem;
    s32 nCurrent, nMatchNum;
    s32 nTimer, nTimer2;
    s32 nLineLength;
    s32 nSound;
    s32 nKind;
    u8 bKind8;
    TOURNAMENT_INFO* pInfo;
    s32 aStage[4];
    s32 nEntry;  // the entry being placed
    s32 aFree[8];
    s32 nFreeNum;
    s32 aOrder[8];
    s32 nOrderPos, nOrderNum;
    s32 nHighlight;
};

class CMenuTournamentTable : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuTournamentTable();
    void Load() override {}
    void Init() override {}
    void OnDatset();
    void OnTopLoop();
    void OnLoop1();
    void OnLoop3();
    void OnExit() {}
    u32 nResult;
    CMenuTournamentTableMain* pMain;
};

// The bracket shapes (rows ended by -1).
extern const s32 m_st4Match[4][7];
extern const s32 m_st8Match[8][7];

// A computer team for a new cup: an unlocked team of 1-24 that no entry and no earlier computer
// team holds, drawn in ascending order; with none left, the first such locked team.
int ChooseComTeam(const TOURNAMENT_INFO& info, const s32* com, int comNum);
// The chance in percent that the second team wins an auto battle.
int AutoBattleChance(int firstTeam, int secondTeam);
// An auto battle: the win/lose byte (1 the first team won, -1 the second).
s8 AutoBattle(int firstTeam, int secondTeam);

}  // namespace MENU_TOURNAMENTTABLE
