// The club-room menus' kit: a part base that draws texts into layout boxes and moves sprites, a run
// of layout rows, a selectable button in four modes, effect timers with their alpha curves, a
// window that plays open, loop and close animations and reports where it is, and the speech
// balloon of four shapes.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;
struct PRIM_SPR;

// DrawText flags.
enum : u32 {
    CRTEXT_CENTRE = 0x1,
    CRTEXT_RIGHT = 0x2,
    CRTEXT_ABS_OT = 0x4,   // the given layer is absolute
    CRTEXT_NO_POS = 0x8,   // the part's place is not added
};

struct stClubroomPartBase {
    s16 visible;
    s16 ot;
    s16 x, y;
    s16 offsetX, offsetY;

    void init(short ot);
    void exec() {}
    void draw() {}
    void term() {}
    void DrawText(char* text, unsigned long flags, STRUC_LAYOUT* row, long ot, long prefix);
    void DrawText(char* text, unsigned long flags, PRIM_SPR* box, long ot, long prefix);
    void DrawSprite(PRIM_SPR* prim);

protected:
    void draw_text_box(const char* text, unsigned long flags, int bx, int by, int bw, int bh, long ot, long prefix);
};

struct stClubroomPart : stClubroomPartBase {
    STRUC_LAYOUT* rows;
    s16 firstRow, lastRow;
    s16* pageTable;

    void init(short ot);
    void exec() {}
    void draw();
    void term();
};

struct stClubroomCommonSelect : stClubroomPartBase {
    STRUC_LAYOUT* rows;
    s16 firstRow, lastRow;
    s16* pageTable;
    char* text;
    f32 alpha;

    enum { MODE_HIDDEN = 0, MODE_NORMAL = 1, MODE_SELECT = 2, MODE_DECIDE = 3 };
    void init(short ot);
    void exec() {}
    void draw();
    void SetMode(short mode) { visible = mode; }
    void SetText(char* t) { text = t; }
};

struct stClubroomPartAnime {
    enum : u16 { RUN_SELECT = 0x1, RUN_DECIDE = 0x2, RUN_INOUT = 0x4 };
    u16 flags;
    u8 selectLoop, decideLoop, inOutLoop;
    s32 selectTime, selectLen;
    s32 decideTime, decideLen;
    s32 inOutTime, inOutLen;

    void init();
    void exec();
    void draw() {}
    void term() {}
    void InAnimeStart();
    void OutAnimeStart();
    void SelectAnimeStart();
    void DecideAnimeStart();
    bool IsEndDecideAnime() const { return !(flags & RUN_DECIDE); }
    f32 GetAlphaSelect() const;
    f32 GetAlphaDecide() const;
};

struct stClubroomWinMove {
    // Keeps the place of the part that calls back (in pixels) and leaves it undrawn.
    class CallbackPosition : public SpriteAnimationCallback {
    public:
        ~CallbackPosition() override {}
        int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) override;
        s32 x = 0, y = 0;
    };

    CSprAnim* player;
    s32 openLabel, loopLabel, closeLabel;
    s8 anmSlot;
    s8 reversed;
    CallbackPosition* callback;

    void init(long openLabel, long loopLabel, long closeLabel);
    void regist();
    void exec();
    void draw();
    void term();
    int StartOpen();
    int StartLoop();
    int StartClose(long reverse);
    void AnmClear();
    bool IsAnmEnd() const;

private:
    int start(int slot, long label, unsigned long flags);
};

struct stClubroomBalloon {
    UtilityKit::CSpriteAnimCtrl ctrl;
    s16 ot;
    s16 x, y;
    s16 offsetX, offsetY;
    UtilityKit::CModeSwitch mode;
    CSprAnim* player;
    STRUC_LAYOUT* layout;
    s16 texPage;
    s32 showNext;
    s32 openTimer;

    static constexpr int kShownTime = 480;  // 15 frames before a shown balloon counts as opened
    void init(short ot);
    void regist();
    void registAsync();
    void exec();
    void draw();
    void term();
    void DrawComment(const char* text);
    void Open(long shape, bool instant);
    void Close(bool instant);
    bool IsOpened() const;
    bool IsClosed() const { return mode.lMode == 0; }
};

namespace NSClubroomMenu {
int GetPlayerIDtoKantokuIDforAssist(long playerId);
int GetPlayerIDtoManagerIDforAssist(long playerId);
}
