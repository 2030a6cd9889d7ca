// Scouting (the room's mode 24): the scoutable players in a grid of seven columns, their eight sort
// orders, the purchase, the hidden players' reveal rules and the notices they queue.
#pragma once
#include "platform/types.h"
#include "ui/HissatsuWaza.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

class cPopup;
class CSprAnim;
struct stHissatsuWazaWindow;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct PRIM_SPR;

class ClubroomMenuScout {
public:
    static constexpr int kIds = 412, kColumns = 7, kCells = 28, kQueue = 16, kLines = 8, kLineBytes = 128;
    enum Notice { NOTICE_REVEALED = 2, NOTICE_SAME_PERSON = 13, NOTICE_ALL_SCOUTED = 14 };
    enum Outcome { OUT_BACK = 0, OUT_SCOUTED = 1, OUT_BUY = 2, OUT_TOO_DEAR = 3, OUT_MOVES = 4 };
    struct Entry {
        s32 kind;
        s32 zero;  // always 0
        s32 arg;
    };

    // The list of scoutable ids sorted by `order` (0-7); rows, scroll positions, top row 0.
    void CheckScoutPlayer(int order = 0);
    // Player id in cell 0-27 of the shown rows: -1 outside, 0 empty; a hidden player is 0 for a
    // decision.
    int GetPlayerID(short cell, bool forDecision) const;
    // The cursor from the trigger and repeat words; true when the cell or the top row changed.
    bool moveCursor(u32 trg, u32 rpt);
    // The answer yes on player id: the outcome (flag 3381 set on a purchase).
    int decideBuy(int id);
    // The purchase: scouted, the price (above 0) off the balance, sound 274.
    void buy(int id);
    // After a purchase: the all-scouted notice and the same-person notice.
    void afterPurchase(int id);
    // The reveal rules; 1 when the queue holds notices afterwards.
    int _CheckSecretOpen();
    void _CheckSamePlayer(long id);
    // The newest notice's lines (at most eight of 128 bytes), their popup attributes and kind;
    // null when the queue is empty or the kind has no text.
    const char* const* _DialogRequestGetString(long& lineCount, unsigned long* attrs, long& kind);
    // The newest notice leaves the queue.
    void popNotice() {
        if (queued > 0) queued--;
    }

    static int CmpPlayer_ScoutStatus(long a, long b);
    static int CompareTeam(const void* a, const void* b);
    static int CompareScout(const void* a, const void* b);
    static int CompareName(const void* a, const void* b);
    static int ComparePoint(const void* a, const void* b);
    static int ComparePosFW(const void* a, const void* b);
    static int ComparePosMF(const void* a, const void* b);
    static int ComparePosDF(const void* a, const void* b);
    static int ComparePosGK(const void* a, const void* b);
    // The position kind of a player: 1000 goalkeeper ... 1003 forward.
    static int positionKind(int id);

    // ---- the screen ----
    void init(short layer);
    // The layout, cut sets and sprite players (the room's load); the textures (the mode's load).
    void regist();
    void registAsync();
    // Refills the 28 cells from the list at the top row (ids, faces and states).
    void ItemRenew();
    // A part callback of the menu's sprites: group 1 a cell, 2 the sort panel, 3 the answer panel,
    // 4 the list frame; nonzero leaves the part undrawn.
    int partCallback(int group, int key, long x, long y, f32 alpha, PRIM_SPR* prim);
    // One frame; 1 on the frame the menu has finished closing.
    int exec();
    void draw();
    void term();

    UtilityKit::CModeSwitch sw{0, -1, -1, 0, 0, 0};
    cPopup* popup = nullptr;
    stStatusWindow* status = nullptr;
    stStatusData statusData{};
    stHissatsuWazaWindow* waza = nullptr;
    stHissatsuWazaData wazaData{};
    s16 layer = 3837;
    s16 statusPlayer = 0, answer = 0, outcome = 0, sortCursor = 0, savedStatusLayer = 0;
    s32 wait = 0;
    u8 dimmed = 0, positionView = 0, windowState = 0, alreadyScouted = 0, wazaOn = 0;

    s16 list[kIds] = {};
    s16 count = 0, rows = 0, scrollPositions = 1, topRow = 0, cursor = 0, sortOrder = 0;
    Entry queue[kQueue] = {};
    s32 queued = 0;
    char lines[kLines][kLineBytes] = {};

    // the cells as last filled: player id, team face page, face index and state icon
    struct Cell {
        s16 id, facePage, face, state;
    };
    Cell cells[kCells] = {};
    s16 revealing = -1;  // first cell playing the reveal, -1 none
    STRUC_LAYOUT* layout = nullptr;
    u32 layoutRows = 0;
    KLV_TEXCUT* stateCut = nullptr;
    KLV_TEXCUT* faceCut = nullptr;
    s32 stateCutNum = 0, faceCutNum = 0;
    // main: the frame, sort and answer panels (nine slots); cell: a cell's six animations; page,
    // sort and answer: the page arrows and the buttons
    CSprAnim* main = nullptr;
    CSprAnim* cell = nullptr;
    CSprAnim* page = nullptr;
    CSprAnim* sortButtons = nullptr;
    CSprAnim* answerButtons = nullptr;
    s16 pages[5] = {-1, -1, -1, -1, -1};
    s16 titlePage = -1;
    s32 listAnim = -1, sortAnim = -1, statusAnim = -1;
    s32 frameX = 0, frameY = 0;     // the frame's offset from its layout place
    s32 sortAt[8][2] = {}, answerAt[2][2] = {}, arrowsAt[2] = {};
    s16 drawing = -1;               // the cell or button being drawn
    s16 cellAt[kCells][2] = {};     // the cells' places (the layout's cell parts)
    s16 textLayer = 1;              // the header texts' layer above the base: 4 under an unscouted player's status

private:
    void showNotice();
    // The status player's face picture: queued for the window, freed when it closes unless it is
    // one of the menu's own pictures or was loaded by someone else.
    void loadFace();
    void releaseFace();
    s16 faceLoaded = -1;
    // The status player's moves into the shared special-move window, opened for viewing.
    void openMoves();
    void drawCells();
    void drawLayoutParts();
    void drawScroll();
    void drawButtons(CSprAnim* p, int count, const s32 (*at)[2], int chosen, int mark, bool decided, int layer, int text, int width);
    void playMain(int slot, u32 flags, int layer);
    // A main-player animation has ended (-1: none plays).
    bool ended(int slot) const;
    void queueNotice(int kind, int arg);
    bool valid(int cell) const { return cell >= 0 && cell < kCells && GetPlayerID(short(cell), false) > 0; }
};
