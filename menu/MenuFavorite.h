// The favourite menu of the club room's team setting: a small vertical menu of plates (register a
// favourite line-up, load one) whose choice the host reads when it has ended.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
class cPopup;

namespace MENU_FAVORITE {
struct MenuFavorite_WORK;

namespace PLATE::SSCB {
// Keys 1 to the item count record the plates' places; 10 draws item u's text.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuFavorite_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE::SSCB

namespace ICON::SSCB {
// The cursor: key 10 draws the message it holds; 20 and above draw nothing.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuFavorite_WORK* work = nullptr;
    s32 message = 0;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace ICON::SSCB

constexpr int ITEM_MAX = 2;

enum : u32 {
    F_HELP = 0x1,
    F_DECIDED = 0x2,
    F_CANCELLED = 0x4,
    F_RUNNING = 0x8,
    F_DECIDE_END = 0x20,
};

struct ITEM {
    s32 id;
    s32 message;
    s32 x, y;
};

// A sprite group: drawing layer, the set and its two further files, the player and its callback.
template <class CB>
struct GROUP {
    s32 layer;
    s32 data[3];
    CSprAnim* ssa;
    CB* cb;
};

struct MenuFavorite_WORK {
    s32 side;
    s32 user;
    cTASK* hostTask;
    cTASK* task;
    cPopup* popup;
    s32 count;
    ITEM items[ITEM_MAX];
    GROUP<PLATE::SSCB::CSetCallback> plate;
    GROUP<ICON::SSCB::CSetCallback> cursorGroup;
    s32 cursor;     // -1 none
    s32 shown;      // the item the cursor sprite shows
    s32 decided;    // the decided item id
    s32 titlePage;  // 0 or less: no title bar
    u32 flags;
    int (*isEnabled)(int side, int id);  // null: every item can be chosen

    void Init(int side, int user);
    void PreExec();
    void Exec();
    void Draw();
    void Term();
    int Result() const;
};

void MainTask(int phase, void* work);

}  // namespace MENU_FAVORITE
