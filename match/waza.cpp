// Special-move and goal cut-scene loaders: placeholders until the presentation is built.
#include "match/waza.h"

void WAZRegistExec() {}
void WAZCamCustm() {}
void GoalDirect_RegistExec() {}
int WAZIsCorvalen(int) { return 0; }  // placeholder until the move data is built

// Placeholders until the match interface and the special-move scenes exist: nothing to free.
void match_gui_term(int) {}
void WAZMemCleanup() {}

nw4r::g3d::KlvScnMdl* WAZCreateMdlSub(void*, int, bool, bool, void*) { return nullptr; }  // placeholder: no scenes yet
// Placeholders until the presentation and the contests are built: no cut-scene, no range, the
// contest a draw.
void GoalDirect_Exec() {}
void GoalDirect_Release() {}
float WAZGetOutputRange(long) { return 0.0f; }
int waza_off_vs_def(_PWORK*, long, _PWORK*, long) { return 0; }
#include "match/PlayerDef.h"

// Placeholders until the special-move scenes are built: a move is available when the player owns
// it; no union move is formed.
bool WAZChkAvailable(int side, int ply_id, int move, bool) {
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(ply_id, side);
    if (d == nullptr || move <= 0) return false;
    for (int k = 0; k < 4; k++)
        for (int s = 0; s < 4; s++)
            if (d->waza[k][s] == move) return true;
    return false;
}
int WAZGetUnited(int, int, bool) { return 0; }

// Placeholders until the special-move scenes are built: nothing is loaded and no scene starts.
void NS_WAZDT::LoadWazChangeData() {}
void NS_WAZDT::ReleaseWazChangeData() {}
void WAZRegistLip() {}
void WAZTermLip() {}
void WAZMemAlloc() {}
void WAZMemFree() {}
void WAZExec() {}
bool waza_start() { return false; }
void waza_end() {}
void MM_stepAvatarShootSceneTimer() {}
bool MM_chkAvatarShootSceneTimerRenda() { return false; }
void ctrl_avatar_renda() {}
void GoalDirect_Init() {}
void GoalDirect_Term() {}

GOALDIRECT_LOG goaldirect_log;

// Placeholder until the goal cut-scene exists: keeps the request, nothing is shown.
void GoalDirect_Start(int perf, const int* ids, int side) {
    goaldirect_log = GOALDIRECT_LOG{goaldirect_log.num + 1, perf, {ids[0], ids[1], ids[2], ids[3]}, side};
}
