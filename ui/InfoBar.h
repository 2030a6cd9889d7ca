// The info bar: a dark strip near the foot of the screen with one message, centred when it fits,
// otherwise scrolling right to left as a ticker; a new message fades the old out and itself in, a
// clear fades the text and then the bar away.
#pragma once
#include "library/klv_pspr.h"
#include "ui/UtilityKit.h"

namespace INFOBAR {

struct WORK {
    PRIM_SPR prim;  // the bar
    f32 fPosX[2];   // the two text copies, pixels
    f32 fTime;      // 60 Hz frames since the current text was taken
    s32 nCurId, nCurArg, nCurStrId, nCurFormat;
    s32 nNextId, nNextArg, nNextStrId, nNextFormat;  // nNextId -1 nothing pending, 0 a clear
    f32 fTextAlpha, fBarAlpha;
    UtilityKit::CModeSwitch mode;  // 0 bar fade-in, 1 fade-out, 16 steady
    s32 nCurSrc, nNextSrc;         // where the id points: SRC_MESSAGE or SRC_NAME
};

enum { SRC_MESSAGE = 0, SRC_NAME = 1 };

enum { MODE_BAR_IN = 0, MODE_OUT = 1, MODE_STEADY = 16 };

// Test seam: the work, null before InfoBar_Init.
const WORK* GetWork();
// The text the bar shows now (empty without one), as InfoBar_Draw builds it.
void BuildText(char* out, int size);

}  // namespace INFOBAR

void InfoBar_Init();
void InfoBar_Term();
void InfoBar_setString(int id, int arg, int strId);
void InfoBar_setFormat(int format);
int InfoBar_getString();
// A name as the text: the resident name table's entry (a character's short name has no message).
void InfoBar_setName(int entry);
// Where the pending (else current) id points: INFOBAR::SRC_MESSAGE or SRC_NAME.
int InfoBar_getSource();
void InfoBar_setOt(int ot);
void InfoBar_Exec();
void InfoBar_Draw();
