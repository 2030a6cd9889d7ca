// The versus screen: the stadium in 3D, both emblems and names and the match title, the announcer's
// call and the start of the match; online, the greetings of both consoles and the start countdown.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace OPPOSING {

// One balloon of a user of either console.
struct GREETING {
    s8 bShow;    // its animation plays
    s8 bFade;    // its text shows and counts down
    s32 nFade;   // step units
    s32 nX, nY;
    const STRUC_LAYOUT* pLayout;  // frame parts at entries 0-2, text rectangle at entry 3
    s32 nSlot;   // greeting-player slot
    s32 nMess;   // 7413-7416, 0 none
};

constexpr int TEX_PAGES = 13;

struct WORK {
    s32 nStadium;  // map number of the match stadium
    s32 nMainUser;
    s32 nTimer;    // step units
    s32 nSide;     // online: this console's side
    s8 bPromptHidden;
    s8 bError;
    s8 bStartByte;
    s32 nVoice[2];  // voice table indexes; nVoice[1] <= 0 none
    STRUC_LAYOUT* pLayout;
    u32 nLayoutRows;
    KLV_TEXCUT* pDigit;
    CSprAnim* pGreet;
    s32 nTex[TEX_PAGES];
    char szTitle[128];
    s32 nCount;  // online start countdown, step units
    GREETING greet[2][4];
};
extern WORK* mpTmp;
extern cTASK* mTask;

void mpDATSET();
void mpTOPLOOP();
void thDataLoad();
// Step 6: both task stacks, the players and the work.
void Term();
void Start(int phase, void* work);
void ObiIn(int phase, void* work);

// The announcer's call for the two sides' teams: voice indexes, the second <= 0 for none.
void SelectVoice(int mode, bool saved0, bool saved1, int team0, int team1, s32 out[2]);
// The second message table's entry of the match title for the current match setting.
int TitleEntry();
// The same for explicit inputs (stage and stages of a tournament; rank and team index of a rally).
int TitleEntry(int mode, bool online, int stage, int stages, int rank, int team);

}  // namespace OPPOSING

namespace OPPOSTASK {

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

extern cTASK* mTask;
extern CSprAnim* mSs3;
extern CSetCallback gSScb;

void Init();
void Main(int phase, void* work);
void TeamIn(int phase, void* work);
void TeamLoop(int phase, void* work);
void Next(int phase, void* work);
void Task_ConnectError(int phase, void* work);
void Task_Halt(int phase, void* work);
// Greetings: positions at set-up, one frame of input and arrivals, the balloons' texts.
void init_greeting();
void exec_greeting();
void render_greeting();

}  // namespace OPPOSTASK

void mpprg_opposing_team(int step);
