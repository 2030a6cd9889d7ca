// The special-move window: one page per player (up to 32), the category tabs, the slots of a
// category, the move list of a slot and the information window; moves set and removed in edit
// mode, fusion forms cycled, new marks on newly learned moves. Drawn full or compact.
#pragma once
#include "platform/types.h"
#include "ui/HissatsuWaza.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;
struct KLV_TEXCUT;
class CSprAnim;

constexpr int HISSATSU_WIN_PAGES = 32;
constexpr int HISSATSU_WIN_CTRLS = 10;
constexpr int HISSATSU_WIN_CAND = 16;
constexpr int HISSATSU_WIN_TEX = 17;
constexpr int HISSATSU_NEW_BYTES = 126;
constexpr int HISSATSU_NEW_LAST = 475;  // the highest move id a new mark is given for

// The slot rows of the shown category, as the drawing uses them.
struct stSkillWindowPack {
    s32 cursor;
    s32 rows;
    const s32* icon[4];  // first and last layout row of the row's level icon, null for none
    s32 count[4];
    s32 move[4];
    f32 gauge[3];
    s32 catBits;
};

struct stHissatsuWazaWindow {
    enum MODE { MODE_VIEW = 0, MODE_EDIT = 1 };
    enum WINSIDE { WINSIDE_LEFT = 0, WINSIDE_RIGHT = 1 };
    enum TYPE { TYPE_SINGLE = 0, TYPE_MULTI = 1 };
    enum RESMODE { RESMODE_INIT = 0, RESMODE_ASYNC = 1 };
    enum USER { USER_0 = 0, USER_1 = 1, USER_2 = 2, USER_3 = 3 };
    enum DEPTH_MODE { DEPTH_LIST = 0, DEPTH_SLOT = 1 };
    enum SELMODE {
        SEL_CLOSED = 0,
        SEL_CLOSE = 1,
        SEL_OPEN = 2,
        SEL_CHAR = 3,
        SEL_WAZATYPE = 4,
        SEL_WAZASEL = 5,
        SEL_SET_OPEN = 6,
        SEL_WAZASET = 7,
        SEL_SET_CLOSE = 8,
        SEL_INFO_OPEN = 9,
        SEL_INFO = 10,
        SEL_INFO_CLOSE = 11,
        SEL_INFO2_OPEN = 12,
        SEL_INFO2 = 13,
        SEL_INFO2_CLOSE = 14,
    };
    struct Cand {
        s32 id;
        const u8* def;    // the move definition
        const u8* scene;  // the scene record
    };

    s32 iconTex;
    s32 texPage[32];
    STRUC_LAYOUT* layoutMain;
    STRUC_LAYOUT* layoutSub;
    KLV_TEXCUT* cuts;
    s32 cutCount;
    UtilityKit::CSpriteAnimCtrl* ctrl[HISSATSU_WIN_CTRLS];
    u8 execDisable;
    s32 winSide, winType, user, editMode, resMode, depthMode;
    s32 ot;
    s32 helpId;
    s32 winX, winY;
    s32 setWinX, setWinY;
    s32 infoX, infoY;
    s32 pageShown;
    s32 page;
    s32 pageNext;
    s32 pageCount;
    stHissatsuWazaData pages[HISSATSU_WIN_PAGES];
    UtilityKit::CModeSwitch modeSwitch;
    s32 category;
    s32 level;
    s32 candSel;
    s32 candTop;
    s32 candRow;
    s32 pulse;
    f32 pulseValue;
    Cand cand[HISSATSU_WIN_CAND];
    s32 candCount;
    u8 newOn;
    s8 newCount[4][4];
    s8 newRow[4];
    u8* newBits;
    CSprAnim* newSprAnim;
    s32 loadedCount;
    s32 loaded[24];
    // Beyond the record: the rows the layout holds, the callbacks of controls 7-9 and whether the
    // awakening table was loaded by this window.
    u32 layoutRows;
    UtilityKit::CCallBackSpriteAnim* callback[3];
    bool ownAwake;

    void init(int ot, TYPE type, RESMODE resMode, USER user, MODE mode, WINSIDE side, DEPTH_MODE depth);
    void loadTexture(int async);
    void asyncRegistLoad();
    void asyncPreExec();
    void term();
    void termSS();
    void reset(MODE mode, WINSIDE side, TYPE type, DEPTH_MODE depth);
    // The copy of the data becomes the next page; a 33rd page is refused.
    void registPage(stHissatsuWazaData* data);
    void setPage2(int page);
    void setOpen(bool open);
    bool isOpen() const;
    void exec();
    void draw();
    void NotifyNew_Enable();
    // Sets a move's new-mark bit (ids beyond the bit set are ignored).
    void NotifyNew_Set(int move);
    bool NotifyNew_Is(int move) const;

    // Selection modes and their helpers.
    void Selmode_CHAR();
    void Selmode_WAZATYPE();
    void Selmode_WAZASEL();
    void Selmode_WAZASET();
    void changeWazaType(int page);
    bool isEnableSelect(int level) const;
    void makeSelWazaList();
    void NotifyNew_checkAttachCategory();
    void NotifyNew_checkAttachLevel();
    void NotifyNew_checkAttachList();
    int help(int k) const;
    bool hasFusion(const stHissatsuWazaData& d) const;
    bool inFusion() const;
    // The slot the cursor stands on: [category][level] for categories 0 and 3, [category][3] else.
    s32* slotCell(s32 (*tbl)[4]);
    void leavePage(stHissatsuWazaData& d);

    // Drawing.
    void drawSingle();
    void drawMultipule();
    void drawSingleSel();
    void drawMultipuleSel();
    void drawInfo(int move, bool awakened);
    void drawTPGauge(int row, float rate, int ot, int x, int y);
    void makeSkillWindowPack(stSkillWindowPack* pack, bool compact);
    const STRUC_LAYOUT* row(int r) const;
};

// Watches the drawing: each layout row submitted (with its colour and place) and each text with
// the row that places it. Null in the game.
struct HissatsuDrawLog {
    virtual ~HissatsuDrawLog() = default;
    virtual void row(int r, u32 col, int x, int y) = 0;
    virtual void text(int r, const char* text) = 0;
};
extern HissatsuDrawLog* g_HissatsuDrawLog;

// Points the save module's awakening table at section 5 (68-byte rows) of a relocated container
// 40009 of `size` bytes, as the window does when the boot left none.
void HissatsuWazaWindow_SetAwake(const u8* blk, u32 size);

// The window's help ids: (depthMode ? 12 : 0) + (editMode ? 6 : 0) + k.
extern const s32 helpID[24];
