// The character view window's control, its three part callbacks and its open and close.
#include "ui/CharViewWindow.h"

#include <cstdio>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "clubroom/clubroom.h"
#include "library/klv_pspr.h"
#include "app/master.h"
#include "match/PlayerDef.h"
#include "ui/UtilityKit.h"

namespace {

// Runs a sprite animation panel whose parts call back into the window. init builds the animation
// control and the callback object, reset picks the player and team and restarts the opening, and
// exec moves on from the opening to the shown animation. A part carries an id in its user data,
// and that id picks the callback that writes a name or shifts the emblem's texture coordinates.
// setClose starts the closing, isCloseEnd tells when it has finished, and term frees the control
// and the callback.
constexpr int ssalabel[3] = {1409, 33600, 33601};
constexpr int texid[2] = {32522, 30720};
constexpr int kAtlasColumns = 8;
constexpr int kCellU = 512, kCellV = 528;  // an atlas cell, 1/16 texel

typedef int (*CHARVIEW_CB)(UtilityKit::stSpriteAnimCbPack*, stCharViewWindow*);
const CHARVIEW_CB pCharViewCallBacks[3] = {stCharViewWindow::cbCharView_Window, stCharViewWindow::cbTeamView_Window,
                                           stCharViewWindow::cbTeamEmblem_Window};

// Hands each part's callback id to the window's table, with the window.
class CCharViewCallback : public UtilityKit::CCallBackSpriteAnim {
public:
    explicit CCharViewCallback(stCharViewWindow* w) : win(w) {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override {
        if (ud == nullptr) return 0;
        const s32 id = ud->lRect[0];
        // An id outside 0 to 2 must stop here, because it indexes the callback table below. The
        // pack is a local, so a callback must not keep its pointer.
        if (id < 0 || id >= 3) return 0;
        UtilityKit::stSpriteAnimCbPack pack{part, ud, s32(x), s32(y), alpha, prim, id, 0, 0};
        return pCharViewCallBacks[id](&pack, win);
    }
    stCharViewWindow* win;
};

void draw_name(const char* name, int x, int y, int layer) {
    char text[128];
    std::snprintf(text, sizeof text, "#Q4#I1#R%s", name != nullptr ? name : "");
    disp_zen_ot(text, x, y, 100, layer);
}

// Measures with the same prefix and the same cut at 127 bytes as draw_name, so the width matches
// what is drawn.
int text_width(const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, "#Q4#I1#R%s", name != nullptr ? name : "");
    return disp_zenf(text, ZEN_MEASURE_X, 0, 1000) / 16;
}

}  // namespace

int stCharViewWindow::cbCharView_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w) {
    const PLAYER_DEF* def = w->playerId > 0 ? UtilityKit::getPlayerDefAddrBase(w->playerId) : nullptr;
    const char* name = def != nullptr ? NameTblGet(def->name_no) : "";
    int width = 0;
    if (pack->pPrim != nullptr) width = (pack->pPrim->pos[1][0] - pack->pPrim->pos[0][0]) / 16;
    // Centres the name on the part: with lX 1600 and a primitive 1600 wide, the middle is 100 + 50
    // = 150 pixels, and half the text width comes off after PartTextX has mapped it. Without a
    // primitive the width is 0 and the name centres on lX itself.
    const int x = UtilityKit::PartTextX(pack->lX / 16 + width / 2) - text_width(name) / 2;
    draw_name(name, x, pack->lY / 16, int(w->ot + 1));
    return 1;
}

int stCharViewWindow::cbTeamView_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w) {
    draw_name(g_Savedata_Usr.team_name, UtilityKit::PartTextX(pack->lX / 16), pack->lY / 16,
              int(w->ot + 1));
    return 1;
}

int stCharViewWindow::cbTeamEmblem_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w) {
    PRIM_SPR* p = pack->pPrim;
    // Teams count from 1, cells from 0. Team 11 gives e = 10, column 2 and row 1, so the corners
    // move by 1024 and 528. The shift is added to the part's own coordinates, which therefore have
    // to point at the first cell.
    const int e = w->teamId - 1;
    if (p == nullptr || e < 0) return 0;
    const int du = (e % kAtlasColumns) * kCellU, dv = (e / kAtlasColumns) * kCellV;
    for (int i = 0; i < 4; i++) {
        p->uv[i][0] = s16(p->uv[i][0] + du);
        p->uv[i][1] = s16(p->uv[i][1] + dv);
    }
    return 0;
}

void stCharViewWindow::init(int o, int now) {
    ot = o;
    loadNow = now;
    teamId = playerId = -1;
    texPage[0] = texPage[1] = -1;
    if (now)
        for (int i = 0; i < 2; i++) texPage[i] = MenuTEXLoad_Alloc(texid[i]);
    ctrl = new UtilityKit::CSpriteAnimCtrl;
    CSprAnim* spr = new CSprAnim;
    // The three slots follow the ANM_ values: 0 opens, 1 is shown, 2 closes.
    spr->SSA_alloc(3);
    SSALoadSet2(spr, 0, ssalabel[0]);
    SSALoadSub(spr, 1, ssalabel[1]);
    SSALoadSub(spr, 2, ssalabel[2]);
    ctrl->setSppAddr(spr);
    callback = new CCharViewCallback(this);
    ctrl->setCallBackClass(callback);
    ctrl->setPos(0, 0);
    ctrl->setOt(o);
    ctrl->setAnm(ANM_OPEN, false, false);
}

void stCharViewWindow::asyncRegistLoad() {
    for (int i = 0; i < 2; i++) texPage[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(texid[i], -1);
}

void stCharViewWindow::asyncPreExec() {
    if (ctrl != nullptr && ctrl->getSppAddr() != nullptr) SSATPageMapping(ctrl->getSppAddr());
}

void stCharViewWindow::reset(int player, int team) {
    // Needs init first, since ctrl is used without a test.
    playerId = player;
    teamId = team;
    ctrl->setAnm(ANM_OPEN, false, false);
}

void stCharViewWindow::exec() {
    if (ctrl == nullptr) return;
    // once open, the panel rests on its shown animation
    if (ctrl->getAnm() == ANM_OPEN && ctrl->isAnmEnd()) ctrl->setAnm(ANM_SHOWN, true, false);
    ctrl->update(false);
}

void stCharViewWindow::draw() {
    if (ctrl != nullptr) ctrl->draw();
}

void stCharViewWindow::setClose() { ctrl->setAnm(ANM_CLOSE, false, false); }

bool stCharViewWindow::isCloseEnd() const { return ctrl != nullptr && ctrl->getAnm() == ANM_CLOSE && ctrl->isAnmEnd(); }

void stCharViewWindow::term() {
    if (ctrl != nullptr) {
        // The control goes before the callback it was given. Both pointers are cleared, so a
        // second call does nothing.
        ctrl->rel();
        delete ctrl;
        ctrl = nullptr;
    }
    delete callback;
    callback = nullptr;
}
