// The coach's window: the 16 members with their condition marks and the coach's memo about them.
#pragma once
#include "clubroom/clubroom_menu_siai.h"
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class ClubroomMenuSelKantoku {
public:
    enum { MODE_CLOSED, MODE_OPENING, MODE_CLOSING, MODE_SHOWN };
    static constexpr int kMembers = 16, kMemoSize = 512;
    static const s32 kMemoBase[9];
    struct stItem {
        u8 shown = 0;
        s32 player = 0;
        u8 mark = 1;  // 2 condition bit 0, 0 bit 1, 1 neither
    };
    // What a memo says: its kind (0-9) and the player it names (player 1 when none is named).
    struct Memo {
        int kind;
        int player;
    };
    // The memo of the team's members by their conditions and position classes.
    static Memo MemoOf(const s32 members[kMembers]);
    // The memo's message for a kind and a coach (its supporter index; column 0 without one).
    static int MemoMessage(int kind, int coach);

    void init(short ot);
    void regist() {}
    // The coach faces, the team faces, the staff sheet, the title and the window's sprite files.
    void registAsync();
    void exec();
    void draw();
    void term();
    // The window's parts: a member (1), the memo (2), the coach's face (16).
    static int CallbackWindow(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                              PRIM_SPR* prim);
    void open() {
        if (m_mode.lMode == MODE_CLOSED) m_mode.lNextMode = MODE_OPENING;
    }
    bool isClosed() const { return m_mode.lMode == MODE_CLOSED && m_mode.lNextMode < 0; }
    void _OpenInit();
    void _MemoText(char* out, long size, long coach);

    s16 m_ot = 3840;
    UtilityKit::CModeSwitch m_mode{-1, 0, 0, 0, 0, 0};
    stItem m_item[kMembers];
    Memo m_memo{9, 1};
    char m_text[kMemoSize] = {};
    CSSManager* m_spr = nullptr;  // the sliding window
    NSClubroomMenu::MenuCuts m_faceCut;
    s32 m_coachFace[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // by supporter index
    s32 m_sheet = -1, m_title = -1;
};

// The condition mark of a saved player: 2 for condition bit 0, else 0 for bit 1, else 1.
int ClubroomConditionMark(int player);
// A player's position class (word 4 of its position record; 0 when unknown).
int ClubroomPositionClass(int player);
// A player's name and its suffix text (387 or 386), for the memos.
const char* ClubroomPlayerName(int player);
const char* ClubroomPlayerSuffix(int player);
