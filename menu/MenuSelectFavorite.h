// The favourite line-ups of the club room's team setting: three named copies of the team block in
// the user's save, registered, renamed, previewed and loaded from one list screen.
#pragma once
#include "app/savedata.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
class cPopup;
struct STRUC_LAYOUT;
struct stNameWindow;

namespace SELECT_FAVORITE {
namespace PLATE_MOVE {
// The list frame: keys 1-3 record the rows' places, 100 the list's place, 110 the list's caption,
// 10 the name of favourite (scroll + the part's row) unless the cursor shows it.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE_MOVE
namespace PLATE_ICON {
// The row plates and the cursor: key 10 draws the name of the favourite it holds (-1 none).
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 index = -1;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE_ICON
}  // namespace SELECT_FAVORITE

enum : int { SF_MODE_REGIST = 0, SF_MODE_LOAD = 1 };

// Flag byte.
enum : u8 {
    SFV_ENTERED = 0x1,
    SFV_RUNNING = 0x2,
    SFV_SAVING = 0x4,
    SFV_DECIDED = 0x8,
    SFV_CANCELLED = 0x10,
    SFV_SCROLLBAR = 0x20,
    SFV_PREVIEW = 0x40,
    SFV_NAMEWIN = 0x80,
};

struct SelectFavorite_WORK {
    s32 mode;
    s32 side, user;
    cTASK* task;
    cPopup* saving;
    cPopup* dialog;      // the dialog open now (null none)
    void* dialogMem;     // the dialogs' item memory, reused by each
    void* savingMem;
    STRUC_LAYOUT* layout;  // 30225
    u32 layoutRows;
    stNameWindow* nameWindow;
    CSprAnim* frame;     // set 1195
    CSprAnim* plates;    // set 773's pages, 32981-32983
    CSprAnim* badge;     // set 1198
    SELECT_FAVORITE::PLATE_MOVE::CSetCallback* frameCb;
    SELECT_FAVORITE::PLATE_ICON::CSetCallback* plateCb;
    s32 rowPos[3][2];
    s32 listX, listY;
    s32 scroll, row, cursor;
    u8 refused;
    s32 count;
    s32 thumbY;          // the scroll thumb's y (layout entry 4's place moved along the bar)
    SV_FAVORITE_DATA current;  // the team as the list opened, or the favourite last loaded
    u8 flags;
    s32 reloads;         // the room actors asked to reload by the last load
    bool nameConfirmed;  // the name window's last result
};
extern SelectFavorite_WORK* gpSFVWork;

void SelectFavorite_Init(int user, int side, stNameWindow* nameWindow);
void SelectFavorite_TaskStart(cTASK* task, int mode);
void SelectFavorite_MainTask(int phase, void* hostTask);
void SelectFavorite_PreExec();
void SelectFavorite_Exec();
void SelectFavorite_Draw();
void SelectFavorite_Term();

// A favourite that holds a member away on a training journey cannot be loaded.
bool SelectFavorite_CantSelect(const SV_FAVORITE_DATA& fav);
// The room's actors follow a new line-up; the number of actors asked to reload.
int SelectFavorite_ReloadActors(const SV_FAVORITE_DATA& fav, const SV_FAVORITE_DATA& current);
// A message holding a favourite's name: the first "%s" takes the name (its 20 bytes at most, no
// double-byte character cut), "%%" is a percent sign, nothing else is a conversion.
void SelectFavorite_FormatName(char* out, int size, const char* format, const char* name);
