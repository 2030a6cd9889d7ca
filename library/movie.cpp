// Movie playback: placeholder until the movie layer is built.
#include "library/movie.h"

bool Movie_IsPlay() { return false; }
// Placeholder until the movie layer is built: nothing plays.
void Movie_Pause() {}
// Placeholder until the movie layer is built: nothing to stop.
int Movie_Stop() { return 1; }
