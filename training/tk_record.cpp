// The training records in the user's save: a best-five table per game and player-count class with
// new-entry marks, and the medals won per game and class.
#include <cstring>

#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "training/tkSubCls.h"
#include "training/training.h"

namespace {

constexpr int kDefaultWord = 307;  // seven words per entry, game then class then entry
constexpr int kMarkFlag = 3391;    // new-entry marks, 20 per game, 5 per class

// Game index 3 times a run: lower is better.
bool better(int game, s32 a, s32 b) { return game == 3 ? a < b : a > b; }

}  // namespace

SV_TR_RECORD* trRecordTable(int game, int cls) {
    if (game < 0 || game >= TR_RECORD_GAMES || cls < 1 || cls > 4) return nullptr;
    return g_Savedata_Usr.tr_record[game][cls - 1];
}

int trRecordMarkFlag(int game, int cls, int entry) { return kMarkFlag + 20 * game + 5 * (cls - 1) + entry; }

void trRecordSetMedal(int game, int cls, int rank) {
    if (game < 0 || game >= TR_RECORD_GAMES || cls < 1 || cls > 4 || rank < 0 || rank > 3) return;
    g_Savedata_Usr.tr_medal[cls - 1][game] = u8(g_Savedata_Usr.tr_medal[cls - 1][game] | (1u << (3 - rank)));
}

void training_score_init() {
    int w = kDefaultWord;
    for (auto& game : g_Savedata_Usr.tr_record)
        for (auto& table : game)
            for (SV_TR_RECORD& e : table) {
                e.score = s32(s16(GameParam(w)));
                e.grade = s16(GameParam(w + 1));
                e.team = s16(GameParam(w + 2));
                for (int k = 0; k < 4; k++) e.player[k] = s16(GameParam(w + 3 + k));
                w += 7;
            }
}

bool trRecordEnter(int game, int cls, s32 score, const SV_TR_RECORD& entry) {
    SV_TR_RECORD* t = trRecordTable(game, cls);
    if (t == nullptr) return false;
    // 1.-2.
    int k = 0;
    while (k < TR_RECORD_ENTRIES && better(game, t[k].score, score)) k++;
    if (k == TR_RECORD_ENTRIES) return false;
    const bool best = k == 0 && better(game, score, t[0].score);
    // 3.
    for (int i = TR_RECORD_ENTRIES - 1; i > k; i--) t[i] = t[i - 1];
    t[k] = entry;
    t[k].score = score;
    // 4. the marks move with their entries
    for (int i = TR_RECORD_ENTRIES - 1; i >= k; i--) {
        if (!Savedata_ChkFlag(trRecordMarkFlag(game, cls, i))) continue;
        Savedata_SetFlag(trRecordMarkFlag(game, cls, i), false);
        if (i < TR_RECORD_ENTRIES - 1) Savedata_SetFlag(trRecordMarkFlag(game, cls, i + 1), true);
    }
    Savedata_SetFlag(trRecordMarkFlag(game, cls, k), true);
    // 5.
    return best;
}

bool tkSubCls::tkRegScore(int score) {
    SV_TR_RECORD e{};
    e.grade = s16(4 - result_rank);
    e.team = s16(match_setting.team[0].base_team_id);
    for (int k = 0; k < 4; k++) e.player[k] = s16(k < ply_num ? chr_id[k] : 0);
    return trRecordEnter(game, ply_class, score, e);
}
