// The manager's window: the club's players ranked by goals, bond with the team or appearances, over
// all scouted players or the team's members, four rows at a time, with the manager's memo.
#pragma once
#include "clubroom/clubroom_menu_siai.h"
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;

class ClubroomMenuSelManager {
public:
    enum { MODE_CLOSED, MODE_OPENING, MODE_CLOSING, MODE_SHOWN, MODE_LEFT, MODE_RIGHT };
    static constexpr int kScopes = 2, kOrders = 3, kRows = 16, kShown = 4, kMemoSize = 512;
    static const s32 kMemoBase[8];
    struct ORDER_INFO {
        s16 rank;
        s16 player;
        s16 value;
    };
    static int _CompareScore(const void* a, const void* b);
    static int _CompareKizuna(const void* a, const void* b);
    static int _CompareEntry(const void* a, const void* b);

    void init(short ot);
    void regist() {}
    // The manager faces, the team faces, the staff sheet, the title, the rank digits, the board's
    // places and its sprite files (window, order tabs, highlight).
    void registAsync();
    void exec();
    void draw();
    void term();
    // The board's origin (1): every place of the board layout from it; an order tab's label (3).
    static int CallbackWindow(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                              PRIM_SPR* prim);
    void _DrawBoard(int x, int y);
    void open() {
        if (m_mode.lMode == MODE_CLOSED) m_mode.lNextMode = MODE_OPENING;
    }
    bool isClosed() const { return m_mode.lMode == MODE_CLOSED && m_mode.lNextMode < 0; }
    void _OpenInit();
    void _SortRenew();
    void _MemoText();
    // One frame of the buttons while the window is shown (or between chained order changes).
    void input(bool changing);

    s16 m_ot = 3839;
    UtilityKit::CModeSwitch m_mode{-1, 0, 0, 0, 0, 0};
    s16 m_scope = 0, m_order = 0, m_scrollCount = 1, m_scrollPos = 0;
    u8 m_sliding = 0;  // an order change's slide is under way
    ORDER_INFO m_table[kScopes][kOrders][kRows] = {};
    char m_text[kMemoSize] = {};
    CSSManager* m_spr = nullptr;  // groups: the window, the order tabs, the chosen tab's highlight
    STRUC_LAYOUT* m_lot = nullptr;
    u32 m_lotRows = 0;
    NSClubroomMenu::MenuCuts m_faceCut, m_rankCut;
    s32 m_managerFace[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // by supporter index
    s32 m_sheet = -1, m_title = -1;
};

// The sum of a player's bonds with a group (0 when the player is not in it): every scouted player
// (all) or the team's 16 member slots, an empty slot adding the bond with id 0.
int GetPlayer_KizunaTeamAll(long player, bool all);
