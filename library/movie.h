// Movie playback: full-screen movies through the movie middleware, opened and decoded on a worker
// thread, drawn by the post-effect hook, their sound fed to the audio interface.
#pragma once
#include "platform/types.h"

int Movie_Init();
int Movie_Cleanup();
void Movie_Play(const char* path);
void Movie_Exec();
int Movie_Stop();
void Movie_Pause();
bool Movie_IsPlay();
int Movie_GetMovieSize(u32* w, u32* h);
int Movie_GetFrame(u32* frame);
void Movie_SetPlaySpeed(float speed);
float Movie_GetPlaySpeed();
void Movie_SetDrawArea(float x, float y, float w, float h);
// The post-effect hook while a movie plays: the planes under the mutex, drawn by Movie_DrawPlanes
// (I8 texture tiles, as the middleware hands them out) over the draw rectangle.
void Movie_Draw();
void Movie_DrawPlanes(u8* yPlane, u8* uPlane, u8* vPlane, u32 videoWidth, u32 videoHeight);
