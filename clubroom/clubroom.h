// Club room and club room menu services the application core calls.
#pragma once

#include "clubroom/clubroom_event_manager.h"
#include "clubroom/clubroom_manager.h"
#include "clubroom/clubroom_menu.h"
#include "clubroom/clubroom_resThread.h"

struct SV_TEAM_INFO;
struct SAVEDATA_RIM;
struct KLV_PAD;

namespace NSClubroomMenu {
// Carries a match played from the room's modes (game modes 4, 5, 7) into the save and the room's
// event parameters.
void MatchEnd();
// The rally's rank and the games set up so far (the versus screen's title).
int GetRallyRank();
int GetRallyTeamIndex();
// The rally record (none of these checks that a rally is running).
void RallyInterruptOff();
void RallyInterruptOn(long point);
int RallyCanInterrupt(long point);
int RallyIsNextGame();
int RallyNextGame();
int RallyIsVictory();
// The trophy of the rally's rank was not yet won when the current game was set up.
int RallyIsVictoryFirst();
void RallyGetTrophy();
// The current game's computer level (-2 to 2) and parameter level (0 to 4).
void RallyGetLevel(int* com, int* prm);
int RallyIsEasyMode();
// The rank (0-8), the games set up so far (the next game's index), a game's opponent (-1 none) and
// the rank and sub-value of a victory.
int RallyGetRank();
int RallyGetTeamIdx();
int RallyGetTeamID(long game);
void RallyGetVictoryParam(long& rank, long& value);
// The special training type the club room chose last (0 at start-up).
int BSTTrainingType();
// Name sorting by reading. One Shift-JIS character: katakana become hiragana and voicing marks are
// dropped (the bytes read and written, 1 or 2; *converted tells a katakana was turned).
int CnvKatakanaToHiragana(const char* src, char* dst, bool* converted);
// A whole string, at most dstSize - 1 bytes and never half a character; dst always ends with a zero.
constexpr int kReadingBuf = 64;
void CnvKatakanaToHiraganaString(const char* src, char* dst, int dstSize = kReadingBuf);
// A player's reading: menu text 9600 + player id (katakana), "" for none.
constexpr int kPlayerReadingMess = 9600;
const char* PlayerReading(long id);
// Two players by reading (folded, then as stored), then by id.
int CmpPlayer_SortID(long a, long b);
// A message used as a format: its first "%s" (or "%d") takes arg, any other '%' is kept as it
// stands; at most size - 1 bytes, never half a Shift-JIS character.
void FillFormat(char* out, int size, const char* fmt, const char* arg);
// The pad of the active user (user 0's slot), null when it has none.
const KLV_PAD* ActivePad();
// Item record id (12 bytes) of the resident item data, null outside the table.
const u8* ItemRecord(int id);
// Special training: the kind under way (0 none) and its level.
int TokkunGetKind();
int TokkunGetLevel();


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

// Fills a Wii Remote team record from the current user: favourite line-up 0-2, any other slot the
// club team itself.
void SetRimData(SAVEDATA_RIM* rec, long slot);
