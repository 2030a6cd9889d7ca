// The change window of the coach (up to 9 candidates) or the manager (up to 8): a grid of the
// available people; closing it writes the last decided one into the team information.
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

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
    void registAsync(short kind);
    void open() {
        if (m_mode.lMode == MODE_CLOSED) m_mode.lNextMode = MODE_OPENING;
    }
    bool IsEnd() const { return m_mode.lMode == MODE_CLOSED && m_mode.lNextMode < 0; }
    void exec();
    void draw();
    void term() {}
    int GetAssistID() const { return m_newId; }
    bool IsChangedAssistID() const { return m_newId != m_openId; }
    int _GetAssistIdx(short i) const;
    void _OpenInit();

    s16 m_ot = 3842;
    UtilityKit::CModeSwitch m_mode{-1, 0, 0, 0, 0, 0};
    s16 m_kind = 0, m_cursor = -1, m_current = -1;
    s16 m_openId = 0, m_newId = 0;
    stItem m_item[kCells];
};

class ClubroomMenuSelKantoku;
class ClubroomMenuSelManager;
namespace NSClubroomMenu {
ClubroomMenuChangeAssist& ChangeAssistPart();
ClubroomMenuSelKantoku& SelKantokuPart();
ClubroomMenuSelManager& SelManagerPart();
}
