// Tournament entry menus: controllers join and drop their icons into four team windows, the cup's
// size is chosen, and each entry picks its team with the shared team select. What they decide goes
// into the tournament record at the tail of the match setting, which the bracket and the match end
// read.
#pragma once
#include <cstddef>

#include "app/pad_mem.h"
#include "match/MatchSetting.h"
#include "platform/types.h"
#include "ui/SSComponent.h"

class cPopup;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

struct TOURNAMENT_ENTRY {
    s32 window;       // entry window 0-3; also names the entry later (message 651 + window)
    s32 team;         // 1-119 from the team table, 120 the entry's own team in `rim`
    s32 emblem_team;  // whose emblem stands for the entry
    s32 count;        // controllers of the entry
    s32 mask;         // bit c: controller c plays for it
    SAVEDATA_RIM rim;
};

constexpr int TOURNAMENT_NODES = 15;
constexpr int TOURNAMENT_OWN_TEAM = 120;

struct TOURNAMENT_INFO {
    s16 current;       // next bracket match to play
    s16 match_count;   // 3 or 7, written by the bracket
    s16 entry_count;   // 1-4
    u8 kind;           // 0 four teams, 1 eight; the match end reads it
    u8 running;        // a drawn cup not yet won or abandoned
    TOURNAMENT_ENTRY entry[4];
    s32 node[TOURNAMENT_NODES][5];  // flags, team, emblem team, entry, unused
    s32 result[8];                  // per played match: 0 the first contestant won, 1 the second
};
static_assert(sizeof(TOURNAMENT_INFO) == sizeof(MATCH_SETTING_TOURNAMENT));
static_assert(offsetof(TOURNAMENT_INFO, kind) == offsetof(MATCH_SETTING_TOURNAMENT, flag));

// Word n of the game parameter block (0 outside it): the entry's voice timer, the controllers'
// colours, the auto battle's strengths and chances.
int Tournament_Param(int word);

// The record over the match setting's tournament tail.
inline TOURNAMENT_INFO* Tournament_Info() { return reinterpret_cast<TOURNAMENT_INFO*>(&match_setting.tournament); }

namespace MENU_TOURNAMENT {

extern s32 g_nTPage[64];

class CMenuTournamentEntryIcon;

class CMenuTournamentEntryWindow : public KIT_UTILITY::CSSComponent, public SpriteAnimationCallback {
public:
    CMenuTournamentEntryWindow(KIT_UTILITY::CSSComponent* parent, int index);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    s32 nIndex;
    s32 bHighlight;
    CMenuTournamentEntryIcon* pSlot[4];
};

class CMenuTournamentEntryIcon : public KIT_UTILITY::CSSComponent, public SpriteAnimationCallback {
public:
    CMenuTournamentEntryIcon(KIT_UTILITY::CSSComponent* parent, int controller);
    void OnExec() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    void SetState(int state);
    s32 nController;
    s32 nState;    // 0 created, 1 absent, 2 connected, 3 leaving, 4 choosing, 5 dropping, 6 entered
    s32 nType;     // controller picture: 0 Nunchuk, 1 Classic Controller, 2 none or other
    s32 nWindow;   // window under its cursor, -1 none
    f32 fAlpha;
    u8 bActive;
    s32 nPointX, nPointY;
};

class CMenuTournamentEntry : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentEntry(KIT_UTILITY::CSSComponent* parent);
    ~CMenuTournamentEntry() override;
    void Load() override;
    void Init() override;
    void OnDraw() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    // Fills the record's entries from the windows' slots (window order).
    void FillEntries();
    s32 nResult;
    CMenuTournamentEntryWindow* pWindow[4];
    CMenuTournamentEntryIcon* pIcon[4];
    cPopup* pStart;
    cPopup* pQuit;
    s32 aRect[4][4];
    s32 aHome[4][2];
    s32 nVoiceTimer, nVoiceCount;
    u8 bDisconnect;
    u8 bStarted;  // the start question was answered yes
    KLV_TEXCUT* pCut;
    TOURNAMENT_INFO* pInfo;
};

class CMenuTournamentSelect : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentSelect(KIT_UTILITY::CSSComponent* parent);
    void Load() override;
    void Init() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    s32 nResult;
    KIT_UTILITY::CSSComponent* pButton[2];
    STRUC_LAYOUT* pLayout;
    s32 nLayoutRows;
    s32 nChoice;
    TOURNAMENT_INFO* pInfo;
};

struct TEAMDATA {
    s32 window, mask;
    s32 slide[2], slide2[2];
};

class CMenuTournamentTeamSelect : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuTournamentTeamSelect(KIT_UTILITY::CSSComponent* parent);
    void Load() override;
    void Init() override;
    void OnDraw() override;
    s32 nResult;
    TEAMDATA team[4];
    s32 nVoiceTimer;
    TOURNAMENT_INFO* pInfo;
};

class CMenuTournament : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuTournament();
    ~CMenuTournament() override;
    void Load() override {}
    void Init() override {}
    void OnDatset();
    void OnTopLoop(bool first);
    void OnLoop1();
    void OnLoop3();
    void OnExit();
    u32 nResult;  // 1 the main menu, 2 the bracket
    CMenuTournamentEntry* pEntry;
    CMenuTournamentSelect* pSelect;
    CMenuTournamentTeamSelect* pTeamSelect;
    TOURNAMENT_INFO* pInfo;
    u8 bStart;
};

// The bracket's current stage (0 first) and its number of stages, for the versus screen.
int GetStage();
int GetStageNum();

}  // namespace MENU_TOURNAMENT
