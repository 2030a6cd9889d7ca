// The club room's 2D layer: loads, icons, arrows, balloon, hint panel and the child-menu dispatch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/ClubroomMenuItem.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_scout.h"
#include "clubroom/clubroom_menu_selIBox.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_change_assist.h"
#include "clubroom/clubroom_menu_selKantoku.h"
#include "clubroom/clubroom_menu_selManager.h"
#include "clubroom/clubroom_menu_syugyo.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "clubroom/clubroom_menu_tokkun.h"
#include "colli/Math.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_pad.h"
#include "clubroom/clubroom_menu_team.h"
#include "clubroom/clubroom_menu_team_companion.h"
#include "menu/MenuKizunaTask.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTrainingTutorial.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

// Runs the room's icons, edge arrows, balloon and hint panel and gives the child menus their turn.
// registLoad and registLoad2 fetch the resources, execute and draw do the frame, and terminate
// gives everything up. The manager's mode number steers it: modes 19 to 34 go to loadRegistMode,
// execMode and drawMode, and meanwhile the icons, edge arrows and balloon are still updated but
// not drawn. Those three are small state machines on a CModeSwitch: a change is asked for through
// lNextMode, and entry work is done while lCount is 0.
constexpr s32 kTexList[ClubroomMenu::kTextures] = {30190, 30184, 30185, 30186, 30187, 30188, 30189, 30193,
                                                   30194, 30195, 30197, 30191, 30343, 30198, 30199, 30200,
                                                   30201, 30202, 30203, 30204, 30205, 30207, 30206, -1};
constexpr int kLayer = 3858;
constexpr int kIconLayer = 3874;
constexpr int kArrowSet = 1833, kActorArrowSet = 964;
constexpr int kFukidashiFiles[3] = {33137, 33138, 33139};

bool wide() { return UtilityKit::isWideMonitor(); }

// A one-shot animation that has ended, or a player without data (nothing to wait for).
bool anm_done(const UtilityKit::CSpriteAnimCtrl& c) {
    const CSprAnim* s = c.getSppAddr();
    // A slot number outside the player's range counts as ended too. Otherwise the balloon could
    // hang in its opening or closing mode when its data is not there.
    if (s == nullptr || !s->HasParts() || c.getAnm() < 0 || c.getAnm() >= s->sSlotNum) return true;
    return c.isAnmEnd();
}

ClubroomManager* room() { return ClubroomManager::getInstance(); }
// Without a manager the mode is -1, which lies outside 19 to 34, so no child menu is run or drawn.
int manager_mode() { return room() != nullptr ? room()->m_mode.lMode : -1; }

// The balloon's icon cell: the callback moves the icon part's texture by whole cells.
class FukidashiCallback : public UtilityKit::CCallBackSpriteAnim {
public:
    const ClubroomMenu* menu = nullptr;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR* prim) override {
        if (menu == nullptr || prim == nullptr || std::strcmp(part->szName, "icon") != 0) return 0;
        // The coordinates carry a factor of 16, as where execute copies a texture cut, so 384 is a
        // cell of 24. A m_cellY of 3 adds 1152 to both v values.
        for (auto& uv : prim->uv) uv[0] = s16(uv[0] + 384 * menu->m_cellX), uv[1] = s16(uv[1] + 384 * menu->m_cellY);
        return 0;
    }
};
FukidashiCallback s_fukidashiCb;

}  // namespace

// ---- the edge arrows' callback, the actor arrow and the hint panel ----

int NSClubroomMenu::stArrowCtrl::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long,
                                                                 long, f32, PRIM_SPR* prim) {
    if (prim == nullptr || part == nullptr) return 0;
    if (alpha < 1.0f) {
        // Scales the alpha the animation gave the part instead of replacing it, so fades inside
        // the animation survive: 128 at half strength becomes 64.
        const u32 a = u32(f32(prim->col >> 24) * colli::Math_Clamp(alpha, 0.0f, 1.0f));
        prim->col = (prim->col & 0x00FFFFFFu) | (a << 24);
    }
    // Left parts move by minus spread and right parts by plus spread. A part with another name
    // keeps dir 0 and its place.
    int dir = 0;
    for (const char* n : {"TL", "ML", "BL"})
        if (std::strcmp(part->szName, n) == 0) dir = -1;
    for (const char* n : {"TR", "MR", "BR"})
        if (std::strcmp(part->szName, n) == 0) dir = 1;
    if (dir != 0)
        for (auto& c : prim->pos) c[0] = s16(c[0] + dir * spread);
    return 0;
}

// All three slots are ended first, so nothing of the previous mode keeps playing. Mode 1 loops
// slot 0, modes 2 and 3 play slots 1 and 2 once, and another value starts nothing.
void NSClubroomMenu::stActorArrow::setMode(int m) {
    if (spp != nullptr)
        for (int s = 0; s < 3; s++) spp->EndSsa(s);
    if (m == 1) ctrl.setAnm(0, true, false);
    else if (m == 2) ctrl.setAnm(1, false, false);
    else if (m == 3) ctrl.setAnm(2, false, false);
    mode = m;
}

// Only the one-shot modes 2 and 3 can be unfinished. The loop and the off state report true, so a
// caller does not wait for an end that never comes.
bool NSClubroomMenu::stActorArrow::isModeEnd() const {
    if (ctrl.isAnmLoop() || (mode != 2 && mode != 3)) return true;
    return anm_done(ctrl);
}

// The layout has to be loaded before this call: with a null lot no sprite is built. The fourth
// sprite lies one layer above the others, and execute keeps its texture cut up to date.
void NSClubroomMenu::stActorCameraInfo::init(int ctl, int layer, int texture) {
    controller = ctl;
    offsetX = wide() ? 100 : 0;
    for (int i = 0; i < 4 && lot != nullptr; i++) {
        PRIM_SPR& p = prim[i];
        std::memset(&p, 0, sizeof p);
        UtilityKit::drawSpriteByLot(&p, &lot[i], i < 3 ? texture : 10, i < 3 ? layer : layer + 1, f32(offsetX), 0.0f,
                                    false, 0);
    }
    mode = 0;
}

// ---- life cycle ----

void ClubroomMenu::initialize() {
    for (s32& t : m_tex) t = -1;
    m_lot[0] = m_lot[1] = nullptr;
    m_texcut = nullptr;
    m_arrowSwitch = {};
    m_arrowSpp = nullptr;
    m_arrowCb = nullptr;
    m_arrowTimer = 0.0f;
    m_actorCameraInfo = {};
    m_actorArrow.mode = 0;
    for (Icon& i : m_icon) i = Icon();
    m_iconSwitch = {};
    m_iconHide = 0.0f, m_iconAlpha = 1.0f;
    m_fukidashiSwitch = {};
    m_nameAlpha = 0.0f;
    m_prevObject = m_curObject = m_nextObject = -1;
    m_name[0] = '\0';
    m_pPopup = nullptr;
    m_bCursorActive = 1;
    m_selectIcon = -1;
    m_bCaptureReady = 0;
    m_childSwitch = {};
    m_loadedChildMode = -1;
    m_clothBGTex = -1, m_clothBGAlpha = 0, m_clothBGOt = 1;
    // These two flags record how far loading has come, and terminate uses them to decide what it
    // has to end.
    m_teamInit = 0, m_loaded = 0;
    m_selCalendar.init(kLayer);
    m_changeRoom.init(kLayer, 3890);
    NSClubroomMenu::ChangeAssistPart().init(3842);
    NSClubroomMenu::SelKantokuPart().init(3840);
    NSClubroomMenu::SelManagerPart().init(3839);
    scout().init(3837);
    itemShop().init(3837);
    m_caravan.init(kLayer, 3938);
    NSClubroomMenu::TaikaiPart().init(1, 3938);
    NSClubroomMenu::SiaiPart().init(1, 3938);
    NSClubroomMenu::TrainingPart().init(3842, 3938);
    NSClubroomMenu::SyugyoPart().init(1, kLayer, 3890);
    itemBox().init(0, kLayer);
    initModeTeamSaveDataRim();
    childMenuSub_StatusTermClr();
}

// First loading stage. The order matters: the texture pages in m_tex come before the hint panel
// and the balloon, which take page numbers from it. m_loaded is set last, once the pointer and the
// bars it stands for have been started.
void ClubroomMenu::registLoad() {
    // 1.
    gwork_setMemoryMode(1);
    // 2.
    MENU_TRAININGTUTORIAL::TrainingTutorial_Init(0, 3890);
    // 3.
    m_lot[0] = LOLoad(30181, &m_lotRows[0]);
    m_lot[1] = LOLoad(30182, &m_lotRows[1]);
    m_texcutNum = u32(TCLoad(30183, &m_texcut, nullptr));
    // An entry of -1 has no file and only gets a page, so an index into m_tex still matches the
    // same index in kTexList.
    for (int i = 0; i < kTextures; i++) m_tex[i] = kTexList[i] >= 0 ? MenuTEXLoad_Alloc(kTexList[i]) : MenuTEX_Alloc(-1);
    // 4.
    m_arrowSpp = new CSprAnim;
    m_arrowSpp->SSA_alloc(1);
    SSALoadSet2(m_arrowSpp, 0, kArrowSet);
    m_arrowCb = new NSClubroomMenu::stArrowCtrl::CSetCallback;
    // Only a wide picture pushes the arrows outward; 0 leaves them where the animation puts them.
    m_arrowCb->spread = wide() ? 1600 : 0;
    m_arrowOt = kLayer;
    // 5.
    m_actorCameraInfo.lot = LOLoad(30208);
    m_actorCameraInfo.cutNum = u32(TCLoad(30426, &m_actorCameraInfo.cut, nullptr));
    m_actorCameraInfo.init(0, kLayer, m_tex[22]);
    // 6.
    m_actorArrow.spp = new CSprAnim;
    m_actorArrow.spp->SSA_alloc(3);
    // Slot s holds the animation that setMode(s + 1) plays, so the file order has to stay in step
    // with the mode numbers.
    for (int s = 0; s < 3; s++) SSALoadSet2(m_actorArrow.spp, s, kActorArrowSet + s);
    m_actorArrow.ctrl.setSppAddr(m_actorArrow.spp);
    m_actorArrow.ctrl.setOt(kLayer);
    m_actorArrow.mode = 0;
    // 7.
    m_fukidashiSpp = new CSprAnim;
    m_fukidashiSpp->SSA_alloc(3);
    for (int s = 0; s < 3; s++) SSALoadSub(m_fukidashiSpp, s, kFukidashiFiles[s]);
    m_fukidashiSpp->SSA_set_DirectUseTextureMax(9);
    m_fukidashiSpp->SSA_set_DirectUseTextureIdx(6, m_tex[0]);
    m_fukidashiSpp->SSA_set_DirectUseTextureIdx(7, m_tex[11]);
    m_fukidashi.setSppAddr(m_fukidashiSpp);
    m_fukidashi.setPos(300, 300);
    m_fukidashi.setOt(kLayer);
    // The callback object is a single static one, so it follows the menu that ran this line last.
    // It needs the menu for m_cellX and m_cellY.
    s_fukidashiCb.menu = this;
    m_fukidashi.setCallBackClass(&s_fukidashiCb);
    m_fukidashiLot = 7;
    // 8.
    for (int i = 0; i < kIcons; i++) {
        m_icon[i] = Icon();
        m_icon[i].lot = i;
        // On a wide screen the first three icons move 100 to the left and the others 100 to the
        // right. drawMenuIcon and chkMenuIconCollision both add this offset.
        m_icon[i].offsetX = wide() ? (i < 3 ? -100 : 100) : 0;
    }
    // Only the next modes are set, so they take effect at the first update: icons sliding in, edge
    // arrows off, balloon idle.
    m_iconSwitch.lNextMode = 0, m_iconSwitch.lCount = 0;
    m_arrowSwitch.lNextMode = 0, m_arrowSwitch.lCount = 0;
    m_fukidashiSwitch.lNextMode = 1, m_fukidashiSwitch.lNextParam = 0;
    // 9.
    MenuCsrPointer_Init(true);
    MenuCsrPointer_Show(0, true);
    // Starts the pointer in the middle of the screen. Only x is converted to layout units; y is
    // passed as it is.
    MenuCsrPointer_Start(0, 4120, UtilityKit::LayoutFromScreenX(UtilityKit::getScreenSizeX() / 2), UtilityKit::getScreenSizeY() / 2);
    TitleBar_Init();
    HelpBar_Init();
    InfoBar_Init();
    InfoBar_setString(0, -1, -1);
    InfoBar_setOt(3907);
    // 10.
    statusWindow();
    wazaWindow();
    initModeTeam(kLayer);
    m_selCalendar.regist();
    m_changeRoom.regist();
    // The loads above run under memory mode 1 and those below under mode 0, so moving a load
    // across this line changes its mode.
    gwork_setMemoryMode(0);
    NSClubroomMenu::TrainingPart().regist();
    itemShop().regist();
    scout().regist();
    m_loaded = 1;
}

// Second loading stage, in four groups. Each group runs with its own load-cache block open, and
// that block is closed before the next one opens, so a load moved to another group would run with
// a different block.
void ClubroomMenu::registLoad2() {
    klvMcbOpen(0x50001);
    m_caravan.regist();
    NSClubroomMenu::SyugyoPart().regist();
    itemBox().regist();
    NSClubroomMenu::TaikaiPart().regist();
    NSClubroomMenu::SiaiPart().regist();
    klvMcbClose();
    klvMcbOpen(0x50002);
    CLUBROOM_TCC_TASK::BstTccTask_Init(kLayer);
    MenuKizunaTask_Init(kLayer, MENU_KZ_SET::MODE_STANDARD, true);
    klvMcbClose();
    klvMcbOpen(0x50003);
    // Built anew in place, so the window starts from its initial values and not from what an
    // earlier visit left there. This has to precede the call that receives its address.
    new (&m_nameWindow) stNameWindow{};
    MenuTeamSettingS_Room_Init(&m_nameWindow);
    // Until this is set, loadRegistMode and execMode ignore mode 23.
    m_teamInit = 1;
    NSClubroomMenu::BstCufTask_Init(kLayer);
    klvMcbClose();
    klvMcbOpen(0x50004);
    NSClubroomMenu::BstCEmbTask_Init(0, kLayer);
    Padmemtask_Init();
    klvMcbClose();
}

// Ends the layer at whatever stage loading reached. The flags guard the shared bars and the team
// group, while the term calls of the other child menus are made whether or not they were ever
// registered.
void ClubroomMenu::terminate() {
    delete m_arrowSpp;
    m_arrowSpp = nullptr;
    delete m_arrowCb;
    m_arrowCb = nullptr;
    // the controllers own their players
    m_actorArrow.ctrl.rel();
    m_actorArrow.spp = nullptr;
    m_fukidashi.rel();
    m_fukidashiSpp = nullptr;
    // With m_popupPool set the popup is not deleted here, only forgotten.
    if (m_pPopup != nullptr && !m_popupPool) delete m_pPopup;
    m_pPopup = nullptr;
    if (m_loaded) {
        MenuCsrPointer_Term();
        TitleBar_Term();
        HelpBar_Term();
        InfoBar_Term();
        MENU_TRAININGTUTORIAL::TrainingTutorial_Term();
    }
    m_selCalendar.term();
    m_changeRoom.term();
    itemShop().term();
    itemBox().term();
    scout().term();
    m_caravan.term();
    NSClubroomMenu::TrainingPart().term();
    NSClubroomMenu::SyugyoPart().term();
    NSClubroomMenu::ChangeAssistPart().term();
    NSClubroomMenu::SelKantokuPart().term();
    NSClubroomMenu::SelManagerPart().term();
    NSClubroomMenu::TaikaiPart().term();
    NSClubroomMenu::SiaiPart().term();
    if (m_teamInit) {
        terminateModeTeam();
        CLUBROOM_TCC_TASK::BstTccTask_Term();
        MenuKizunaTask_Term();
        NSClubroomMenu::BstCufTask_Term();
        NSClubroomMenu::BstCEmbTask_Term();
        Padmemtask_Term();
    }
    // the shared windows last: the organisation ends its use of the special-move window first
    termSharedWindows();
    childMenuSub_StatusTermClr();
    relModeTeamSaveDataRim();
    m_teamInit = 0, m_loaded = 0;
}

// ---- per frame ----

int ClubroomMenu::execute() {
    // 1.
    if (m_pPopup == nullptr && m_bCursorActive) MenuCsrPointer_Exec();
    InfoBar_Exec();
    // 2.
    execMenuIcon();
    execArrow();
    execFukidashi();
    // 3.
    if (m_actorCameraInfo.mode != 0 && m_actorCameraInfo.cut != nullptr) {
        // Asked for each frame, so the button picture follows when the player plugs in or removes
        // an extension.
        const int c = NSClubroomMenu::stActorCameraInfo::cutForExtension(wiiConGetExtension(m_actorCameraInfo.controller));
        // The cast turns a negative cut into a huge number, so this one test rejects both ends of
        // the range.
        if (u32(c) < m_actorCameraInfo.cutNum) {
            const KLV_TEXCUT& k = m_actorCameraInfo.cut[c];
            PRIM_SPR& p = m_actorCameraInfo.prim[3];
            p.uv[0][0] = s16(k.u.get() * 16), p.uv[0][1] = s16(k.v.get() * 16);
            p.uv[1][0] = s16(k.w.get() * 16), p.uv[1][1] = s16(k.h.get() * 16);
        }
    }
    // 4.
    NSClubroomMenu::stActorArrow& aa = m_actorArrow;
    // Once a one-shot has played out the arrow falls back to the loop, doing the same as
    // setMode(1). The update below then already advances the new animation in this frame.
    if (!aa.ctrl.isAnmLoop() && (aa.mode == 2 || aa.mode == 3) && anm_done(aa.ctrl)) {
        if (aa.spp != nullptr)
            for (int s = 0; s < 3; s++) aa.spp->EndSsa(s);
        aa.ctrl.setAnm(0, true, false);
        aa.mode = 1;
    }
    aa.ctrl.update(false);
    // 5.
    MENU_TRAININGTUTORIAL::TrainingTutorial_Exec();
    // 6.
    const int mode = manager_mode();
    // Runs after the icons, arrows and balloon, so a change a child menu makes to their switches
    // shows one frame later. The help and title bars come after it and see its changes in the same
    // frame.
    if (mode >= 19 && mode <= 34) execMode(mode);
    // 7.
    HelpBar_Exec();
    TitleBar_Exec();
    return 0;
}

// The hint panel and the actor arrow are drawn in child modes too, unlike the icons, edge arrows
// and balloon. A popup takes the pointer's place here, just as execute stops moving the pointer
// while one is up.
void ClubroomMenu::draw() {
    // 1.
    const int mode = manager_mode();
    const bool child = mode >= 19 && mode <= 34;
    if (child) drawMode(mode);
    // 2.
    InfoBar_Draw();
    MENU_TRAININGTUTORIAL::TrainingTutorial_Draw();
    // 3.
    if (m_bCaptureReady) UtilityKit::drawSprite_ScreenFit(nullptr, 1, 0x80808080u, m_tex[kCaptureTex]);
    // 4.
    if (m_clothBGAlpha != 0 && m_clothBGTex > 0)
        UtilityKit::drawSprite_ScreenExpand(nullptr, m_clothBGOt, u32(m_clothBGAlpha) << 24 | 0x808080u, m_clothBGTex, false);
    // 5.
    TitleBar_Draw();
    HelpBar_Draw();
    // 6.
    if (!child) {
        drawMenuIcon();
        if (m_arrowSpp != nullptr) m_arrowSpp->Draw();
        drawFukidashi();
    }
    // 7.
    drawActorCameraInfo();
    // 8.
    m_actorArrow.ctrl.draw();
    // 9.
    if (m_pPopup != nullptr) m_pPopup->draw();
    else if (m_bCursorActive) MenuCsrPointer_Draw();
}

// ---- icons ----

void ClubroomMenu::execMenuIcon() {
    m_iconSwitch.update();
    // m_iconHide is 0 with the icons in place and 1 with them away. At 0.08 a call the whole way
    // takes 13 calls; mode 2 hides them at once. The clamp below gives isIconScrollEnd exact ends
    // to compare with.
    if (m_iconSwitch.lMode == 0) m_iconHide -= 0.08f;
    else if (m_iconSwitch.lMode == 1) m_iconHide += 0.08f;
    else if (m_iconSwitch.lMode == 2) m_iconHide = 1.0f;
    m_iconHide = colli::Math_Clamp(m_iconHide, 0.0f, 1.0f);
    const bool changed = m_selectIcon != m_lastSelectIcon;
    // A newly selected icon starts its pulse from the beginning instead of taking over the phase
    // of the last one.
    if (changed) m_iconPulse = 0;
    m_lastSelectIcon = m_selectIcon;
    static constexpr f32 kSlideY[3] = {-160.0f, 0.0f, 160.0f};
    for (int i = 0; i < kIcons; i++) {
        Icon& ic = m_icon[i];
        // The first three icons leave to the left and the others to the right, while i % 3 gives
        // the row. Icon 0 goes up and left; icon 4 goes right and keeps its height.
        ic.slideX = colli::Math_SphereInterpolate(0.0f, i / 3 == 0 ? -160.0f : 160.0f, m_iconHide);
        ic.slideY = colli::Math_SphereInterpolate(0.0f, kSlideY[i % 3], m_iconHide);
        if (i == m_selectIcon) {
            // The angle grows 10 degrees a call and wraps at 180, so s stays between 0 and 1 and
            // one pulse lasts 18 calls.
            const f32 s = std::sin(f32((m_iconPulse * 10) % 180) * 3.14159265f / 180.0f);
            m_iconPulse++;
            // The scale grows by 0.1 until it meets the moving upper limit, on the third call when
            // it starts from 1.0, and then follows that limit between 1.2 and 1.3.
            ic.scale = colli::Math_Clamp(ic.scale + 0.1f, 1.0f, 1.2f + 0.1f * s);
        } else {
            // The limit of 1.2 cuts off the pulse at once. An icon left at 1.3 drops to 1.2 and is
            // back at 1.0 four calls later.
            ic.scale = colli::Math_Clamp(ic.scale - 0.05f, 1.0f, 1.2f);
        }
    }
    m_iconAlpha = colli::Math_Interpolate(1.0f, 0.0f, m_iconHide);
}

// Has an answer only for modes 0 and 1. After the instant hide of mode 2 it stays false, so do not
// wait on it there.
bool ClubroomMenu::isIconScrollEnd() const {
    if (m_iconSwitch.lMode == 0) return m_iconHide <= 0.0f;
    if (m_iconSwitch.lMode == 1) return m_iconHide >= 1.0f;
    return false;
}

// Returns the first icon under the point, or -1. The box uses the same row, offset and slide as
// drawMenuIcon, so it travels with a sliding icon, but it ignores the selection scale. Keep the
// two methods in step.
int ClubroomMenu::chkMenuIconCollision(int x, int y) const {
    ClubroomManager* m = room();
    if (m_lot[0] == nullptr || m == nullptr) return -1;
    x = UtilityKit::LayoutFromScreenX(x);
    for (int i = 0; i < kIcons; i++) {
        const ClubroomManager::IconData* d = ClubroomManager::getIconDataFromIdx(m->m_mapType, i);
        // The same test as in drawMenuIcon: an icon this map does not have is neither drawn nor
        // hit.
        if (d == nullptr || d->sprite < 0 || u32(m_icon[i].lot) >= m_lotRows[0]) continue;
        const STRUC_LAYOUT& l = m_lot[0][m_icon[i].lot];
        const f32 left = f32(l.x.get() + m_icon[i].offsetX) + m_icon[i].slideX, top = f32(l.y.get()) + m_icon[i].slideY;
        if (f32(x) >= left && f32(x) < left + f32(l.dw.get()) && f32(y) >= top && f32(y) < top + f32(l.dh.get())) return i;
    }
    return -1;
}

void ClubroomMenu::drawMenuIcon() {
    ClubroomManager* m = room();
    if (m_lot[0] == nullptr || m == nullptr) return;
    for (int i = 0; i < kIcons; i++) {
        const ClubroomManager::IconData* d = ClubroomManager::getIconDataFromIdx(m->m_mapType, i);
        if (d == nullptr || d->sprite < 0 || u32(m_icon[i].lot) >= m_lotRows[0]) continue;
        const Icon& ic = m_icon[i];
        PRIM_SPR p{};
        UtilityKit::drawSpriteByLot(&p, &m_lot[0][ic.lot], m_tex[d->sprite], kIconLayer, f32(ic.offsetX) + ic.slideX,
                                    ic.slideY, false, 0);
        UtilityKit::setSprite_CenterScale(&p, ic.scale);
        // 128 is full strength here, so a half hidden icon at m_iconAlpha 0.5 gets 64.
        p.col = (p.col & 0x00FFFFFFu) | u32(128.0f * m_iconAlpha) << 24;
        klvSetSprt(&p);
        const int state = m->m_syugyoState;
        // States 1 and 2 choose cuts 0 and 2 for the mark. The mark uses layout row 12, so the
        // table needs more than 12 rows.
        if (d->hint && (state == 1 || state == 2) && m_lotRows[0] > 12 && m_texcut != nullptr) {
            const KLV_TEXCUT& k = m_texcut[state == 1 ? 0 : 2];
            PRIM_SPR h{};
            // p has already been scaled, so the mark hangs on the icon's present corner and moves
            // with the pulse.
            UtilityKit::drawSpriteByLot(&h, &m_lot[0][12], m_tex[12], kIconLayer + 1, f32(p.pos[0][0]), f32(p.pos[0][1]),
                                        false, 0);
            h.uv[0][0] = s16(k.u.get() * 16), h.uv[0][1] = s16(k.v.get() * 16);
            h.uv[1][0] = s16(k.w.get() * 16), h.uv[1][1] = s16(k.h.get() * 16);
            UtilityKit::setSprite_CenterScale(&h, ic.scale);
            klvSetSprt(&h);
        }
    }
}

// ---- edge arrows and pointer at the edges ----

void ClubroomMenu::execArrow() {
    m_arrowSwitch.update();
    // A frame_step of 32 counts as 1, so the fade of 12 units takes 12 such calls and keeps its
    // length in time when the step changes.
    const f32 step = f32(klvwk.frame_step) / 32.0f;
    const bool playing = m_arrowSpp != nullptr && !m_arrowSpp->SlotEnded(0);
    switch (m_arrowSwitch.lMode) {
    case 0:
        if (m_arrowSwitch.lCount == 0) {
            if (m_arrowSpp != nullptr) m_arrowSpp->EndSsa(0);
            m_arrowTimer = 0.0f;
        }
        break;
    case 1:
        // When the arrows are called back during their fade-out the animation still plays. It and
        // the timer are then left alone, and the alpha climbs from where it was instead of jumping
        // to 0.
        if (m_arrowSwitch.lCount == 0 && !playing) {
            if (m_arrowSpp != nullptr && m_arrowSpp->HasParts()) m_arrowSpp->PlaySsa(0, m_arrowOt, 0, 0, 72, m_arrowCb);
            m_arrowTimer = 0.0f;
        }
        m_arrowTimer = std::fmin(12.0f, m_arrowTimer + step);
        break;
    case 2:
        m_arrowTimer -= step;
        // Ending the slot here makes playing false, so a later return to mode 1 starts the
        // animation and the fade from the beginning.
        if (m_arrowTimer <= 0.0f) {
            if (m_arrowSpp != nullptr) m_arrowSpp->EndSsa(0);
            m_arrowTimer = 0.0f;
        }
        break;
    default: break;
    }
    // A timer of 6 gives an alpha of 0.5. In the other modes the callback keeps its last value.
    if (m_arrowCb != nullptr && (m_arrowSwitch.lMode == 1 || m_arrowSwitch.lMode == 2)) m_arrowCb->alpha = m_arrowTimer / 12.0f;
    if (m_arrowSpp != nullptr && m_arrowSpp->HasParts()) m_arrowSpp->Exec(klvwk.frame_step, 0);
}

// Gives the camera pan, from -1 to 1 on each axis, for a pointer inside the 50 wide strip along an
// edge while the pad bit for that side is held. Returns false when both are 0.
bool ClubroomMenu::chkCursorCameraMovePos(f32* px, f32* py) const {
    *px = *py = 0.0f;
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(0, &x, &y);
    const int w = UtilityKit::getScreenSizeX(), h = UtilityKit::getScreenSizeY();
    const auto inside = [](int ax, int ay, int l, int t, int rw, int rh) { return ax >= l && ax < l + rw && ay >= t && ay < t + rh; };
    const auto held = [](u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_HOLD); };
    // The pan grows toward the edge: x = 28 gives -1, x = 53 gives 25 / 50 - 1 = -0.5. An x below
    // 28 falls outside the strip and gives nothing.
    if (inside(x - 28, y - 10, 0, 0, 50, h) && held(0x100)) *px = f32(x - 28) / 50.0f - 1.0f;
    if (inside(x - 28, y - 10, 0, 0, w, 50) && held(0x800)) *py = f32(y - 10) / 50.0f - 1.0f;
    // the pointer's far corner, held on the screen: the pointer stops with it on the far edges (at
    // x = w - 82 on 4:3, at y = h - 56 on both shapes), which still pans right and down
    const int rx = std::min(x + 82, w - 1), ry = std::min(y + 56, h - 1);
    // rx stops at w - 1, so the strongest pan to this side is 49 / 50 = 0.98. On the strip's inner
    // border, at w - 50, it is 0 and counts as no pan.
    if (inside(rx, ry, w - 50, 0, 50, h) && held(0x200)) *px = f32(rx - (w - 50)) / 50.0f;
    if (inside(rx, ry, 0, h - 50, w, 50) && held(0x400)) *py = f32(ry - (h - 50)) / 50.0f;
    return *px != 0.0f || *py != 0.0f;
}

// The clamp comes before the cast, because a value over 1 could leave the range of u8. 0.5 becomes
// 64, and 0 makes draw skip the picture.
void ClubroomMenu::setAlphaChangeClothBG(f32 a) { m_clothBGAlpha = u8(colli::Math_Clamp(a, 0.0f, 1.0f) * 128.0f); }

// ---- the balloon ----

void ClubroomMenu::resetBalloon() {
    m_fukidashiSwitch = {};
    m_fukidashiSwitch.lNextMode = 1;
    m_prevObject = m_curObject = -1;
    // kNone asks for no object at all, whereas -1 in m_nextObject means that no change is asked
    // for. execFukidashi turns kNone into a m_curObject of -1.
    m_nextObject = kNone;
    m_nameAlpha = 0.0f;
}

// Mode 1 waits, 2 opens, 3 shows and 4 closes. m_curObject is the object now pointed at and
// m_prevObject the one the balloon belongs to. Going from object 3 to 5, mode 3 sees the
// difference and asks for 4, mode 4 closes and clears m_prevObject, and mode 1 then finds 5
// against -1 and opens again. With nothing pointed at both are -1 and it stays in mode 1.
void ClubroomMenu::execFukidashi() {
    if (m_nextObject != -1) {
        m_curObject = m_nextObject;
        m_nextObject = -1;
    }
    if (m_curObject == kNone) m_curObject = -1;
    UtilityKit::CModeSwitch& sw = m_fukidashiSwitch;
    sw.update();
    const int mm = manager_mode();
    switch (sw.lMode) {
    case 0: sw.lNextMode = 1; break;
    case 1:
        if (m_curObject != m_prevObject) {
            m_prevObject = m_curObject;
            sw.lNextMode = 2;
            // The room modes 8 and 9 stay silent because drawFukidashi shows no balloon in them
            // either.
            if (mm != 8 && mm != 9) SNDSePlay(190, 128, 128);
        }
        break;
    case 2:
        // Started before the test for its end below, which would otherwise see the previous
        // animation and leave this mode too early.
        if (sw.lCount == 0) m_fukidashi.setAnm(0, false, false);
        m_nameAlpha = 0.0f;
        if (anm_done(m_fukidashi)) sw.lNextMode = 3;
        break;
    case 3:
        if (sw.lCount == 0) {
            m_nameAlpha = 1.0f;
            m_fukidashi.setAnm(1, true, false);
        }
        if (m_curObject != m_prevObject) sw.lNextMode = 4;
        break;
    case 4:
        if (sw.lCount == 0) m_fukidashi.setAnm(2, false, false);
        m_nameAlpha = 0.0f;
        if (anm_done(m_fukidashi)) {
            sw.lNextMode = 1;
            m_prevObject = -1;
        }
        break;
    default: break;
    }
    // Placed anew on each call, since the object may move on the screen. It goes by m_prevObject,
    // so a closing balloon stays with the object it was opened for.
    if (sw.lMode >= 2 && sw.lMode <= 4) placeFukidashi();
    m_fukidashi.update(false);
}

void ClubroomMenu::placeFukidashi() {
    ClubroomManager* m = room();
    const int o = m_prevObject;
    // Emptied first, so each early return below leaves no name and drawFukidashi draws nothing.
    m_name[0] = '\0';
    if (m == nullptr || o < 0) return;
    int x = 0, y = 0;
    const char* name = nullptr;
    if (o < ClubroomManager::kActors) {
        const ClubroomActor* a = m->getActor(o);
        a->getFukidashiPos(&x, &y);
        name = a->getShortName();
        if (o == 16) m_cellX = 0, m_cellY = 3;
        else if (o == 17) m_cellX = 0, m_cellY = 4;
        else {
            const SAVEDATA_PLAYER* p = a->def != nullptr ? Savedata_getPlayerData(a->def->ply_id) : nullptr;
            // The two lowest bits of the record's first word choose the icon row: bit 0 gives row
            // 1, else bit 1 gives row 2, else row 0. A missing record counts as 0.
            const u32 w = p != nullptr ? *reinterpret_cast<const u32*>(p) : 0;
            m_cellX = 0, m_cellY = (w & 1) ? 1 : (w & 2) ? 2 : 0;
        }
    } else {
        const ClubroomItem* it = nullptr;
        f32 raise = 0.0f;
        int msg = -1;
        switch (o) {
        // The season icons run down seven rows to a column, beginning at column 1: season 3 gives
        // cell (1, 3) and season 7 gives cell (2, 0).
        case 1000: it = &m->m_calendar, raise = -0.375f, msg = 2778, m_cellX = (m->m_season + 7) / 7, m_cellY = (m->m_season + 7) % 7; break;
        case 1001: it = &m->m_itemBox, raise = 0.8f, msg = 2783, m_cellX = 1, m_cellY = 4; break;
        case 1002: it = &m->m_uniformRack, raise = -0.25f, msg = 2779, m_cellX = 2, m_cellY = 4; break;
        case 1003: it = &m->m_emblem, raise = 0.1875f, msg = 2780, m_cellX = 0, m_cellY = 5; break;
        case 1004: it = &m->m_signboard, raise = -0.125f, msg = 2781, m_cellX = m->m_roomType == 1 ? 2 : 1, m_cellY = 5; break;
        case 1005: it = &m->m_notePC, raise = 0.25f, msg = 2782, m_cellX = 0, m_cellY = 6; break;
        default:
            // Trophy messages follow the object numbers, so object 2000 takes message 2790 and
            // object 2001 takes 2791.
            if (o >= 2000 && o < 2000 + ClubroomItem::TROPHIES)
                it = &m->m_trophy[o - 2000], raise = 0.8f, msg = o + 790, m_cellX = 2, m_cellY = 3;
            break;
        }
        if (it == nullptr) return;
        const colli::_Vec3D off{0.0f, 0.0f, raise};
        colli::_Vec2D s{};
        it->get2DPos(&s, &off);
        x = int(s.x), y = int(s.y);
        // Pushes the balloon of an object near the top down toward 55, by 30 at most: 40 becomes
        // 55, but 10 only becomes 40. The item box and the trophies are left out.
        if (o != 1001 && o < 2000 && y < 55) y += std::min(55 - y, 30);
        name = MESSGet(1, msg);
    }
    // The balloon (198 wide about its place) stays whole inside the picture: an object near a side
    // of the screen (the calendar at the left wall on 4:3) has it beside it, not cut.
    constexpr int kBalloonHalfW = 99;
    const int left = UtilityKit::LayoutFromScreenX(0), right = UtilityKit::LayoutFromScreenX(UtilityKit::getScreenSizeX());
    x = std::clamp(x, left + kBalloonHalfW, right - kBalloonHalfW);
    m_fukidashi.setPos(x, y);
    // The leading codes keep m_name from being empty even when no name was found, so the balloon
    // itself is still drawn.
    std::snprintf(m_name, sizeof m_name, "#Q10#I1%s", name != nullptr ? name : "");
}

void ClubroomMenu::drawFukidashi() {
    const int mm = manager_mode();
    const int bm = m_fukidashiSwitch.lMode;
    if (bm < 2 || bm > 4 || mm == 8 || mm == 9 || m_name[0] == '\0') return;
    m_fukidashi.draw();
    if (m_lot[0] == nullptr || u32(m_fukidashiLot) >= m_lotRows[0]) return;
    const STRUC_LAYOUT& cell = m_lot[0][m_fukidashiLot];
    const int layer = int(m_fukidashi.getOt()) + 1;
    // m_nameAlpha is 1 only in mode 3, so the name is invisible while the balloon opens or closes.
    // The alpha applies to the text drawn after it and has to be reset below.
    ZENSetCAlpha(u8(128.0f * m_nameAlpha));
    // The measured width comes in sixteenths: 1600 is a width of 100, and the text then starts 50
    // to the left of the balloon's cell.
    const int w = disp_zenf(m_name, ZEN_MEASURE_X, 0, 900) / 16;
    const int x = UtilityKit::PartTextX(int(m_fukidashi.getPosX()) + cell.x.get() + 10) - w / 2;
    const int y = int(m_fukidashi.getPosY()) + cell.y.get() - 60;
    disp_zen_ot(m_name, x, y, 90, layer);
    ZENResCAlpha();
}

void ClubroomMenu::drawActorCameraInfo() {
    NSClubroomMenu::stActorCameraInfo& c = m_actorCameraInfo;
    if (c.mode == 0 || c.lot == nullptr) return;
    for (PRIM_SPR& p : c.prim) klvSetSprt(&p);
    char text[160];
    std::snprintf(text, sizeof text, "#W%s", MESSGet(1, 2812));
    const STRUC_LAYOUT& e = c.lot[4];
    // Row 4 places the text. Its height is turned into a size where 24 stands for 100, so a height
    // of 18 gives 75.
    disp_zen_ot(text, e.x.get() + c.offsetX, e.y.get(), e.dh.get() * 100 / 24, c.prim[3].layer + 1);
}

// ---- child menus ----

void ClubroomMenu::loadRegistMode(int mode) {
    // The team menu is passed over until registLoad2 has set it up. A number that is not listed
    // below loads nothing.
    if (mode == 23) {
        if (m_teamInit) loadRegistModeTeam();
        return;
    }
    if (mode == 19) return loadRegistModeCaravan();
    if (mode == 30) return loadRegistModeCalendar();
    if (mode == 31) return loadRegistModeChangeRoom();
    if (mode == 20) return loadRegistModeTaikai();
    if (mode == 21) return loadRegistModeSiai();
    if (mode == 29) return loadRegistModeSelPlayer();
    if (mode == 33) return loadRegistModeUniform();
    if (mode == 34) return loadRegistModeEmblem();
    if (mode == 22) return loadRegistModeItem();
    if (mode == 32) return loadRegistModeIBox();
    if (mode == 24) return loadRegistModeScout();
    if (mode == 25) return loadRegistModeTokkun();
    if (mode == 26) {
        // The block goes into the queue before the menu's own entries, so the loader thread has it
        // open when it reaches them.
        NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(0x50506);
        return NSClubroomMenu::SyugyoPart().registAsync();
    }
    if (mode == 27) return loadRegistModeSelKantoku();
    if (mode == 28) return loadRegistModeSelManager();
}

void ClubroomMenu::execMode(int mode) {
    ClubroomManager* m = room();
    const bool first = m != nullptr && m->m_mode.lCount == 0;
    // The child menus share this switch. Without the reset on a mode's first frame, a menu would
    // begin at the step where the last one stopped.
    if (first) m_childSwitch = {0, -1, -1, 0, 0, 0};
    if (mode == 23) {
        if (!m_teamInit) return;
        // Only on the first frame, and only past the m_teamInit test, so the start runs once for
        // each visit and not before the set-up.
        if (first) startModeTeam();
        return execModeTeam();
    }
    if (mode == 19) return execModeCaravan();
    if (mode == 30) return execModeSelCalendar();
    if (mode == 31) return execModeChangeRoom();
    if (mode == 20) return execModeTaikai(first);
    if (mode == 21) return execModeSiai(first);
    if (mode == 29) return execModeSelPlayer();
    if (mode == 33) return execModeSelUniform();
    if (mode == 34) {
        execModeSelEmblem();
        return;
    }
    if (mode == 22) {
        execModeItem();
        return;
    }
    if (mode == 32) return execModeSelIBox();
    if (mode == 24) return execModeScout();
    if (mode == 25) return execModeTokkun();
    if (mode == 26) return NSClubroomMenu::WhiteboardMenuExec(m_childSwitch, ClubroomMenuSyugyo::commentWindow(), 0,
                                                              ClubroomMenuSyugyo::run, 10, 10, true);
    if (mode == 27) return execModeSelKantoku();
    if (mode == 28) return execModeSelManager();
}

void ClubroomMenu::loadRegistModeTokkun() {
    // Queued ahead of whatever registAsync adds, so those loads run with this block open.
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(0x50505);
    NSClubroomMenu::TrainingPart().registAsync();
}

void ClubroomMenu::execModeTokkun() {
    const int next = NSClubroomMenu::TrainingPart().execMode(m_childSwitch);
    ClubroomManager* m = room();
    // A negative result means that the menu stays up; otherwise it is the room mode to go to.
    if (next >= 0 && m != nullptr) m->reqMode(next);
}

void ClubroomMenu::drawModeTokkun() { NSClubroomMenu::TrainingPart().draw(); }

// Has a branch for each number from 19 to 34, the range that draw lets through. A new child mode
// needs its branch here, in execMode and in loadRegistMode, and the range tests in execute and
// draw have to include it.
void ClubroomMenu::drawMode(int mode) {
    if (mode == 23) return drawModeTeam();
    if (mode == 29) return drawModeSelPlayer();
    if (mode == 33) return drawModeSelUniform();
    if (mode == 34) return drawModeSelEmblem();
    if (mode == 19) return drawModeCaravan();
    if (mode == 30) return drawModeSelCalendar();
    if (mode == 31) return drawModeChangeRoom();
    if (mode == 20) return drawModeTaikai();
    if (mode == 21) return drawModeSiai();
    if (mode == 22) return drawModeItem();
    if (mode == 32) return drawModeSelIBox();
    if (mode == 24) return drawModeScout();
    if (mode == 25) return drawModeTokkun();
    if (mode == 26) return NSClubroomMenu::SyugyoPart().draw();
    if (mode == 27) return drawModeSelKantoku();
    if (mode == 28) return drawModeSelManager();
}

// ---- the shared windows ----

namespace {
// Both pointers sit outside the class, so all menus share one window of each kind. Null means not
// created yet.
stStatusWindow* s_statusWindow = nullptr;
stHissatsuWazaWindow* s_wazaWindow = nullptr;
}  // namespace

// Creates the window on the first call and returns the same one afterwards. Callers only borrow
// it: termSharedWindows deletes it.
stStatusWindow* ClubroomMenu::statusWindow() {
    if (s_statusWindow == nullptr) {
        s_statusWindow = new stStatusWindow();
        s_statusWindow->init(kLayer, 1);
    }
    return s_statusWindow;
}

stHissatsuWazaWindow* ClubroomMenu::wazaWindow() {
    if (s_wazaWindow == nullptr) {
        s_wazaWindow = new stHissatsuWazaWindow();
        s_wazaWindow->init(kLayer, stHissatsuWazaWindow::TYPE_SINGLE, stHissatsuWazaWindow::RESMODE_ASYNC,
                           stHissatsuWazaWindow::USER_0, stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT,
                           stHissatsuWazaWindow::DEPTH_LIST);
    }
    return s_wazaWindow;
}

// A pointer kept from statusWindow or wazaWindow is dead after this, which is why terminate ends
// the menus first. Setting the pointers to null lets the next visit create new windows, and a
// window that was never created is skipped.
void ClubroomMenu::termSharedWindows() {
    if (s_statusWindow != nullptr) {
        s_statusWindow->term();
        delete s_statusWindow;
        s_statusWindow = nullptr;
    }
    if (s_wazaWindow != nullptr) {
        s_wazaWindow->term();
        delete s_wazaWindow;
        s_wazaWindow = nullptr;
    }
}
