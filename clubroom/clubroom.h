// Club room and club room menu services the application core calls.
#pragma once

#include "clubroom/clubroom_event_manager.h"
#include "clubroom/clubroom_manager.h"
#include "clubroom/clubroom_menu.h"
#include "clubroom/clubroom_resThread.h"

struct SV_TEAM_INFO;
struct SAVEDATA_RIM;

namespace NSClubroomMenu {
void MatchEnd();
// The rally's rank and the index of the team met (1 the first).
int GetRallyRank();
int GetRallyTeamIndex();
void RallyInterruptOff();
void RallyInterruptOn(long n);
int RallyCanInterrupt(long n);
int RallyIsNextGame();
int RallyNextGame();
int RallyIsVictory();
// The won rally is the first victory of its rank.
int RallyIsVictoryFirst();
void RallyGetTrophy();
// The rally's stage and level (0 until the rally is built) and its easy mode.
void RallyGetLevel(int* stage, int* level);
int RallyIsEasyMode();
// The running rally's rank (0-9), the 1-based index of its coming game, a game's opponent (-1
// none) and the rank of a won rally.
int RallyGetRank();
int RallyGetTeamIdx();
int RallyGetTeamID(long game);
void RallyGetVictoryParam(long& rank, long& value);
// The special training the club room started (0 none): the mini-game it plays.
int BSTTrainingType();
// Copies a Shift-JIS string with its katakana turned into hiragana (sorting by reading), at most
// dstSize - 1 bytes and never half a character; dst always ends with a zero.
void CnvKatakanaToHiraganaString(const char* src, char* dst, int dstSize);
// Special training: the kind under way (0 none) and its level.
int TokkunGetKind();
int TokkunGetLevel();

// What the rally placeholders answer and what they were told (tests set the answers).
struct RALLY_STANDIN {
    int can_interrupt;
    int easy;
    int level;
    int interrupt_on_num, interrupt_off_num;
    int rank;             // the running rally's rank (0-9)
    int team_idx;         // 1-based index of its coming game (0 read as the first)
    int team[3];          // the opponents by game (0 read as none)
    int victory_rank;     // rank of the won rally (trophy index)
    int victory;          // the rally is won
    int victory_first;    // the won rally is the first victory of its rank
    int victory_value;    // the second value of the victory
    int bst_training;     // the special training under way (0 none): its mini-game number
};
extern RALLY_STANDIN rally_standin;

// The room's texture queue on the resource loading thread, also serving other programs' menus.
void ChildMenu_TexInit();
// Waits for the loader thread and frees the pages handed out since ChildMenu_TexInit.
void ChildMenu_TexRel();
// Queues a texture load; the page (a negative page: the page already holding the label, else a
// free one of the room's range), or -1 for a label of 0 or less, no free page or a full queue.
int ChildMenu_TexSyncLoadEntry(int label, int page);
// Queues the opening of a load-cache block for the loads queued after it: the item's index or -1.
int ChildMenu_SyncLoadMcbEntry(int id);
void ChildMenu_TexSyncLoadStart();
// 1 while the loader thread is not running (idle, or its queue done).
int ChildMenu_TexSyncIsLoaded();
// Frees a page of the room's range (lower pages are left alone); all used pages of the range.
void ChildMenu_TexFree(int page);
void ChildMenu_TexFreeAll();
constexpr int CHILDMENU_PAGE_FIRST = 286;
constexpr int CHILDMENU_PAGE_LAST = 421;  // the last page the texture table holds
}

void mpprg_clubroom(int step);
void mpprg_clubroom_view(int step);
void mpprg_clubroomFirstTutorial(int step);
void mpprg_riverbedFirstTutorial(int step);

// Packs the user's club room team into a Wii Remote team record (-1: the user's own team).
void SetRimData(SAVEDATA_RIM* rim, int team);
