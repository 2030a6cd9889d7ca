// The special-move dictionary's data that the match asks: which move the players involved really
// perform.
#pragma once

namespace NS_WAZDT {
// Loads and releases the move-change table (label 40083).
void LoadWazChangeData();
void ReleaseWazChangeData();
// The move that `waza_id` becomes for its performer and up to two partners (-1 none).
int GetChangeWazID(int waza_id, int ply_id, int partner1, int partner2, bool refer);
}  // namespace NS_WAZDT
