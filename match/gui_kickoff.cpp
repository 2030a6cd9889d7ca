// The kick-off display: the match manager plays it at a kick-off and waits until it has ended.
// Its parts name a side; in the second half and its extra-time counterpart the teams have changed
// ends, so the same part shows the other team.
#include "match/gui_kickoff.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"

namespace KICKOFF {

WORK* gpKickoff_Work;

namespace {
constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr int SPRITE_SET = 1450;
constexpr s16 OT_KICKOFF = 0x1017;
constexpr int MSG_KICKOFF = 24;
constexpr int NAME_SIZE = 75;

int shown_side(s32 side) {
    const bool swapped = match_mgr.period == 1 || match_mgr.period == 3;
    return swapped ? 1 - side : side;
}

void draw_name(int side, long x, long y, const PRIM_SPR* prim) {
    char text[256];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, MSG_KICKOFF), match_setting.team[side].team_name);
    const int w = (prim->pos[3][0] - prim->pos[0][0]) / 16;
    ZENSetOT(prim->layer);
    ZENSetCAlpha(u8(prim->col >> 24));
    disp_zenRect(text, GUI::PartTextX(int(x / 16)), int(y / 16), w, NAME_SIZE);
    ZENResCAlpha();
}

bool playing() {
    if (gpKickoff_Work == nullptr) return false;
    const u32 f = gpKickoff_Work->player->SlotFlags(0);
    return f != 0 && !(f & SSA_END);
}
}  // namespace

CSetCallback::~CSetCallback() {}

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 1;
    const int side = shown_side(ud->lRect[2] != 0 ? 1 : 0);
    switch (ud->lRect[0]) {
    case CB_EMBLEM:
        prim->tex = s16(side == 0 ? GUI_TEX_EMBLEM0 : GUI_TEX_EMBLEM1);
        return 0;
    case CB_NAME:
        draw_name(side, x, y, prim);
        return 1;
    default:
        return 1;
    }
}

void Init() {
    auto* w = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 4, WORK_AREA, WORK_TAG));
    void* p = MEMAlloc(sizeof(CSprAnim), 4, WORK_AREA, WORK_TAG);
    void* cb = MEMAlloc(sizeof(CSetCallback), 4, WORK_AREA, WORK_TAG);
    if (w == nullptr || p == nullptr || cb == nullptr) return;
    w->player = new (p) CSprAnim;
    w->callback = new (cb) CSetCallback;
    w->player->SSA_alloc(1);
    SSALoadSet2(w->player, 0, SPRITE_SET);
    gpKickoff_Work = w;
}

void Exec(int step) {
    if (gpKickoff_Work != nullptr) gpKickoff_Work->player->Exec(step, 0);
}

void Draw() {
    if (gpKickoff_Work != nullptr) gpKickoff_Work->player->Draw();
}

void Forget() { gpKickoff_Work = nullptr; }

}  // namespace KICKOFF

void match_gui_kickoff_start() {
    using namespace KICKOFF;
    if (gpKickoff_Work == nullptr) return;
    gpKickoff_Work->player->PlaySsa(0, OT_KICKOFF, 0, 0, SSA_WIDE, gpKickoff_Work->callback);
}

// Neither advances nor draws: the GUI frame does.
int match_gui_kickoff_exec() { return KICKOFF::playing() ? 1 : 0; }
