// The info bar: its work record, the fades between texts, the ticker and the drawing.
#include "ui/InfoBar.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/master.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"

namespace INFOBAR {
namespace {

// Shows one message at a time in a bar and fades between the old text and the new. The text
// setters fill the pending fields of the shared record pw; InfoBar_Exec steps the fades and, once
// the text alpha has reached 0, take_pending moves the pending fields into the current ones.
// InfoBar_Draw builds its text from the current fields and changes nothing in the record.
// InfoBar_Init has to come first: while pw is null the other calls do nothing or return a default.
constexpr int kTexSlot = 9;
constexpr int kLayer = 3842;
constexpr int kBarY = 390, kBarH = 36;
constexpr int kTextSize = 750;  // disp_zenf units
constexpr f32 kSpacing = 972.0f - 106.0f;  // the copies' distance

WORK* pw = nullptr;

f32 down(f32 v, f32 d) { return v - d < 0.0f ? 0.0f : v - d; }
f32 up(f32 v, f32 d) { return v + d > 1.0f ? 1.0f : v + d; }

// The message as a format whose "%s" takes the second message; nothing else of it is read as a
// conversion, and a missing message is an empty text.
void format_body(char* out, int size, const char* fmt, const char* arg) {
    int n = 0;
    // Both loops stop at size - 1, which leaves room for the terminator, so a long text is cut.
    // "50%% %s" with "A" gives "50% A".
    for (const char* p = fmt; *p && n < size - 1;) {
        if (p[0] == '%' && p[1] == 's') {
            // The inserted text is copied as it stands, so a "%s" inside it is not expanded again.
            for (const char* a = arg; *a && n < size - 1; a++) out[n++] = *a;
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            p += 2;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = 0;
}

// The current text without its style: a name-table entry, or a message with its inserted message.
void build_body(char* out, int size) {
    if (pw->nCurSrc == SRC_NAME) std::snprintf(out, size_t(size), "%s", NameTblGet(pw->nCurId));
    else format_body(out, size, MESSGet(1, pw->nCurId), pw->nCurStrId >= 0 ? MESSGet(1, pw->nCurStrId) : "");
}

// InfoBar_Exec calls this only at text alpha 0, so the swap is not seen. Setting nNextId back to
// -1 is what lets the steady mode fade the new text in.
void take_pending() {
    pw->nCurId = pw->nNextId, pw->nCurArg = pw->nNextArg;
    pw->nCurStrId = pw->nNextStrId, pw->nCurFormat = pw->nNextFormat;
    pw->nCurSrc = pw->nNextSrc;
    pw->nNextId = pw->nNextArg = pw->nNextStrId = pw->nNextFormat = -1;
    pw->nNextSrc = SRC_MESSAGE;
    pw->fPosX[0] = 0.0f, pw->fPosX[1] = kSpacing;
    pw->fTime = 0.0f;
    if (pw->nCurId > 0) {
        char body[512];
        build_body(body, sizeof body);
        cprintf("infobar: %s\n", body);  // a traced run shows what the bar says
    }
}

}  // namespace

const WORK* GetWork() { return pw; }

void BuildText(char* out, int size) {
    out[0] = 0;
    if (pw == nullptr || pw->nCurId <= 0) return;
    char body[512];
    build_body(body, sizeof body);
    // The format number is doubled to get a message id: format 3 takes id 6. A negative format
    // means no prefix.
    const char* prefix = pw->nCurFormat >= 0 ? MESSGet(0, 2 * pw->nCurFormat) : "";
    std::snprintf(out, size_t(size), "#r5#Q0#Re3%s%s", prefix, body);
}

}  // namespace INFOBAR

using INFOBAR::pw;

void InfoBar_Init() {
    pw = static_cast<INFOBAR::WORK*>(MEMAlloc(sizeof(INFOBAR::WORK), 8, MEMAREA_GWORK, 26));
    if (pw == nullptr) return;
    // The memory comes raw from MEMAlloc, so the mode switch is constructed in place; the other
    // fields are set by hand.
    new (&pw->mode) UtilityKit::CModeSwitch;
    pw->nCurId = pw->nCurArg = pw->nCurStrId = pw->nCurFormat = -1;
    pw->nNextId = pw->nNextArg = pw->nNextStrId = pw->nNextFormat = -1;
    pw->nCurSrc = pw->nNextSrc = INFOBAR::SRC_MESSAGE;
    pw->fTextAlpha = 0.0f;
    // The bar starts opaque, so the fade-in passes 1 on its first step, is clamped and asks for
    // the steady mode at once.
    pw->fBarAlpha = 1.0f;
    pw->fTime = 0.0f;
    pw->fPosX[0] = 0.0f, pw->fPosX[1] = INFOBAR::kSpacing;
    PRIM_SPR& p = pw->prim;
    p = PRIM_SPR{};
    p.tex = INFOBAR::kTexSlot;
    p.layer = INFOBAR::kLayer;
    p.attr = 0x2020;  // laid out for the wide screen
    p.col = 0x80808080u;
    p.pos[0][0] = 0, p.pos[0][1] = INFOBAR::kBarY;
    p.pos[1][0] = 852, p.pos[1][1] = INFOBAR::kBarH;
    p.uv[0][0] = p.uv[0][1] = 0;
    p.uv[1][0] = 4 * 16, p.uv[1][1] = INFOBAR::kBarH * 16;
    pw->mode.lNextMode = INFOBAR::MODE_BAR_IN;
}

// With the pointer null the other calls become no-ops until the next InfoBar_Init.
void InfoBar_Term() { pw = nullptr; }

void InfoBar_setString(int id, int arg, int strId) {
    if (pw == nullptr) return;
    pw->nNextId = id, pw->nNextArg = arg, pw->nNextStrId = strId;
    // The format is reset with each new text, so InfoBar_setFormat has to follow InfoBar_setString
    // or InfoBar_setName.
    pw->nNextFormat = -1;
    pw->nNextSrc = INFOBAR::SRC_MESSAGE;
}

void InfoBar_setName(int entry) {
    // This call resets the source to SRC_MESSAGE, so the name source is set after it. Entry 0
    // stays a plain clear.
    InfoBar_setString(entry, -1, -1);
    if (pw != nullptr && entry > 0) pw->nNextSrc = INFOBAR::SRC_NAME;
}

int InfoBar_getSource() {
    if (pw == nullptr) return INFOBAR::SRC_MESSAGE;
    return pw->nNextId != -1 ? pw->nNextSrc : pw->nCurSrc;
}

void InfoBar_setFormat(int format) {
    if (pw != nullptr) pw->nNextFormat = format;
}

int InfoBar_getString() {
    if (pw == nullptr) return -1;
    // A pending id wins over the shown one, so a waiting clear already reads as 0.
    return pw->nNextId != -1 ? pw->nNextId : pw->nCurId;
}

void InfoBar_setOt(int ot) {
    if (pw != nullptr) pw->prim.layer = s16(ot);
}

void InfoBar_Exec() {
    if (pw == nullptr) return;
    const f32 k = UtilityKit::getFrameRateParm();
    // 1. The ticker runs 60 frames after a text was taken, 2 pixels a frame.
    if (pw->fTime > 60.0f * k) {
        for (f32& x : pw->fPosX) {
            x -= 2.0f * k;
            // A copy that has run 866 pixels past its start jumps to the right of the other one,
            // so the two take turns.
            if (x < -INFOBAR::kSpacing) x = INFOBAR::kSpacing;
        }
    }
    pw->fTime += k;
    // 2. The fades.
    pw->mode.update();
    switch (pw->mode.lMode) {
    case INFOBAR::MODE_BAR_IN:
        pw->fBarAlpha += 0.05f * k;
        if (pw->fBarAlpha > 1.0f) {
            pw->fBarAlpha = 1.0f;
            pw->mode.lNextMode = INFOBAR::MODE_STEADY;
        }
        break;
    case INFOBAR::MODE_OUT:
        pw->fTextAlpha = INFOBAR::down(pw->fTextAlpha, 0.1f * k);
        // In this first stretch a new text can still call off the clear; later the fade runs until
        // text and bar are both at 0.
        if (f32(pw->mode.lCount) < 15.0f / k) {
            if (pw->nNextId != 0) pw->mode.lNextMode = INFOBAR::MODE_STEADY;  // a new text overrode the clear
        } else {
            if (pw->fTextAlpha < pw->fBarAlpha) pw->fBarAlpha = INFOBAR::down(pw->fBarAlpha, 0.1f * k);
            if (pw->fTextAlpha <= 0.0f && pw->fBarAlpha <= 0.0f) pw->mode.lNextMode = INFOBAR::MODE_STEADY;
        }
        break;
    case INFOBAR::MODE_STEADY:
        if (pw->nNextId == -1) {
            pw->fTextAlpha = INFOBAR::up(pw->fTextAlpha, 0.05f * k);
        } else if (pw->nNextId == 0 && pw->fBarAlpha != 0.0f) {
            pw->mode.lNextMode = INFOBAR::MODE_OUT;
        } else if (pw->nNextId != 0 && pw->fBarAlpha != 1.0f) {
            // The bar has to be full before the texts are exchanged.
            pw->mode.lNextMode = INFOBAR::MODE_BAR_IN;
        } else {
            // Tested before the step below, so the exchange comes on the update after the alpha
            // reached 0.
            if (pw->fTextAlpha <= 0.0f) INFOBAR::take_pending();
            pw->fTextAlpha = INFOBAR::down(pw->fTextAlpha, 0.1f * k);
        }
        break;
    }
}

void InfoBar_Draw() {
    if (pw == nullptr) return;
    if (pw->fBarAlpha > 0.0f) {
        PRIM_SPR p = pw->prim;
        // 128 is full alpha in the top byte: a bar alpha of 0.5 gives 64.
        p.col = u32(int(128.0f * pw->fBarAlpha)) << 24 | 0x808080u;
        klvSetSprt(&p);
    }
    if (pw->nCurId <= 0) return;
    char text[640];
    INFOBAR::BuildText(text, sizeof text);
    const int y = pw->prim.pos[0][1] + 14;
    const int margin = klvwk.deb_x;
    ZENSetOT(pw->prim.layer + 1);
    ZENSetCAlpha(u8(int(128.0f * pw->fTextAlpha)));
    for (int i = 0; i < 2; i++) {
        const int w = disp_zenf(text, ZEN_MEASURE_X, y * 16, INFOBAR::kTextSize);
        const int screen = UtilityKit::getScreenSizeX();
        // Widths are in sixteenths of a pixel. With no margin on an 852 pixel screen, a width of
        // 8000 is below 13632 and starts at (13632 - 8000) / 2 = 2816, pixel 176.
        if (w < (screen - 2 * margin) * 16) {
            disp_zenf(text, (screen * 16 - w) / 2, y * 16, INFOBAR::kTextSize);  // it fits: once, centred
            break;
        }
        disp_zenf(text, int(16.0f * pw->fPosX[i]) + margin + INFOBAR::kTextSize, y * 16, INFOBAR::kTextSize);
    }
    // The alpha set above outlasts these calls, so it goes back to 128 for the next text drawn.
    ZENSetCAlpha(128);
}
