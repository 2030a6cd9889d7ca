// The main menu: the hub between the modes. Six icons stand in a 3D scene; the user points at one
// with controller 0's pointer and decides; the menu writes the game mode and chooses the next
// program. Back to the title through a question that saves first.
#pragma once
#include "library/klv_pspr.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"
#include "ui/MenuTypes.h"

class cTASK;
class cPopup;
class cFile;
struct STRUC_LAYOUT;
struct _PDISP;
struct _PWORK;

namespace MENUMAINMENU {

constexpr int ICONS = 6;

struct ICON_ROW {
    s32 item;
    s32 model;
    s32 info;      // info-bar message
    const char* node;
    s32 lytHit;    // layout entry of the pointer's rectangle
};
extern const ICON_ROW g_iconTable[ICONS];

// The icon's own node "model": its transform is replaced by translation times a rotation about Y.
struct ICON_NODE {
    class ScnMdlCallback : public nw4r::g3d::ICalcWorldCallback {
    public:
        void ExecCallbackA(nw4r::g3d::ChrAnmResult* result, nw4r::g3d::ResMdl mdl,
                           nw4r::g3d::FuncObjCalcWorld* fobj) override;
        virtual void ExecCallbackB() {}
        virtual void ExecCallbackC() {}
        f32 trans[3] = {0.0f, 0.0f, 0.0f};
        f32 angle = 0.0f;
        s32 nodeId = -1;  // the node replaced, -1 none
    };
};

constexpr int ICON_CLR_ANMS = 4;  // still, lifting, lit, falling

struct ICON {
    s32 x0, y0, x1, y1;  // hit rectangle, screen pixels
    f32 lift;            // lift height
    f32 liftCount;
    s32 spin;            // step units
    _PWORK* actor;
    nw4r::g3d::AnmObj* clr[ICON_CLR_ANMS];  // the colour animations that bound, null the others
    ICON_NODE::ScnMdlCallback node;
    s32 carrier;  // the carrier node of the position display, -1 unattached
    s8 state;
    s8 prevState;
    s8 liftDir;
    s8 anmEnded;  // the actor's current animation has ended (set by the scene, or at once without one)
};

struct WORK {
    cTASK* pTask;
    cPopup* pPopup;      // the one being drawn
    cPopup* pAskTitle;
    cPopup* pAnnWiFi;
    nw4r::g3d::AnmScn* pScnAnm;
    s32 pointed;
    s32 decided;
    s32 item;
    s32 voiceCount;
    s8 voicePlayed;
    cFile* pFile;        // file 3792 as read and unpacked
    void* pResFile;      // the same opened as a 3D resource file (ResFileData)
    _PDISP* pBg[2];
    _PDISP* pPos;
    PRIM_SPR band;
    ICON icon[ICONS];
    PRIM_SPR label;
    STRUC_LAYOUT* pLayout;
    u32 layoutRows;
    f32 camOfs[3];
    f32 camLimit[6];  // push speed, return speed, extents top, bottom, left, right
    f32 camVel[2];
    f32 camYaw;
    s8 returning;
    s8 popupShown;
};

extern WORK* gpMainMenu_Work;
extern cPoint g_pntLastCsr;

void cb_cam_custom();
// The 3D scene: read (loader thread), built (set-up), its icons placed on their carrier nodes
// (every frame) and released (end).
void scene_load();
void scene_build();
void scene_place();
void scene_release();
void cam_exec(bool input);
void exec_icon();

void Task_Loop(int phase, void* work);
void Task_IconDecide(int phase, void* work);
void Task_AskTitle(int phase, void* work);
void Task_AnnWiFi(int phase, void* work);
void Task_WiFiFinish(int phase, void* work);
void Task_Save(int phase, void* work);

// The row whose rectangle holds (x, y) (x0 <= x < x1, y0 <= y < y1; the first wins), -1 none.
int hit_icon(int x, int y);

}  // namespace MENUMAINMENU

void MenuMainMenu_Init();
void MenuMainMenu_PreMain();
int MenuMainMenu_Exec();
void MenuMainMenu_Draw();
void MenuMainMenu_Term();
int MenuMainMenu_getItem();
