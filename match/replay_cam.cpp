// Replay cameras. Stub until the camera records are built: the replay shows the match camera as
// it was recorded.
#include "match/replay.h"

void RepCam_AllocWork() {}
void RepCam_Cleanup() {}
void RepCam_InitWork() {}
void RepCam_Exec(u32, s16) {}
