// Match voices: the line a situation asks for, the fixed pairs of characters who answer each other,
// and the voice channel it plays on.
#pragma once

struct _PWORK;

// Writes the voice type of a situation for p into *type (-1 no voice) and returns the player who
// speaks it (p, or a team-mate for the answered lines).
_PWORK* select_voice_type(_PWORK* p, int situation, _PWORK* other, int* type);

// A chance of n percent, drawn as the voices draw it: the library generator offline, the lock-step
// frame counter online (the generator is left alone then).
bool voice_chance(int n);
