// Host input: the one source of controller state per run (live keyboard/mouse/SDL controllers, or
// an input script), fed into the WPAD stand-in at frame boundaries.
#pragma once
#include <istream>
#include <string>
#include "platform/types.h"

union SDL_Event;

// Opens the run's input source from hostOptions(): the script of --input (a malformed line prints
// "game: --input FILE: input script line N: ..." and exits with code 2 before the first frame), else
// live input.
void hostInputInit();

// The longest script line taken (comment included); a longer one is a bad line.
constexpr size_t HOST_INPUT_LINE_MAX = 4096;

// The longest script taken, in bytes.
constexpr size_t HOST_INPUT_SCRIPT_MAX = size_t(16) << 20;

// Reads a script's text from a file or stream, checking each line as it comes: it stops at the
// first bad line, at a line longer than HOST_INPUT_LINE_MAX or once the script passes
// HOST_INPUT_SCRIPT_MAX bytes (false with "input script line N: ..."), so an endless stream never
// fills memory.
bool hostInputReadScript(std::istream& in, std::string* text, std::string* error);

// Parses a script text; false with the message ("input script line N: ...") on the first bad line.
// On success the script replaces the current one.
bool hostInputLoadScript(const std::string& text, std::string* error);

// Frame boundary: applies every script line of frames up to `frame` (or the live state), and
// delivers a pending power request (window closed, SIGINT, SIGTERM).
void hostInputBeginFrame(int frame);
// A console line the program reported: an input script's `after` line waiting for its text hears it.
void hostInputHeard(const char* text);

// The window's event pump hands keyboard, mouse and controller events here.
void hostInputHandleEvent(const SDL_Event& event);

// Window closed or a termination signal: the power callback runs at the next scheduling point.
void hostInputRequestPower();

// A mouse position in a window of ww x wh into the game's 640 x 480 screen, through the picture
// the presenter draws (4:3, or 16:9 with `wide`, as large as fits, centred). False when the
// position is outside the picture.
bool hostInputWindowToScreen(int ww, int wh, bool wide, f32 wx, f32 wy, f32* sx, f32* sy);

// The key map, as printed by --help-keys.
std::string hostInputKeyHelp();

// Back to the start state (tests).
void hostInputReset();
