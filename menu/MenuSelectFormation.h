// Formation selection of the team-setting screens and the line-up operations they share.
#pragma once

// Moves the side onto another formation: every starter keeps the slot index he stood on and takes
// that slot's code in the new formation.
void SelectFormation_ChangeFormation(int side, int formationId);
// Repairs a line-up whose codes do not fit its formation: starters on a code of the formation keep
// it (in list order), the others take the empty slots' codes in order. Returns 11.
int SelectFormation_ReassignFormation(int side);

#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct STRUC_LAYOUT;

namespace SELECT_FORMATION {
// The list's cursor and decide flash: key 10 draws the text it holds.
namespace PLATE_ICON {
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 textId = 0;  // the formation whose list text is shown
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE_ICON
// The window: keys 1-5 report the rows' places, 100 the list's origin, 10 draws a row's text.
namespace PLATE_MOVE {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE_MOVE
}  // namespace SELECT_FORMATION

constexpr int SF_ENTRY_NUM = 15;
enum : unsigned {
    SF_ENTERED = 0x02,
    SF_DESC = 0x04,  // the pointed formation's description is shown
    SF_DECIDED = 0x08,
    SF_CANCELLED = 0x10,
    SF_SCROLL = 0x20,  // more entries than the five rows
};
struct SF_ENTRY {
    int x, y;  // row position, rows 0-4 only
    int formationId;
};
struct SF_WORK {
    int side;
    int user;
    cTASK* task;
    STRUC_LAYOUT* layout;
    unsigned layoutRows;
    SF_ENTRY entry[SF_ENTRY_NUM];
    int listX, listY;
    int top;        // first list index shown
    int row;        // cursor row 0-4, -1 while not shown
    int lastIndex;  // last list index the cursor was on, -1 none
    int selected;   // the chosen formation id
    int count;
    unsigned flags;
    int anim;       // frames left of the window's slide (in > 0, out < 0) without its sprites
    int decideRow;  // row of the decide flash, -1 none
    bool highlight;
    CSprAnim* listSsa;    // files 32981-32983 on set 773's page: chosen-mark, cursor, decide
    SELECT_FORMATION::PLATE_ICON::CSetCallback* listCb;
    CSprAnim* windowSsa;  // set 788: in, at rest, out
    SELECT_FORMATION::PLATE_MOVE::CSetCallback* windowCb;
};
extern SF_WORK* gpSFWork;

// Usable: the match setting's formation mask has bit `id` and the table holds the formation.
bool SelectFormation_IsUsable(int id);
// The list's text of a formation: its name, or the locked text.
const char* SelectFormation_ListText(int id);
void SelectFormation_Accept();
void SelectFormation_Init(int user, int side);
void SelectFormation_PreExec();
void SelectFormation_Exec();
void SelectFormation_Draw();
void SelectFormation_Term();
// The list screen's step on the host's stack (work: the host's cTASK) and its result.
void SelectFormation_MainTask(int phase, void* hostTask);
int SelectFormation_GetSelectFormID();
