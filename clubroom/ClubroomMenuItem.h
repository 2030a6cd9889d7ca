// The item shop (club room mode 22): the goods on offer, their conditions and the purchase rules.
#pragma once
#include <vector>

#include "app/master.h"
#include "platform/types.h"
#include "ui/ClubroomUI.h"
#include "ui/UtilityKit.h"

class CSprAnim;
class cPopup;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

class ClubroomMenuItem {
public:
    static constexpr int kPages = 15;
    // What the screen keeps while the room holds it: its texture pages, the item icons and tables.
    struct Work {
        s32 tex[kPages];
        s32 titleTexture, itemImageTexture;
        KLV_TEXCUT* iconCut;
        s32 iconCutNum;
        const u8* itemTbl;
        s32 itemNum;
        const SHOP_ENTRY* entryTbl;
        s32 entryNum;
        ClubroomMenuItem* owner;
    };

    // One of the five rows shown.
    struct stItem {
        s16 mode;  // 0 off, 1 normal, 2 selected, 3 decided, 4 bought
        u8 available;
        s32 name;
        s16 icon;
        const SHOP_ENTRY* entry;
        f32 alpha;
    };

    void init(short layer);
    void regist();
    void registAsync();
    // One frame; 1 on the frame the shop has finished closing.
    int exec();
    void draw();
    void term();
    void _ItemRenew();
    void _BuyNumSelect(long direction);
    void _ListOpenInit();
    void _BuyOpenInit();

    // The name, description and icon of an entry with the item record's defaults.
    static s32 nameOf(const SHOP_ENTRY* e);
    static s32 descriptionOf(const SHOP_ENTRY* e);
    static s16 iconOf(const SHOP_ENTRY* e);

    // Condition (type, value) of entry e: type 0 the opened flag of a good of e's kind (value its id,
    // negative e's own; an item id outside 0..31 is met), type 1 save flag value (1..24, else met),
    // any other type met.
    static bool chkCondition(const SHOP_ENTRY* e, int type, int value);
    // On sale: the opened flag, set for good once the sale condition is met.
    static bool isAvailable(const SHOP_ENTRY* e);
    // The item's count, or for a uniform 1 when owned.
    static int ownedOf(const SHOP_ENTRY* e);

    // Rebuilds the list from the resident entries whose list condition is met, in table order.
    void _ListRenew();
    // Moves the cursor to index keeping margin rows above and below while the list can scroll;
    // an index above the first entry wraps to the last, one past the last to the first.
    void _ItemSelect(short index, short margin);
    // Cursor movement from the trigger and repeat words; true when the cursor moved.
    bool moveCursor(u32 trg, u32 rpt);
    // Deciding the cursor entry: the next mode (5 buy window, 10 too dear, 11 held at the
    // maximum, 12 not on sale).
    int decideMode() const;
    // Opening the buy window on the cursor entry: the quantity limit and quantity 1.
    void buyOpen();
    // Quantity movement in the buy window from the trigger and repeat words (items only).
    void moveQuantity(u32 trg, u32 rpt);
    // Pays the purchase of the cursor entry once; later calls until the next purchase do nothing.
    void payPurchase();

    std::vector<const SHOP_ENTRY*> list;  // one pointer per listed entry
    u16 purchaseFlags = 0;                // bit 0: the current purchase has been paid
    s16 entryCount = 0;
    s16 cursor = 0;
    s16 buyState = 0;                     // 0 no buy window, 1 arrows idle, 2 an arrow just pressed
    s16 quantityLimit = 1;
    s16 quantityIndex = 1;                // quantity - 1
    s16 scrollPositions = 0;
    s16 top = 0;                          // first entry shown
    s16 cursorRow = 0;                    // the cursor's row among the five shown

    // ---- the screen ----
    stClubroomPartAnime anime{};
    stClubroomWinMove windows[3]{};
    stClubroomWinMove* listWin = nullptr;
    stClubroomWinMove* buyWin = nullptr;
    CSprAnim* effects = nullptr;
    STRUC_LAYOUT* layout = nullptr;
    u32 layoutRows = 0;
    cPopup* popup = nullptr;
    UtilityKit::CModeSwitch sw{};
    s16 layer = 3837;
    s16 answer = 0;  // 0 yes, 1 no
    u8 listOn = 0, buyOn = 0, buyUniform = 0, titleShown = 0;
    f32 buyAlpha = 0.0f;
    s16 answerMode[2] = {};
    f32 answerAlpha[2] = {};
    s32 answerX[2] = {}, answerY[2] = {};
    s32 arrowX = 0, arrowY = 0;
    stItem rows[5]{};
    s16 pageTable[kPages + 2] = {};

private:
    void request(int mode, int param = 0);
    void showInfo();
    void execMode();
    void execList();
    void execBuyWindow();
    void execPurchase();
    void message(int text);
    void drawRows();
    void drawListTexts(int dx, int dy);
    void drawBuyWindow();
    void drawScroll(int dx, int dy);
};

extern ClubroomMenuItem::Work g_RoomMenuItemWork;
