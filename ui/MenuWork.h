// Menu services shared by the menus: list and grid cursors moved from pad input with the game's
// wrap and key-repeat rules, scrolled lists, button animation slots, the help bar's start, single
// layout cells drawn as sprites, dimming rectangles and the teams' face-texture pages.
#pragma once
#include "platform/types.h"

struct KLV_PAD;
struct PRIM_SPR;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

// A controller's pad record as the cursor functions read it.
typedef KLV_PAD PAD_DATA;

// Cursor flags.
enum : unsigned long {
    MWCSR_NO_X = 0x1,              // ignore horizontal input
    MWCSR_NO_Y = 0x2,              // ignore vertical input
    MWCSR_WRAP_X_REPEAT = 0x4,     // wrap horizontally on key repeat too
    MWCSR_WRAP_Y_REPEAT = 0x8,     // wrap vertically on key repeat too
    MWCSR_NO_WRAP_X = 0x10,
    MWCSR_NO_WRAP_Y = 0x20,
    MWCSR_TRIGGER_ONLY = 0x40,     // fresh presses only
    MWCSR_ONE_AXIS = 0x1000,       // one axis per frame
    MWCSR_UP_WINS = 0x2000,
    MWCSR_DOWN_WINS = 0x4000,
    MWCSR_LEFT_WINS = 0x8000,
    MWCSR_RIGHT_WINS = 0x10000,
    MWCSR_X_FIRST = 0x20000,       // horizontal before vertical
};

// Moves *cursor one step over `count` items laid out `cols` per row and reports the steps taken
// (-1, 0, 1; outputs may be null). mode 0 normal, 1 the first row only reports its horizontal
// direction (paging), 2 vertical moves treat the grid as full and clamp to the last item.
void MenuWork_CursorMove(int* cursor, int* outDx, int* outDy, const PAD_DATA* pad, int count, int cols, int mode,
                         unsigned long flags);
bool MenuWork_CursorMove(int* cursor, const PAD_DATA* pad, int count, int cols, int mode, unsigned long flags);
bool MenuWork_CursorMoveXOnly(int* cursor, int* outDx, const PAD_DATA* pad, int count, unsigned long flags);
bool MenuWork_CursorMoveYOnly(int* cursor, int* outDy, const PAD_DATA* pad, int count, unsigned long flags);
// The top row of a scrolled list keeping the cursor row off the visible edges but at the list's ends.
int MenuWork_CalcScrollY(int cursor, int scroll, int count, int cols, int visibleRows);
// Animation slot of a button: 0 selected, button + 1 before it, button after it.
int MenuWork_GetButtonSsaIdx(int selected, int button);
// Sets the help bar's text when it shows, else starts it.
void MenuWork_HelpBarStart(int textId);

// One layout cell as a sprite (moved 106 pixels left on a 4:3 display). colourMode 1 takes
// `colour`, 2 only its alpha byte, 0 the cell's colour; `inset` keeps one texel off each edge.
void MenuWork_DrawSprite(STRUC_LAYOUT* cell, int tex, int layer, int dx, int dy, unsigned long colour, int colourMode,
                         bool inset);
void MenuWork_DrawSprite(STRUC_LAYOUT* cell, KLV_TEXCUT* cut, int tex, int layer, int dx, int dy, unsigned long colour,
                         int colourMode, bool inset);
void MenuWork_DrawSpriteRange(STRUC_LAYOUT* cells, int first, int last, int tex, int layer, int dx, int dy,
                              unsigned long colour, int colourMode, bool inset);
// Texture slot, layer and the four corner texture coordinates of a cut (free-corner form).
void MenuWork_SettingSprite(PRIM_SPR* prim, KLV_TEXCUT* cut, int tex, int layer);
// An untextured rectangle in the 852-pixel layout space (dimming masks).
void disp_bmask(int layer, unsigned long colour, int x, int y, int w, int h);

// Face-texture pages of the teams: index 1 to 24 is that team, 25 to 28 teams 88, 89, 102 and 87,
// 0 no team. The face labels are the words at bytes 36 (scout) and 40 (squad) of a team's record in
// the team information table.
struct _stTeamFaceTex {
    static constexpr int NUM = 29;
    static s32 page[NUM];
    static void init();
    static void texFreeAll();
    static void texFree(int i);
    static void setTexpage(int i, int texpage);
    static int getTexpageFromTeam(int team);
    static int getFlabScout(int i);
    static int getFlabTeamN(int i);
};

// ---- The menu work record ----------------------------------------------------------------------
// A menu program that runs one full-screen sub-menu after another keeps one record: three task
// stacks (logic, drawing, loading), the hosted sub-menu's loader, a loading popup and a few words
// of the program's own. A sub-menu's start function pushes its steps and names its loader; the
// program pushes the loading steps on top, which load on the shared loader thread, wait for it and
// hand over to the sub-menu.

class cTASK;
class cPopup;

// nFlags bits.
enum : u32 {
    MENUWORK_LOADING = 0x1,    // the loader thread runs
    MENUWORK_LOADED = 0x2,     // the load is done
    MENUWORK_PROGRAM = 0x4,    // the program's own
    MENUWORK_INDICATOR = 0x8,  // the loading indicator shows
};

struct _stMenuWork {
    cTASK* pTaskExec;  // logic, 16 entries: the program's step 3
    cTASK* pTaskDraw;  // drawing, 16 entries: step 5
    cTASK* pTaskData;  // loading, 8 entries: step 5 after the drawing stack
    cPopup* pPopup;    // the loading popup (one plain line)
    void (*pfnLoad)();
    void (*pfnLoadWork)(_stMenuWork*);
    s8 cHostKind;
    s8 cResult;  // negative: back
    u32 nFlags;
    u8 bRecover;
    u32 nPrevMapH, nPrevMapL;

    void create();
    void terminate();
    void initialize();
    void loop1Update();
    void loop3Update();
    void taskStart_GworkPush();
    void taskStart_GworkPop();
    void taskStart_Load(bool bShowLoading, bool bWaitDraw, bool bWaitExec);
};

// Loading steps (work pointer: the record) and the loader run on the loader thread.
void _task_ResLoad(int phase, void* work);
void _task_WaitResLoad1(int phase, void* work);
void _task_WaitResLoad3(int phase, void* work);
void _task_WaitResLoadDat(int phase, void* work);
void _task_ShowLoading(int phase, void* work);
void _task_HideLoading(int phase, void* work);
void _thResLoad(void* work);

// The user record's status bits: a menu entered from the club room's special training (0x100) or
// training journey (0x200).
void MenuWork_ResetFromRoom();
int MenuWork_IsFromRoomTokkun();
int MenuWork_IsFromRoomSyugyo();
