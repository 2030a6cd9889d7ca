// The popup window: its cursor, decide and cancel rules under scripted pads, its phases to the
// close, its size and placement, the bounded text copy and line splitting, owner-drawn items and
// hooks, and pictures of it on both screens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/nc6uty.h"
#include "library/wii_pad.h"
#include "ui/Popup.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

// The decide and cancel buttons of user 0's controller.
u32 OK() { return appButtonMask(BTN_OK, wiiConGetExtension(0)); }
u32 CANCEL() { return appButtonMask(BTN_CANCEL, wiiConGetExtension(0)); }

class PopupTest : public MenuKitTest {
protected:
    // A popup of a plain line and `choices` choices with ids 10, 11, ...
    cPopup* make(int choices, int capacity = 8) {
        cPopup* p = static_cast<cPopup*>(MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26));
        p->alloc(capacity, 0x1018);
        p->add_item(0, "Save the game?", 0);
        for (int c = 0; c < choices; c++) p->add_item(10 + c, c == 0 ? "Yes" : c == 1 ? "No" : "Later", POPUP_CHOICE);
        return p;
    }
    // Runs frames with no buttons until the popup is open for input.
    void open(cPopup* p, int cursor = 0, u16 flags = 0) {
        p->open(cursor, flags);
        for (int f = 0; f < 40 && p->sPhase != cPopup::PHASE_OPEN; f++) frame(p);
        ASSERT_EQ(p->sPhase, cPopup::PHASE_OPEN);
    }
    int frame(cPopup* p, u32 fresh = 0, u32 repeat = 0) {
        press(fresh, repeat);
        const int r = p->exec(0);
        press(0);
        klvResetOT();
        p->draw();
        return r;
    }
    // Frames until the popup reports; its result.
    int finish(cPopup* p) {
        for (int f = 0; f < 120; f++)
            if (const int r = frame(p)) return r;
        return 0;
    }
};

TEST_F(PopupTest, OneChoiceIgnoresUpDownAndCancelAndDecides) {
    cPopup* p = make(1);
    open(p);
    for (u32 b : {u32(PAD_UP), u32(PAD_DOWN), u32(CANCEL())}) EXPECT_EQ(frame(p, b), 0);
    EXPECT_EQ(p->nCursor, 0);
    EXPECT_EQ(p->sPhase, cPopup::PHASE_OPEN) << "cancel is ignored";
    EXPECT_EQ(frame(p, OK()), 0);
    EXPECT_EQ(p->sPhase, cPopup::PHASE_GLOW_UP);
    EXPECT_EQ(finish(p), 1);
    EXPECT_EQ(p->nDecideId, 10);
    EXPECT_EQ(p->bOpen, 0);
    EXPECT_EQ(p->exec(0), 1) << "a closed popup keeps its result";
}

TEST_F(PopupTest, TwoChoicesCancelGlowsOnTheSecondAndReportsMinusOne) {
    cPopup* p = make(2);
    open(p);
    EXPECT_EQ(frame(p, PAD_UP), 0);
    EXPECT_EQ(p->nCursor, 0) << "two choices never wrap";
    EXPECT_EQ(frame(p, CANCEL()), 0);
    EXPECT_EQ(p->nCursor, 1);
    EXPECT_EQ(p->sPhase, cPopup::PHASE_GLOW_UP) << "the decide glow plays on the second choice";
    frame(p);
    EXPECT_GT(p->nGlow, 0);
    EXPECT_EQ(p->nCursorId, 11);
    EXPECT_EQ(finish(p), -1);
    EXPECT_EQ(p->nDecideId, -1000);
    // the same popup with cancelling disabled only moves on decide
    open(p, 0, POPUP_NO_CANCEL);
    EXPECT_EQ(frame(p, CANCEL()), 0);
    EXPECT_EQ(p->sPhase, cPopup::PHASE_OPEN);
}

TEST_F(PopupTest, ThreeChoicesWrapOnAFreshPressOnly) {
    cPopup* p = make(3);
    open(p);
    EXPECT_EQ(frame(p, 0, PAD_UP), 0);
    EXPECT_EQ(p->nCursor, 0) << "key repeat does not wrap";
    frame(p, PAD_UP);
    EXPECT_EQ(p->nCursor, 2);
    EXPECT_EQ(p->fGlow, 90.0f) << "a move restarts the cursor's pulse";
    frame(p, 0, PAD_DOWN);
    EXPECT_EQ(p->nCursor, 2);
    frame(p, PAD_DOWN);
    EXPECT_EQ(p->nCursor, 0);
    frame(p, 0, PAD_DOWN);
    EXPECT_EQ(p->nCursor, 1) << "inside the list repeat moves";
    // cancel with three choices skips the glow and fades the mask out
    frame(p, CANCEL());
    EXPECT_EQ(p->sPhase, cPopup::PHASE_MASK_OUT);
    EXPECT_EQ(finish(p), -1);
    // reopened keeping the cursor, then elsewhere
    open(p, -1000);
    EXPECT_EQ(p->nCursor, 1);
    open(p, 2);
    EXPECT_EQ(p->nCursor, 2);
    frame(p, OK());
    EXPECT_EQ(finish(p), 1);
    EXPECT_EQ(p->nDecideId, 12);
}

TEST_F(PopupTest, WithoutChoicesItStaysOpen) {
    cPopup* p = make(0);
    open(p);
    for (u32 b : {u32(OK()), u32(CANCEL()), 0u}) EXPECT_EQ(frame(p, b), 0);
    for (int f = 0; f < 300; f++) ASSERT_EQ(frame(p), 0);
    EXPECT_EQ(p->bOpen, 1);
}

TEST_F(PopupTest, OpeningFadesInWithTheMaskAndInputWaitsForIt) {
    cPopup* p = make(2);
    p->open(0, 0);
    int frames = 0;
    while (p->sPhase == cPopup::PHASE_OPENING && frames < 40) {
        frame(p, OK());  // ignored while opening
        frames++;
    }
    EXPECT_EQ(frames, 9) << "the mask reaches 64 in 8 frames and counts as done in the next";
    EXPECT_EQ(p->fAlpha, 128.0f);
    EXPECT_EQ(p->fMask, 64.0f);
    EXPECT_EQ(p->cMarkUser, 0);
    // without a mask only the window's fade counts; at 30 frames a second the steps double
    klvwk.frames_f = 2.0f;
    p->open(0, POPUP_NO_MASK);
    frames = 0;
    while (p->sPhase == cPopup::PHASE_OPENING && frames < 40) frame(p), frames++;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(p->fAlpha, 128.0f) << "the angle stops at 90 degrees";
    EXPECT_EQ(p->fMask, 0.0f);
}

TEST_F(PopupTest, HelpIds) {
    cPopup* two = make(2);
    cPopup* one = make(1);
    two->open(0, 0);
    EXPECT_EQ(two->get_selectnum_to_helpid(), 2531);
    two->open(0, POPUP_NO_CANCEL);
    EXPECT_EQ(two->get_selectnum_to_helpid(), 2530);
    one->open(0, 0);
    EXPECT_EQ(one->get_selectnum_to_helpid(), 2530);
    EXPECT_EQ(two->get_selectnum(), 2);
}

TEST_F(PopupTest, SizeAndPlacement) {
    cPopup* p = make(2);
    // centred; the choices stacked from the bottom, the last lowest, one row pitch apart
    EXPECT_EQ(p->x0, (852 - p->nWinW) / 2);
    EXPECT_EQ(p->y0, (480 - p->nWinH) / 2);
    EXPECT_EQ(p->nWinH, 14 + 14 + 40 + 2 * 40 + 16 - 24);
    EXPECT_EQ(p->pItems[2].nBarY, p->y1 - 14 - 32);
    EXPECT_EQ(p->pItems[1].nBarY, p->pItems[2].nBarY - 40);
    EXPECT_EQ(p->pItems[1].nBarW, p->pItems[1].nTextW + 52);
    EXPECT_EQ(p->nWinW, 20 + 20 + std::max(p->nMaxBarW, p->nMaxTextW));
    EXPECT_EQ(p->pItems[0].y, p->y0 + 14);
    // the window's left edge is given in the wide layout space
    wiiSetWideMode(0);
    p->calc_size();
    EXPECT_EQ(p->x0, (640 - p->nWinW) / 2);
    p->set_window_pos(300, 100);
    EXPECT_EQ(p->x0, 194);
    EXPECT_EQ(p->y0, 100);
    EXPECT_EQ(p->x1, 194 + p->nWinW);
    EXPECT_EQ(p->pItems[2].nBarY, p->y1 - 14 - 32) << "the items follow the window";
    // a fixed width and a zoom
    p->set_fixed_width(400);
    p->zoom_window_width(90, 100);
    EXPECT_EQ(p->nWinW, 400);
    p->set_fixed_width(0);
    p->zoom_window_width(90, 50);
    EXPECT_EQ(p->pItems[1].nBarW, (p->pItems[1].nTextW + 52) / 2);
    EXPECT_EQ(p->nWinW, (40 + std::max(p->nMaxBarW, p->nMaxTextW)) * 90 / 100);
}

TEST_F(PopupTest, TextsSplitAtNewlinesAndHashNButNeverInsideATwoByteCharacter) {
    cPopup* p = make(0);
    // 0x83 0x6E is one character whose second byte is 'n'; a '#' before it stays text
    p->set_itemtext(0, "ab\ncd#nef#\x83\x6E#x");
    const char* t = p->pItems[0].pText;
    EXPECT_STREQ(t, "ab");
    EXPECT_STREQ(t + 3, "cd");
    EXPECT_STREQ(t + 6, "ef#\x83\x6E#x");
    EXPECT_EQ(p->pItems[0].nLines, 3);
    // bounded: 255 bytes, 32 lines
    std::string longText(600, 'a');
    p->set_itemtext(0, longText.c_str());
    EXPECT_EQ(std::strlen(p->pItems[0].pText), 255u);
    std::string manyLines;
    for (int i = 0; i < 40; i++) manyLines += "x\n";
    p->set_itemtext(0, manyLines.c_str());
    EXPECT_EQ(p->pItems[0].nLines, 32);
    // a two-byte character is not cut in half at the end of the buffer
    std::string zen = std::string(254, 'a') + "\x82\xa0";
    p->set_itemtext(0, zen.c_str());
    EXPECT_EQ(std::strlen(p->pItems[0].pText), 254u);
    // added texts carry the prefix of their kind, replaced ones do not
    p->add_item(5, 686, 0);
    EXPECT_EQ(std::string(p->pItems[1].pText), std::string(MESSGet(0, 20)) + MESSGet(1, 686));
    p->set_itemtext(1, 687);
    EXPECT_STREQ(p->pItems[1].pText, MESSGet(1, 687));
}

TEST_F(PopupTest, ItemsBeyondTheCapacityAreRefused) {
    cPopup* p = static_cast<cPopup*>(MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26));
    p->alloc(2, 0x1018);
    EXPECT_EQ(p->add_item(1, "a", POPUP_CHOICE), 1);
    EXPECT_EQ(p->add_item(2, "b", POPUP_CHOICE), 2);
    EXPECT_EQ(p->add_item(3, "c", POPUP_CHOICE), 2);
    EXPECT_EQ(p->nChoices, 2);
    // the memory is the items' own records and their text buffers
    u8 mem[1024];
    cPopup q;
    const int used = q.alloc_mem(mem + 1, 2, 0x1018);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q.pItems) % 16, 0u);
    EXPECT_LE(used, 1023);
    EXPECT_EQ(q.pItems[1].pText + POPUP_TEXT_SIZE, reinterpret_cast<char*>(mem + 1) + used);
    EXPECT_EQ(q.cMarkUser, -1);
    EXPECT_EQ(q.primWin.col, 0x80808080u);
    EXPECT_EQ(q.primWin.attr, 0x61u);
    EXPECT_EQ(q.primMark.layer, 0x1019);
}

struct Owner {
    int calls = 0, x = 0, y = 0, size = 0, layer = 0;
};
struct Hook {
    int calls = 0;
    int lastIndex = -1;
};
Hook g_hook;

TEST_F(PopupTest, OwnerDrawnItemsAndTheHook) {
    cPopup* p = make(1);
    Owner o;
    p->add_item_ownerdraw(
        7, 120, 2, 0,
        [](cPopup*, int x, int y, int size, int layer, void* user) {
            Owner* w = static_cast<Owner*>(user);
            w->calls++, w->x = x, w->y = y, w->size = size, w->layer = layer;
        },
        &o);
    EXPECT_EQ(p->pItems[2].wFlags, POPUP_OWNERDRAW);
    EXPECT_EQ(p->nMaxTextW >= 120, true);
    p->set_text_offset(3, 4);
    p->set_drawcb([](cPopup*, POPUP_ITEM*, int index, int, int, int, int) {
        g_hook.calls++;
        g_hook.lastIndex = index;
    });
    g_hook = {};
    open(p, 0, 0);
    EXPECT_EQ(g_hook.calls, 0) << "the hook runs only with flag 0x400";
    EXPECT_GT(o.calls, 0);
    EXPECT_EQ(o.x, p->pItems[2].x + 3);
    EXPECT_EQ(o.y, p->pItems[2].y + 4);
    EXPECT_EQ(o.size, 85);
    EXPECT_EQ(o.layer, 0x1019);
    open(p, 0, POPUP_DRAWCB);
    EXPECT_GT(g_hook.calls, 0);
    EXPECT_EQ(g_hook.lastIndex, 1) << "every item but the owner-drawn one";
}

TEST_F(PopupTest, NothingIsDrawnBeforeTheFadeButTheMask) {
    cPopup* p = make(2);
    p->open(0, 0);
    p->exec(0);
    p->fAlpha = 0.0f;
    klvResetOT();
    p->draw();
    EXPECT_TRUE(packets(0x1018).empty());
    EXPECT_EQ(packets(0x1017).size(), 1u) << "the dimming mask";
    p->wOpenFlags = POPUP_NO_MASK;
    klvResetOT();
    p->draw();
    EXPECT_TRUE(packets(0x1017).empty());
}

TEST_F(PopupTest, Pictures) {
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        cPopup* p = static_cast<cPopup*>(MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26));
        p->alloc(6, 0x1018);
        p->add_item(0, 689, 0);
        p->add_item(0, 690, 0);
        p->add_item(6, 2528, POPUP_CHOICE);
        p->add_item(7, 2529, POPUP_CHOICE);
        p->add_item(8, "Later", POPUP_CHOICE);
        p->open(1, POPUP_MARKER);
        for (int f = 0; f < 25; f++) p->exec(0);
        klvResetOT();
        backdrop();
        p->draw();
        EXPECT_FALSE(packets(0x1018).empty());
        EXPECT_FALSE(packets(0x1019).empty()) << "texts and marker";
        shot(wide ? "popup_16x9.png" : "popup_4x3.png");
    }
}

}  // namespace
