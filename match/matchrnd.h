// Match random numbers: every random decision that changes play is drawn here, counted and, in
// an online match, drawn only in frames both consoles execute.
#pragma once
#include "platform/types.h"

// [lo, hi] both inclusive; file and line name the caller in the online log.
s32 _MatchRandomi(long lo, long hi, const char* file = __builtin_FILE(), long line = __builtin_LINE());
f32 _MatchRandomf(float lo, float hi, const char* file = __builtin_FILE(), long line = __builtin_LINE());
void MatchRandomInit();
s32 MatchRandomCount();
// The state of the online draws' generator (both consoles hold the same one).
u64 MatchRandomState();
int MatchCheckCount();

extern s32 rnd_call_count;
extern u32 last_random;
// The online draws' generator: a draw is the high word of the state times MATCH_RND_MUL, then the
// state moves on (xorshift).
constexpr u64 MATCH_RND_MUL = 0x2545F4914F6CDD1Dull;
extern u64 online_rnd_state;
