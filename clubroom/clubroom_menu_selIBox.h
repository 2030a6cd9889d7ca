// The item box (the room's mode 32): the owned training items used on a member's status, with a
// rank preview, and the ending item that leads to the staff roll.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/StatusWindow.h"

class cPopup;
class CSprAnim;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

class CClubroomMenuItemBox {
public:
    static constexpr int kMembers = 16, kRowsShown = 6;
    static constexpr int kFirstItem = 18, kLastItem = 27, kStaffRollItem = 25;
    enum : u16 {
        F_ITEM = 0x01,
        F_MEMBER = 0x02,
        F_STATUS = 0x04,
        F_DIALOG = 0x08,
        F_USED = 0x10,
        F_POPUP = 0x20,
        F_TP_CAPPED = 0x40,
    };
    struct Member {
        s32 id;
        s32 number;
    };

    void Load();
    void Init(stStatusWindow* window);
    void Term();
    void OnExec();
    void OnDraw();
    void UpdateItemList();
    void SetCurResRollover(long member);
    void UpdateParam();

    // The parameter an item raises: 0-5, 6 the technique-point maximum, -1 none.
    static int paramOfItem(int item);
    // The rise per use of parameter p (game parameter word 2207 + p).
    static int riseOf(int p);
    // Current value and cap of parameter p of member slot m.
    void valueOf(int m, int p, s32* value, s32* cap) const;
    // The item cursor and the member cursor from the trigger and repeat words; true on a move.
    bool moveItemCursor(u32 trg, u32 rpt);
    bool moveMemberCursor(u32 trg, u32 rpt);
    // Whether the cursor item may be used on the highlighted member (a rank change, or room
    // below the technique-point cap).
    bool usable() const;
    // The staff roll's players from the roster into side 0 of the match data, and the exit.
    void startStaffRoll();
    bool markerShown() const { return m_markers; }

    static void AlgoIn(int phase, void* work);
    static void AlgoItemSelect(int phase, void* work);
    static void AlgoItemDecide(int phase, void* work);
    static void AlgoPlayerSelect(int phase, void* work);
    static void AlgoPlayerDecide(int phase, void* work);
    static void AlgoStatusMove(int phase, void* work);
    static void AlgoDialogIn(int phase, void* work);
    static void AlgoDialogLoop(int phase, void* work);
    static void AlgoDialogDecide(int phase, void* work);
    static void AlgoDialogOut(int phase, void* work);
    static void AlgoStatusUp(int phase, void* work);
    static void AlgoDispPopup(int phase, void* work);
    static void AlgoConfirmStaffroll(int phase, void* work);
    static void AlgoOut(int phase, void* work);

    cTASK m_task{};
    stStatusWindow* m_status = nullptr;
    stStatusData m_data[kMembers]{};
    s16 m_pageOf[kMembers] = {};
    s32 m_savedStatusLayer = 0;
    s32 m_itemCount = 0;
    s32 m_items[kLastItem - kFirstItem + 1] = {};
    s32 m_top = 0, m_cursor = 0, m_member = 0, m_parameter = -1;
    Member m_members[kMembers]{};
    s16 m_answer = 0, m_oldRank = 0, m_newRank = 0;
    s32 m_wait = 0;
    s32 m_anim = 0;  // frames a step's animation still runs
    u16 m_flags = 0;
    s16 m_layer = 0;
    u8 m_markers = 0;
    STRUC_LAYOUT* m_layout = nullptr;
    u32 m_layoutRows = 0;
    KLV_TEXCUT* m_iconCut = nullptr;
    s32 m_iconCutNum = 0;
    cPopup* m_popupA = nullptr;
    cPopup* m_popupB = nullptr;
    cPopup* m_popup = nullptr;
    s32 m_tex[2] = {-1, -1};  // the title, the item pictures
    s32 m_boxPage = -1;       // the box's own picture (sprite set 1172's first)
    KLV_TEXCUT* m_faceCut = nullptr;
    s32 m_faceCutNum = 0;
    // the list window, the list cursor, the question window and the answer buttons
    CSprAnim* m_main = nullptr;
    CSprAnim* m_cursorSpp = nullptr;
    CSprAnim* m_dialogSpp = nullptr;
    CSprAnim* m_answerSpp = nullptr;
    s8 m_cursorSlot = 0, m_dialogSlot = -1, m_answerDecided = 0;
    void play(CSprAnim* p, int slot, u32 flags, int layer);

private:
    void drawList();
    void drawMembers();
    void help(int text);
};

class ClubroomMenuIBox {
public:
    void init(short layer, short second);
    void regist();
    void registAsync();
    void term();
    CClubroomMenuItemBox* box() { return m_box; }

    CClubroomMenuItemBox* m_box = nullptr;
    s16 m_layer = 0, m_second = 0;
};
