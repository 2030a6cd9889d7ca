// The match GUI frame: the shared GUI work record, the textures, cuts and layouts every in-match
// component draws from, the frame's life cycle and the pause menu's screen capture.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct PLAYER_DEF;
class cTASK;

// The GUI state word: every component keeps its own bits here.
enum : u32 {
    GUI_ST_POPUP_EXTRA = 0x1,      // the pause and post-match popups add option 0x1000
    GUI_ST_MATCHUP = 0x2,          // match-up screen running
    GUI_ST_MATCHUP_CUTIN = 0x4,    // match-up special-move cut-in running
    GUI_ST_GOAL = 0x8,             // goal display running
    GUI_ST_GAMESET = 0x10,         // game-set display running
    GUI_ST_CUTIN_SHOW = 0x20,      // a cut-in shows
    GUI_ST_CUTIN_FINISH = 0x40,    // cut-in finish requested
    GUI_ST_CUTIN_INIT = 0x80,      // the cut-in's buffers exist
    GUI_ST_BATTLE_START = 0x100,
    GUI_ST_BTN_GUIDE = 0x200,      // button guide showing
    GUI_ST_TG_FULL0 = 0x400,       // side 0's tension gauge at its threshold
    GUI_ST_TG_FULL1 = 0x800,       // side 1's
    GUI_ST_PAUSE_WORK = 0x1000,    // the pause menu's work exists
    GUI_ST_HELP_TASK = 0x2000,     // the help guide's task stack exists
    GUI_ST_EXHIBITION_TASK = 0x4000,  // the online post-match menu's task stack exists
    GUI_ST_BATTLE_REQ = 0x8000,
    GUI_ST_RTB_OPEN = 0x10000,     // ready-to-battle window open
    // What survives a (re)start: buffers and task stacks that only the clean-up frees.
    GUI_ST_KEEP = GUI_ST_CUTIN_INIT | GUI_ST_PAUSE_WORK | GUI_ST_HELP_TASK | GUI_ST_EXHIBITION_TASK,
};

// Side codes of the controllers (`sideCode`).
enum : s8 {
    GUI_SIDE_0 = 0,         // plays a player of side 0
    GUI_SIDE_1 = 1,
    GUI_SIDE_NONE_A = 2,    // no side
    GUI_SIDE_NONE_B = 3,
    GUI_SIDE_0_COACH = 4,   // side 0's coach or manager
    GUI_SIDE_0_MANAGER = 5,
    GUI_SIDE_1_COACH = 6,
    GUI_SIDE_1_MANAGER = 7,
};

// Drawing layers of the in-match GUI.
enum : s16 {
    GUI_OT_CAPTURE = 0xffd,  // the pause menu's capture; also the button icons
    GUI_OT_SCORE = 0x1004,
    GUI_OT_EMBLEM = 0x1005,
};

// The GUI's sprite players advance by one 60 Hz frame every frame, whatever the frame rate.
constexpr int GUI_FRAME_STEP = 32;

struct GUI_WORK {
    CSprAnim effectPlayer;       // sprite file 34002; texture slot 0 = page 28 (file 4972)
    STRUC_LAYOUT* layout;        // 30105, the main GUI layout
    STRUC_LAYOUT* layout2;       // 30090, the player bar's
    KLV_TEXCUT* cutFace;         // 31351
    KLV_TEXCUT* cutEmblem;       // 32521
    KLV_TEXCUT* cutA;            // 30096 (loaded, not read here)
    KLV_TEXCUT* cutGoal;         // 30097
    KLV_TEXCUT* cutAwake;        // 30180
    KLV_TEXCUT* cutResult;       // 30121
    KLV_TEXCUT* cutB;            // 30099 (loaded, not read here)
    KLV_TEXCUT* cutCutin;        // 30125
    KLV_TEXCUT* cutParts;        // 30102: digits and icons of page 12
    KLV_TEXCUT* cutButtons;      // 30103: button icons of page 21
    PRIM_SPR* emblemSprites;     // two: the teams' emblems, pages 80 and 81
    s32 phaseValue;              // period the clock's label shows; -1 after a start
    s8 firstUser;                // lowest controller playing a side; -1 none
    s8 sideCode[4];              // per controller, written by match_make_marker_prm
    s8 humanCount[2];            // per side: controllers playing that side
    s8 listCount[2];
    s8 listUser[2][4];           // per side: its controllers (players, coach, manager) in order
    PLAYER_DEF* windowDef[4];    // per controller: what its player window shows
    s16 captureWait;             // frames the capture task still waits
    u8 captured;                 // 1 once the screen is in page 5
    PRIM_SPR captureSprite;      // the captured picture, full screen
    u32 state;                   // GUI_ST_* bits
};

namespace GUI {
extern GUI_WORK g_Work;
// A cut table or layout of the GUI; a file holding fewer rows than the GUI reads of it is fatal,
// naming the file.
KLV_TEXCUT* LoadCuts(int flab, u32 rows);
STRUC_LAYOUT* LoadLayout(int flab, u32 rows);
// The x of a text drawn at a part's or a layout entry's place (the menus' routine).
using UtilityKit::PartTextX;
}

// Texture pages of the GUI.
enum : int {
    GUI_TEX_CAPTURE = 5,
    GUI_TEX_MAIN = 12,
    GUI_TEX_BUTTONS = 21,
    GUI_TEX_EFFECT = 28,
    GUI_TEX_EMBLEM0 = 80,
    GUI_TEX_EMBLEM1 = 81,
};

// Boot-time creation, once, on the strap's loader thread.
void match_gui_init();
// Per-program loads of a match (on the program's loader thread).
void match_gui_texload();
// (Re)start of a match: the side lists from `sideCode`, the components reset.
void match_gui_start();
void match_gui_exec();
void match_gui_draw();
void match_gui_draw_btn_guide();
// Releases what the loads and the match created; each step is guarded, so any program may call it.
void match_gui_term(bool keepHelpBar);
// The pause menu's capture step (work: the task stack it runs on) and its drawing-order procedure.
void Task_Capture(int phase, void* work);
void cap_exec_cb(void*);
