// The name entry, face select and character view windows from the sample disc, driven by scripted
// pads, with pictures of the keyboard and the face grid.
#include <cstring>
#include <string>

#include "app/file.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "ui/CharViewWindow.h"
#include "ui/FaceSelectWindow.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/tests/menu_testing.h"
#include "ui/tests/shape_testing.h"

namespace {

using menutest::MenuKitTest;

constexpr u32 kOK = 0x8000, kCancel = 0x4000, kPage = 0x10, kFinish = 0x2000;
constexpr u32 kUp = 0x800, kDown = 0x400, kLeft = 0x100, kRight = 0x200;

// User 0's pad this frame, a Wii Remote alone.
void press(u32 fresh, u32 held = 0) {
    // The stick fields are zeroed, so a direction can come only from the buttons.
    KLV_PAD& p = klvwk.pad[0];
    p.kind = PAD_KIND_WII;
    p.pressed = fresh;
    p.held = p.repeat = fresh | held;
    p.stick_pressed = p.stick_held = p.stick_repeat = 0;
}

// Runs a window's exec (and draw) for one frame with `fresh` newly pressed and `held` repeating.
template <class W> void frame(W& w, u32 fresh = 0, u32 held = 0) {
    // The pad is set before exec and released after draw, so a bare w.exec() later in a test sees
    // no button. The draw lists are emptied each frame, or the primitives of earlier frames would
    // pile up.
    press(fresh, held);
    klvResetOT();
    klvSetSprtMend();
    w.exec();
    w.draw();
    press(0);
}

// Waits for the window's popup to open, moves its cursor down `moves` times (up when negative),
// decides (or cancels), and runs until the popup is gone.
template <class W> void answer(W& w, int moves, u32 button = kOK) {
    // Nothing is pressed until the popup has reached its open phase. Both waits are bounded, 60
    // and 120 frames, so a stuck popup fails the test instead of hanging it. A failed assert
    // leaves only this helper; the calling test goes on.
    int f = 0;
    for (; f < 60 && (w.popup == nullptr || w.popup->sPhase != cPopup::PHASE_OPEN); f++) frame(w);
    ASSERT_NE(w.popup, nullptr);
    for (int i = 0; i < moves; i++) frame(w, kDown, kDown);
    for (int i = 0; i < -moves; i++) frame(w, kUp, kUp);
    frame(w, button);
    for (f = 0; f < 120 && w.popup != nullptr; f++) frame(w);
    ASSERT_EQ(w.popup, nullptr);
}

class NameWindowTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        w.init(stNameWindow::MODE_USER, "", 0);
        w.setOT(0x800);
        w.enableCollisionTest(true);
        // The first frame takes the window into its input mode; the tests start from there.
        frame(w);
        ASSERT_EQ(w.modeSwitch.lMode, stNameWindow::M_INPUT);
    }
    void TearDown() override {
        w.term();
        // A test that stops early may leave the program-change flag up, and the next window would
        // then see it.
        app_wk.flag &= ~u32(APPF_MCHG);
        MenuKitTest::TearDown();
    }
    // The focus is either on a keyboard key or on a switch key, and the other index is -1. Setting
    // both keeps that rule.
    void onKey(int page, int key) {
        w.keyboard = page;
        w.keyCursor = key;
        w.switchCursor = -1;
    }
    stNameWindow w;
};

TEST_F(NameWindowTest, TheEighthCharacterMovesTheFocusToTheFinishKey) {
    onKey(0, 0);
    // Each character takes two bytes in Shift-JIS and one cell. The name has eight cells, 0 to 7,
    // so seven presses bring the cursor to the last one.
    for (int i = 0; i < 7; i++) {
        frame(w, kOK);
        EXPECT_EQ(w.cursorPos, i + 1);
        EXPECT_EQ(w.keyCursor, 0);
    }
    frame(w, kOK);
    EXPECT_EQ(w.cursorPos, 7) << "the cursor stays on the last cell";
    // The focus leaves the keyboard: the switch cursor takes the finish key, number 3, and the key
    // cursor goes to -1.
    EXPECT_EQ(w.switchCursor, 3);
    EXPECT_EQ(w.keyCursor, -1);
    EXPECT_STREQ(w.name, "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0");
    // backspace blanks the last cell where it stands, then walks back
    w.switchCursor = -1;
    w.keyCursor = 0;
    frame(w, kCancel);
    EXPECT_EQ(w.cursorPos, 7);
    // Cell 7 starts at byte 14, and 81 40 is the full-width space that marks an empty cell. The
    // first backspace clears it in place; the second steps to cell 6, byte 12, and clears that.
    EXPECT_EQ(std::memcmp(w.name + 14, "\x81\x40", 2), 0);
    frame(w, kCancel);
    EXPECT_EQ(w.cursorPos, 6);
    EXPECT_EQ(std::memcmp(w.name + 12, "\x81\x40", 2), 0);
}

TEST_F(NameWindowTest, BackspaceOnAnEmptyFirstCellAsksToQuit) {
    frame(w, kCancel);
    // A requested mode is entered on the following frame, so a second frame is needed before the
    // mode can be checked.
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stNameWindow::M_QUIT);
    EXPECT_NE(w.popup, nullptr);
    // One step up from the line on which the popup opens, then OK, confirms quitting.
    answer(w, -1);
    frame(w);
    EXPECT_EQ(w.exec(), 1);
    EXPECT_FALSE(w.getResult()) << "quit, not decided";
    EXPECT_EQ(w.getResultString(), nullptr);
}

TEST_F(NameWindowTest, PageSwitchKeepsTheCursorOnAKeyOfTheNewPage) {
    struct Case {
        int page, key, page2, key2;
    };
    // Pages work in pairs, 0 with 1 and 2 with 3. Keys 10 and 36 keep their number, while 40 and
    // 34 of page 0 both land on key 36 of page 1.
    const Case cases[] = {{0, 40, 1, 36}, {0, 34, 1, 36}, {2, 10, 3, 10}, {1, 36, 0, 36}};
    for (const Case& c : cases) {
        onKey(c.page, c.key);
        frame(w, kPage);
        EXPECT_EQ(w.keyboard, c.page2) << c.page << " " << c.key;
        EXPECT_EQ(w.keyCursor, c.key2) << c.page << " " << c.key;
    }
    onKey(4, 3);
    frame(w, kPage);
    EXPECT_EQ(w.keyboard, 4) << "no second page of digits";
}

TEST_F(NameWindowTest, DirectionsFindTheNearestKeyAndWrapToTheFarthest) {
    struct Case {
        int key;
        int dir;  // 0 up, 1 down, 2 left, 3 right
        int toKey, toSwitch;
    };
    const Case cases[] = {
        {0, 1, 1, -1},   // あ down: い
        {0, 0, -1, 0},   // あ up: the cursor-left key above
        {20, 0, 24, -1}, // な up: nothing above, wraps to の
        {0, 3, 5, -1},   // あ right: か
        {4, 1, -1, 2},   // お down: the quit key below
        {45, 3, 4, -1},  // ん right: nothing, wraps to お
        {44, 3, -1, 6},  // を right: the digits page key beside it
    };
    for (const Case& c : cases) {
        int k = -1, s = -1;
        // The first call looks for the nearest key in the direction. If there is none, the second
        // looks the opposite way for the farthest, which is the wrap: c.dir ^ 1 swaps up with down
        // and left with right. Up from key 20 finds nothing, so the search downwards gives key 24.
        bool hit = w.getMoveKeyIdx(-1, c.key, 0, c.dir, &k, &s, false) ||
                   w.getMoveKeyIdx(-1, c.key, 0, c.dir ^ 1, &k, &s, true);
        EXPECT_TRUE(hit) << c.key << " " << c.dir;
        // Kana keys are numbered down each column of five, so one step right from key 0 is key 5.
        // A hit fills either the key or the switch index and leaves the other at -1.
        EXPECT_EQ(k, c.toKey) << c.key << " " << c.dir;
        EXPECT_EQ(s, c.toSwitch) << c.key << " " << c.dir;
    }
    // the pads do the same
    onKey(0, 0);
    frame(w, kRight, kRight);
    EXPECT_EQ(w.keyCursor, 5);
    frame(w, kUp, kUp);
    EXPECT_EQ(w.keyCursor, -1);
    EXPECT_EQ(w.switchCursor, 0) << "the cursor-left key above the keyboard";
}

TEST_F(NameWindowTest, ForbiddenWordsIgnoreVoicingAndSizeButNotCharacterEdges) {
    // With an empty list every name would pass, and the checks below would prove nothing.
    ASSERT_GT(w.ngCount, 0);
    struct Case {
        const char* name;
        bool ng;
    };
    // Voiced and small kana are folded to their plain forms and hiragana to katakana before
    // comparing, and a word may stand anywhere in the name. The fourth name has one ツ where the
    // listed word needs two, so it passes.
    const Case cases[] = {
        {"\x83\x4A\x83\x63\x83\x63\x83\x8A", true},          // カツツリ for the listed ガッツリ
        {"\x82\xA9\x82\xC1\x82\xC2\x82\xE8\x81\x40", true},  // かっつり, a trailing space
        {"\x82\xA0\x83\x5C\x83\x93\x83\x71", true},          // あソンヒ holds ゾンビ
        {"\x83\x4A\x83\x63\x83\x8A", false},                 // カツリ
        {"\x82\xA0\x82\xA2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(w.isNgWord(c.name), c.ng) << c.name;
    // a word is matched at character starts: ｃャ lies across モャヤ's bytes, not in its characters
    char* words[1] = {const_cast<char*>("\x82\x83\x83\x84")};
    // The window's own list is kept aside and put back, since the finish-button checks below need
    // the real words.
    char** keep = w.ngWords;
    const s32 n = w.ngCount;
    w.ngWords = words, w.ngCount = 1;
    EXPECT_FALSE(w.isNgWord("\x83\x82\x83\x83\x83\x84"));
    // The small ャ, 83 83, folds to ヤ, 83 84, so the word is found from the second character on.
    EXPECT_TRUE(w.isNgWord("\x83\x82\x82\x83\x83\x83"));
    w.ngWords = keep, w.ngCount = n;
    // the finish button: rejected and cleared, but accepted in the options' name mode
    w.setName("\x83\x4B\x83\x62\x83\x63\x83\x8A");
    frame(w, kFinish);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stNameWindow::M_NGWORD);
    EXPECT_EQ(w.getHelpStrID(), 2530);
    answer(w, 0);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stNameWindow::M_INPUT);
    // 81 is the first byte of the full-width space, so the first cell is blank again.
    EXPECT_EQ(w.name[0], '\x81') << "the name was cleared";
    // The same listed word goes straight on to the decision in this mode.
    w.nameMode = stNameWindow::MODE_OPTION;
    w.setName("\x83\x4B\x83\x62\x83\x63\x83\x8A");
    frame(w, kFinish);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stNameWindow::M_DECIDE);
}

TEST_F(NameWindowTest, AWordListReachingOutsideItsContainerStopsTheGame) {
    auto load = [](u32 count, u32 at) {
        // one section of `count` word addresses, the first pointing at byte `at`
        u8* blk = static_cast<u8*>(MEMAlloc(64, 16, MEMAREA_GWORK, 0));
        std::memset(blk, 0, 64);
        put_be32(blk, 1);
        put_be32(blk + 4, 60);
        // The section's address table starts at byte 32 of the 64-byte block, which leaves room
        // for eight four-byte addresses. A count of 9 needs 36 bytes and runs over the end.
        put_be32(blk + 12, klvAddr(blk) + 32);
        put_be32(blk + 16, count);
        put_be32(blk + 32, klvAddr(blk) + at);
        std::memcpy(blk + 40, "\x83\x4B", 3);
        s32 n = 0;
        char** words = stNameWindow::loadNgWords(blk, 64, 40117, &n);
        // The word was stored voiced, 83 4B, and comes back as 83 4A, so the list is folded when
        // it is loaded.
        return n == 1 && std::strcmp(words[0], "\x83\x4A") == 0;
    };
    EXPECT_TRUE(load(1, 40)) << "a word, folded";
    EXPECT_DEATH(load(9, 40), "data container broken : container=40117 section 0");
    // Byte 64 is the first one past the block, so the table itself fits but its word lies outside.
    // Each death check runs in a child process, and the test goes on afterwards.
    EXPECT_DEATH(load(1, 64), "ng word list broken : container=40117 word 0");
}

TEST_F(NameWindowTest, TheResultDropsTrailingSpaces) {
    w.setName("\x82\xA0\x82\xA2");
    EXPECT_EQ(w.cursorPos, 2);
    w.inputOn = 1;
    frame(w, kFinish);
    answer(w, 0);
    frame(w);
    EXPECT_EQ(w.exec(), 1);
    ASSERT_TRUE(w.getResult());
    // The result ends after the second character, without the blank cells behind it.
    EXPECT_STREQ(w.getResultString(), "\x82\xA0\x82\xA2");
    EXPECT_EQ(w.cursorPos, 2);
}

TEST_F(NameWindowTest, AProgramChangeDropsTheDecidePopupOnce) {
    w.setName("\x82\xA0");
    frame(w, kFinish);
    frame(w);
    ASSERT_NE(w.popup, nullptr);
    // The flag goes up while the popup is open. The window must drop the popup and not build
    // another while the flag stays up, which the second frame checks.
    app_wk.flag |= APPF_MCHG;
    frame(w);
    EXPECT_EQ(w.popup, nullptr);
    frame(w);
    EXPECT_EQ(w.popup, nullptr) << "not made again";
    app_wk.flag &= ~u32(APPF_MCHG);
    frame(w);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stNameWindow::M_INPUT) << "back to the keyboard, no popup step without a popup";
}

TEST_F(NameWindowTest, APictureOfTheKeyboard) {
    w.setName("\x83\x5E\x83\x8D\x83\x45");
    onKey(0, 12);
    w.setWindowAnm(0);
    // Twenty frames let the opening animation started by setWindowAnm finish, so the picture shows
    // the window at rest.
    for (int f = 0; f < 20; f++) frame(w);
    EXPECT_TRUE(w.isWindowAnmEnd());
    EXPECT_EQ(w.animY, 0) << "the content has come up";
    // The lists are cleared once more and the backdrop is queued, so the picture holds one drawing
    // of the window and not the last frame's as well.
    klvResetOT();
    klvSetSprtMend();
    backdrop();
    w.draw();
    shot("name_keyboard.png");
}

// Drawn on 4:3 the kana on the keys, the mode keys' labels and the name's characters stand on their
// keys and cells: everything 106 pixels left of its 16:9 place.
TEST_F(NameWindowTest, OnFourThreeTheTextsStandOnTheirKeysAndCells) {
    w.setName("\x83\x5E\x83\x8D\x83\x45");
    onKey(0, 12);
    w.setWindowAnm(0);
    for (int f = 0; f < 20; f++) frame(w);
    ASSERT_TRUE(w.isWindowAnmEnd());
    // Draws without exec, so both screen shapes show the same state and any difference comes from
    // the shape alone.
    const auto draw = [&] {
        klvResetOT();
        klvSetSprtMend();
        w.draw();
    };
    const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("keys and mode keys");
        shapetest::expectTextsMoveOnce(narrow, wide, 0x804, 0x805, 40);
    }
    {
        SCOPED_TRACE("the name's cells");
        shapetest::expectTextsMoveOnce(narrow, wide, 0x805, 0x806, 3);
    }
    SCOPED_TRACE("the window's pieces");
    shapetest::expectPiecesMoveOnce(narrow, wide, 0x801, 0x805, 40);
    wiiSetWideMode(0);
    klvResetOT();
    klvSetSprtMend();
    backdrop();
    w.draw();
    shot("name_keyboard_43.png");
    // Back to the wide mode that the kit's SetUp chooses.
    wiiSetWideMode(1);
}

class FaceWindowTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        w.init();
        w.ot = 0x800;
        w.reset();
        w.enableCollisionTest(true);
        frame(w);
    }
    void TearDown() override {
        w.term();
        MenuKitTest::TearDown();
    }
    stFaceSelectWindow w;
};

TEST_F(FaceWindowTest, SetFaceScrollsItToTheFourthRow) {
    // Faces stand seven to a row, and the scroll is the row less 3, held between 0 and 9. Face 28
    // is in row 4 and gives 1; face 97 is in row 13, which would give 10 and is held at 9.
    const int cases[][2] = {{0, 0}, {21, 0}, {28, 1}, {90, 9}, {97, 9}};
    for (const auto& c : cases) {
        w.setFace(c[0]);
        EXPECT_EQ(w.scroll, c[1]) << c[0];
    }
}

TEST_F(FaceWindowTest, HeldDownScrollsFromTheFourthRowAndStopsAtTheEnd) {
    w.setFace(0);
    const int want[] = {7, 14, 21, 28, 35};
    for (int f : want) {
        // Only the repeat is set, not a fresh press: a held direction moves row by row and stops
        // at the edge, while a fresh press wraps.
        frame(w, 0, kDown);
        EXPECT_EQ(w.face, f);
    }
    EXPECT_EQ(w.scroll, 2) << "view row 3 scrolls";
    // Eight of these frames reach face 91 from 35; the other twelve must change nothing.
    for (int i = 0; i < 20; i++) frame(w, 0, kDown);
    EXPECT_EQ(w.face, 91) << "the last row";
    EXPECT_EQ(w.scroll, 9);
    frame(w, kDown, kDown);
    EXPECT_EQ(w.face, 0) << "a fresh press jumps to the top";
    EXPECT_EQ(w.scroll, 0);
    frame(w, kUp, kUp);
    EXPECT_EQ(w.face, 91) << "and up from the top to the end";
    // left at column 0: held stays, pressed wraps in its row
    w.setFace(14);
    frame(w, 0, kLeft);
    EXPECT_EQ(w.face, 14);
    frame(w, kLeft, kLeft);
    // Row 2 holds faces 14 to 20, so a fresh left from its first column goes to 20 and a fresh
    // right comes back.
    EXPECT_EQ(w.face, 20);
    frame(w, kRight, kRight);
    EXPECT_EQ(w.face, 14);
}

TEST_F(FaceWindowTest, PopupsDecideTheFaceOrTheCancellation) {
    w.setFace(30);
    frame(w, kOK);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stFaceSelectWindow::M_DECIDE);
    answer(w, 0, kCancel);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stFaceSelectWindow::M_GRID) << "cancelling the decision returns to the grid";
    EXPECT_EQ(w.face, 30);
    // The result stays -1 until a face has been confirmed in the popup, even though the cursor
    // rests on face 30.
    EXPECT_EQ(w.getResult(), -1);
    frame(w, kCancel);
    answer(w, -1);
    EXPECT_EQ(w.exec(), 0) << "the finished mode's first frame";
    EXPECT_EQ(w.exec(), 1);
    EXPECT_EQ(w.getResult(), -1);
    // a decided face
    w.reset();
    w.enableCollisionTest(true);
    frame(w);
    frame(w, kOK);
    answer(w, 0);
    frame(w);
    EXPECT_EQ(w.exec(), 1);
    EXPECT_EQ(w.getResult(), 30);
}

TEST_F(FaceWindowTest, AProgramChangeDropsTheDecidePopupOnce) {
    frame(w, kOK);
    frame(w);
    ASSERT_NE(w.popup, nullptr);
    app_wk.flag |= APPF_MCHG;
    frame(w);
    // A second frame with the flag still up shows that the popup is not built again.
    frame(w);
    EXPECT_EQ(w.popup, nullptr);
    app_wk.flag &= ~u32(APPF_MCHG);
    frame(w);
    frame(w);
    EXPECT_EQ(w.modeSwitch.lMode, stFaceSelectWindow::M_GRID);
    EXPECT_EQ(w.getResult(), -1);
}

TEST_F(FaceWindowTest, APictureOfTheFaceGrid) {
    w.setFace(40);
    frame(w);
    klvResetOT();
    klvSetSprtMend();
    backdrop();
    w.draw();
    shot("face_grid.png");
}

class CharViewTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        w.init(0x800, 1);
    }
    void TearDown() override {
        w.term();
        MenuKitTest::TearDown();
    }
    stCharViewWindow w;
};

TEST_F(CharViewTest, TheEmblemTakesItsAtlasCell) {
    // The atlas has eight cells to a row, each 512 wide and 528 high, and team 1 is in the first.
    // Team 20 has index 19, so column 3 of row 2: 1536 across and 1056 down.
    const int cases[][3] = {{1, 0, 0}, {8, 7 * 512, 0}, {9, 0, 528}, {20, 3 * 512, 2 * 528}};
    for (const auto& c : cases) {
        w.teamId = c[0];
        PRIM_SPR p{};
        // The corners run left to right, then top to bottom, inset 16 from the cell's edge. The
        // callback has to shift them by the cell's offset and keep the inset.
        for (int i = 0; i < 4; i++) p.uv[i][0] = s16(16 + 480 * (i & 1)), p.uv[i][1] = s16(16 + 496 * (i >> 1));
        UtilityKit::stSpriteAnimCbPack pack{nullptr, nullptr, 0, 0, 1.0f, &p, 2, 0, 0};
        EXPECT_EQ(stCharViewWindow::cbTeamEmblem_Window(&pack, &w), 0) << "the emblem part is drawn";
        EXPECT_EQ(p.uv[0][0], 16 + c[1]) << c[0];
        EXPECT_EQ(p.uv[3][1], 16 + 496 + c[2]) << c[0];
    }
}

TEST_F(CharViewTest, OpensShowsAndClosesOnlyWhenAsked) {
    w.reset(101, 3);
    // Forty frames outlast the opening, and the window must then rest without closing by itself.
    for (int f = 0; f < 40; f++) {
        klvResetOT();
        w.exec();
        w.draw();
    }
    EXPECT_EQ(w.ctrl->getAnm(), stCharViewWindow::ANM_SHOWN) << "rests on its shown animation";
    EXPECT_FALSE(w.isCloseEnd());
    w.reset(102, 9);
    EXPECT_EQ(w.ctrl->getAnm(), stCharViewWindow::ANM_OPEN) << "reset while open restarts the opening";
    EXPECT_EQ(w.playerId, 102);
    EXPECT_EQ(w.teamId, 9);
    w.setClose();
    int f = 0;
    // The count is bounded so a window that never closes fails the test; the close has to end in
    // fewer than 20 frames.
    for (; f < 40 && !w.isCloseEnd(); f++) w.exec();
    EXPECT_TRUE(w.isCloseEnd());
    EXPECT_LT(f, 20);
}

}  // namespace
