// The goal cut-scene: after a goal the scorer and up to three other players act out one of 34
// scenes, each a scene file with its camera, light, body, head and ball animations, loaded on a
// thread of its own. Bit 0x400000 of app_wk's first flag word is the hand-shake with the match
// manager: set by the start, cleared once the scene has played (and the replay holds its heads);
// the manager then releases the scene.
#pragma once
#include "app/task.h"
#include "chara/pchr.h"
#include "library/wii_thread.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/types.h"

namespace nw4r { namespace g3d { class ScnGroup; class AnmScn; } }
class WazaNodeCalcWorldCallback;

constexpr int GOALDIRECT_SCENES = 34;
constexpr int GOALDIRECT_LIST_CONTAINER = 40131;
constexpr int GOALDIRECT_SLOTS = 4;

// Application flags of the cut-scene (app_wk's first flag word).
enum : u32 {
    APPF_GD_RUN = 0x400000,      // the cut-scene runs
    APPF_GD_LOADING = 0x800000,  // its scene file is being read (under mutex 0)
    APPF_GD_LOADED = 0x1000000,  // it is read and held until the release (under mutex 0)
};

// A record of the goal-scene list (container 40131, section 1). The sizes are filled in at boot.
struct GOALDIRECT_REC {
    be<s32> lead;
    be<s32> label;
    ptr32<const char> name;  // the scene animation
    be<s32> kinds[GOALDIRECT_SLOTS];
    be<s32> packed_size;
    be<s32> unpacked_size;
};
static_assert(sizeof(GOALDIRECT_REC) == 36);

struct GOALDIRECT_WORK {
    KLV_THREAD thread;
    _PDISP disp[GOALDIRECT_SLOTS];
    _PDISP ball_disp;
    WazaNodeCalcWorldCallback* node_cb[GOALDIRECT_SLOTS];
    s32 side;
    s32 wait_count;
    s32 load_scene;
    s32 scene;
    s32 players[GOALDIRECT_SLOTS];
    s32 end_frame;
    nw4r::g3d::ScnGroup* group;
    nw4r::g3d::AnmScn* scene_anim;
    void* packed;
    void* unpacked;
    u8 running;
    s8 record_heads;
    cTASK* tasks;
    cTASK* regist_tasks;
    // The scene file as the 3D layer reads it (released with the scene).
    void* resfile;
    u8 reading;  // the loader thread was started and may not have ended

};
extern GOALDIRECT_WORK* g_pGoalDirect;

// The list by scene number (1..34; null before the boot's read or for a number outside it).
const GOALDIRECT_REC* GoalDirect_GetRec(int scene);
// Checks a relocated list container (container 40131, size bytes) and takes its addresses in the
// processor's order: 35 record addresses (the first null, the others null or a whole record of
// section 1), each record's name a string ending inside the block. Anything else is fatal naming
// the container.
const ptr32<GOALDIRECT_REC>* GoalDirect_SetList(u8* blk, u32 size);

// Boot: reads the list and measures every scene file (packed and unpacked sizes into the list).
void GoalDirect_Construct();
void GoalDirect_Init();
void GoalDirect_Term();
void GoalDirect_RegistExec();
// Starts goal scene `scene` with up to four player ids (0 ends) for a side.
void GoalDirect_Start(int scene, const int* players, int side);
s8 GoalDirect_Exec();
void GoalDirect_Release();
nw4r::g3d::ScnGroup* GoalDirect_GetScnGrp();

// Pieces the steps share, for tests: whether a scene belongs to the group whose side flip follows
// the other halves (17-23, 31-34); the side flip of a start in the match program's period; the
// expression frame of a participant (21 or 42) by scene and slot kind.
bool GoalDirect_IsSwapGroup(int scene);
int GoalDirect_SideFlip(int scene, int side, u32 period, bool match_program);
int GoalDirect_FaceFrame(int scene, int kind);
