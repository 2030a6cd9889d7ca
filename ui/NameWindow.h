// The name entry window: a kana keyboard of five pages, eight switch keys, a name line of eight
// cells, and the decide, quit and forbidden-word popups.
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

class cPopup;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

struct stNameWindow {
    enum MODE { MODE_USER = 0, MODE_TEAM = 1, MODE_OPTION = 2, MODE_TUTORIAL = 3, MODE_4 = 4, MODE_NICKNAME = 5 };
    enum { M_INPUT = 0, M_DECIDE = 1, M_QUIT = 2, M_FINISHED = 3, M_NGWORD = 4 };
    static constexpr int kCells = 8;
    static constexpr int kTextures = 10;
    static constexpr int kPages = 5;
    static constexpr int kSwitchKeys = 8;

    UtilityKit::CModeSwitch modeSwitch;
    STRUC_LAYOUT* layout;
    KLV_TEXCUT* cuts;
    s32 texPage[kTextures];
    s32 user;
    s32 switchCursor;
    s32 keyboard;
    s32 keyCursor;
    cPopup* popup;
    s32 cursorPos;
    char name[2 * kCells + 1];
    s32 nameMode;
    s32 ot;
    s32 offsetX, offsetY;
    u8 inputOn;
    s32 helpId;
    u8 asyncLoad;
    s32 cells;
    s32 winAnm;
    s32 animX, animY;
    UtilityKit::CSpriteAnimCtrl* frameCtrl;
    UtilityKit::CCallBackSpriteAnim* frameCb;
    s32 ngCount;
    char** ngWords;
    s32 blinkAngle;
    u32 layoutRows;

    void init(MODE mode, const char* name, int async);
    void asyncRegistLoad();
    void asyncPreExec() {}
    void setName(const char* name);
    void reset();
    void setWindowAnm(int anm);
    bool isWindowAnmEnd() const;
    int exec();
    void draw();
    void term();
    bool getResult() const { return modeSwitch.lMode == M_FINISHED && modeSwitch.lPrevMode == M_DECIDE; }
    const char* getResultString();
    void setOT(int o) { ot = o; }
    void enableCollisionTest(bool on) { inputOn = on ? 1 : 0; }
    void setOffSetPos(int x, int y) { offsetX = x, offsetY = y; }
    int getHelpStrID();

    bool isNgWord(const char* name);
    bool getMoveKeyIdx(int sw, int key, int page, int dir, int* outKey, int* outSwitch, bool wrap) const;
    void execNameInput();
    void execPopUp();
    void execCancelPopUp();
    void execNgPopUp();
    void drawName(int x, int y);
    void drawSwitchKey(int x, int y);
    void drawKeyBord(int x, int y);
    void drawOther(int x, int y);

    // Key page tables (Shift-JIS codes, 0xFFFF an empty key) and the folding table.
    static int pageKeys(int page);
    static u16 pageKey(int page, int key);
    static u16 foldChar(u16 code);
    // Folds every two-byte character of a zero-terminated word in place.
    static void foldWord(char* word);
    // Loads the forbidden-word container and checks it: the pointer array and every word inside it.
    static char** loadNgWords(void* blk, u32 size, int n, s32* count);

private:
    const STRUC_LAYOUT* row(int r) const;
    bool nameBlank() const;
    bool cellBlank(int c) const;
    void setCell(int c, u16 code);
    void advanceCell();
    void finishKey();
    void moveCursor(int key, int sw);
    void openPopup(int text, int cursor);
    int runPopup();
};
