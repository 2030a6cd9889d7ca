// Save task: the only reader and writer of the save file and its banner, a task-stack state
// machine driven one frame at a time.
#pragma once
#include "app/task.h"
#include "platform/types.h"

class cPopup;

namespace SAVETASK {

// Work flags.
enum : u16 {
    SF_FILE = 0x0001,
    SF_BANNER = 0x0002,
    SF_DATAMANAGER = 0x0004,
    SF_NOSAVE = 0x0008,
    SF_SAVING = 0x0020,
    SF_BROKEN_SHOWN = 0x0040,
    SF_BOOT = 0x0080,
    SF_RUN = 0x0100,
    SF_POPUP_INPUT = 0x0200,
    SF_PAUSE = 0x0400,  // the error popup holds the library's logic pause
    SF_HOLDOFF = 0x8000,
};

// Prepared popups.
enum { POP_CREATING, POP_ASKCREATE, POP_CONTINUE, POP_NOBLOCKS, POP_NOFILES, POP_CHECKFAIL, POP_DELETING,
       POP_CHECKING, POP_BROKEN, POP_ERROR, POP_NUM };

struct LEND {
    void* buffer;
    s32 kind;  // 0 free, 1 game allocator, 2 load-cache buffer
};

struct WORK {
    cTASK* task;
    cPopup* popup;
    cPopup* pop[POP_NUM];
    void* banner;
    s32 cb_result;
    s32 cb_count;
    u32 file_size;
    u32 written;
    s32 wait;
    s32 holdoff;
    s8 del_step;
    u16 flags;
    s32 lend_num;
    u32 lend_space;
    LEND lend[4];
    s32 err_msg;      // the message of Task_Error
    cPopup* bonus;    // the bonus popup being shown
    s32 exec_frame;   // library frame of the last Exec
    u32 load_count;   // bytes the load read (kNoCount when the read itself failed)
    s8 create_step;   // position inside Task_Create
    u8 help;          // the help bar was started for the current popup
};
extern WORK* mpSaveWork;

void Init();
int Exec();
// The third frame hook's turn: while the error popup holds the logic pause, the hooks that drive
// the entry points do not run, so the save task runs from here (at most once a frame).
void ExecUnderPause();
bool IsSaving();
void callback(long result);
void* cb_MemGet(u32 size);
void cb_MemFree(void* p);

void Task_CheckFlash(int phase, void* work);
void Task_ChkFile(int phase, void* work);
void Task_ChkBanner(int phase, void* work);
void Task_ChkBannerSize(int phase, void* work);
void Task_Load(int phase, void* work);
void Task_ChkFree(int phase, void* work);
void Task_AskCreate(int phase, void* work);
void Task_AskContinue(int phase, void* work);
void Task_Create(int phase, void* work);
void Task_Save(int phase, void* work);
void Task_CreateBanner(int phase, void* work);
void Task_SaveBanner(int phase, void* work);
void Task_Delete(int phase, void* work);
void Task_Broken(int phase, void* work);
void Task_DeleteExec(int phase, void* work);
void Task_Error(int phase, void* work);
void Task_HidePopup(int phase, void* work);
void Task_CheckRondales(int phase, void* work);
void Task_AskBonus(int phase, void* work);
void Task_AnnBonus(int phase, void* work);
void Task_AnnBonusCancel(int phase, void* work);
void Task_LoopSub(int phase, void* work);
void Task_Loop(int phase, void* work);

}  // namespace SAVETASK

// The save and banner file names (relative to the game's home directory in flash memory).
extern const char* const g_SaveFileName;
extern const char* const g_BannerFileName;
// Folder names of the two earlier titles, and whether the boot search found them.
extern bool g_bFindRondalesFolder;
extern bool g_bFindTorvaneFolder;
void enum_NANDDir(const char* path);
void Savetask_EnumEarlierTitles();

void Savetask_Init();
void Savetask_MainTask_1st(int phase, void* work);
void Savetask_StartSaveOneTime(int phase, void* work);
void Savetask_Copy(int phase, void* work);
void Savetask_Delete(int phase, void* work);
void Savetask_Name(int phase, void* work);
void Savetask_StartAutosave();
int Savetask_IsExecSave();

struct SAVETASK_COPY {
    s32 src, dst;
    cTASK* caller;
};
struct SAVETASK_SLOT {
    s32 slot;
    cTASK* caller;
};
struct SAVETASK_NAME {
    s32 slot;
    s32 face;
    char name[24];
    cTASK* caller;
};

// The failed autosave writes again at the next request.
void Savedata_MarkAutosaveFailed();
