// The club-room kit: texts in boxes, layout runs, select buttons, effect timers, the moving window
// and the speech balloon.
#include "ui/ClubroomUI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "ui/UtilityKit.h"

namespace {

// Supplies the drawing and timing pieces of the club-room screens. Layout rows become sprites or
// text boxes placed relative to a part's position and offset, and the effect timers give the alpha
// for a selected or decided button. The moving window plays one of three animations at a time and
// reports where a marked part stands. The speech balloon runs a mode number that holds both its
// shape and its phase, and places text and the next-page mark from layout rows.
constexpr int kTextPrefix = 13;  // the first table's style prefix of the kit's texts
constexpr int kFontBase = 24;    // a box this high takes the font at 100 %

int measure(const char* text, int size) { return disp_zenf(text, ZEN_MEASURE_X, 0, size * 10) / 16; }

// f0 packs two kinds: 0x0402 gives 4 here and 2 in row_kind2. The buttons use the high byte, the
// balloon the low one.
int row_kind(const STRUC_LAYOUT& r) { return u16(s16(r.f0)) >> 8; }
int row_kind2(const STRUC_LAYOUT& r) { return u16(s16(r.f0)) & 0xFF; }
int row_page(const STRUC_LAYOUT& r) { return r.f1; }

u32 with_alpha(u32 col, f32 a) {
    // Full alpha is 128, not 255: 0.5 gives 64 in the top byte, and the colour below it is kept.
    const f32 c = std::clamp(a, 0.0f, 1.0f);
    return (col & 0x00FFFFFFu) | (u32(u8(128.0f * c)) << 24);
}

// Elapsed over length, 0..1; nothing runs without a length.
f32 progress(s32 time, s32 len) {
    if (len <= 0) return 0.0f;
    return std::clamp(f32(time) / f32(len), 0.0f, 1.0f);
}

// Advances one timer while its bit is set. A looping timer restarts from 0; a single run clears
// its time, length and bit, after which the alpha getters return 0. With length 480 and a step of
// 32 it ends on the 15th call.
void run_timer(u16& flags, u16 bit, u8 loop, s32& time, s32& len) {
    if (!(flags & bit)) return;
    if (len < 1) {
        time = len = 0;
        flags &= ~bit;
        return;
    }
    time += klvwk.frame_step;
    if (time < len) return;
    if (loop & 1) {
        time = 0;
    } else {
        time = len = 0;
        flags &= ~bit;
    }
}

}  // namespace

// ---- part base -------------------------------------------------------------------------------

void stClubroomPartBase::init(short o) {
    visible = 0;
    ot = o;
    x = y = 0;
    offsetX = offsetY = 0;
}

void stClubroomPartBase::draw_text_box(const char* text, unsigned long flags, int bx, int by, int bw, int bh, long o,
                                       long prefix) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, int(prefix)), text != nullptr ? text : "");
    // The box height sets the font size: 24 gives 100, 36 gives 150. The alignment below measures
    // the text with its prefix at that same size.
    const int size = bh * 100 / kFontBase;
    int tx = bx;
    if (flags & CRTEXT_RIGHT)
        tx = bx + bw - measure(buf, size);
    else if (flags & CRTEXT_CENTRE)
        tx = bx + bw / 2 - measure(buf, size) / 2;
    int ty = by;
    if (!(flags & CRTEXT_NO_POS)) {
        tx += x + offsetX;
        ty += y + offsetY;
    }
    const long layer = (flags & CRTEXT_ABS_OT) ? o : o + ot;
    disp_zen_ot(buf, tx, ty, size, int(layer));
}

void stClubroomPartBase::DrawText(char* text, unsigned long flags, STRUC_LAYOUT* row, long o, long prefix) {
    if (row == nullptr) return;
    draw_text_box(text, flags, row->x, row->y, row->dw, row->dh, o, prefix);
}

void stClubroomPartBase::DrawText(char* text, unsigned long flags, PRIM_SPR* box, long o, long prefix) {
    if (box == nullptr) return;
    int bx = box->pos[0][0], by = box->pos[0][1], bw = box->pos[1][0], bh = box->pos[1][1];
    // With free corners pos[2] is the far corner, so the size is a difference; otherwise pos[1]
    // already holds width and height.
    if (box->attr & SPR_FREE_POS) {
        bw = box->pos[2][0] - bx;
        bh = box->pos[2][1] - by;
    }
    if (box->attr & SPR_SUBPIXEL) bx /= 16, by /= 16, bw /= 16, bh /= 16;
    draw_text_box(text, flags, bx, by, bw, bh, o, prefix);
}

void stClubroomPartBase::DrawSprite(PRIM_SPR* prim) {
    if (prim == nullptr) return;
    int dx = x + offsetX, dy = y + offsetY;
    if (prim->attr & SPR_SUBPIXEL) dx *= 16, dy *= 16;
    // Without free corners only pos[0] is a position, and moving pos[1] would change the size. The
    // primitive is changed in place, so drawing the same one twice would move it twice.
    const int corners = (prim->attr & SPR_FREE_POS) ? 4 : 1;
    for (int i = 0; i < corners; i++) {
        prim->pos[i][0] = s16(prim->pos[i][0] + dx);
        prim->pos[i][1] = s16(prim->pos[i][1] + dy);
    }
    klvSetSprt(prim);
}

// ---- layout part -----------------------------------------------------------------------------

void stClubroomPart::init(short o) {
    stClubroomPartBase::init(o);
    rows = nullptr;
    firstRow = lastRow = 0;
    pageTable = nullptr;
}

void stClubroomPart::term() {
    // Only the pointers are dropped; the part does not free its rows.
    rows = nullptr;
    firstRow = lastRow = 0;
    pageTable = nullptr;
}

void stClubroomPart::draw() {
    if (!visible || rows == nullptr) return;
    // Rows are submitted from last to first. A row with a negative page has no sprite.
    for (int r = lastRow; r >= firstRow; r--) {
        const int page = row_page(rows[r]);
        if (page < 0) continue;
        PRIM_SPR p{};
        make_sprt_layout(&rows[r], &p, 32, -2000, -2000, 1.0f);
        p.tex = pageTable != nullptr ? pageTable[page] : s16(page);
        p.layer = ot;
        DrawSprite(&p);
    }
}

// ---- select button ---------------------------------------------------------------------------

void stClubroomCommonSelect::init(short o) {
    stClubroomPartBase::init(o);
    rows = nullptr;
    firstRow = lastRow = 0;
    pageTable = nullptr;
    text = nullptr;
    alpha = 0.0f;
}

void stClubroomCommonSelect::draw() {
    const int mode = visible;
    if (mode == MODE_HIDDEN || rows == nullptr) return;
    for (int r = lastRow; r >= firstRow; r--) {
        STRUC_LAYOUT& row = rows[r];
        const int kind = row_kind(row);
        const int page = row_page(row);
        if (page < 0) {
            // Rows of kind 4 without a page hold the button's text, which is drawn in every
            // visible mode.
            if (kind == 4) DrawText(text, CRTEXT_CENTRE, &row, 0, kTextPrefix);
            continue;
        }
        // Kind 1 belongs to the normal state, kinds 2 and 3 to the other modes; the remaining
        // kinds are always drawn.
        if (mode == MODE_NORMAL && (kind == 2 || kind == 3)) continue;
        if (mode != MODE_NORMAL && kind == 1) continue;
        PRIM_SPR p{};
        make_sprt_layout(&row, &p, 32, -2000, -2000, 1.0f);
        p.tex = pageTable != nullptr ? pageTable[page] : s16(page);
        p.layer = ot;
        if (mode == MODE_SELECT && kind == 3) {
            p.col = with_alpha(p.col, alpha);
        } else if (mode == MODE_DECIDE && (kind == 2 || kind == 3)) {
            // The glow is a copy because DrawSprite shifts the primitive it gets. On a decision
            // kind 3 draws only the glow, while kind 2 also draws its own sprite after it.
            PRIM_SPR glow = p;
            glow.col = with_alpha(glow.col, alpha);
            glow.attr = (glow.attr & ~u32(SPR_SEMI1 | SPR_SEMI2 | SPR_SEMI3 | SPR_SEMI6)) | SPR_SEMI2;
            DrawSprite(&glow);
            if (kind == 3) continue;
            p.attr = (p.attr & ~u32(SPR_SEMI2 | SPR_SEMI3 | SPR_SEMI6)) | SPR_SEMI1;
        }
        DrawSprite(&p);
    }
}

// ---- effect timers ---------------------------------------------------------------------------

void stClubroomPartAnime::init() { *this = stClubroomPartAnime{}; }

void stClubroomPartAnime::exec() {
    run_timer(flags, RUN_SELECT, selectLoop, selectTime, selectLen);
    run_timer(flags, RUN_DECIDE, decideLoop, decideTime, decideLen);
    run_timer(flags, RUN_INOUT, inOutLoop, inOutTime, inOutLen);
}

void stClubroomPartAnime::SelectAnimeStart() {
    flags |= RUN_SELECT;
    selectLoop = 1;
    selectTime = 0;
    // 60 frames at 32 per frame, repeated until the flag is cleared; the decide and in/out effects
    // run 15 frames once.
    selectLen = 1920;
}

void stClubroomPartAnime::DecideAnimeStart() {
    flags |= RUN_DECIDE;
    decideLoop = 0;
    decideTime = 0;
    decideLen = 480;
}

void stClubroomPartAnime::InAnimeStart() {
    flags |= RUN_INOUT;
    inOutLoop = 0;
    inOutTime = 0;
    inOutLen = 480;
}

// Shares the timer with the opening, so the timer itself does not tell in from out.
void stClubroomPartAnime::OutAnimeStart() { InAnimeStart(); }

f32 stClubroomPartAnime::GetAlphaSelect() const {
    if (selectLen <= 0) return 0.0f;
    // Rises to 0.99 at half time and falls back: 480 of 1920 gives 0.495, and so does 1440.
    const f32 t = progress(selectTime, selectLen);
    if (t < 0.5f) return 0.99f * (t / 0.5f);
    return 0.99f + (0.0f - 0.99f) * ((t - 0.5f) / 0.5f);
}

f32 stClubroomPartAnime::GetAlphaDecide() const {
    if (decideLen <= 0) return 0.0f;
    const f32 t = progress(decideTime, decideLen);
    // Climbs towards 0.7 in the first 30 percent, then starts at 0.99 and fades to 0. At 72 of 480
    // the result is 0.35, at 312 about 0.495.
    if (t < 0.3f) return 0.7f * (t / 0.3f);
    return 0.99f + (0.0f - 0.99f) * ((t - 0.3f) / 0.7f);
}

// ---- moving window ---------------------------------------------------------------------------

int stClubroomWinMove::CallbackPosition::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long px, long py,
                                                          f32, PRIM_SPR*) {
    // only the part whose user data calls back marks the place; the others draw
    if (ud == nullptr) return 0;
    // Positions arrive in sixteenths of a pixel and are kept as whole pixels.
    x = s32(px) >> 4;
    y = s32(py) >> 4;
    return 1;
}

void stClubroomWinMove::init(long open, long loop, long close) {
    player = nullptr;
    openLabel = s32(open);
    loopLabel = s32(loop);
    closeLabel = s32(close);
    anmSlot = -1;
    reversed = 0;
    callback = nullptr;
}

void stClubroomWinMove::regist() {
    player = new CSprAnim;
    // Slots 0, 1 and 2 hold open, loop and close. A negative label leaves its slot empty, and
    // start refuses to play it.
    player->SSA_alloc(3);
    const s32 labels[3] = {openLabel, loopLabel, closeLabel};
    for (int i = 0; i < 3; i++)
        if (labels[i] >= 0) SSALoadSub(player, i, labels[i]);
    callback = new CallbackPosition;
}

void stClubroomWinMove::exec() {
    if (player != nullptr) player->Exec(klvwk.frame_step, 0);
}

void stClubroomWinMove::draw() {
    if (player != nullptr) player->Draw();
}

void stClubroomWinMove::term() {
    // The player goes first, as it was handed the callback. The labels stay, so regist can build
    // both again.
    delete player;
    player = nullptr;
    delete callback;
    callback = nullptr;
    anmSlot = -1;
}

void stClubroomWinMove::AnmClear() {
    if (player != nullptr)
        for (int i = 0; i < 3; i++) player->EndSsa(i);
    anmSlot = -1;
}

int stClubroomWinMove::start(int slot, long label, unsigned long flags) {
    // All slots are ended first, so only one animation runs. If the start fails anmSlot stays -1,
    // and IsAnmEnd then reports true, which keeps a caller from waiting forever.
    AnmClear();
    if (label < 0 || player == nullptr) return -1;
    const int r = player->PlaySsa(slot, 0, 0, 0, flags, callback);
    if (r >= 0) anmSlot = s8(slot);
    return r;
}

int stClubroomWinMove::StartOpen() { return start(0, openLabel, 0x50); }
int stClubroomWinMove::StartLoop() { return start(1, loopLabel, 0x48); }

int stClubroomWinMove::StartClose(long reverse) {
    reversed = reverse ? 1 : 0;
    // A reversed close plays the opening animation from slot 0 with flag 0x1000 added.
    if (reverse) return start(0, openLabel, 0x1050);
    return start(2, closeLabel, 0x50);
}

bool stClubroomWinMove::IsAnmEnd() const {
    if (anmSlot < 0 || player == nullptr || !player->HasParts()) return true;
    return (player->SlotFlags(anmSlot) & SSA_END) != 0;
}

// ---- speech balloon --------------------------------------------------------------------------

namespace {

constexpr int kBalloonLayout = 30270;
constexpr int kBalloonTexture = 30230;
// One slot for the mark plus three for each of four shapes, so a mode from 1 to 12 is also its
// slot number.
constexpr int kBalloonSlots = 13;
constexpr int kRowPlace = 20;
// Slot 0 the next-page mark, then per shape its opening, shown and closing animations.
constexpr int kBalloonSets[kBalloonSlots] = {1121, 1112, 1113, 1114, 1109, 1110, 1111,
                                             1115, 1116, 1117, 1118, 1119, 1120};
constexpr int kMaxMode = 12;
// Each shape's rows of the text and the next-page mark, scanned from the last. The thought balloon
// (shape 2) is narrower, to stand between the club room's icon columns on a 4:3 screen, and keeps
// its text and mark in rows of its own.
constexpr int kShapeRows[4][2] = {{0, 10}, {0, 10}, {11, 19}, {0, 10}};

// The shape is (m - 1) / 3 and the phase m % 3: mode 8 is shape 2, shown. The range test matters
// for closing, as mode 0 means closed yet also divides by 3.
bool opening(int m) { return m >= 1 && m <= kMaxMode && m % 3 == 1; }
bool shown(int m) { return m >= 1 && m <= kMaxMode && m % 3 == 2; }
bool closing(int m) { return m >= 1 && m <= kMaxMode && m % 3 == 0; }

}  // namespace

void stClubroomBalloon::init(short o) {
    ctrl.init();
    ot = o;
    x = y = offsetX = offsetY = 0;
    mode = UtilityKit::CModeSwitch{};
    mode.lMode = 0;
    mode.lPrevMode = 0;
    player = nullptr;
    layout = nullptr;
    texPage = -1;
    showNext = 0;
    openTimer = 0;
}

void stClubroomBalloon::regist() {
    u32 rows = 0;
    layout = LOLoad(kBalloonLayout, &rows);
    // Row 20 gives the balloon's place, so at least 21 rows are needed; that also covers the text
    // rows 0 to 19.
    if (rows <= u32(kRowPlace)) app_err_prt("balloon layout %d has %u rows\n", kBalloonLayout, rows);
    x = layout[kRowPlace].x;
    y = layout[kRowPlace].y;
    player = new CSprAnim;
    player->SSA_alloc(kBalloonSlots);
    SSASetTPage(player, kBalloonSets[4]);
    // The first entry of each list is the animation label; registAsync treats the entries after it
    // as textures, up to a zero.
    for (int i = 0; i < kBalloonSlots; i++) SSALoadSub(player, i, TEXListGet(kBalloonSets[i])[0]);
    ctrl.setSppAddr(player);
    ctrl.setPos(x, y);
    ctrl.setOt(ot);
    // The mark plays on its own from the start, and draw merely shows or hides it.
    player->PlaySsa(0, ot, x, y, SSA_WIDE | SSA_LOOP, nullptr);
}

void stClubroomBalloon::registAsync() {
    texPage = s16(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kBalloonTexture, -1));
    const be<s32>* l = TEXListGet(1112);
    for (int i = 1; l[0] != 0 && l[i] != 0; i++) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(l[i], -1);
    // Mapping needs the player, so regist has to come before this.
    if (player != nullptr) SSATPageMapping(player);
}

void stClubroomBalloon::exec() {
    openTimer = std::max(0, openTimer - klvwk.frame_step);
    mode.update();
    const int m = mode.lMode;
    const bool first = mode.lCount == 0;
    if (opening(m)) {
        if (first) ctrl.setAnm(m, false, false);
        // The shown mode is only requested here; the mode.update of the next call takes it.
        if (ctrl.isAnmEnd()) mode.lNextMode = m + 1;
    } else if (shown(m)) {
        if (first) {
            ctrl.setAnm(m, true, false);
            // IsOpened stays false until this time has run out, which holds back text and input.
            openTimer = kShownTime;
        }
    } else if (closing(m)) {
        if (first) ctrl.setAnm(m, false, false);
        if (ctrl.isAnmEnd()) {
            mode.lNextMode = 0;
            // Updating again at once makes the mode 0 in this same call, so the cleanup below ends
            // the closing animation without a frame's delay.
            mode.update();
        }
    }
    // Also catches an instant close. Slot 0 is left out because it belongs to the mark.
    if (mode.lMode == 0 && ctrl.lAnm > 0) {
        player->EndSsa(ctrl.lAnm);
        ctrl.lAnm = -1;
    }
    ctrl.update(false);
}

void stClubroomBalloon::Open(long shape, bool instant) {
    // Shapes 0, 1 and 2 open in modes 1, 4 and 7; any other value takes the fourth shape at mode
    // 10. An instant opening starts at the shown mode, one higher.
    const int m = (shape >= 0 && shape <= 2) ? int(3 * shape + 1) : 10;
    mode.lNextMode = instant ? m + 1 : m;
}

void stClubroomBalloon::Close(bool instant) {
    const int m = mode.lMode;
    if (m == 0 || m > kMaxMode) return;
    // Picks the closing mode of the current shape: from 4 or 5 it gives 6.
    mode.lNextMode = instant ? 0 : 3 * ((m - 1) / 3) + 3;
}

bool stClubroomBalloon::IsOpened() const { return shown(mode.lMode) && openTimer == 0; }

void stClubroomBalloon::draw() {
    if (IsClosed() || player == nullptr) return;
    player->ShowSsa(0, showNext != 0);
    ctrl.draw();
}

void stClubroomBalloon::DrawComment(const char* text) {
    if (layout == nullptr) return;
    const int m = mode.lMode;
    const int* rows = kShapeRows[m >= 1 && m <= kMaxMode ? (m - 1) / 3 : 0];
    int v = 0;
    // The order matters: the kind 2 row must have a higher index than the text row, since its y
    // has to be in v when the text is drawn.
    for (int r = rows[1]; r >= rows[0]; r--) {
        const STRUC_LAYOUT& row = layout[r];
        switch (row_kind2(row)) {
        case 2: v = row.y; break;
        case 1: {
            const int size = row.dh * 100 / kFontBase;
            // Turns the distance between the two rows into units of the font at 100 percent: 30
            // pixels at size 150 become 20. The test avoids dividing by zero for a very low row.
            if (size > 0) v = (v - row.y) * 100 / size;
            char buf[1200];
            std::snprintf(buf, sizeof buf, "%s#y%d#=%s", MESSGet(0, kTextPrefix), v, text != nullptr ? text : "");
            const int left = UtilityKit::PartTextX(row.x + x + offsetX);
            disp_zen_ot(buf, left, row.y + y + offsetY, size, ot);
            break;
        }
        case 3:
            // Moves the mark in slot 0 to its row, so this should run before draw, as
            // stClubroomComment::draw does.
            if (player != nullptr) player->SSA_SetOffset(0, row.x + x + offsetX, row.y + y + offsetY);
            break;
        default: break;
        }
    }
}

void stClubroomBalloon::term() {
    ctrl.rel();
    player = nullptr;
}

// ---- assist lookups --------------------------------------------------------------------------

namespace NSClubroomMenu {

namespace {

// Walks big-endian words from word first until a zero or the end of the table and returns the
// position within the list: a match at word 248 gives 2 for a list starting at 246. An id of 0 is
// never found.
int list_index(int first, long id) {
    for (int i = 0; first + i < app_wk.game_param_num; i++) {
        const s32 w = s32(get_be32(app_wk.game_param + 4 * (first + i)));
        if (w == 0) break;
        if (w == id) return i;
    }
    return -1;
}

}  // namespace

// Without a parameter table the answer is -1, the same as for an id not in the list.
int GetPlayerIDtoKantokuIDforAssist(long playerId) { return app_wk.game_param ? list_index(246, playerId) : -1; }
int GetPlayerIDtoManagerIDforAssist(long playerId) { return app_wk.game_param ? list_index(256, playerId) : -1; }

}  // namespace NSClubroomMenu
