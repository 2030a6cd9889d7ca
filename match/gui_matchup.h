// The match-up screen: an attacker and a defender meet one on one, each secretly picks one of three
// directions within three seconds (or triggers a special move), and the outcome goes back to the
// match manager.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct KLV_TEXCUT;

// What the match manager calls.
int match_matchup_stats(int command);
s8 match_matchup_pad(u8 attackerUser, u16 attackerButtons, s8 attackerSpecial, u8 defenderUser, u16 defenderButtons,
                     s8 defenderSpecial);

namespace MATCHUP {

constexpr int PANEL_SLOTS = 21;
constexpr int TEXTURE_MAX = 24;
constexpr int CONTROLLER_CPU = 8;
constexpr int RESULT_CHOOSING = 2;

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct MATCHUP_PANEL {
    CSprAnim* player;  // 21 slots
    s32 screenSide;
    s32 playerId;
    s32 face;          // texture page, -1 none
    u16 shownButtons;
    u16 buttons;
    s32 controller;    // user 0..3, CONTROLLER_CPU the computer
    s32 controllerType;
    s32 choice;        // 0..2
    s32 playing;       // slot of the choice animation playing, -1 none
    s8 special;        // 0 undecided, >= 1 triggered, < 0 declined
    u8 chosen;
};

struct MATCHUP_WORK {
    s32 result;        // RESULT_CHOOSING, then the winning panel
    s32 defender;      // the defender's panel
    s32 textureCount;
    s32 textures[TEXTURE_MAX];
    cTASK* tasks;
    CSprAnim* overlay;
    CSetCallback* callback;
    KLV_TEXCUT* cuts;
    u8 loading;
    u8 loaded;
    MATCHUP_PANEL panels[2];
    s32 timer;         // frame-step units
    s8 outcome;        // 0 undecided, -1 defender won, 1 attacker won, x10 with a special move
};
extern MATCHUP_WORK* mpMatchup_Work;

// Data slots by role.
extern const s32 ssa_tbl[PANEL_SLOTS];
// Direction bits per screen side.
extern const u16 joy_Direction[2][3];

void Regist();
void ResLoad();
void ResRelease();
void thDataLoad(void* arg);

void Task_LoadRes(int phase, void* work);
void Task_MatchupReady(int phase, void* work);
void Task_MatchupLoop(int phase, void* work);
void Task_MatchupResult(int phase, void* work);
void Task_MatchupWait(int phase, void* work);
void Task_MatchupOut(int phase, void* work);
void Task_MatchupFinish(int phase, void* work);

}  // namespace MATCHUP
