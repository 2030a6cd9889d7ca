// Replay scene analysis. Until the scenes of the ring are marked (dribbles, passes, tackles, shots,
// set plays, special moves), the whole ring is one scene shown from its first frame to its last.
#include "match/replay.h"

void RepScene_AllocWork() {}
void RepScene_Cleanup() {}
void RepScene_InitWork() {}
void RepScene_Analysis() {}

// The one scene ends once the clock rests on the last frame.
void RepScene_Exec() {
    ReplayWork* w = Replay_GetWork();
    if (w == nullptr || (w->flags & (RF_START | RF_CANCEL))) return;
    if (w->curIndex == w->endIndex) w->flags |= RF_CANCEL;
}

int RepScene_GetStartFrame() {
    const ReplayWork* w = Replay_GetWork();
    return w != nullptr ? w->curIndex : 0;
}

// Stub: no goal scene is marked yet.
bool RepScene_IsGoalScene() { return false; }
// Stub: no blocking nodes are hidden yet.
void RepScene_CameraHideExec() {}
void RepScene_HideNode(bool) {}
