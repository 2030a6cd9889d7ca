// The item shop's screen (the room's mode 22): the list window, the buy windows and their answers,
// the quantity arrows and the purchase, over the goods rules of ClubroomMenuItem.
#include <algorithm>
#include <cstdio>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/ClubroomMenuItem.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the shop as a state machine: exec takes up the requested mode, performs its step, then
// advances the windows, effects and timers. Mode 1 opens the list and 3 browses it; 4 flashes the
// chosen row and leads to the buy window (5, 7, 8, 6) or to a refusal (10 to 12); 9 plays the
// purchase and 2 closes. The five rows are a view on the goods list starting at top. Drawing
// follows the modes but also records the arrow position that exec uses later. init has to precede
// regist, and regist precedes registAsync, which binds textures to the effects.
ClubroomMenuItem::Work g_RoomMenuItemWork;

namespace {

// The order matters: an entry's index is the page number that a layout part carries in f1, looked
// up through pageTable when drawing.
constexpr s32 kLotTextures[ClubroomMenuItem::kPages] = {30279, 30275, 30276, 30677, 30280, 30525, 30507, 30663,
                                                        30661, 30662, 30506, 30505, 30117, 30120, 30107};
constexpr s32 kTitleTexture = 30456, kItemImageTexture = 30107, kIconCuts = 30121, kLayout = 30278;
// One row per window: the list, the buy window for items, and the buy window for uniforms. init
// and _BuyOpenInit rely on this order.
constexpr s32 kWindowFiles[3][3] = {{33254, 33255, 33256}, {33257, 33258, 33259}, {33260, 33261, 33262}};
// effects slots: 0 the new-entry mark, 1 the arrows at rest, 2 down, 3 up, 4 the purchase
constexpr s32 kEffectSets[5] = {1076, 1073, 1074, 1075, 1077};
constexpr s32 kEffectBind = 1073;
constexpr int kPaidAt = 287;  // the purchase is paid once the effect passes this time
constexpr unsigned long LOOP = 0x48, ONCE = 0x40;
constexpr u32 kPadDown = 0x400, kPadUp = 0x800;
// Two extra pages behind the lot textures, so pageTable needs kPages + 2 entries and drawSprite
// accepts page numbers up to kPages + 1.
constexpr int PAGE_TITLE = ClubroomMenuItem::kPages, PAGE_ITEMS = ClubroomMenuItem::kPages + 1;
constexpr int kRows = 5;

// f0 packs two values: the high byte is the part's kind and the low byte is 1 for a text. 0x0B01,
// for example, is a text of kind 11. The cast to u16 keeps the kind from going negative.
int kindOf(const STRUC_LAYOUT& r) { return u16(r.f0.get()) >> 8; }
bool isText(const STRUC_LAYOUT& r) { return (r.f0.get() & 0xFF) == 1; }
int pageOf(const STRUC_LAYOUT& r) { return r.f1.get(); }
bool isUniform(const SHOP_ENTRY* e) { return e != nullptr && e->kind.get() != 0; }

// A part 24 high gives size 100; a part 9 high would give 37 and is raised to the floor of 40.
int textSize(const STRUC_LAYOUT& r) { return std::max(40, r.dh.get() * 100 / 24); }
int measure(const char* s, int size) { return disp_zenf(s, ZEN_MEASURE_X, 0, size * 10) / 16; }

// A text in a part's box: align 0 left, 1 centred, 2 right.
void text(const char* s, const STRUC_LAYOUT& r, int dx, int dy, int layer, int align = 0) {
    const int size = textSize(r);
    int x = UtilityKit::PartTextX(r.x.get() + dx);
    // A box 200 wide with a text measured at 80 starts the text 100 - 40 = 60 from the left edge.
    // A text wider than its box begins left of it.
    if (align == 1) x += r.w.get() / 2 - measure(s, size) / 2;
    if (align == 2) x += r.w.get() - measure(s, size);
    disp_zen_ot(s, x, r.y.get() + dy, size, layer);
}

// Both strings go in as arguments, so a percent sign in a message is not read as a format. A
// result longer than the buffer is cut and still terminated.
void join(char* out, int size, const char* a, const char* b) { std::snprintf(out, size_t(size), "%s%s", a, b); }

// A text wider than its part's box, its characters narrowed to the box's width (the count's arrow
// stands right after the quantity question's box).
void fitted(char* out, int size, const char* s, const STRUC_LAYOUT& r) {
    std::snprintf(out, size_t(size), "%s", s);
    const int width = measure(s, textSize(r)), room = r.w.get();
    if (width <= room || width <= 0 || room <= 0) return;
    // The ratio is only a first estimate, lowered until the measured text really fits: a box of
    // 150 and a text of 200 start at 75. If nothing fits, the try at 11 remains; an estimate of 10
    // or less skips the loop and leaves the plain text.
    for (int narrow = room * 100 / width; narrow > 10; narrow--) {
        std::snprintf(out, size_t(size), "#u%d#=%s", narrow, s);
        if (measure(out, textSize(r)) <= room) return;
    }
}

}  // namespace

// ---- shared look-ups ----

const KLV_PAD* NSClubroomMenu::ActivePad() {
    // Null when no pad slot is assigned or the slot is out of range, so callers check it before
    // reading buttons.
    const int slot = app_wk.user_pad[0];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

// Records are 12 bytes each. An unloaded table or an id outside it gives null, which the three
// look-ups below turn into 0.
const u8* NSClubroomMenu::ItemRecord(int id) {
    return app_wk.shop_sec[0] != nullptr && id >= 0 && id < app_wk.shop_num[0] ? app_wk.shop_sec[0] + 12 * id : nullptr;
}

// ---- the entries' defaults ----

s32 ClubroomMenuItem::nameOf(const SHOP_ENTRY* e) {
    // A uniform uses its entry's name whatever the value; an item uses it only when positive and
    // otherwise takes the big-endian number at the start of its record. The entry must not be
    // null, although isUniform itself accepts null.
    if (isUniform(e) || e->name.get() > 0) return e->name.get();
    const u8* r = NSClubroomMenu::ItemRecord(e->id.get());
    return r != nullptr ? s16(get_be16(r)) : 0;
}

s32 ClubroomMenuItem::descriptionOf(const SHOP_ENTRY* e) {
    if (isUniform(e) || e->description.get() > 0) return e->description.get();
    const u8* r = NSClubroomMenu::ItemRecord(e->id.get());
    return r != nullptr ? s16(get_be16(r + 2)) : 0;
}

s16 ClubroomMenuItem::iconOf(const SHOP_ENTRY* e) {
    // Here 0 counts as a set value, unlike in the name and the description; only a negative icon
    // falls back. A uniform then gets cut 54, and an item the signed byte 9 of its record.
    if (e->icon.get() >= 0) return e->icon.get();
    if (isUniform(e)) return 54;
    const u8* r = NSClubroomMenu::ItemRecord(e->id.get());
    return r != nullptr ? s16(s8(r[9])) : 0;
}

// ---- life cycle ----

void ClubroomMenuItem::init(short base) {
    g_RoomMenuItemWork = Work{};
    // The handles must be -1 rather than the 0 left by the reset, because the drawing helpers take
    // only negative handles as not loaded.
    for (s32& t : g_RoomMenuItemWork.tex) t = -1;
    g_RoomMenuItemWork.titleTexture = g_RoomMenuItemWork.itemImageTexture = -1;
    g_RoomMenuItemWork.owner = this;
    anime.init();
    for (int i = 0; i < 3; i++) windows[i].init(kWindowFiles[i][0], kWindowFiles[i][1], kWindowFiles[i][2]);
    listWin = &windows[0];
    buyWin = &windows[1];
    sw = {0, -1, -1, 0, 0, 0};
    // The pointer is dropped without a delete; releasing a popup is left to term, which therefore
    // has to come before another init.
    popup = nullptr;
    purchaseFlags = 0;
    layer = base;
    entryCount = cursor = buyState = answer = 0;
    quantityLimit = quantityIndex = 1;
    scrollPositions = top = cursorRow = 0;
    listOn = buyOn = buyUniform = 0;
    buyAlpha = 0.0f;
    for (int b = 0; b < 2; b++) answerMode[b] = 0, answerAlpha[b] = 0.0f;
    for (stItem& r : rows) r = stItem{};
    list.clear();
}

void ClubroomMenuItem::regist() {
    for (stClubroomWinMove& w : windows) w.regist();
    Work& w = g_RoomMenuItemWork;
    w.itemTbl = app_wk.shop_sec[0];
    w.itemNum = app_wk.shop_num[0];
    // The entries are read in place from the shared section. Nothing is copied, so the section has
    // to stay loaded as long as the list and rows point into it.
    w.entryTbl = reinterpret_cast<const SHOP_ENTRY*>(app_wk.shop_sec[1]);
    w.entryNum = app_wk.shop_num[1];
    // The clamp matters because a negative count would become a huge size_t.
    list.reserve(size_t(std::max(0, w.entryNum)));
    layout = LOLoad(kLayout, &layoutRows);
    w.iconCutNum = TCLoad(kIconCuts, &w.iconCut, nullptr);
    effects = new CSprAnim;
    effects->SSA_alloc(5);
    for (int s = 0; s < 5; s++) SSALoadSub(effects, s, TEXListGet(kEffectSets[s])[0]);
    // The new-entry mark loops from the start and is never restarted per row; drawRows places this
    // one slot at each row that needs it.
    effects->PlaySsa(0, layer + 1, 0, 0, LOOP, nullptr);
}

void ClubroomMenuItem::registAsync() {
    Work& w = g_RoomMenuItemWork;
    for (int i = 0; i < kPages; i++) w.tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kLotTextures[i], -1);
    w.itemImageTexture = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kItemImageTexture, -1);
    const be<s32>* bind = TEXListGet(kEffectBind);
    if (effects != nullptr && !(app_wk.flag & 0x10000000u)) effects->SSA_set_DirectUseTextureMax(0);
    // Entry 0 of the list is the animation that regist loaded, so the textures start at 1 and run
    // to the terminating zero. Testing bind[0] too keeps an empty list from being read past its
    // end.
    for (int i = 1; bind != nullptr && bind[0] != 0 && bind[i] != 0; i++) {
        const int page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(bind[i], -1);
        if (effects != nullptr && !(app_wk.flag & 0x10000000u)) effects->SSA_set_texture(page, bind[i]);
    }
    w.titleTexture = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTitleTexture, -1);
    // Filled after the handles are stored. The narrowing to s16 keeps -1 negative, so drawSprite
    // still skips a page that was not loaded.
    for (int i = 0; i < kPages; i++) pageTable[i] = s16(w.tex[i]);
    pageTable[PAGE_TITLE] = s16(w.titleTexture);
    pageTable[PAGE_ITEMS] = s16(w.itemImageTexture);
}

void ClubroomMenuItem::term() {
    for (stClubroomWinMove& w : windows) w.term();
    delete popup;
    popup = nullptr;
    delete effects;
    effects = nullptr;
    layout = nullptr;
    layoutRows = 0;
    listOn = buyOn = 0;
    // Clears the rows' pointers into the entry table along with everything else, so none outlives
    // the screen.
    for (stItem& r : rows) r = stItem{};
}

// ---- list ----

void ClubroomMenuItem::_ItemRenew() {
    for (int r = 0; r < kRows; r++) {
        stItem& row = rows[r];
        const int i = top + r;
        // With 7 entries and top at 4, rows 0 to 2 show entries 4 to 6 and rows 3 and 4 are
        // blanked, which makes drawRows skip them.
        if (i >= entryCount) {
            row = stItem{};
            continue;
        }
        const SHOP_ENTRY* e = list[size_t(i)];
        row.entry = e;
        row.available = isAvailable(e) ? 1 : 0;
        row.name = nameOf(e);
        row.icon = iconOf(e);
        row.alpha = 0.0f;
        // Every filled row returns to the unselected mode, so the caller has to mark the selected
        // row again afterwards.
        row.mode = 1;
    }
}

void ClubroomMenuItem::showInfo() {
    // Returns before the list is indexed, since an empty list has no entry at the cursor.
    if (entryCount == 0) {
        InfoBar_setString(0, -1, -1);
        return;
    }
    const SHOP_ENTRY* e = list[size_t(cursor)];
    // An unavailable entry shows message 4151 in place of its description, just as its row hides
    // the name.
    InfoBar_setString(isAvailable(e) ? descriptionOf(e) : 4151, -1, -1);
    InfoBar_setFormat(24);
}

void ClubroomMenuItem::_ListOpenInit() {
    listOn = 1;
    for (stItem& r : rows) r.mode = 1, r.alpha = 0.0f;
    anime.InAnimeStart();
    top = cursor = 0;
    _ListRenew();
    _ItemRenew();
    // Comes last, because _ItemRenew has just put the rows back to mode 1 and would undo the
    // selection.
    _ItemSelect(0, 0);
}

void ClubroomMenuItem::_BuyOpenInit() {
    buyOpen();
    const SHOP_ENTRY* e = list[size_t(cursor)];
    buyUniform = isUniform(e) ? 1 : 0;
    buyWin = &windows[buyUniform ? 2 : 1];
    buyOn = 1;
    buyAlpha = 0.0f;
    // Mode 2 is the highlighted answer and 1 the other one. The window opens on answer 0, which is
    // the one that buys.
    answerMode[0] = 2, answerMode[1] = 1;
    answer = 0;
    if (!buyUniform) _BuyNumSelect(0);
    InfoBar_setString(0, -1, -1);
    // The help text 923 appears only when there is a quantity to choose; a uniform or a limit of 1
    // gets 924.
    HelpBar_SetTextID(!buyUniform && quantityLimit > 1 ? 923 : 924);
    buyWin->StartOpen();
}

void ClubroomMenuItem::_BuyNumSelect(long direction) {
    if (quantityLimit < 2 || effects == nullptr) return;
    const int slot = direction == 0 ? 1 : direction > 0 ? 3 : 2;
    const u32 f = effects->SlotFlags(slot);
    // An arrow effect that is still running is left alone, so a held direction does not restart it
    // at each repeat.
    if (f != 0 && !(f & SSA_END)) return;
    // The three arrow slots share one place, so the other two are ended before this one starts.
    for (int s = 1; s <= 3; s++)
        if (s != slot) effects->EndSsa(s);
    effects->PlaySsa(slot, layer + 4, arrowX, arrowY, direction == 0 ? LOOP : ONCE, nullptr);
}

void ClubroomMenuItem::message(int msg) {
    delete popup;
    popup = new cPopup;
    // Layer + 7 lies above all that the shop draws itself, whose highest text is at layer + 5.
    popup->alloc(2, layer + 7);
    popup->add_item(0, msg, 0);
    popup->add_item(1, 2528, POPUP_CHOICE);
    popup->open(0, 0x90);
    SNDSePlay(89, 128, 128);
    HelpBar_SetTextID(925);
}

// Only notes the wish; lMode stays as it is until sw.update runs in the next exec. Code after a
// request in the same frame still sees the old mode.
void ClubroomMenuItem::request(int mode, int param) { sw.lNextMode = mode, sw.lNextParam = param; }

// ---- the state machine ----

int ClubroomMenuItem::exec() {
    sw.update();
    const bool first = sw.lCount == 0;
    int done = 0;
    switch (sw.lMode) {
    case 1:
        if (first) {
            _ListOpenInit();
            TitleBar_Start(g_RoomMenuItemWork.titleTexture, 0, 0);
            showInfo();
            HelpBar_Start(922);
            // Mode 3 is requested only once both this window's animation and the title bar are
            // ready, so the list takes no input while opening.
            listWin->StartOpen();
        } else if (listWin->IsAnmEnd() && TitleBar_IsDisp()) {
            listWin->StartLoop();
            request(3);
        }
        break;
    case 2:
        if (first) {
            anime.OutAnimeStart();
            TitleBar_Hide(false);
            InfoBar_setString(0, -1, -1);
            HelpBar_Hide();
            listWin->StartClose(1);
        } else if (listWin->IsAnmEnd()) {
            listOn = 0;
            for (stItem& r : rows) r.mode = 0, r.alpha = 0.0f;
            listWin->AnmClear();
            // Set directly instead of by request: mode 0 with nothing pending is the state that
            // execModeItem tests to leave the shop.
            sw.lMode = 0, sw.lNextMode = -1;
            done = 1;
        }
        break;
    case 3: execList(); break;
    case 4:
        if (first) {
            anime.DecideAnimeStart();
            rows[cursorRow].mode = 3, rows[cursorRow].alpha = 0.0f;
        } else {
            rows[cursorRow].alpha = anime.GetAlphaDecide();
            // The parameter holds the mode that execList picked: 5 opens the buy window, another
            // value leads to a refusal message.
            if (anime.IsEndDecideAnime()) request(sw.lParam);
        }
        break;
    case 5:
        if (first) {
            _BuyOpenInit();
            // While this is set, draw darkens the list and the arrows return to rest whenever
            // their step effect has ended.
            buyState = 1;
        } else if (buyWin->IsAnmEnd()) {
            buyWin->StartLoop();
            request(7);
        }
        break;
    case 6:
        if (first) {
            // The parameter is 1 after a purchase and 0 after a refusal or cancel. It selects the
            // closing animation here and the next mode, 9 or 3, below.
            buyWin->StartClose(sw.lParam ? 0 : 1);
            showInfo();
        } else if (buyWin->IsAnmEnd()) {
            buyOn = 0;
            answerMode[0] = answerMode[1] = 0;
            buyWin->AnmClear();
            if (effects != nullptr)
                for (int s = 1; s <= 3; s++) effects->EndSsa(s);
            // Must be cleared together with ending the arrows; otherwise the check after the
            // switch would find all three slots ended and start the resting arrow again.
            buyState = 0;
            request(sw.lParam ? 9 : 3);
        }
        break;
    case 7: execBuyWindow(); break;
    case 8:
        if (first) {
            anime.DecideAnimeStart();
            answerMode[answer] = 3;
        } else {
            answerAlpha[answer] = anime.GetAlphaDecide();
            if (anime.IsEndDecideAnime()) {
                // The answer goes back to the highlighted look for the time the window closes, and
                // the parameter is handed on to mode 6.
                answerMode[answer] = 2;
                request(6, sw.lParam);
            }
        }
        break;
    case 9:
        if (first) {
            SNDSePlay(237, 128, 128);
            const STRUC_LAYOUT* place = layout != nullptr && layoutRows > 96 ? &layout[96] : nullptr;
            // The rows' places are parts 12 to 16, hence the test for more than 16 parts. The
            // effect lands at the row's place plus part 96; for cursorRow 2 that is part 14 plus
            // part 96.
            const STRUC_LAYOUT* rowPlace = layout != nullptr && layoutRows > 16 ? &layout[12 + cursorRow] : nullptr;
            const int x = (rowPlace ? rowPlace->x.get() : 0) + (place ? place->x.get() : 0);
            const int y = (rowPlace ? rowPlace->y.get() : 0) + (place ? place->y.get() : 0);
            if (effects != nullptr) effects->PlaySsa(4, layer + 1, x, y, ONCE, nullptr);
            // Makes drawRows leave out parts 92 to 106 of this row while the purchase effect
            // plays.
            rows[cursorRow].mode = 4;
        }
        break;
    case 10:
    case 11:
    case 12:
        if (first) {
            message(sw.lMode == 10 ? 311 : sw.lMode == 11 ? 312 : 313);
        } else if (popup != nullptr && popup->exec(0) != 0) {
            delete popup;
            popup = nullptr;
            request(3);
        }
        break;
    default: break;
    }
    for (stClubroomWinMove& w : windows) w.exec();
    if (effects != nullptr) {
        if (buyState == 1 && effects->SlotEnded(2) && effects->SlotEnded(3) && effects->SlotEnded(1)) _BuyNumSelect(0);
        // The mark is shown only while the effects advance and hidden again at once, so that the
        // common Draw leaves it out and drawRows can place it row by row.
        effects->ShowSsa(0, true);
        effects->Exec(klvwk.frame_step, 0);
        effects->ShowSsa(0, false);
    }
    // Runs after the effects have advanced, so the payment test sees this frame's time, and not on
    // the frame that started the effect.
    if (sw.lMode == 9 && !first) execPurchase();
    anime.exec();
    return done;
}

// Paid on the frame the effect passes its mark or ends, once; the list resumes when it has ended.
void ClubroomMenuItem::execPurchase() {
    // Without effects the purchase counts as ended, so it is still paid and the list resumes
    // instead of waiting forever.
    const bool ended = effects == nullptr || effects->SlotEnded(4);
    const bool passed = effects != nullptr && effects->pstPlay != nullptr && effects->pstPlay[4].lTime > kPaidAt;
    // Reached on every frame from the mark to the end of the effect, so it is payPurchase that has
    // to keep the payment to a single one.
    if (ended || passed) payPurchase();
    if (!ended) return;
    rows[cursorRow].mode = 2;
    request(3);
}

void ClubroomMenuItem::execList() {
    // The first frame only restarts the blink and marks the row; buttons are read from the second
    // frame on.
    if (sw.lCount == 0) {
        anime.SelectAnimeStart();
        if (entryCount > 0) rows[cursorRow].mode = 2, rows[cursorRow].alpha = 0.0f;
        MenuWork_HelpBarStart(922);
        return;
    }
    if (entryCount > 0) rows[cursorRow].alpha = anime.GetAlphaSelect();
    // With an empty list OK does nothing, while cancel below still closes the shop.
    if (IsButtonPushed_OK(0) && entryCount > 0) {
        const int next = decideMode();
        if (next == 5)
            SNDSeSysOK(-1);
        else
            SNDSeSysBAD(-1);
        // Accepted and refused choices both pass through the row's flash in mode 4; only the sound
        // differs here.
        request(4, next);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        request(2);
        return;
    }
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    if (pad != nullptr && moveCursor(pad->pressed, pad->repeat)) {
        SNDSeSysCLICK(-1);
        showInfo();
    }
}

void ClubroomMenuItem::execBuyWindow() {
    if (sw.lCount == 0) {
        anime.SelectAnimeStart();
        return;
    }
    buyAlpha = anime.GetAlphaSelect();
    answerAlpha[answer] = buyAlpha;
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        // Answer 0 is passed on as 1, meaning buy, and answer 1 as 0.
        request(8, answer == 0 ? 1 : 0);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // The order matters: when answer 1 is already highlighted, its mode becomes 1 here and
        // must be set back to 2 after answer has moved. The decision flash then plays on the
        // refusing answer.
        answerMode[answer] = 1;
        answer = 1;
        answerMode[1] = 2;
        request(8, 0);
        return;
    }
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    if (pad == nullptr) return;
    const int was = answer;
    // The two answers do not wrap: up works only from the second and down only from the first.
    if ((pad->repeat & kPadUp) && answer == 1) answer = 0;
    else if ((pad->repeat & kPadDown) && answer == 0) answer = 1;
    if (answer != was) {
        SNDSeSysCLICK(-1);
        answerMode[was] = 1, answerMode[answer] = 2;
        answerAlpha[was] = 0.0f;
    }
    if (buyUniform) return;
    const s16 before = quantityIndex;
    // The arrow effect follows the held direction and not the sign of the change, so it is read
    // apart from moveQuantity. A change without this button shows the down arrow.
    const bool right = (pad->repeat & 0x200) != 0;
    moveQuantity(pad->pressed, pad->repeat);
    if (quantityIndex != before) {
        SNDSeSysCLICK(-1);
        _BuyNumSelect(right ? 1 : -1);
    }
}

// ---- drawing ----

namespace {

void drawSprite(const STRUC_LAYOUT& r, const s16* pages, int dx, int dy, int layer, f32 alpha = 1.0f) {
    const int page = pageOf(r);
    // Page numbers outside the table and pages without a loaded texture are skipped silently, so
    // callers need not test them.
    if (page < 0 || page > ClubroomMenuItem::kPages + 1 || pages[page] < 0) return;
    PRIM_SPR p{};
    make_sprt_layout(&r, &p, 32, r.x.get() + dx, r.y.get() + dy, alpha);
    p.tex = pages[page];
    p.layer = s16(layer);
    klvSetSprt(&p);
}

// The icon cut of the item pictures' page, fitted to a part's box.
void drawIcon(int icon, const STRUC_LAYOUT& r, int dx, int dy, int layer) {
    const ClubroomMenuItem::Work& w = g_RoomMenuItemWork;
    if (w.iconCut == nullptr || icon < 0 || icon >= w.iconCutNum || w.itemImageTexture < 0) return;
    PRIM_SPR p{};
    make_sprtprim(&w.iconCut[icon], &p, r.x.get() + dx, r.y.get() + dy, 0x20, 1.0f);
    // Replaces the size set from the cut, so that each picture fills the part's box whatever its
    // own size.
    p.pos[1][0] = r.dw.get(), p.pos[1][1] = r.dh.get();
    p.tex = s16(w.itemImageTexture);
    p.layer = s16(layer);
    klvSetSprt(&p);
}

// Puts the alpha in the top byte with 128 as full: 0.5 gives 0x40 and 1.0 gives 0x80. Values
// outside 0 to 1 are clamped, which keeps the byte from wrapping.
u32 withAlpha(u32 col, f32 a) { return (col & 0x00FFFFFFu) | (u32(u8(128.0f * std::clamp(a, 0.0f, 1.0f))) << 24); }

}  // namespace

void ClubroomMenuItem::draw() {
    if (buyState != 0) disp_bmask(layer + 2, 0x40000000, 0, 0, 852, 480);
    for (stClubroomWinMove& w : windows) w.draw();
    // The highest part used is 122, the last one of the second answer (111 + 6 + 5), so a shorter
    // layout is not drawn at all.
    if (layout == nullptr || layoutRows < 123) return;
    const stClubroomWinMove::CallbackPosition* lp = listWin->callback;
    // Part 9 is the list window's anchor: the difference between its animated and its laid-out
    // position moves all the list's parts along. An animated x of 300 against 260 shifts them by
    // 40.
    const int ldx = lp != nullptr ? lp->x - layout[9].x.get() : 0, ldy = lp != nullptr ? lp->y - layout[9].y.get() : 0;
    if (buyOn) drawBuyWindow();
    if (listOn) {
        drawScroll(ldx, ldy);
        drawListTexts(ldx, ldy);
        drawRows();
    }
    if (effects != nullptr) effects->Draw();
    if (popup != nullptr) popup->draw();
}

void ClubroomMenuItem::drawListTexts(int dx, int dy) {
    char buf[256];
    for (int r = 29; r >= 7; r--) {
        const STRUC_LAYOUT& p = layout[r];
        if (!isText(p)) {
            drawSprite(p, pageTable, dx, dy, layer);
            continue;
        }
        switch (kindOf(p)) {
        case 1: join(buf, sizeof buf, MESSGet(0, 36), MESSGet(1, 293)); text(buf, p, dx, dy, layer + 4); break;
        case 2:
            std::snprintf(buf, sizeof buf, "%s%ld", MESSGet(0, 38), long(Savedata_GetVelkorPoint()));
            text(buf, p, dx, dy, layer + 4, 2);
            break;
        case 3: join(buf, sizeof buf, MESSGet(0, 40), MESSGet(1, 295)); text(buf, p, dx, dy, layer + 4); break;
        case 17:
        case 18:
        case 19:
            // Kinds 17, 18 and 19 map to messages 300, 301 and 302.
            join(buf, sizeof buf, "#=", MESSGet(1, 300 + kindOf(p) - 17));
            text(buf, p, dx, dy, layer + 1, 1);
            break;
        default: break;
        }
    }
}

void ClubroomMenuItem::drawRows() {
    const stClubroomWinMove::CallbackPosition* lp = listWin->callback;
    const int wdx = lp != nullptr ? lp->x - layout[9].x.get() : 0, wdy = lp != nullptr ? lp->y - layout[9].y.get() : 0;
    const long balance = Savedata_GetVelkorPoint();
    char buf[256];
    for (int i = 0; i < kRows; i++) {
        const stItem& row = rows[i];
        if (row.mode == 0 || row.entry == nullptr) continue;
        const STRUC_LAYOUT& place = layout[12 + i];
        const int dx = place.x.get() + wdx, dy = place.y.get() + wdy;
        const SHOP_ENTRY* e = row.entry;
        const bool uniform = isUniform(e);
        // Tests the price of a single piece against the balance read once for all rows. It only
        // picks the text styles; whether the entry can be bought is decided in execList.
        const bool affordable = row.available && e->price.get() <= balance;
        for (int r = 110; r >= 74; r--) {
            if (row.mode == 4 && r >= 92 && r <= 106) continue;
            const STRUC_LAYOUT& p = layout[r];
            const int k = kindOf(p);
            if (isText(p)) {
                switch (k) {
                case 4:
                    join(buf, sizeof buf, "#=", MESSGet(1, row.available ? row.name : 4111));
                    text(buf, p, dx, dy, layer + 2);
                    break;
                case 5:
                    if (!row.available)
                        join(buf, sizeof buf, MESSGet(0, 42), MESSGet(1, 298));
                    else
                        std::snprintf(buf, sizeof buf, "%s%d", MESSGet(0, affordable ? 38 : 42), e->price.get());
                    text(buf, p, dx, dy, layer + 2, 2);
                    break;
                case 6:
                    join(buf, sizeof buf, MESSGet(0, affordable ? 40 : 44), MESSGet(1, 295));
                    text(buf, p, dx, dy, layer + 2);
                    break;
                case 7:
                    // A uniform has no owned count, so this number and its unit in kind 8 stay
                    // empty; kind 9 marks an owned one instead.
                    if (uniform) break;
                    if (row.available)
                        std::snprintf(buf, sizeof buf, "#j#=%2d", ownedOf(e));
                    else
                        join(buf, sizeof buf, MESSGet(0, 42), MESSGet(1, 299));
                    text(buf, p, dx, dy, layer + 2, 2);
                    break;
                case 8:
                    if (uniform) break;
                    join(buf, sizeof buf, row.available ? "#=" : MESSGet(0, 42), MESSGet(1, 296));
                    text(buf, p, dx, dy, layer + 2);
                    break;
                default: break;
                }
                continue;
            }
            switch (k) {
            case 1:
                // Kind 1 is the unselected look, also used during the purchase effect; kinds 2 and
                // 3 take over for a selected or decided row.
                if (row.mode == 1 || row.mode == 4) drawSprite(p, pageTable, dx, dy, layer + 1);
                break;
            case 2:
            case 3: {
                if (row.mode < 2) break;
                PRIM_SPR q{};
                make_sprt_layout(&p, &q, 32, p.x.get() + dx, p.y.get() + dy, 1.0f);
                if (pageOf(p) < 0) break;
                q.tex = pageTable[pageOf(p)];
                q.layer = s16(layer + 1);
                if (row.mode == 2 && k == 3) q.col = withAlpha(q.col, row.alpha);
                if (row.mode == 3) {
                    // The decision flash is a copy with its own blend and the fading alpha. Kind 3
                    // is drawn only as this copy, while kind 2 is also drawn beneath as usual.
                    PRIM_SPR glow = q;
                    glow.col = withAlpha(glow.col, row.alpha);
                    glow.attr = (glow.attr & ~u32(SPR_SEMI1 | SPR_SEMI2 | SPR_SEMI3 | SPR_SEMI6)) | SPR_SEMI2;
                    klvSetSprt(&glow);
                    if (k == 3) break;
                    // The other blend bits are cleared first so that just one blend mode is set.
                    q.attr = (q.attr & ~u32(SPR_SEMI2 | SPR_SEMI3 | SPR_SEMI6)) | SPR_SEMI1;
                }
                klvSetSprt(&q);
                break;
            }
            case 9:
                if (uniform && ownedOf(e) > 0) drawSprite(p, pageTable, dx, dy, layer + 2);
                break;
            case 10: drawIcon(row.icon, p, dx, dy, layer + 2); break;
            case 11:
                if (effects != nullptr && row.available) {
                    const bool seen = uniform ? Savedata_ChkUniformFlagFromTeamID(e->id.get(), 1)
                                              : Savedata_ChkItemFlag(e->id.get(), 1);
                    if (!seen) {
                        // One running animation serves all rows: it is moved to this row and drawn
                        // at once before the next row moves it, so the marks blink in step.
                        effects->SSA_SetOffset(0, p.x.get() + dx, p.y.get() + dy);
                        effects->SSA_SetOT(0, layer + 3);
                        effects->SSA_Draw(0);
                    }
                }
                break;
            default: break;
            }
        }
    }
}

void ClubroomMenuItem::drawBuyWindow() {
    const SHOP_ENTRY* e = list.empty() ? nullptr : list[size_t(cursor)];
    if (e == nullptr) return;
    // The two buy windows use separate ranges of parts, each with its own anchor part, from which
    // the shift of the moving window is worked out.
    const int first = buyUniform ? 58 : 30, last = buyUniform ? 73 : 57, anchor = buyUniform ? 59 : 31;
    const stClubroomWinMove::CallbackPosition* bp = buyWin->callback;
    const int dx = bp != nullptr ? bp->x - layout[anchor].x.get() : 0, dy = bp != nullptr ? bp->y - layout[anchor].y.get() : 0;
    const int base = layer + 3;
    // The index counts from 0: index 2 shows 03 and a total of three times the price.
    const int n = quantityIndex + 1;
    char buf[256];
    for (int r = last; r >= first; r--) {
        const STRUC_LAYOUT& p = layout[r];
        const int k = kindOf(p);
        if (isText(p)) {
            switch (k) {
            case 2: join(buf, sizeof buf, "#=", MESSGet(1, nameOf(e))); text(buf, p, dx, dy, base + 1); break;
            case 3: text(MESSGet(1, 294), p, dx, dy, base + 1, 1); break;
            case 4:
                std::snprintf(buf, sizeof buf, "%s%ld", MESSGet(0, 38), long(e->price.get()) * n);
                text(buf, p, dx, dy, base + 1, 2);
                break;
            case 5: join(buf, sizeof buf, MESSGet(0, 40), MESSGet(1, 295)); text(buf, p, dx, dy, base + 1); break;
            case 6: fitted(buf, sizeof buf, MESSGet(1, 306), p), text(buf, p, dx, dy, base + 1); break;
            // Kinds 7 and 8 draw nothing; they record where the answers go, so this loop has to
            // finish before the answer loop below.
            case 7: answerX[0] = p.x.get() + dx, answerY[0] = p.y.get() + dy; break;
            case 8: answerX[1] = p.x.get() + dx, answerY[1] = p.y.get() + dy; break;
            case 9: std::snprintf(buf, sizeof buf, "#j#=%02d", n); text(buf, p, dx, dy, base + 1, 1); break;
            case 10: text(MESSGet(1, 296), p, dx, dy, base + 1); break;
            case 11:
                arrowX = p.x.get() + dx, arrowY = p.y.get() + dy;
                // All three slots follow the window on each draw, because _BuyNumSelect can start
                // an arrow during opening, before this frame's position is known.
                if (effects != nullptr)
                    for (int s = 1; s <= 3; s++) effects->SSA_SetOffset(s, arrowX, arrowY);
                break;
            default: break;
            }
            continue;
        }
        if (k == 1) {
            drawIcon(iconOf(e), p, dx, dy, base + 1);
        } else if (k == 13) {
            drawSprite(p, pageTable, dx, dy, base + 1, std::clamp(buyAlpha, 0.0f, 1.0f));
        } else {
            drawSprite(p, pageTable, dx, dy, base);
        }
    }
    // the answers at the places the window gave
    for (int b = 0; b < 2; b++) {
        if (answerMode[b] == 0) continue;
        // Each answer has six parts: 111 to 116 for the first and 117 to 122 for the second.
        const int from = 111 + 6 * b;
        for (int r = from + 5; r >= from; r--) {
            const STRUC_LAYOUT& p = layout[r];
            const int k = kindOf(p);
            if (pageOf(p) < 0) {
                if (k == 4) {
                    join(buf, sizeof buf, "#=", MESSGet(1, 2528 + b));
                    text(buf, p, answerX[b], answerY[b], layer + 5, 1);
                }
                continue;
            }
            // An unselected answer leaves out the highlight kinds 2 and 3, and a highlighted or
            // decided one leaves out the plain kind 1. Of these, only kind 3 fades.
            if (answerMode[b] == 1 && (k == 2 || k == 3)) continue;
            if (answerMode[b] != 1 && k == 1) continue;
            const f32 a = (k == 3) ? answerAlpha[b] : 1.0f;
            drawSprite(p, pageTable, answerX[b], answerY[b], layer + 4, a);
        }
    }
}

void ClubroomMenuItem::drawScroll(int dx, int dy) {
    const int travel = layout[6].y.get() - layout[4].y.get();
    for (int r = 5; r >= 0; r--) {
        const STRUC_LAYOUT& p = layout[r];
        const int k = kindOf(p);
        // The frame of kind 0 is always drawn; the other parts appear only when the list has
        // something to scroll.
        if (k > 0 && scrollPositions <= 0) continue;
        int y = dy;
        // Spreads the cursor's place over the travel: with a travel of 180 and 10 entries, top 3
        // and row 2 give 5 * 180 / 9 = 100. The test for more than one entry prevents a division
        // by zero.
        if (k == 2 && entryCount > 1) y += (top + cursorRow) * travel / (entryCount - 1);
        drawSprite(p, pageTable, dx, y, layer);
    }
}

// ---- the room's mode 22 ----

namespace {
// The single shop object behind all the mode 22 methods below; its state persists between visits
// until init resets it.
ClubroomMenuItem s_itemShop;
}

ClubroomMenuItem& ClubroomMenu::itemShop() { return s_itemShop; }

void ClubroomMenu::loadRegistModeItem() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328960);
    s_itemShop.registAsync();
}

int ClubroomMenu::execModeItem() {
    ClubroomManager* m = ClubroomManager::getInstance();
    // The child switch is reset on the first frame of the room's mode, so that each visit starts
    // the shop afresh.
    if (m != nullptr && m->m_mode.lCount == 0) m_childSwitch = {0, -1, -1, 0, 0, 0};
    m_childSwitch.update();
    if (m_childSwitch.lMode != 0) return 0;
    // Requests the opening before exec runs, so the shop has left mode 0 by the time of the
    // closing test below.
    if (m_childSwitch.lCount == 0) s_itemShop.sw.lNextMode = 1, s_itemShop.sw.lNextParam = 0;
    s_itemShop.exec();
    // The end is read from the shop's switch rather than from exec's result. The room's manager
    // then gets mode 35; without a manager nothing is requested.
    if (s_itemShop.sw.lMode == 0 && s_itemShop.sw.lNextMode == -1 && m != nullptr) m->m_mode.lNextMode = 35, m->m_mode.lNextParam = 0;
    return 0;
}

void ClubroomMenu::drawModeItem() { s_itemShop.draw(); }
