// The frames --draw-log names (the game prints what each of them queues to be drawn), and those
// --draw-log-after names by a console line (a frame counted from the one after the line's).
#pragma once

// Some frame is asked for, or may be once its line is printed.
bool hostDrawLogOn();
// Frame `frame` is asked for.
bool hostDrawLogWanted(int frame);
// A console line printed (from any thread): the frames waiting for a text it holds are fixed.
void hostDrawLogHeard(const char* text);
