// Ranking list: the ranking refreshed, then the top list and the list around the player, four rows
// at a time, with the cursor on the own row and a details panel for the row under it.
#pragma once
#include "app/file.h"
#include "app/savedata.h"
#include "app/task.h"
#include "ui/SprAnim.h"

namespace WIFI_RANKINGLIST {

namespace LIST {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace LIST
namespace DETAILS {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace DETAILS

struct WORK {
    cTASK task;
    CSprAnim list;
    LIST::CSetCallback list_cb;
    STRUC_LAYOUT* list_layout;
    u32 list_rows;
    s32 list_x;
    s32 list_y;
    CSprAnim details;
    DETAILS::CSetCallback details_cb;
    STRUC_LAYOUT* details_layout;
    u32 details_rows;
    s32 details_x;
    s32 details_y;
    s32 angle;
    f32 level;
    USER_SVDT svdt;
    s32 rows;
    s32 own_rank;
    s8 cursor;
    s8 top;
    s8 top_max;
    s8 cur_list;
    s8 list0_cursor;
    s8 list0_top;
    u8 details_shown;
};
extern WORK* mpMenu_RankingList_Work;

void Task_SetCsr(int phase, void* work);
void Task_In(int phase, void* work);
void Task_ShowHelpBar(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_ArrowL(int phase, void* work);
void Task_ArrowR(int phase, void* work);
void Task_In_Details(int phase, void* work);
void Task_Loop_Details(int phase, void* work);
void Task_Out_Details(int phase, void* work);
void set_cursor_to_own();
bool movCursorDown(s8& cursor, s8& top, bool fresh);
bool movCursorUp(s8& cursor, s8& top, bool fresh);
void render();
// A record's play time as shown: hours with the minutes past 59 moved in, minutes, seconds.
void PlayTime(s32 hours, s32 time, s32 out[3]);
// The name a row shows: its own, or the default one when it has none.
const char* RowName(const char* nickname);

}  // namespace WIFI_RANKINGLIST
