// The item sub-menu of the team-setting screens: the side's items with their stock, used on the
// whole team or on one player chosen on the member panel, each use asked for and entered in the
// match setting.
#pragma once
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

class cTASK;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

// 1 for the team item (used on the whole side), 0 for an item used on one player.
int MenuSelectItem_GetItemToType(int item);
// The status window's attribute bit an item sets (0 none).
int MenuSelectItem_GetItemToStatusAtb(int item);
// The status parameter a parameter item raises (items 11-16), else -1.
int MenuSelectItem_GetItemToParam(int item);

// Writes `fmt` into `out` with its one "%s" replaced by `arg`; "%%" gives "%". Any other
// conversion, and a second "%s", is copied as it stands: a message is a format with one
// conversion only, and `arg` (a name the user may have typed) is never read as a format.
void MenuSelectItem_FormatOne(char* out, int size, const char* fmt, const char* arg);
// Splits a Shift-JIS text at "#n" and line feeds into at most `maxLines` lines of `lineSize` bytes
// (the terminator included); a line too long is cut before a whole character. Returns the lines.
int MenuSelectItem_SplitLines(const char* text, char* lines, int lineSize, int maxLines);

namespace MENU_SELECT_ITEM {

constexpr int ITEM_KINDS = 28;
constexpr int ROWS = 4;

enum : u32 {
    F_ENTERED = 0x00001,
    F_ENTERED2 = 0x00002,
    F_LOOP = 0x00004,
    F_CANCELLED = 0x00010,
    F_SCROLL = 0x00020,
    F_POPUP = 0x00040,
    F_EFFECT = 0x00080,
    F_PANEL_CSR = 0x00100,
    F_STATUS = 0x00200,
    F_HELP = 0x00400,
    F_WIDE = 0x00800,
    F_SLID_OUT = 0x01000,
    F_MASK = 0x02000,
    F_PAUSED = 0x04000,
    F_BUSY = 0x08000,
    F_DELAY = 0x10000,
};

// What a decide on a list entry, or on a player, leads to.
enum : int {
    DO_BAD = 0,       // error sound only
    DO_MESSAGE = 1,   // decide animation, then the message
    DO_ASK_TEAM = 2,
    DO_SELECT_PLAYER = 3,
    DO_ASK_PLAYER = 4,
};
struct RULE {
    s32 action;
    s32 message;  // DO_MESSAGE: the text
    s32 status;   // 1: the target's status page is shown with the message (narrow form)
};

// The decide rules of the list (stock, uses left, place of use, the team item's limits).
RULE decide_rule(int side, int item, int stock);
// The rules of a player chosen for a player item (`slot` the player's match slot).
RULE player_rule(int side, int item, int slot);

struct ENTRY {
    s32 item;
    s32 stock;
};

struct MenuSelectItem_WORK;
namespace MENU::SSCB {
// The list's parts: keys 1-4 the rows' places, 20 a row's frame (drawn while its row holds an
// item), 100 the description's place, 200 the texts' place.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuSelectItem_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU::SSCB

struct MenuSelectItem_WORK {
    s32 side;
    s32 user;
    cTASK* task;
    cTASK* hostTask;
    s32 textX, textY;
    s32 rowPos[ROWS][2];
    cPopup* popup;
    cPopup popupObj;
    u8 popupMem[16 * 1024];  // the popup's items (aligned inside by the popup)
    s32 top;
    s32 row;
    s32 lastIndex;
    s32 chosenItem;
    s32 targetPlate;
    s32 iconIndex;
    s32 announceId;
    char desc[256];
    char line[256];
    s32 itemCount;
    ENTRY items[ITEM_KINDS];
    s32 targetCount;
    s32 targets[11];
    s16 ot;         // the list's draw order (the popup one above the mask)
    s32 popupX, popupY;
    s32 popupW;
    s32 maskRect[4];
    s32 listDx;        // the plain list moved across by this much (the split screen's left half)
    s32 wideX, wideY;  // where the wide form's popups stand, as the host hands them (x 0: the fallback)
    s32 titleTex;   // 0 or less: no title bar
    s32 effectTimer;
    s32 tpGain;  // TP the item in use adds
    s32 inputDelay;
    u32 flags;
    u16 popupOpenFlags;
    s32 drawnSlid;  // how far the list has slid off to the right (wide mode)
    STRUC_LAYOUT* layout;  // 30535
    u32 layoutRows;
    // The list's sprites (set, then the files of slots 1 and 2) and its highlight's (two files),
    // given by the host; without them the list is drawn as plain panels.
    s32 menuData[3];
    s32 hiData[2];
    CSprAnim* menuSsa;
    CSprAnim* hiSsa;
    MENU::SSCB::CSetCallback* menuCb;
    s32 hiRow;  // the row the highlight stands on, -1 none
    s32 thumbY;  // where the scroll thumb was last drawn
    // The item icons, the count digits and marks: cuts given by the host (none: drawn as text) on
    // their texture page.
    const KLV_TEXCUT* iconCuts;
    s32 iconPage;

    void Init(int side, int user);
    void PreExec();
    void Exec();
    void Draw();
    void render_prim();
    void Term();
    void Pause(bool on);
    // The list as it stands: items of this place with a stock.
    void make_itemlist();
    int index() const { return top + row; }
    // The list cursor for this frame's pad: -1 cancel, 1 decide on the pointed entry, 0 otherwise.
    int accept();
    // Stock and use limit after a use of the chosen item; the list rebuilt when it runs out.
    void use_item();
};

// The cuts that show a row's stock: the multiplication sign, then one or two digits (99 at most).
int StockCuts(int stock, int cuts[3]);
// The cuts of the uses left: outside the club room the uses left and the per-match maximum, each
// one digit up to 3, a slash between; in the club room the stand-in glyph for each digit.
int UsesCuts(bool room, int left, int max, int cuts[3]);
constexpr int CUT_TIMES = 10, CUT_SLASH = 11, CUT_ROOM = 12;

// The host's places of an initialised work: the wide form's popups from layout rows 44 (side 0) and
// 45 (side 1), their x 106 smaller when the screen is not wide, and the plain list, both moved
// across by `dx`.
void SetHostPlaces(MenuSelectItem_WORK& w, int dx);

void MainTask(int phase, void* work);

}  // namespace MENU_SELECT_ITEM
