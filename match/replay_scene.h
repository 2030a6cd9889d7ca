// Replay scene analysis: the recorded ring cut into scenes (categories), each with its camera and,
// for shots, a slow-motion window; stepped through while the replay plays.
#pragma once
#include "platform/types.h"

struct ReplayWork;
struct ReplayFrame;
struct ReplayChr;

constexpr int REPSCENE_CAT_NUM = 32;

// Chapter codes
enum : s8 {
    RCH_NONE = 0,
    RCH_MOE = 1,
    RCH_LOVE = 2,
    RCH_TRAP = 3,
    RCH_DRIBBLE = 4,
    RCH_PASS = 5,
    RCH_SLIDING = 6,
    RCH_TECHNIQUE = 7,
    RCH_BIGSCENE = 8,
    RCH_THROUGHPASS = 9,
    RCH_GKICK = 10,
    RCH_SHOOT1 = 11,
    RCH_SHOOT2 = 12,
    RCH_HEADSHOOT = 13,
    RCH_THROWING = 14,
    RCH_CKICK = 15,
    RCH_FKICK = 16,
    RCH_PKICK = 17,
    RCH_GOAL = 18,
    RCH_GOALSTICK = 19,
    RCH_WAZA = 20,
};

// Category types
enum : s8 {
    RCAT_REMOVED = 0,
    RCAT_PLAY = 1,
    RCAT_THROWFREE = 2,
    RCAT_GOAL = 3,
    RCAT_GKWAZA = 4,
    RCAT_SHOOTWAZA = 5,
    RCAT_SHOOTWAZA_BALL = 6,
    RCAT_WAZA = 7,
    RCAT_SHOOT1 = 8,
    RCAT_SHOOT2 = 9,
    RCAT_SHOOT_BALL = 10,
    RCAT_CORNERPK = 11,
};

struct RepCat {
    s8 type;
    s8 camera;
    s8 algo;      // 0 play to the end frame, 2 the last category
    s8 chapter;
    s32 startFrame;
    s32 endFrame;
    s32 slowStart;
    s32 slowEnd;
};

struct RepSceneWork {
    s8 catCount;
    s8 curCat;
    s8 firstCat;
    RepCat cat[REPSCENE_CAT_NUM];
};

RepSceneWork* RepScene_GetWork();
// The action class of an animation number.
int RepScene_ConvAnmToAct(int anm);
const char* RepScene_ChapterName(int code);
void RepScene_BuildChapter(ReplayWork* w);
int RepScene_OffsetFrame(ReplayWork* w, int frame, int delta);
float RepScene_SerchImpactDir(ReplayWork* w, int frame, int end);
void RepScene_MakeShootSceneCat(ReplayWork* w);
void RepScene_HideSetplayNode(ReplayWork* w, const RepCat* cat, const ReplayFrame* frame);
