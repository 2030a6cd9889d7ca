// The headless match of the command line (`--match A,B`): sets up a computer-v-computer match
// after the boot's resident load, requests the match program, hashes every match frame's state
// and, at full time, prints the result; it powers off there, or with controllers joined once the
// match program has ended.
#pragma once
#include "platform/types.h"

// Whether the command line asks for a match (--match or --online-match).
bool MatchEntry_Requested();
// --online-match: one frame of the way to the match (login, an open search, the settings of both
// users); the match program is requested at its end. A step that fails or waits a minute of frames
// ends the run.
bool MatchEntry_Online();
void MatchEntry_OnlineStep();
// At the start of the boot: an --online-match run that ends without its result line fails (exit
// 74, said), but for frames that ran out while the match was being played.
void MatchEntry_Boot();
// An --online-match's match ends without a result (WHAT: why). When it ends on a notice that waits
// for a press (`notice`), a headless run without an input script cannot answer it and ends there
// (exit 74); a game that left the match itself plays on (its leave still has to reach the partner).
void MatchEntry_OnlineEnded(const char* what, bool notice);
// After the resident load: checks both teams, or the --online-match team (one not in the table ends
// the run with exit 2, one
// whose data cannot field a side is a fatal data error, exit 70), fills the match
// setting, seeds the library's generator and requests the match program.
void MatchEntry_Start();
// Called by the match program: at the end of its set-up, after each logic frame, at its teardown.
void MatchEntry_Started();
void MatchEntry_Frame();
// The top of a match frame, after the replay's own step.
void MatchEntry_FrameTop();
void MatchEntry_Ended();
// An online match left through its error or time-out dialog: it has no result; the run says so
// in place of the result line and powers off at the end of the program.
void MatchEntry_Abandoned();
// Called by the match manager at full time (the game set starts): the result line is printed; with
// no controller joined the run powers off there, otherwise it plays on to the end of the program.
void MatchEntry_FullTime();
// Called by the match's pause and resume: a traced run says when, with the frame count and the hash.
void MatchEntry_Paused(bool on);
// Called when the result screen opens (match state 12 at half time, 11 at full time): a traced run
// says so, with the frames of a --match run (0 in any other).
void MatchEntry_Result(int state);

// Match frames played since the set-up; whether the match has ended.
s32 MatchEntry_Frames();
// The shoot-out after a drawn match of --match-shootout: its score joins the result line, then the
// run powers off.
void MatchEntry_ShootoutEnded(int goals0, int goals1, int kicks);
// The shoot-out's game set has started; without a person to pass it the run ends there.
void MatchEntry_ShootoutGameSet(int goals0, int goals1, int kicks);
// A --match run waits for its shoot-out.
bool MatchEntry_ShootoutAwaited();
// A traced shoot-out event (--trace): "pk WHAT A B C D".
void MatchEntry_ShootoutTrace(const char* what, int a, int b, int c, int d);
bool MatchEntry_Done();

// FNV-1a 64 over the fixed serialisation of the match state: the match manager's scalars, the core
// of match information, every player's position, move, facing, action, user, team and gauges, the
// ball body's state and last kicker, and the library generator's table.
u64 MatchStateHash();
