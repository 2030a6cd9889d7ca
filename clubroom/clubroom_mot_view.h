// The club room's debug viewer: a text screen that sets the room's event settings, the line-up's
// characters and the event conditions, then enters the room or a tutorial.
#pragma once
#include "platform/types.h"

struct _stClubroomDebug {
    static constexpr int ITEMS = 12, ROWS = 18, CHAR_COLUMNS = 11, YOUSO_ROWS = 11;
    static constexpr int FACING_NONE = -1000;
    s32 item;
    s32 row, column;
    s32 itemNum;
    s32 detail;  // 0 list, 1 inside an item
    char name[64];
    s32 bstType;  // 0 unset, 1 club room, 2 old club room, 3 riverbed
    s32 ssnType;  // 0 unset, 1-4 spring to winter
    s32 frame;

    void initialize();
    // A frame; 1 once it has changed the program.
    int main();
    void draw();
    void mainChposSetting();
    void drawChposSetting();
    void mainChar();
    void drawChar();
    void mainYouso();
    void drawYouso();
    // Item 11's decision: what the settings do to the save data and the event manager.
    void enterRoom();
    // The list's line of an item into `out` (at most `size` bytes).
    void itemLine(int i, char* out, int size) const;
    // The forced facing after a step of `dir` (+1 or -1).
    static int stepFacing(int deg, int dir);
    // The fixed test line-up (the key 0x4 of the character page).
    static void loadTestLineUp();
};

extern _stClubroomDebug* g_pClubroomDebug;
