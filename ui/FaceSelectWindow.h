// The face select window: 98 faces in a grid of seven columns, five rows in view, then a yes/no
// popup that confirms the face (or the cancellation).
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

// Holds one face choice from grid to answer: set it up with init, place it with setFace, then call
// exec and draw each frame until exec returns 1, and read getResult.
class cPopup;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

struct stFaceSelectWindow {
    enum { M_GRID = 0, M_DECIDE = 1, M_CANCEL = 2, M_FINISHED = 3 };
    static constexpr int kFaces = 98;
    static constexpr int kColumns = 7;
    static constexpr int kViewRows = 5;
    // The 14 rows of faces less the 5 in view: 98 / 7 - 5 = 9.
    static constexpr int kScrollMax = 9;

    UtilityKit::CModeSwitch modeSwitch;
    STRUC_LAYOUT* layout;
    KLV_TEXCUT* cuts;
    s32 texPage[6];
    s32 texCount;
    s32 user;
    cPopup* popup;
    s32 face;
    // Stays -1 until a yes stores the chosen face, so also after a cancellation.
    s32 result;
    s32 colour;
    s32 helpId;
    u8 inputActive;
    s32 ot;
    s32 offX, offY;
    // First face row in view; the top left face is scroll * 7.
    s32 scroll;
    u8 collisionTest;
    s32 kind;
    u32 layoutRows;
    u32 cutCount;

    void init();
    void reset();
    void setFace(int f);
    void enableCollisionTest(bool on) { collisionTest = on ? 1 : 0; }
    void setOffSetPos(int x, int y) { offX = x, offY = y; }
    int getResult() const { return result; }
    int getHelpStrID() const { return helpId; }
    int exec();
    void draw();
    void term();

    void execGrid();
    void execDecide();
    void execCancel();
    static void cb_draw_face(cPopup* popup, int x, int y, int size, int layer, void* user);

private:
    const STRUC_LAYOUT* row(int r) const;
    int closePopup();
    void drawFace(int f, int x, int y, int layer, f32 scale) const;
};
