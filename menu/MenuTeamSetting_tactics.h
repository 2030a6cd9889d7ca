// The command list of the team-setting screens: a vertical list of sub-screens to choose from.
#pragma once
#include "platform/types.h"

class cTASK;

namespace MENU_TEAM_TACTICS {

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
    s32 listData[3];
    s32 cursorOrder;
    s32 cursorData[3];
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
