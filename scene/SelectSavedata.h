// The save-slot select: the four user slots of the save file on a 2 x 2 board; a new game (name and
// face, then the tutorial question), load, copy, delete and rename. Entered from the options menu it
// only loads, over the plain menu background instead of the 3D backdrop.
#pragma once
#include "app/savetask.h"
#include "app/task.h"
#include "library/klv_pspr.h"
#include "ui/FaceSelectWindow.h"
#include "ui/NameWindow.h"
#include "ui/SprAnim.h"

struct KLV_TEXCUT;
struct STRUC_LAYOUT;
struct _PDISP;
class cFile;
namespace nw4r { namespace g3d { class AnmScn; } }

namespace SSCB {
namespace MENU_PLATE {
// A part keyed 0 to 3 places that slot's plate and is not drawn.
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU_PLATE
namespace SAVEICON {
// Every callback part places the face panel.
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SAVEICON
}  // namespace SSCB

namespace SELECTSAVEDATA {

// Screen flags.
enum : u16 {
    MSSF_NAMEWIN = 0x0001,
    MSSF_MAIN = 0x0002,
    MSSF_LOAD = 0x0004,
    MSSF_NEWUSER = 0x0008,
    MSSF_TUTORIAL = 0x0010,
    MSSF_CANCEL = 0x0020,
    MSSF_POPUP = 0x0040,
    MSSF_NAMEWIN_IN = 0x0100,
    MSSF_FACEWIN = 0x0200,
    MSSF_CSR_MOVE = 0x0400,
    MSSF_CSR_HIDE = 0x0800,
    MSSF_NO_TUTORIAL = 0x1000,
    MSSF_MASK = 0x2000,
};

enum { POP_CANCEL, POP_NEW, POP_DELETE, POP_DELETE2, POP_LOAD, POP_TUTORIAL, POP_NAME, POP_COPY, POP_COPYERR, POP_NUM };

enum { TEX_FRAME, TEX_1, TEX_FACE, TEX_3, TEX_TITLE, TEX_NEW_NAME, TEX_NEW_FACE, TEX_CHG_NAME, TEX_CHG_FACE,
       TEX_EMBLEM, TEX_NUM = 13 };

struct SLOT {
    s32 x, y;  // plate position; x is -640 until the board places it
    s32 emblem;
    s32 face;
    char name[18];
    u8 no_target;
};

struct DELETE_REQ {
    s32 slot;
    cTASK* caller;
};

struct WORK {
    cTASK* pTask;
    CSprAnim* pBoard;
    SSCB::MENU_PLATE::CSetCallback cbPlate;
    CSprAnim* pFace;
    SSCB::SAVEICON::CSetCallback cbIcon;
    s32 faceX, faceY;
    STRUC_LAYOUT* pLayout;
    u32 layoutRows;
    KLV_TEXCUT* pCutFace;
    s32 cutFaceNum;
    KLV_TEXCUT* pCutEmblem;
    s32 cutEmblemNum;
    cPopup* pPopup;
    cPopup* popup[POP_NUM];
    stNameWindow nameWin;
    stFaceSelectWindow faceWin;
    SAVETASK_SLOT reqDelete;
    SAVETASK_COPY reqCopy;
    SAVETASK_NAME reqName;
    s32 tex[TEX_NUM];
    SLOT slot[4];
    PRIM_SPR plate[9];
    s16 blink;
    s32 wait;
    u16 flags;
    s8 cursor;
    // 3D backdrop
    nw4r::g3d::AnmScn* pCamAnm;
    cFile* pResBuf;   // file 3792 read and unpacked
    void* pResFile;   // the same opened as a 3D resource file (ResFileData)
    _PDISP* pDisp[2];
    PRIM_SPR backdrop;
};

struct TEMP {
    cTASK task;
    u8 loadMode;
};

extern WORK* gpMSSWork;
extern TEMP* gpSelectSavedataTemp;

// The play time as the plate shows it (after the style prefix): the hours padded to the width of
// two full-width-space figures below 10, to two places below 100.
void FormatPlayTime(char* out, int size, int hours, int minutes);
// A message used as a format of one number: the first %d becomes `n`, every other conversion is
// copied as it stands (bounded, always terminated).
void FormatOneNumber(char* out, int size, const char* format, int n);

}  // namespace SELECTSAVEDATA

bool SelectSavedata_IsLoadMode();
void thDataLoad_SelectSavedata();
void Result_SelectSavedata(int phase, void* work);

void MenuSelectSavedata_Init();
void MenuSelectSavedata_Term();
void MenuSelectSavedata_MainTask(int phase, void* work);
void MenuSelectSavedata_Exec();
void MenuSelectSavedata_Draw();
int MenuSelectSavedata_GetResult();
bool MenuSelectSavedata_IsTutorial();
int MenuSelectSavedata_GetSelectedUser();
const char* MenuSelectSavedata_GetNewName();
int MenuSelectSavedata_GetNewFace();

void MenuSelectSavedata_3D_Init();
void MenuSelectSavedata_3D_TopLoop();
void MenuSelectSavedata_3D_Draw();
void MenuSelectSavedata_3D_Term();

namespace SELECTSAVEDATA {
int accept();
int accept_name();
int accept_copy();
void cb_cam_custom();
void Task_Start(int phase, void* work);
void Task_TopLoop(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_ShowCsr(int phase, void* work);
void Task_AskCancel(int phase, void* work);
void Task_AskDelete(int phase, void* work);
void Task_AskDeleteAgain(int phase, void* work);
void Task_AskLoad(int phase, void* work);
void Task_AskNew(int phase, void* work);
void Task_AskTutorial(int phase, void* work);
void Task_AskName(int phase, void* work);
void Task_HideHelpBar(int phase, void* work);
void Task_HideBar(int phase, void* work);
void Task_Loading(int phase, void* work);
void Task_TitleBar_Start(int phase, void* work);
void Task_NewStart(int phase, void* work);
void Task_NameInput_In(int phase, void* work);
void Task_NameInput_Exec(int phase, void* work);
void Task_NameInput_Result_New(int phase, void* work);
void Task_NameInput_Result_Chg(int phase, void* work);
void Task_NameInput_Out(int phase, void* work);
void Task_SelectFace_Start(int phase, void* work);
void Task_SelectFace_Exec(int phase, void* work);
void Task_SelectFace_Result_New(int phase, void* work);
void Task_SelectFace_Result_Chg(int phase, void* work);
void Task_SelectFace_Out(int phase, void* work);
void Task_SavedataDelete_Before(int phase, void* work);
void Task_SavedataDelete_After(int phase, void* work);
void Task_SavedataCopy_Before(int phase, void* work);
void Task_SavedataCopy_After(int phase, void* work);
void Task_SavedataName_Before(int phase, void* work);
void Task_SavedataName_After(int phase, void* work);
void Task_MaskBG(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_AnnCopyStart(int phase, void* work);
void Task_AnnCopyError(int phase, void* work);
void Task_SelectCopy(int phase, void* work);
}  // namespace SELECTSAVEDATA
