// Host input: the one source of controller state per run (live keyboard/mouse/SDL controllers, or
// an input script), fed into the WPAD stand-in at frame boundaries.
#pragma once
#include <string>
#include "platform/types.h"

union SDL_Event;

// Opens the run's input source from hostOptions(): the script of --input (a malformed line prints
// "input script line N: ..." and exits with code 2 before the first frame), else live input.
void hostInputInit();

// Parses a script text; false with the message ("input script line N: ...") on the first bad line.
// On success the script replaces the current one.
bool hostInputLoadScript(const std::string& text, std::string* error);

// Frame boundary: applies every script line of frames up to `frame` (or the live state), and
// delivers a pending power request (window closed, SIGINT, SIGTERM).
void hostInputBeginFrame(int frame);

// The window's event pump hands keyboard, mouse and controller events here.
void hostInputHandleEvent(const SDL_Event& event);

// Window closed or a termination signal: the power callback runs at the next scheduling point.
void hostInputRequestPower();

// The key map, as printed by --help-keys.
std::string hostInputKeyHelp();

// Back to the start state (tests).
void hostInputReset();
