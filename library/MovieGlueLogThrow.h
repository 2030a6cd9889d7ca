// The two log functions the movie middleware is given.
#pragma once
#include "platform/movie/movie.h"

void MoDebug(MOInstance* instance, const char* text);
// Stops the game: the middleware cannot go on.
void MoError(MOInstance* instance, const char* text);
