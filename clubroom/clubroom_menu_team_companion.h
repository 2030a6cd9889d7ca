// The team companions list: the club team's members in five scrolling rows, two pages of columns
// and thirteen sort orders; a row opens the player's status and the list comes back as it was.
#pragma once
#include "app/savedata.h"
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct STRUC_LAYOUT;

namespace CLUBROOM_TCC_CB {
namespace MENU {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU
namespace M_CHO {
class CSetCallback : public SpriteAnimationCallback {
public:
    explicit CSetCallback(s32 row) : row(row) {}
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 row;
};
}  // namespace M_CHO
}  // namespace CLUBROOM_TCC_CB

namespace CLUBROOM_TCC_TASK {

constexpr int kRows = 5, kTextures = 17;
enum : u8 { F_PAGE = 0x01, F_STATUS = 0x08, F_REOPEN = 0x10, F_ALIVE = 0x80 };

struct BstTccWork {
    cTASK* task;
    u8 flags;
    s16 layer;
    s32 side;
    u8 loading;
    s32 scroll;
    s32 cursor;
    s32 count;
    s32 key[2];  // the basic page's and the parameter page's sort key
    CSprAnim* menu;
    CLUBROOM_TCC_CB::MENU::CSetCallback* menuCb;
    CSprAnim* row[kRows];
    CLUBROOM_TCC_CB::M_CHO::CSetCallback* rowCb[kRows];
    s32 arrowX, arrowY;
    CSprAnim* arrow;
    SV_TEAM_MEMBER list[16];
    s32 tex[kTextures];
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    void (*savedEntry)(void*);  // the shared loader thread's own entry, given back after the faces
};
extern BstTccWork* mpBstTccWork;

void BstTccTask_Init(short layer);
void BstTccTask_RegistLoad();
void BstTccTask_PreExec();
void BstTccTask_Start();
// 1 while the screen runs, 0 once its steps have run out.
int BstTccTask_Exec();
void BstTccTask_Draw();
void BstTccTask_Term();
void Init(short layer);
void Term();
void thTexLoad();

void SortCharaList(int key);
void ChangeSort(int key);
// The comparator of a page's key (page 0 keys 0-5, page 1 keys 0-6).
int (*Comparator(int page, int key))(const void*, const void*);
void DrawCharaParam(int row, int x, int y, int layer);
void DrawSortItem(int x, int y, int layer);
void DrawScrollBar(int x, int y, int layer);

void Task_ResLoad(int phase, void* work);
void Task_Open(int phase, void* work);
void Task_Select(int phase, void* work);
void Task_SortL(int phase, void* work);
void Task_SortR(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_Close(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_Status(int phase, void* work);

}  // namespace CLUBROOM_TCC_TASK
