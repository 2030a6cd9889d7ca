// The change window of the coach (up to 9 candidates) or the manager (up to 8): a grid of the
// available people; closing it writes the last decided one into the team information.
#pragma once
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;

class ClubroomMenuChangeAssist {
public:
    enum { MODE_CLOSED, MODE_OPENING, MODE_CLOSING, MODE_SELECTING, MODE_DECIDING };
    static constexpr int kCells = 9;
    struct stItem {
        u8 index = 0;
        s8 face = -1;
        u8 shown = 0;
        s16 player = 0;
    };
    // The candidate of a grid cell (0 none): coach list entry i or manager list entry i.
    static int Candidate(int kind, int i);
    static int Cells(int kind) { return kind == 1 ? 8 : 9; }

    void init(short ot);
    void regist() {}
    // The candidates' faces, the staff sheet and the title; the window's sprite files and places.
    void registAsync(short kind);
    void open() {
        if (m_mode.lMode == MODE_CLOSED) m_mode.lNextMode = MODE_OPENING;
    }
    bool IsEnd() const { return m_mode.lMode == MODE_CLOSED && m_mode.lNextMode < 0; }
    void exec();
    void draw();
    void term();
    int GetAssistID() const { return m_newId; }
    bool IsChangedAssistID() const { return m_newId != m_openId; }
    int _GetAssistIdx(short i) const;
    void _OpenInit();
    // The window's parts: the grid at its origin (1) and the title (2).
    static int CallbackWindow(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                              PRIM_SPR* prim);
    // The current person's face and the candidates' cells, the grid's places being rows of the
    // window layout from its origin (x, y), three to a line.
    void _Draw(int x, int y, int layer);
    // A cell's centre from the grid's origin.
    void CellCentre(int i, int x, int y, int* cx, int* cy) const;

    s16 m_ot = 3842;
    UtilityKit::CModeSwitch m_mode{-1, 0, 0, 0, 0, 0};
    s16 m_kind = 0, m_cursor = -1, m_current = -1;
    s16 m_openId = 0, m_newId = 0;
    stItem m_item[kCells];
    CSSManager* m_spr = nullptr;  // the window (opening, shown) and the decided cell's flash
    STRUC_LAYOUT* m_lot = nullptr;
    u32 m_lotRows = 0;
    s32 m_face[kCells] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // by table row
    s32 m_sheet = -1, m_title = -1;
    s32 m_originX = 0, m_originY = 0;  // the grid's origin where it was last drawn
};

class ClubroomMenuSelKantoku;
class ClubroomMenuSelManager;
namespace NSClubroomMenu {
ClubroomMenuChangeAssist& ChangeAssistPart();
ClubroomMenuSelKantoku& SelKantokuPart();
ClubroomMenuSelManager& SelManagerPart();
}
