// Cut-ins: a character's picture slid over the match for a moment (a player's call, a supporter's
// whisper or large picture, the commentator, the faces of a special move, the ready-to-battle
// confrontation with its winner and loser pictures, the match-up faces). One main sequence at a
// time; the two whisper stacks run beside it.
#pragma once
#include "match/gui_parts.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _PWORK;

namespace CUTIN {

enum : int {
    SLOT_NUM = 17,     // main-player slots
    RECORD_NUM = 17,   // callback records; 16 serves the overlay player
    RECORD_OVERLAY = 16,
    PAGE_LIST_MAX = 4,
    MAIN_TASKS = 5,
    WHISPER_TASKS = 4,
};

// Main-player slots.
enum : int {
    SLOT_SMALL0 = 0, SLOT_SMALL1 = 1,      // a call or a whisper, left / right edge
    SLOT_ONE0 = 2, SLOT_ONE1 = 3,          // one player's special move, team 0 / 1
    SLOT_TWO0 = 4, SLOT_TWO1 = 5,
    SLOT_THREE0 = 6, SLOT_THREE1 = 7,
    SLOT_BROADCAST_IN = 8, SLOT_BROADCAST_OUT = 9,
    SLOT_SUPPORTER0 = 10, SLOT_SUPPORTER1 = 11,
    SLOT_WIN0 = 12, SLOT_WIN1 = 13,        // replacing slot 2 / 3
    SLOT_LOSE0 = 14, SLOT_LOSE1 = 15,
};

// Drawing layers.
enum : s16 { LAYER_SMALL = 0x1013, LAYER_LARGE = 0x1017 };

// The commentator's player ids.
enum : int { PLY_BROADCAST_A = 204, PLY_BROADCAST_B = 205 };

// Texture pages: the supporters' small and large pictures and the commentator's.
enum : int {
    PAGE_SUPPORTER_SMALL0 = 98,
    PAGE_SUPPORTER_SMALL1 = 116,
    PAGE_SUPPORTER_LARGE0 = 118,
    PAGE_SUPPORTER_LARGE1 = 120,
    PAGE_BROADCAST = 122,
    PAGE_CUTIN_CUTS = 25,
};

// Part callback: puts the record's faces and caption on the parts of its slot.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;

    s32 faceLabel[3];  // 0 none, -1 a resident supporter picture
    s16 facePage[3];
    s16 layer;
    s16 kind;          // caption selector; -1 none
    s16 slot;          // the main slot this record plays in
    s16 side;          // of the character shown; in whispers the whisper stack that ends it
};

struct CUTIN_RTB {
    s16 attackerSlot;
    s16 defenderSlot;
    u8 result;         // non-zero: the attacker wins
    u8 step;
    s16 page30482;     // reserved pages of the battle's two textures
    s16 page30131;
    _PWORK* attacker;
    _PWORK* defender;
};

struct CUTIN_WORK {
    CSprAnim* player;           // 17 slots, sprite set 1412's pages
    CSprAnim* overlay;          // 1 slot: sprite set 1434
    cTASK* task;                // main stack
    cTASK* whisper[2];          // by side
    CSetCallback* callback[RECORD_NUM];
    s32 pageCount;
    s32 pages[PAGE_LIST_MAX];   // pages the running cut-in loaded and frees
    CUTIN_RTB rtb;
    s32 matchupColumn;
};

extern CUTIN_WORK* gpCutIn_Work;

// The work, players, stacks and records, without loading anything (Init's first step).
void Create();

bool Start(int plyId, int side, int slot, int kind);
bool Start_Waza2(int id1, int id2, int id3, int side, int team, int kind, bool resetPages);
bool Start_MfDf(int team, _PWORK* attacker, _PWORK* defender);
void Start_Supporter(int side, int picture, int position, int kind);
void Start_BothSupporter(int screenSide0, int ignored);
bool Start_Supporter_Whisper(int side, int position, int picture);
bool Start_BothSupporter_Whisper(int screenSide0, int ignored, int picture);
void Start_Matchup(int winnerSide, int pageA, int pageB);
void Start_MatchupWaz(int winnerSide, int column, int pageA, int pageB);

// Task steps.
void Load(int phase, void* work);
void LoadRTB(int phase, void* work);
void LoadAdjust(int phase, void* work);
void Loop(int phase, void* work);
void LoopRTB(int phase, void* work);
void RsltRTB(int phase, void* work);
void BroadcastIn(int phase, void* work);
void BroadcastOut(int phase, void* work);
void Out(int phase, void* work);
void Check_BothWhisper(int phase, void* work);
void Whisper_Manager(int phase, void* work);
void Matchup_In(int phase, void* work);
void Matchup_In_Waz1(int phase, void* work);
void Matchup_In_Waz2(int phase, void* work);

// A slot runs while the player plays something and the slot has not ended.
bool SlotRunning(const CSprAnim* player, int slot);

}  // namespace CUTIN

// Entries with a result: 1 when the cut-in started.
int match_gui_cutin_start(int plyId, int side, int slot, int kind);
int match_gui_cutin_start_waza2(int id1, int id2, int id3, int side, int team, int kind);
int match_gui_cutin_start_mfdf(int attackerId, int defenderId, int side, int team, int kind, _PWORK* attacker,
                               _PWORK* defender);
