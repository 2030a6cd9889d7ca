// The main menu: the hub between the modes. Six icons stand in a 3D scene; the user points at one
// with controller 0's pointer and decides; the menu writes the game mode and chooses the next
// program. Back to the title through a question that saves first.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/MenuTypes.h"

class cTASK;
class cPopup;
struct STRUC_LAYOUT;
struct _PDISP;
struct _PWORK;
namespace nw4r { namespace g3d { class AnmScn; } }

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

// The carrier node's transform: translation times a rotation about Y.
struct ICON_NODE {
    f32 trans[3];
    f32 angle;
};

struct ICON {
    s32 x0, y0, x1, y1;  // hit rectangle, screen pixels
    f32 lift;            // lift height
    f32 liftCount;
    s32 spin;            // step units
    _PWORK* actor;
    ICON_NODE node;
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
    void* pResFile;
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
