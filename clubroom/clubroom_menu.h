// The club room's 2D layer: the icon bar, the screen-edge arrows, the actor arrow, the speech
// balloon, the camera hint panel and the pointer over the free room; the child menus it hands
// each frame to, the pop-ups the manager opens, the captured backdrop and the menu cameras.
#pragma once
#include "clubroom/clubroom_menu_caravan.h"
#include "clubroom/clubroom_menu_change_room.h"
#include "clubroom/clubroom_menu_selCalendar.h"
#include "platform/types.h"
#include "ui/NameWindow.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

class cPopup;
class ClubroomManager;
class ClubroomMenuItem;
class ClubroomMenuIBox;
class ClubroomMenuScout;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct stNameWindow;
struct SAVEDATA_RIM;
struct stStatusWindow;
struct stHissatsuWazaWindow;

namespace NSClubroomMenu {

// The screen-edge arrows' part callback: fades the parts and spreads the left and right ones.
struct stArrowCtrl {
    class CSetCallback : public SpriteAnimationCallback {
    public:
        f32 alpha = 1.0f;
        s32 spread = 0;  // 1/16 pixel
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 a,
                             PRIM_SPR* prim) override;
    };
};

// The arrow under the focused character: 1 loops, 2 and 3 play once (a step left or right).
struct stActorArrow {
    UtilityKit::CSpriteAnimCtrl ctrl;
    CSprAnim* spp = nullptr;
    s32 mode = 0;
    void setMode(int m);
    bool isModeEnd() const;
};

// The panel that shows the camera buttons of the controller in use.
struct stActorCameraInfo {
    s32 mode = 0;
    STRUC_LAYOUT* lot = nullptr;
    KLV_TEXCUT* cut = nullptr;
    u32 cutNum = 0;
    PRIM_SPR prim[4] = {};
    s32 controller = 0;
    s32 offsetX = 0;
    void init(int controller, int layer, int texture);
    void setMode(int m) { mode = m; }
    // The cut of the fourth sprite for an extension kind (1 Nunchuk, 2 Classic Controller).
    static int cutForExtension(int ext) { return ext == 1 ? 0 : ext == 2 ? 9 : 3; }
};

}  // namespace NSClubroomMenu

class ClubroomMenu {
public:
    static constexpr int kTextures = 24, kIcons = 6, kCaptureTex = 23;
    static constexpr int kNone = 10000;

    // ---- the layer ----
    void initialize();
    void registLoad();
    void registLoad2();
    int execute();
    void draw();
    void terminate();

    int chkMenuIconCollision(int x, int y) const;
    bool isIconScrollEnd() const;
    bool chkCursorCameraMovePos(f32* px, f32* py) const;
    void setAlphaChangeClothBG(f32 a);
    void resetBalloon();

    // ---- the child menus (modes 19-34) ----
    void loadRegistMode(int mode);
    void execMode(int mode);
    void drawMode(int mode);
    // The stand-in child menu of a mode (null for the team and outside 19-34).

    // ---- pop-ups (first: 0 on the first frame; 0 while open) ----
    int execReturnPopUp(int first);
    int execAskSave(int first);
    int execBraskStartPopUp(int first);
    int execIBoxStartPopUp(int first);
    int execSignboardStartPopUp(int first);
    int execTutoPopup(int first, int topic);
    int execSyugyoEndPopUp(int first);
    int execZukanPopUp(int first);
    // The tutorial pop-up's lines of a topic (up to five, each at most `size` bytes with its zero).
    static int tutoLines(int topic, char (*out)[160], int size);
    // a + b + c joined, bounded by `size` and cut at a character boundary.
    static void joinMessages(char* out, int size, int a, int b, int c);
    cPopup* popup() const { return m_pPopup; }

    // ---- menu camera and screen capture ----
    static void addCameraRot(f32 deg);
    static void addCameraSlideOffSet(f32 side, f32 up);
    static void setMenuCameraCharViewParm(f32 x, f32 y, f32 z, f32 d);
    static void setMenuCameraParm(f32 dist, f32 dz, f32 up);
    static void setMenuCameraParm_ManagerKantoku(f32 k);
    void makeScreeCaptureSprite();
    static void screenCapCallBack(void* menu);
    void endScreeCaptureSprite();
    void freeScreeCaptureSprite();

    // ---- the team hub (mode 23) ----
    static void initModeTeam(int layer);
    static void loadRegistModeTeam();
    // The hub's first frame: every screen's pre-step, the top menu next.
    static void startModeTeam();
    static void execModeTeam();
    static void drawModeTeam();
    static void terminateModeTeam();
    static void initModeTeamSaveDataRim();
    static void relModeTeamSaveDataRim();
    static SAVEDATA_RIM* teamRimData();
    // The hub's sub-mode: 0 top, 1 companions, 2 bonds, 3 and 4 team setting, 5 waiting for the
    // actors, 6 and 7 organisation, 8 customisation, 9 export.
    static int teamSubMode();
    // A sub-mode next; for the team setting (3) the parameter is the entry it opens on.
    static void reqTeamSubMode(int mode, int param = 0);
    // Queues the cloth-change background as the layer's, transparent.
    static void queueClothBG();

    // ---- the player status child menu (player select, mode 29; uniform select, mode 33) ----
    static void loadRegistModeSelPlayer();
    static void execModeSelPlayer();
    static void drawModeSelPlayer();
    static void loadRegistModeUniform();
    static void execModeSelUniform();
    static void drawModeSelUniform();
    // ---- the emblem select (mode 34) ----
    static void loadRegistModeEmblem();
    static int execModeSelEmblem();
    static void drawModeSelEmblem();
    static void childMenuSub_StatusStart(int player, int mode);
    // 1 once the child menu has finished.
    static int childMenuSub_StatusExec();
    static void childMenuSub_StatusDraw();
    // 0 cancelled, 1 and 2 the extra keys.
    static int childMenuSub_StatusGetResult();
    static void childMenuSub_StatusTerm();
    static void childMenuSub_StatusTerm2();
    static void childMenuSub_StatusTermClr();
    // What the status child menu shows now: its mode, zoom, turn and the next voice of the list.
    struct StatusView {
        s32 mode;
        f32 zoom;
        s32 turn;
        s32 voiceNext;
    };
    static StatusView childMenuSub_StatusView();
    // The shared windows the layer lends to its child menus (made on first use).
    static stStatusWindow* statusWindow();
    static stHissatsuWazaWindow* wazaWindow();
    static void termSharedWindows();

    // ---- the calendar (30), the change room (31) and the caravan select (19) ----
    void loadRegistModeCalendar();
    void execModeSelCalendar();
    void drawModeSelCalendar();
    void loadRegistModeChangeRoom();
    void execModeChangeRoom();
    void drawModeChangeRoom();
    void loadRegistModeCaravan();
    void execModeCaravan();
    void drawModeCaravan();
    ClubroomMenuSelCalendar m_selCalendar;
    ClubroomMenuChangeRoom m_changeRoom;
    ClubroomMenuCaravan m_caravan;
    // ---- the item shop (mode 22) ----
    static ClubroomMenuItem& itemShop();
    static void loadRegistModeItem();
    int execModeItem();
    static void drawModeItem();
    // ---- scouting (mode 24) ----
    static ClubroomMenuScout& scout();
    static void loadRegistModeScout();
    void execModeScout();
    static void drawModeScout();
    // ---- the item box (mode 32) ----
    static ClubroomMenuIBox& itemBox();
    static void loadRegistModeIBox();
    void execModeSelIBox();
    static void drawModeSelIBox();
    // ---- the special training (mode 25) ----
    void loadRegistModeTokkun();
    void execModeTokkun();
    void drawModeTokkun();
    // ---- the coach (27) and the manager (28): status card, person's window, change window ----
    void loadRegistModeSelKantoku();
    void loadRegistModeSelManager();
    void execModeSelKantoku();
    void execModeSelManager();
    void drawModeSelKantoku();
    void drawModeSelManager();
    // ---- the tournament (mode 20) and the friendly match (mode 21), held at the whiteboard ----
    static void loadRegistModeTaikai();
    void execModeTaikai(bool first);
    void drawModeTaikai();
    static void loadRegistModeSiai();
    void execModeSiai(bool first);
    void drawModeSiai();

    // ---- members ----
    s32 m_tex[kTextures] = {};
    STRUC_LAYOUT* m_lot[2] = {};
    u32 m_lotRows[2] = {};
    KLV_TEXCUT* m_texcut = nullptr;
    u32 m_texcutNum = 0;
    UtilityKit::CModeSwitch m_arrowSwitch;
    CSprAnim* m_arrowSpp = nullptr;
    NSClubroomMenu::stArrowCtrl::CSetCallback* m_arrowCb = nullptr;
    s32 m_arrowOt = 3858;
    f32 m_arrowTimer = 0.0f;
    NSClubroomMenu::stActorCameraInfo m_actorCameraInfo;
    NSClubroomMenu::stActorArrow m_actorArrow;
    struct Icon {
        s32 lot = 0, offsetX = 0;
        f32 scale = 1.0f, slideX = 0.0f, slideY = 0.0f;
    } m_icon[kIcons];
    UtilityKit::CModeSwitch m_iconSwitch;
    f32 m_iconHide = 0.0f, m_iconAlpha = 1.0f;
    s32 m_lastSelectIcon = -1, m_iconPulse = 0;
    // the balloon
    UtilityKit::CSpriteAnimCtrl m_fukidashi;
    CSprAnim* m_fukidashiSpp = nullptr;
    s32 m_fukidashiLot = 7;
    f32 m_nameAlpha = 0.0f;
    s32 m_cellX = 0, m_cellY = 0;
    UtilityKit::CModeSwitch m_fukidashiSwitch;
    s32 m_prevObject = -1, m_curObject = -1, m_nextObject = -1;
    char m_name[96] = {};
    // the rest
    cPopup* m_pPopup = nullptr;
    u8 m_popupPool = 0;
    u8 m_bCursorActive = 1;
    s32 m_selectIcon = -1;
    u8 m_bCaptureReady = 0;
    UtilityKit::CModeSwitch m_childSwitch;
    s32 m_loadedChildMode = -1;
    s32 m_savedCursorX = 0, m_savedCursorY = 0;
    s32 m_clothBGTex = -1;
    u8 m_clothBGAlpha = 0;
    s32 m_clothBGOt = 1;
    stNameWindow m_nameWindow{};
    u8 m_teamInit = 0, m_loaded = 0;

private:
    void execMenuIcon();
    void drawMenuIcon();
    void execArrow();
    void execFukidashi();
    void placeFukidashi();
    void drawFukidashi();
    void drawActorCameraInfo();
    int runPopup(int first, bool pool, int count, int layer, int cursor, u16 flags, int help,
                 void (*build)(cPopup*, void*), void* arg, int (*result)(int));
};
