// The match characters: the 22 players created from the side lists and put on their kick-off
// positions.
#pragma once
#include "platform/types.h"

struct _PWORK;
struct PLAYER_DEF;

// Creates the side's starters in pwk (home 1: side 0 in slots 2-12; home 0: side 1 in 13-23).
void EntryTeam(int team, s8 home);
// Fills one match character from a definition.
_PWORK* CreateMatchPlayer(_PWORK* pw, const PLAYER_DEF* def, int side, s8 home);
// Puts a side's 11 characters on their kick-off positions, facing the other end.
void DisposeTeam(s8 home, s8 own_end);
