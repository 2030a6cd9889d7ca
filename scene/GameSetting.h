// The match rules: the board's positions and the values the match setting keeps, the remembered
// record of a mode, and the stadium list with its random entry.
#pragma once
#include "platform/types.h"

struct SAVEDATA_RULE;

enum { GS_ROW_LEVEL, GS_ROW_HALF, GS_ROW_EXTEND, GS_ROW_PK, GS_ROWS };
constexpr int GS_STADIUM_RANDOM = 22;  // the random entry's stadium row
constexpr int GS_STADIUM_LIST = 22;    // the random entry and 21 rows

// The order of the stadium rows in the list, ended by -1.
extern const s8 g_StadiumList[];
int MenuGameSetting_GetStadiumID(int k);
const s8* MenuGameSetting_GetStadiumIDTbl(int k);

// Board position of a value read at start, and the value a position writes (extra time and
// shoot-out: 1 on, 0 off).
int GameSetting_RuleToPos(int row, int value);
int GameSetting_PosToRule(int row, int pos);

// The remembered record for the board's positions and the commentary choice.
void GameSetting_MakeRule(const int pos[GS_ROWS], s8 commentary, SAVEDATA_RULE* out);

struct GS_STADIUM_ENTRY {
    s32 picture;  // texture-table entry
    s32 row;      // stadium row
};
// The list the menu offers: the random entry, then the selectable rows. Returns the count.
int GameSetting_MakeStadiumList(u32 mask, GS_STADIUM_ENTRY out[GS_STADIUM_LIST]);
// The row a chosen entry stands for: the random entry takes the selectable row at the frame counter;
// with none selectable, side 0's home stadium.
int GameSetting_ChooseStadium(int row, u32 mask, s32 frame, int home_team);

// Control modes from the user's options, as the menu opens.
void GameSetting_Setup();
// Writes the menu's choices into the match setting (result <= 0: back, the sides' items restored).
void GameSetting_ResultSetup(int result);
