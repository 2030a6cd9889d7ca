// Special-move and goal cut-scene services the application hooks call every frame.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"
#include "menu/WazDt.h"

void WAZRegistExec();
void WAZCamCustm();
void GoalDirect_RegistExec();
// Program-change clean-up of the special-move memory.
void WAZMemCleanup();
// A special-move scene's model of a character: the body model (index 1 of its file when it holds
// more than one) or, with `body` null, the head; copy-data puts the file into a block of the scene's
// allocator; the node callback goes to node "root"; without keep-draw-option its option 9 is 0.
namespace nw4r { namespace g3d { class KlvScnMdl; } }
struct PCHRDT;
class WazaNodeCalcWorldCallback;
nw4r::g3d::KlvScnMdl* WAZCreateMdlSub(PCHRDT* body, PCHRDT* head, bool keep_draw, bool copy,
                                      WazaNodeCalcWorldCallback* cb);
// The goal cut-scene (goaldirect.cpp).
#include "match/goaldirect.h"
struct _PWORK;
// The attacking team's main player when a team-mate without the ball starts a fusion.
extern s32 g_corvalen_noball_main_pl_id;
// The contest of an offense against a defense move.
int waza_off_vs_def(struct _PWORK* a, long a_id, struct _PWORK* b, long b_id);

// ---- Move data queries (waza_query.cpp) ----
// The scene kind records: reached through container 40079's pointer table (section 1) by the scene
// record's kind index; the records themselves sit in section 2. A record's slot target kinds at
// byte 48.
constexpr int WAZ_KIND_PTR_SECTION = 1;
constexpr int WAZ_KIND_SECTION = 2;
constexpr int WAZ_KIND_SIZE = 292;
// The move's scene kind record (null without move tables).
const u8* WAZGetSceneKind(long move);
// The move definition's list of players who may use the move and of a union move's partners.
constexpr int WAZ_USER_OFFSET = 26;
constexpr int WAZ_PARTNER_OFFSET = 26;
// Slot target kinds: 1, 5 own player; 2, 6 own team; 3, 7 enemy player; 4, 8 enemy team.
int WAZIsGroupEnemySide(int kind);
int WAZIsGroupOwn(int kind);
int WAZIsGroupEnemy(int kind);
int WAZIsGroupOwnGroup(int kind);
int WAZIsGroupEnemyGroup(int kind);
int WAZIsAvatarGroup(int move);
int WAZIsAvatarArmed(int move);
// Whether a move is a fusion move.
int WAZIsCorvalen(int move);
// The eight slot target kinds of the move's scene (null without move tables).
const be<s32>* WAZGetMdlType(long move);
// The move's category (the slot list of a player that holds it): 0..3, -1 without tables.
int WAZGetCategory(long move);
float WAZGetOutputRange(long move);
float WAZGetEffectRange(long move, bool awakened);
float WAZGetEffectRangeAssist(long move, bool awakened);
// Distinct players of a side's eleven; `out` gets their entry indices.
int make_member_list(int side, int* out);
// 1 when the player owns the move and enough of its partners play.
int WAZChkAvailable(int side, int ply_id, int move, bool check_fusion);
// The player's union move when enough of its partners play, else 0.
int WAZGetUnited(int ply_id, int side, bool check_fusion);
int WAZChkUnited(int ply_id, int side);
int WAZChkPossibleUse(int ply_id, int move, bool ignore_enable);

// What the match program calls of the special-move scenes.
void WAZRegistLip();
void WAZTermLip();
void WAZMemAlloc();
void WAZMemFree();
// The scene player: starts a registered move's scene for a side (the fail flag plays it as failed)
// and fills `ids` with the player ids of its eight model slots; one frame of the scene (bit 0x10 of
// app_wk's first flag word: play may resume; bit 0x8 clears when the scene has faded back in); the
// playback rate of the last scene frame (1.0 before any scene).
void WAZStart(long waza_id, int* ids, int side, signed char fail);
void WAZExec();
float WAZGetFrameRate();
// The scene group of the running scene (null when none).
namespace nw4r { namespace g3d { class ScnGroup; } }
nw4r::g3d::ScnGroup* Waza_GetScnGrp();

// The kind of the scene being played: 0 shoot, 1 offense, 2 defense, 3 and 4 offense moves 156-159
// lost and won, 5 defense met by an offense and won, 6 a shoot or defense that met a move and lost,
// 7 and 8 keeper won and lost, 9-11 fusion by the ball holder, an attacker without the ball, a
// defender.
extern s32 g_nSceneType;
// Starts a pending special-move scene; true when one started.
bool waza_start();
// Hands the pitch back once the scene asks to close.
void waza_end();
// Bond experience of the user toward every team-mate for an offense or defense scene.
void add_kizuna_by_waza(_PWORK* user);
// The button-mashing window of a spirit shot's scene: parked, started with the move's delay, run
// down by the scene's frame rate; open once the delay has run out.
void MM_initAvatarShootSceneTimer();
void MM_startAvatarShootSceneTimer(int waza_id);
void MM_stepAvatarShootSceneTimer();
bool MM_chkAvatarShootSceneTimerRenda();
// Counts a spirit shot's button mashing while its scene plays.
void ctrl_avatar_renda();
// The goal scene's placement by the scene player: its camera for a side flip, a sideways camera
// shift, the group's turn.
namespace nw4r { namespace g3d { class ScnGroup; } }
void WAZSetCamGoalDirect(signed char flip);
void WAZSetOffsetCamera(int side, float dx, float dz);
void WAZSetGrpObjDir(nw4r::g3d::ScnGroup* group, float* angle);

// The special-move scene's loader: registering a move preloads its scene on the scene's own loader
// thread (bit 0x2 of app_wk's first flag word while it runs, then the loaded bit 0x4), releasing
// drops it; the fail mode plays the move as failed. WAZRegistExec runs one frame of the preload.
void WAZRegist(long waza_id, int side, bool awake, int* list);
void WAZRelease();
void WAZSetFailmode(bool fail);
// Releases counted (a seam for tests of the callers).
struct WAZ_REGIST_LOG {
    int release_num;
};
extern WAZ_REGIST_LOG waz_regist_log;
// The player ids of a move's scene slots (eight; 0 ends the list).
void Match_make_waza_kind_list(int waza_id, _PWORK* user, _PWORK* target, int out[8]);
