// The modal selection window: lines of text over a column of choices in a framed window, a dimmed
// screen behind it, a pulsing cursor bar, a decide glow, and a fade in and out. Callers run `exec`
// in their logic step and `draw` in their drawing step while it is up; it has no task of its own.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"

class cPopup;

enum : u16 {
    POPUP_CHOICE = 0x1,      // selectable
    POPUP_LEFT = 0x2,        // a plain line aligned left
    POPUP_RIGHT = 0x4,       // a plain line aligned right (neither: centred)
    POPUP_OWNERDRAW = 0x200,
};

// Open flags.
enum : u16 {
    POPUP_NO_CANCEL = 0x10,
    POPUP_DEFOCUS = 0x20,   // the screen behind is defocused (left so for the caller to reset)
    POPUP_NO_MASK = 0x40,
    POPUP_ALT_BG = 0x80,    // background from layout entry 1
    POPUP_DRAWCB = 0x400,   // the draw hook runs for every item that is not owner-drawn
    POPUP_MARKER = 0x1000,  // the user's marker beside the cursor bar
};

typedef void (*POPUP_OWNERDRAW_FN)(cPopup* popup, int x, int y, int size, int layer, void* user);

struct POPUP_ITEM {
    s32 x, y;    // where the text is drawn
    s32 w;       // width a plain line is aligned by
    char* pText; // POPUP_TEXT_SIZE bytes, lines separated by zero bytes
    s32 nTextW;  // widest line (owner-drawn: the caller's width)
    s32 nLines;
    s32 nBarX, nBarY, nBarW, nBarH;
    s32 nId;
    u16 wFlags;
    void* pUser;
    POPUP_OWNERDRAW_FN pfnOwnerDraw;
};

constexpr int POPUP_TEXT_SIZE = 256;  // an item's text buffer: 255 bytes and the terminator
constexpr int POPUP_LINES_MAX = 32;

class cPopup {
public:
    typedef void (*DRAWCB)(cPopup* popup, POPUP_ITEM* item, int index, int x, int y, int size, int layer);

    POPUP_ITEM* pItems;
    PRIM_SPR primWin;
    PRIM_SPR primMark;
    DRAWCB pfnDrawCb;
    s32 nCapacity, nItems, nChoices;
    s32 nMaxTextW, nMaxBarW, nContentW, nFixedW;
    s16 x0, y0, x1, y1, nWinW, nWinH;
    s16 nMarkOffX, nMarkOffY;
    s16 nTextOffX, nTextOffY;
    f32 fAlpha;
    f32 fOpenAngle;
    s32 nZoomW, nZoomBar;
    s32 nCursor;
    s32 nFlash;
    f32 fGlow;
    s32 nCursorId;
    s32 nGlow;
    s32 nLayer;
    s32 nDecideId;
    f32 fMask;
    u16 wOpenFlags;
    s16 sPhase;
    u8 bOpen;
    s8 cMarkUser;

    enum : s16 { PHASE_OPENING = 0, PHASE_OPEN = 10, PHASE_GLOW_UP = 20, PHASE_GLOW_DOWN = 21, PHASE_FADE = 22,
                 PHASE_MASK_OUT = 30, PHASE_CLOSED = 50 };

    // Bytes alloc_mem lays `count` items out in (from a 16-byte aligned start).
    static u32 mem_size(int count);
    void alloc(int count, int layer);
    int alloc_mem(void* mem, int count, int layer);
    int add_item(int id, int msgIndex, unsigned short flags);
    int add_item(int id, const char* text, unsigned short flags);
    int add_item_ownerdraw(int id, int w, int lines, unsigned short flags, POPUP_OWNERDRAW_FN fn, void* user);
    void set_itemtext(int row, int msgIndex);
    void set_itemtext(int row, const char* text);
    void zoom_window_width(int winPercent, int barPercent);
    void set_text_offset(int dx, int dy) { nTextOffX = s16(dx), nTextOffY = s16(dy); }
    void set_fixed_width(int w) { nFixedW = w; }
    void set_drawcb(DRAWCB fn) { pfnDrawCb = fn; }
    void set_window_pos(int x, int y);
    void set_window_pos_y(int y);
    void open(int cursor, unsigned short flags);
    int exec(int user);
    void draw();
    int get_selectnum() const { return nChoices; }
    int get_selectnum_to_helpid() const;
    void calc_size();

private:
    void calc_size_sub();
    POPUP_ITEM* new_item(int id, unsigned short flags);
    void exec_open(int user);
    void draw_bars();
    void draw_frame();
    void draw_texts();
};
