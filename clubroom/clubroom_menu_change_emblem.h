// The emblem change: a grid of every emblem, four columns and four visible rows, beside the team's
// large emblem; an owned one becomes the team's at once.
#pragma once
#include "app/task.h"
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace CLUBROOM_CEMB_CB {
namespace WINDOW {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace WINDOW
namespace EMBLEM_LL {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 page = -1;
};
}  // namespace EMBLEM_LL
}  // namespace CLUBROOM_CEMB_CB

namespace CLUBROOM_CEMB_TASK {

constexpr int kTextures = 10, kEntries = 56, kCols = 4, kVisibleRows = 4;
enum : u8 { F_ALIVE = 0x01, F_LIST = 0x10 };

struct CEMB_LIST_ITEM {
    s32 emblem;
    const char* name;
    u8 owned;
};

struct CEMB_WORK {
    s32 user;
    cTASK task;
    u8 flags;
    s16 layer;
    CSprAnim* window;
    CLUBROOM_CEMB_CB::WINDOW::CSetCallback* windowCb;
    CSprAnim* emblem;
    CSprAnim* emblemChange;
    CLUBROOM_CEMB_CB::EMBLEM_LL::CSetCallback* emblemCb;
    s32 tex[kTextures + 1];  // the last the large emblem's page
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    KLV_TEXCUT* cut;
    s32 cutNum;
    CEMB_LIST_ITEM list[kEntries];
    s32 count;
    s32 selected;
    s32 cursor;
    s32 scroll;
    s16 opening;
    s32 thumb;  // the scroll thumb's y offset
};
extern CEMB_WORK* mpCEmbTccWork;

void Init(int user, short layer);
void PreExec();
void Term();
void CreateEmblemList();
void PlaceThumb();
void Accept(int user);
void DrawEmblemList(int x, int y, int layer);

void Task_EmblemLoad(int phase, void* work);
void Task_Open(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_Close(int phase, void* work);

}  // namespace CLUBROOM_CEMB_TASK
