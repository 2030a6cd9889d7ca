// Presentation of frame buffers: an SDL2 window or nothing (headless), screenshots as PNG and
// the run's frame counter.
#pragma once
#include <string>
#include "platform/types.h"

// Opens the window unless --headless (or no display, which turns the run headless and onto the
// virtual clock). A headless run without --frames plays 1800 frames and writes a screenshot
// every 300 frames to ./shots/. Call once, after hostParseOptions and before OSInit.
void hostPresentOpen();
void hostPresentClose();
bool hostPresentIsHeadless();

// A frame buffer flushed to the video interface (null or black: a black picture). Frames are
// numbered from the first flush after start-up (0); the start-up flush itself is not counted.
// Writes the requested screenshots, raises the power request of --frames, pumps window events.
void hostPresentFrame(const void* xfb, u32 width, u32 xfbHeight, bool black);

// Index of the frame being built (the number of frames flushed so far).
int hostFrame();

// Writes packed RGB8 as a PNG. False when it cannot: the reason in *why, or on stderr without it.
bool hostWritePng(const std::string& path, const u8* rgb, u32 width, u32 height, std::string* why = nullptr);

// The end of a run: false, said on stderr, when a --shot asks for a frame the run never presented.
bool hostPresentCheckShots();

// Back to the start state (tests).
void hostPresentReset();
