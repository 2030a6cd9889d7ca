// The command list of the team-setting screens: a vertical list of sub-screens to choose from.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace MENU_TEAM_TACTICS {
struct MenuTactics_WORK;

namespace PLATE::SSCB {
// The list's plates: keys 1-6 report the plates' places, 10 draws entry n's text, 130 hidden.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuTactics_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE::SSCB

namespace ICON::SSCB {
// The cursor: key 10 draws the highlighted entry's text, 20 and above hidden.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuTactics_WORK* work = nullptr;
    s32 message = 0;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace ICON::SSCB

constexpr int ENTRY_MAX = 8;
constexpr int PLATE_MAX = 6;  // entries with a plate position in the list's layout

// flags
enum : int {
    F_HELP = 0x1,
    F_DECIDED = 0x2,
    F_CANCELLED = 0x4,
    F_RUNNING = 0x8,
    F_DECIDE_END = 0x20,
};

struct ENTRY {
    s32 id;
    s32 message;
    s32 x, y;
};

struct MenuTactics_WORK {
    s32 side;
    s32 user;
    cTASK* parentTask;
    cTASK* task;
    s32 count;
    ENTRY entries[ENTRY_MAX];
    s32 listOrder;
    s32 listData[3] = {};  // set, then the files of slots 1 and 2; 0: drawn as a plain list
    CSprAnim* listSsa = nullptr;
    PLATE::SSCB::CSetCallback* plateCb = nullptr;
    s32 cursorOrder;
    s32 cursorData[3] = {};
    CSprAnim* cursorSsa = nullptr;
    ICON::SSCB::CSetCallback* iconCb = nullptr;
    s32 cursor;
    s32 lastCursor;
    s32 resultId;
    s32 titleTex;
    s32 flags;
    bool (*isEnabled)(int side, int id);
    s32 iconMessage;  // the highlighted entry's text
    bool cursorShown;

    void Init(int side, int user);
    void PreExec();
    void Exec();
    void Draw();
    void Term();
    int Result() const;
};

void MainTask(int phase, void* work);

}  // namespace MENU_TEAM_TACTICS
