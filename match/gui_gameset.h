// The game-set display: the winner's animation with both teams' large emblems, names and final
// scores, the game-set and result music, the wait for the decision and, online, the greetings of
// both consoles' players shown as speech balloons.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct STRUC_LAYOUT;

namespace GAMESET {

enum : int { SLOT_NUM = 9, GREETING_SLOTS = 8 };
constexpr int FILE_GREETING_LAYOUT = 30892;
constexpr int GREETING_HOLD = 5760;  // step units a greeting stays after its balloon has played
constexpr int MESS2_GREETING = 7416;  // + kind 1..4

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct GREETING {
    u8 playing;
    u8 holding;
    s32 timer;                 // step units left of the hold
    s32 x, y;                  // pixels
    const STRUC_LAYOUT* base;  // the balloon's first layout entry
    s32 slot;                  // greeting player slot
    s32 message;               // second-table entry, 0 none
};

struct WORK {
    s32 slotEnter, slotHold, slotExit;
    s32 emblemPage[2];
    s32 page30093;  // negative: none
    CSprAnim* player;
    CSetCallback* callback;
    CSprAnim* greetingPlayer;
    STRUC_LAYOUT* greetingLayout;
    s32 ownSide;
    s32 balloonPage;
    u8 balloonLoaded;
    GREETING items[2][4];
    s32 loopTimer;
    u8 resultMusic;
};

extern WORK* mpGUI_GameSet_Work;
extern cTASK mTask;
// What the loader thread runs (ResLoad; a test seam).
extern void (*mpResLoad)(void*);

void Init();
void Term();
void Start(int score0, int score1);
void ResLoad(void*);
void LoadEmblem(int phase, void* work);
void In(int phase, void* work);
void Loop(int phase, void* work);
void Out(int phase, void* work);
void exec_greeting();
void render_greeting();
// The greeting layout's first entry of a side's row for n players (1..4; clamped).
int greeting_row(int side, int n);

}  // namespace GAMESET
