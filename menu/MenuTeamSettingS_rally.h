// The rally board the team setting hub shows before each rally game: the three opponents' emblems,
// stamps on the games won, the round labels and the advance to the coming game.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class CSprAnim;
struct KLV_TEXCUT;

namespace RALLY2ND {
namespace SSCB_FRAME {
// The board's parts by key: 100-199 labels, 200-299 emblems, 300-399 stamps of team (key % 100) / 10.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 page[3] = {-1, -1, -1};  // the emblem pages, team by team
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SSCB_FRAME
namespace SSCB_EMBLEM {
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 page = -1;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SSCB_EMBLEM
namespace SSCB_TITLE {
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 cut[2] = {0, 0};
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SSCB_TITLE
}  // namespace RALLY2ND

struct TSS_RALLY_TEAM {
    s32 stampX, stampY, emblemX, emblemY, labelX, labelY;
    s32 advance;  // the running advance animation, -1 none
    s16 labelCut;
    u8 hideStamp, hideEmblem, hideLabel, dimmed;
    RALLY2ND::SSCB_EMBLEM::CSetCallback emblemCb;
    RALLY2ND::SSCB_TITLE::CSetCallback titleCb;
};

struct TSS_RALLY {
    CSprAnim* board;  // 25 slots
    s32 texPage[2];   // sprite set 1790's pictures
    u8 texOwned[2];   // loaded by the board (a page that held the picture stays)
    KLV_TEXCUT* cuts;
    s32 cutNum;
    s32 anmIn, anmLoop, anmOut;
    s32 teamNum;
    s32 rank;
    s32 game;
    s32 wait;
    TSS_RALLY_TEAM team[3];
    RALLY2ND::SSCB_FRAME::CSetCallback frameCb;
};

// Texture slots of the hub holding the opponents' emblems (56-58) and the unrevealed one (59).
constexpr int TSS_RALLY_EMBLEM_SLOT = 56;
constexpr int TSS_RALLY_HIDDEN_EMBLEM = 32523;

// The board's data (game mode 5 only), its emblem pages, its release.
void setup_bst_rally();
void TeamSettingS_RallyTerm();
void TeamSettingS_RallyExec();
void TeamSettingS_RallyDraw();
// The label cut index the board gives team j before any label animation: by rank and game.
int TeamSettingS_RallyLabelCut(int rank, int game, int team);
void Task_RallyEffect_In(int phase, void* work);
void Task_RallyEffect_Next(int phase, void* work);
void Task_RallyEffect_Loop(int phase, void* work);
void Task_RallyEffect_Out(int phase, void* work);
