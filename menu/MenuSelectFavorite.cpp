// The favourite line-up list: register the team into one of three favourites, rename them with the
// name window, preview them, and load one as the club team (the room's actors follow it).
#include "menu/MenuSelectFavorite.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "menu/MenuTeamSettingS.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

// Runs the favourites list as a stack of small step functions on a task of its own, which
// SelectFavorite_MainTask updates from inside the host's task until the stack is empty. The step
// pushed last runs first, so a sequence is pushed in reverse. The steps, the sprite callbacks and
// the per-frame functions share one work block through gpSFVWork: the frame's callback records
// where the rows are, and the steps put the cursor plate there. SelectFavorite_Init must come
// before SelectFavorite_TaskStart, and SelectFavorite_Term frees the block. The team found on
// entering is kept in `current`, so previews can be undone and a load can tell which actors
// differ.
SelectFavorite_WORK* gpSFVWork = nullptr;

namespace {

SelectFavorite_WORK* W() { return gpSFVWork; }

constexpr int kEntries = SAVEDATA_FAVORITES;
constexpr int kListX = 852;
constexpr int kLayerFrame = 3855, kLayerPlate = 3856, kLayerText = 3857, kLayerBar = 3858, kLayerDialog = 3860;
constexpr int kLayerBadge = 3844, kLayerSaving = 4120;
constexpr int kTextSize = 75;
constexpr int kSetFrame = 1195, kSetPlates = 773, kSetBadge = 1198;
constexpr int kFrameIn = 33386, kFrameOut = 33387, kBadge2 = 33389;
constexpr int kPlates = 32981, kCursor = 32982, kCursorDecide = 32983;
constexpr int kLayout = 30225;
constexpr int kSlotBar = 20, kSlotTitleRegist = 15, kSlotTitleLoad = 16, kSlotTitleName = 17;
constexpr int kMsgSaving = 4, kMsgCaption = 4059, kMsgYes = 2528, kMsgNo = 2529;
constexpr int kMsgAskRegist = 4060, kMsgDoneRegist = 4061, kMsgAskLoad = 4062, kMsgDoneLoad = 4063;
constexpr int kHelpLoad = 4064, kHelpRegist = 4065, kHelpAsk = 2531, kHelpDone = 2530;
constexpr int kSavingBallAt = 4;  // reloads from which the saving ball shows

cTASK* T() { return W()->task; }
bool regist() { return W()->mode == SF_MODE_REGIST; }
SV_FAVORITE& favorite(int n) { return g_Savedata_Usr.favorite[n]; }
// Null while the cursor is -1, which holds from the opening until the list's first input frame, so
// callers test the result.
SV_FAVORITE* cursor_favorite() {
    const int c = W()->cursor;
    return c >= 0 && c < kEntries ? &favorite(c) : nullptr;
}

// Goes from the user to his pad slot through app_wk. Null for a user outside 0-3 or one with no
// valid slot; the cursor then stays where it is.
const KLV_PAD* pad_of(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

// The lead bytes of Shift-JIS double-byte characters. The half-width katakana, 0xA1-0xDF, lie
// between the two ranges and count as single bytes.
bool sjis_lead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A favourite's name as text: at most its 20 bytes, never a double-byte character cut, and a '#'
// shown as the full-width sign so the name is never read as markup.
int copy_name(char* out, int size, const char* name) {
    // Each branch checks that its bytes and the closing zero fit before it writes. A '#' grows
    // from one byte to two, so a name of 20 of them needs 41 bytes with the terminator.
    int n = 0;
    for (int i = 0; i < 20 && name[i] != 0;) {
        const u8 c = u8(name[i]);
        if (sjis_lead(c)) {
            // Stops at a lead byte whose second byte is missing, lies beyond the 20 or would not
            // fit, so half a character is never copied.
            if (i + 1 >= 20 || name[i + 1] == 0 || n + 2 >= size) break;
            out[n++] = name[i], out[n++] = name[i + 1];
            i += 2;
        } else if (c == '#') {
            if (n + 2 >= size) break;
            out[n++] = char(0x81), out[n++] = char(0x94);
            i++;
        } else {
            if (n + 1 >= size) break;
            out[n++] = name[i++];
        }
    }
    out[n] = 0;
    return n;
}

}  // namespace

// A message holding the favourite's name: its first "%s" takes the name, "%%" is a percent sign and
// nothing else is a conversion. The name is an argument only.
void SelectFavorite_FormatName(char* out, int size, const char* format, const char* name) {
    // With the name "AB", "%s 100%%" gives "AB 100%". A second "%s" or any other '%' pair is
    // copied as it stands. The size must be at least 1, as the terminator is written in any case.
    int n = 0;
    bool used = false;
    for (const char* p = format; *p != 0 && n < size - 1;) {
        if (p[0] == '%' && p[1] == 's' && !used) {
            // Holds the longest result of copy_name: 20 '#' become 40 bytes, plus the terminator.
            char text[48];
            copy_name(text, sizeof text, name);
            for (const char* a = text; *a != 0 && n < size - 1; a++) {
                // a double-byte character that does not fit is left out whole
                if (sjis_lead(u8(*a)) && n + 2 > size - 1) break;
                out[n++] = *a;
                if (sjis_lead(u8(*a)) && a[1] != 0) out[n++] = *++a;
            }
            used = true;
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

namespace {

void draw_name(int index, const PRIM_SPR* prim) {
    if (index < 0 || index >= kEntries || prim == nullptr) return;
    char text[96];
    int n = 0;
    // The two messages go in front of the name and are cut at 60 bytes together, which leaves at
    // least 36 of the 96 for the name. copy_name writes the terminator.
    for (const char* s : {MESSGet(0, 20), MESSGet(0, 26)})
        for (; *s != 0 && n < 60; s++) text[n++] = *s;
    copy_name(text + n, int(sizeof text) - n, favorite(index).name);
    DispMenuText(text, kLayerText, prim, true, kTextSize);
}

// A row of the layout, or null when the layout did not load or has fewer rows. The scroll bar's
// code relies on this test.
const STRUC_LAYOUT* entry(int n) {
    const SelectFavorite_WORK* w = W();
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}

void put_thumb() {
    SelectFavorite_WORK* w = W();
    const STRUC_LAYOUT* a = entry(4);
    const STRUC_LAYOUT* b = entry(5);
    if (a == nullptr || b == nullptr) return;
    const int c = w->cursor < 0 ? 0 : w->cursor;
    // Places the thumb between the heights of rows 4 and 5 in proportion to the cursor. With three
    // entries, heights 100 and 300 and cursor 1 it is 100 + 200 * 1 / 2 = 200. Multiplying before
    // dividing keeps the integer result exact enough, and a list of one entry divides by 1 instead
    // of 0.
    w->thumbY = s16(a->y) + (s16(b->y) - s16(a->y)) * c / (w->count > 1 ? w->count - 1 : 1);
}

int title_page() { return TeamSettingS_GetTPage(regist() ? kSlotTitleRegist : kSlotTitleLoad); }

void apply(SV_FAVORITE_DATA* f, bool checkAway) { MenuTeamSettingS_TeamSettingFromFavorite(f, W()->side, checkAway); }

// Slot 0 is the list's plates and slot 1 the cursor plate, put at the position the frame's
// callback has stored for the row. The frame must therefore have played before this is called. A
// row of -1 counts as the first.
void play_plates_at_row() {
    SelectFavorite_WORK* w = W();
    const int r = w->row < 0 ? 0 : w->row;
    w->plates->PlaySsa(0, kLayerPlate, 0, 0, SSA_WIDE | SSA_LOOP, w->plateCb);
    w->plates->PlaySsa(1, kLayerPlate, w->rowPos[r][0], w->rowPos[r][1], SSA_WIDE | SSA_LOOP, w->plateCb);
}

void end_plates() {
    for (int s = 0; s < 3; s++) W()->plates->EndSsa(s);
    W()->badge->EndSsa(0);
    W()->badge->EndSsa(1);
}

// Slot 1 shows while a favourite is previewed, slot 0 while the current team is. A badge already
// playing is left alone, so calling this again does not restart its animation.
void badge(int anim) {
    SelectFavorite_WORK* w = W();
    if (w->badge->SlotFlags(anim) != 0) return;
    w->badge->EndSsa(1 - anim);
    w->badge->PlaySsa(anim, kLayerBadge, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

// ---- Dialogs ----

void saving_drawcb(cPopup*, POPUP_ITEM* item, int index, int x, int y, int, int layer) {
    // Keeps the ball at the end of the message's first line whatever its width: with x 100 and a
    // text 200 wide it is put at 278.
    if (index == 0 && item != nullptr) SavingInfo_SetOffsetBall(x + item->nTextW - 22, y - 12, layer);
}

// The caller must have deleted the previous dialog: the pointer is overwritten and the item
// memory, with room for three items, is used again. Item ids 1 and 2 are yes and no, and
// run_dialog returns them.
cPopup* new_dialog(int ask, int choices) {
    SelectFavorite_WORK* w = W();
    cPopup* p = w->dialog = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
    p->alloc_mem(w->dialogMem, 3, kLayerDialog);
    char text[POPUP_TEXT_SIZE];
    const SV_FAVORITE* f = cursor_favorite();
    SelectFavorite_FormatName(text, sizeof text, MESSGet(1, ask), f != nullptr ? f->name : "");
    p->add_item(0, text, 0);
    p->add_item(1, kMsgYes, POPUP_CHOICE);
    if (choices > 1) p->add_item(2, kMsgNo, POPUP_CHOICE);
    return p;
}

void delete_dialog() {
    SelectFavorite_WORK* w = W();
    if (w->dialog == nullptr) return;
    // The popup was built in memory from MEMAlloc, so its destructor is called by hand and the
    // memory goes back through MEMFree. Clearing the pointer stops SelectFavorite_Draw from using
    // it and makes a second call harmless.
    w->dialog->~cPopup();
    MEMFree(w->dialog);
    w->dialog = nullptr;
}

// 0 while open, else the chosen item id (2 for a cancel).
int run_dialog() {
    cPopup* p = W()->dialog;
    const int r = p->exec(0);
    if (r == 0) return 0;
    // A negative result is a cancel and is given the id of "no", so callers need only compare with
    // 1.
    return r > 0 ? p->nDecideId : 2;
}

void selectfavorite_Out(int phase, void*);
void selectfavorite_Decide(int phase, void*);
void selectfavorite_DecideDialog(int phase, void*);
void selectfavorite_FavoriteRegist(int phase, void*);
void selectfavorite_FavoriteLoading(int phase, void*);
void selectfavorite_ConfirmDialog(int phase, void*);
void selectfavorite_MenuOutByNameEntry(int phase, void*);
void selectfavorite_NameEntryIn(int phase, void*);
void selectfavorite_NameEntry(int phase, void*);
void selectfavorite_NameEntryOut(int phase, void*);
void selectfavorite_MenuInByNameEntry(int phase, void*);

// ---- Steps ----

void selectfavorite_Start(int phase, void*) {
    SelectFavorite_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(title_page(), 0, 0);
        std::memcpy(&w->current, TeamSettingS_RoomTeam(), sizeof w->current);
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void selectfavorite_MenuIn(int phase, void*) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        w->row = 0, w->scroll = 0, w->cursor = -1;
        // Needs no valid cursor: put_thumb takes -1 as the first entry, so the thumb starts at the
        // top.
        put_thumb();
        w->row = -1;
        w->plateCb->index = -1;
        w->frame->PlaySsa(0, kLayerFrame, 0, 0, SSA_WIDE | SSA_KEEP, w->frameCb);
        break;
    case TASK_PHASE_EXEC:
        if (w->frame->SlotEnded(0)) T()->Pop(false);
        break;
    case TASK_PHASE_END:
        w->frame->EndSsa(0);
        // The frame's slot 0 plays on the way in, slot 1 loops while the list is at rest and slot
        // 2 plays on the way out.
        w->frame->PlaySsa(1, kLayerFrame, 0, 0, SSA_WIDE | SSA_LOOP, w->frameCb);
        break;
    default: break;
    }
}

// The refusal: in load mode a favourite with a member away on a training journey.
void test_refusal() {
    SelectFavorite_WORK* w = W();
    const SV_FAVORITE* f = cursor_favorite();
    w->refused = !regist() && f != nullptr && SelectFavorite_CantSelect(f->data) ? 1 : 0;
}

// Brings everything that depends on the cursor up to date: the highlighted name, the thumb, the
// previewed team, the cursor plate and the refusal. It also runs on the list's first input frame,
// because the cursor starts at -1 and so differs from row 0.
void cursor_moved() {
    SelectFavorite_WORK* w = W();
    w->cursor = w->scroll + w->row;
    w->plateCb->index = w->cursor;
    if (w->flags & SFV_SCROLLBAR) put_thumb();
    // Loading previews the favourite at every move, while registering does so only when the
    // preview is switched on. Only load mode asks for the check of absent members.
    if (!regist() || (w->flags & SFV_PREVIEW)) apply(&favorite(w->cursor).data, !regist());
    const bool shown = w->row >= 0 && w->row < kEntries;
    w->plates->ShowSsa(1, shown);
    if (shown) w->plates->SSA_SetOffset(1, w->rowPos[w->row][0], w->rowPos[w->row][1]);
    test_refusal();
    SNDSeSysCLICK(-1);
}

// One frame of the list's input. Buttons count only once the help bar has settled, but the cursor
// moves regardless. Each handled button returns at once, so one frame never both decides and
// moves.
void accept() {
    SelectFavorite_WORK* w = W();
    const int u = w->user;
    if (HelpBar_IsDispLoop()) {
        if (IsButtonPushed_Cancel(u)) {
            // Takes the list step off before the closing step goes on. When that one ends the
            // stack is empty, which tells SelectFavorite_MainTask to leave the host's task.
            T()->Pop(true);
            T()->Push(selectfavorite_Out, w);
            w->flags |= SFV_CANCELLED;
            SNDSeSysCANCEL(-1);
            return;
        }
        if (IsButtonPushed_OK(u)) {
            if (w->refused) {
                SNDSeSysBAD(-1);
                return;
            }
            // The decide animation runs first, then the question. The list stays beneath them and
            // goes on if the answer is no.
            T()->Push(selectfavorite_DecideDialog, w);
            T()->Push(selectfavorite_Decide, w);
            w->flags |= SFV_DECIDED;
            SNDSeSysOK(-1);
            return;
        }
        // Preview and renaming exist only when registering. The null test also guards the steps
        // below, since selectfavorite_NameEntryIn reads the cursor's favourite without a test of
        // its own.
        if (regist() && cursor_favorite() != nullptr) {
            if (IsButtonPushed_Setting(u)) {
                if (w->flags & SFV_PREVIEW) {
                    apply(&w->current, false);
                    badge(0);
                    w->flags &= ~SFV_PREVIEW;
                } else {
                    apply(&cursor_favorite()->data, false);
                    badge(1);
                    w->flags |= SFV_PREVIEW;
                }
                SNDSeSysCLICK(-1);
                return;
            }
            if (IsButtonPushed_Status(u) && w->nameWindow != nullptr) {
                // In running order: the list slides out, the name window opens, takes the name and
                // closes, then the list slides back in. The list step under them then resumes.
                T()->Push(selectfavorite_MenuInByNameEntry, w);
                T()->Push(selectfavorite_NameEntryOut, w);
                T()->Push(selectfavorite_NameEntry, w);
                T()->Push(selectfavorite_NameEntryIn, w);
                T()->Push(selectfavorite_MenuOutByNameEntry, w);
                SNDSeSysOK(-1);
                return;
            }
        }
    }
    // 4.
    if (const KLV_PAD* pad = pad_of(u)) {
        // Fresh presses are kept apart from repeats because only a fresh press wraps round. With
        // three entries, holding down stops at the third; letting go and pressing again jumps to
        // the first. When up and down come together, up wins.
        const u32 trg = pad->pressed | pad->stick_pressed;
        const u32 rep = trg | pad->repeat | pad->stick_repeat;
        const int at = w->scroll + w->row;
        if (rep & PAD_UP) {
            if (at > 0) w->row--;
            else if (trg & PAD_UP) w->row = kEntries - 1;
        } else if (rep & PAD_DOWN) {
            if (at < w->count - 1) w->row++;
            else if (trg & PAD_DOWN) w->row = 0;
        }
    }
    // 5.
    if (w->scroll + w->row != w->cursor) cursor_moved();
}

void selectfavorite_Loop(int phase, void*) {
    SelectFavorite_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->row = 0, w->scroll = 0, w->cursor = -1;
        play_plates_at_row();
    }
    // Starting resets the cursor, but resuming after a dialog or a renaming keeps it. Both need
    // the help text and the badge set again, as the dialog changes the help text and the renaming
    // ends the badge.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        MenuWork_HelpBarStart(regist() ? kHelpRegist : kHelpLoad);
        if (regist()) badge((w->flags & SFV_PREVIEW) ? 1 : 0);
    }
    if (phase == TASK_PHASE_EXEC) accept();
}

void selectfavorite_Decide(int phase, void*) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START: {
        const int r = w->row < 0 ? 0 : w->row;
        w->plateCb->index = w->cursor;
        // The list and cursor plates are hidden while the decide animation plays at the cursor's
        // row, and the end phase shows them again for the dialog that follows.
        w->plates->ShowSsa(0, false);
        w->plates->ShowSsa(1, false);
        w->plates->PlaySsa(2, kLayerPlate, w->rowPos[r][0], w->rowPos[r][1], SSA_WIDE | SSA_KEEP, w->plateCb);
        break;
    }
    case TASK_PHASE_EXEC:
        if (w->plates->SlotEnded(2)) T()->Pop(true);
        break;
    case TASK_PHASE_END:
        w->plates->EndSsa(2);
        w->plates->ShowSsa(0, true);
        w->plates->ShowSsa(1, true);
        break;
    default: break;
    }
}

void selectfavorite_DecideDialog(int phase, void*) {
    SelectFavorite_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        new_dialog(regist() ? kMsgAskRegist : kMsgAskLoad, 2)->open(1, 0);
        MenuWork_HelpBarStart(kHelpAsk);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int c = run_dialog();
    if (c == 0) return;
    delete_dialog();
    if (c == 1 && regist()) {
        // Registering replaces only this step: the favourite is written, the message is shown, and
        // the list resumes beneath.
        T()->Pop(true);
        T()->Push(selectfavorite_ConfirmDialog, w);
        T()->Push(selectfavorite_FavoriteRegist, w);
    } else if (c == 1) {
        // Loading takes off this step and the list under it. What follows is the load, the message
        // and the closing, after which the stack is empty and the screen ends.
        T()->Pop(true);
        T()->Pop(true);
        T()->Push(selectfavorite_Out, w);
        T()->Push(selectfavorite_ConfirmDialog, w);
        T()->Push(selectfavorite_FavoriteLoading, w);
    } else {
        T()->Pop(false);
    }
}

void selectfavorite_FavoriteRegist(int phase, void*) {
    SelectFavorite_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        SV_FAVORITE* f = cursor_favorite();
        if (f != nullptr) {
            // Stores the team found on entering, not the one on show, so registering while a
            // preview is on does not write the favourite over itself.
            std::memcpy(&f->data, &w->current, sizeof f->data);
            apply(&f->data, false);
        }
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(true);
}

void selectfavorite_FavoriteLoading(int phase, void*) {
    SelectFavorite_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        SV_FAVORITE* f = cursor_favorite();
        // The comparison must come before the two copies below. Once `current` equals the
        // favourite no member would differ, and no actor would be reloaded.
        w->reloads = f != nullptr ? SelectFavorite_ReloadActors(f->data, w->current) : 0;
        if (f != nullptr) {
            std::memcpy(&w->current, &f->data, sizeof w->current);
            std::memcpy(TeamSettingS_RoomTeam(), &f->data, sizeof f->data);
        }
        if (w->reloads >= kSavingBallAt) {
            SavingInfo_StartBall(kListX, 0, kLayerSaving, false);
            // The flag makes SelectFavorite_Exec and SelectFavorite_Draw run this popup, and makes
            // SelectFavorite_Term stop the ball if the screen is torn down during the load.
            w->saving->open(0, POPUP_DRAWCB | POPUP_NO_MASK | POPUP_NO_CANCEL);
            w->flags |= SFV_SAVING;
        }
    }
    // Holds the message back until the room's actors are all loaded, even when too few were
    // requested for the ball to show.
    if (phase == TASK_PHASE_EXEC && ClubroomManager::getInstance()->isAllActorLoaded()) {
        if (w->flags & SFV_SAVING) {
            SavingInfo_StopBall();
            w->flags &= ~SFV_SAVING;
        }
        T()->Pop(true);
    }
}

void selectfavorite_ConfirmDialog(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        new_dialog(regist() ? kMsgDoneRegist : kMsgDoneLoad, 1)->open(0, 0);
        MenuWork_HelpBarStart(kHelpDone);
        return;
    }
    // The dialog gets no input until the help bar has settled. It has a single choice, so any
    // answer, a cancel included, closes it.
    if (phase != TASK_PHASE_EXEC || !HelpBar_IsDispLoop()) return;
    if (run_dialog() == 0) return;
    delete_dialog();
    T()->Pop(false);
}

// ---- Renaming ----

void selectfavorite_MenuOutByNameEntry(int phase, void*) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Hide(false);
        HelpBar_Hide();
        end_plates();
        w->plateCb->index = -1;
        w->frame->EndSsa(1);
        w->frame->PlaySsa(2, kLayerFrame, 0, 0, SSA_WIDE | SSA_KEEP, w->frameCb);
        MenuTeamSettingS_MenuOutByFavorite();
        break;
    case TASK_PHASE_EXEC:
        // Waits for both the list's frame and the host's menu, which slide out together, before
        // the name window may open.
        if (w->frame->SlotEnded(2) && MenuTeamSettingS_IsMenuOutEndByFavorite()) T()->Pop(true);
        break;
    case TASK_PHASE_END:
        w->frame->EndSsa(2);
        MenuTeamSettingS_MenuOutEndByFavorite();
        break;
    default: break;
    }
}

void selectfavorite_NameEntryIn(int phase, void*) {
    SelectFavorite_WORK* w = W();
    stNameWindow* nw = w->nameWindow;
    if (phase == TASK_PHASE_START) {
        // A full name uses all 20 bytes with no terminator, so the copy has one byte more, set to
        // zero.
        char name[21] = {};
        std::memcpy(name, cursor_favorite()->name, 20);
        nw->setName(name);
        nw->reset();
        nw->enableCollisionTest(true);
        nw->setWindowAnm(0);
        nw->nameMode = stNameWindow::MODE_4;
        HelpBar_Start(nw->getHelpStrID());
        TitleBar_Start(TeamSettingS_GetTPage(kSlotTitleName), 0, 0);
        w->flags |= SFV_NAMEWIN;
        // Cleared for each renaming, so that an earlier confirmed one does not choose the closing
        // animation in selectfavorite_NameEntryOut.
        w->nameConfirmed = false;
    }
    if (phase == TASK_PHASE_EXEC) {
        nw->exec();
        if (nw->isWindowAnmEnd()) T()->Pop(true);
    }
}

void selectfavorite_NameEntry(int phase, void*) {
    SelectFavorite_WORK* w = W();
    stNameWindow* nw = w->nameWindow;
    if (phase != TASK_PHASE_EXEC) return;
    const int help = nw->getHelpStrID();
    // The window's help text can change while a name is typed, so it is compared every frame and
    // set only when it differs.
    if (help != HelpBar_GetTextID()) HelpBar_SetTextID(help);
    if (nw->exec() == 0) return;
    w->nameConfirmed = nw->getResult();
    if (w->nameConfirmed) {
        const char* s = nw->getResultString();
        SV_FAVORITE* f = cursor_favorite();
        if (s != nullptr && f != nullptr) {
            // Clears the whole field first, so that a shorter name leaves no bytes of the old one
            // behind it. copy_name then stores any '#' already in its full-width form.
            std::memset(f->name, 0, sizeof f->name);
            copy_name(f->name, sizeof f->name, s);
        }
    }
    T()->Pop(true);
}

void selectfavorite_NameEntryOut(int phase, void*) {
    SelectFavorite_WORK* w = W();
    stNameWindow* nw = w->nameWindow;
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Hide(false);
        HelpBar_Hide();
        nw->setWindowAnm(w->nameConfirmed ? 1 : 2);
        break;
    case TASK_PHASE_EXEC:
        nw->exec();
        if (nw->isWindowAnmEnd()) T()->Pop(true);
        break;
    case TASK_PHASE_END: w->flags &= ~SFV_NAMEWIN; break;
    default: break;
    }
}

void selectfavorite_MenuInByNameEntry(int phase, void*) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Start(title_page(), 0, 0);
        w->frame->PlaySsa(0, kLayerFrame, 0, 0, SSA_WIDE | SSA_KEEP, w->frameCb);
        w->plateCb->index = -1;
        MenuTeamSettingS_MenuInByFavorite();
        break;
    case TASK_PHASE_EXEC:
        // Starts the resting loop once, when the slide in has ended: slot 1 is idle only until
        // then. The step leaves when that loop is playing and the host's menu is back too.
        if (w->frame->SlotEnded(0) && w->frame->SlotFlags(1) == 0) {
            w->frame->EndSsa(0);
            w->frame->PlaySsa(1, kLayerFrame, 0, 0, SSA_WIDE | SSA_LOOP, w->frameCb);
        }
        if (w->frame->SlotFlags(1) != 0 && MenuTeamSettingS_IsMenuInEndByFavorite()) T()->Pop(false);
        break;
    case TASK_PHASE_END:
        // The plates were ended on the way out, so they are played again. Row and cursor were
        // kept, so the same favourite is highlighted.
        play_plates_at_row();
        w->plateCb->index = w->cursor;
        break;
    default: break;
    }
}

void selectfavorite_Out(int phase, void*) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Hide(false);
        HelpBar_Hide();
        end_plates();
        w->plateCb->index = -1;
        w->frame->EndSsa(1);
        w->frame->PlaySsa(2, kLayerFrame, 0, 0, SSA_WIDE | SSA_KEEP, w->frameCb);
        w->row = -1;
        break;
    case TASK_PHASE_EXEC:
        if (w->frame->SlotEnded(2)) T()->Pop(true);
        break;
    case TASK_PHASE_END: w->frame->EndSsa(2); break;
    default: break;
    }
}

CSprAnim* new_player(int slots) {
    auto* a = new CSprAnim;
    a->SSA_alloc(slots);
    return a;
}

}  // namespace

namespace SELECT_FAVORITE {
// Called for the parts of the frame's animations and switched by the key in lRect[0]. Keys from 1
// to the number of favourites give the row positions and are tested first, so that number must
// stay below 10, the key of a row's name.
int PLATE_MOVE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                               PRIM_SPR* prim) {
    SelectFavorite_WORK* w = W();
    if (ud == nullptr || w == nullptr) return 1;
    const int key = ud->lRect[0];
    if (key >= 1 && key <= kEntries) {
        // Coordinates arrive in sixteenths of a pixel: 13632 is stored as 852.
        w->rowPos[key - 1][0] = int(x / 16);
        w->rowPos[key - 1][1] = int(y / 16);
    } else if (key == 100) {
        w->listX = int(x / 16);
        w->listY = int(y / 16);
    } else if (key == 110 && prim != nullptr) {
        char text[160];
        int n = 0;
        for (const char* s : {"#I1#P7#W#d888#z110", MESSGet(1, kMsgCaption)})
            for (; *s != 0 && n < int(sizeof text) - 1; s++) text[n++] = *s;
        text[n] = 0;
        DispMenuText(text, kLayerText, prim, true, kTextSize);
    } else if (key == 10) {
        const int r = ud->lRect[1];
        // The highlighted favourite is left out here because PLATE_ICON's callback draws its name
        // on the cursor plate. An index of -1 there makes this one draw all the names.
        if (r >= 0 && r < kEntries && w->scroll + r != w->plateCb->index) draw_name(w->scroll + r, prim);
    }
    return 1;
}

// Used by all the plate animations. `index` is the favourite whose name goes on the plate, and the
// steps set it to -1 while no plate should carry one.
int PLATE_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                               PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key == 10) {
        if (index >= 0 && index < kEntries) draw_name(index, prim);
        return 1;
    }
    return key >= 20 ? 1 : 0;
}
}  // namespace SELECT_FAVORITE

// True when any member of the favourite is also in a journey whose state counts as being away. It
// reads only the save data, so it needs no work block.
bool SelectFavorite_CantSelect(const SV_FAVORITE_DATA& fav) {
    for (const SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) {
        if (!ClubroomEventManager::isSyugyoLeaveState(s.state.get())) continue;
        for (const SV_TEAM_MEMBER& m : fav.team.member) {
            const s32 id = s32(m.player.get());
            // Empty places are skipped; otherwise an empty place in the favourite could match an
            // empty one in the journey.
            if (id < 1) continue;
            for (const auto& away : s.member)
                if (away.get() == id) return true;
        }
    }
    return false;
}

// Asks for new models only where the two teams differ and returns how many were requested, which
// decides whether the saving ball shows. Releasing an actor is not counted.
int SelectFavorite_ReloadActors(const SV_FAVORITE_DATA& fav, const SV_FAVORITE_DATA& current) {
    ClubroomManager* room = ClubroomManager::getInstance();
    int n = 0;
    for (int i = 0; i < 16; i++) {
        const SV_TEAM_MEMBER& f = fav.team.member[i];
        const SV_TEAM_MEMBER& c = current.team.member[i];
        ClubroomActor* a = room->getActor(i);
        const s32 id = s32(f.player.get());
        if (id < 1) {
            // A place empty in the favourite releases its actor only if the current team had a
            // player there.
            if (s32(c.player.get()) >= 1) a->release(true);
            continue;
        }
        const s32 ff = f.flags.get(), cf = c.flags.get();
        // Only bits 0x4 and 0x2 of the flags matter to the model. Flags 5 against 4 differ in bit
        // 0x1 alone and reload nothing; 6 against 4 differ in 0x2 and reload with 1 and 0 as the
        // last two arguments.
        if (f.player.get() != c.player.get() || f.number.get() != c.number.get() || f.body.get() != c.body.get() ||
            ((ff ^ cf) & 0x4) != 0 || ((ff ^ cf) & 0x2) != 0) {
            a->reqReLoad(id, f.number.get(), f.body.get(), (ff >> 2) & 1, (ff & 0x2) ? 0 : 31);
            n++;
        }
    }
    // the staff: the coach (fourth word) is actor 16, the manager (third) actor 17
    const struct {
        s32 f, c;
        int actor;
    } staff[2] = {{fav.team.coach.get(), current.team.coach.get(), 16}, {fav.team.manager.get(), current.team.manager.get(), 17}};
    for (const auto& s : staff) {
        if (s.f == s.c) continue;
        ClubroomActor* a = room->getActor(s.actor);
        // Only the id changes for the staff; the actor's own uniform, body and variant are handed
        // back to it.
        a->reqReLoad(s.f, a->uniform, a->body, a->variantFlag, a->variant);
        n++;
    }
    return n;
}

void SelectFavorite_Init(int user, int side, stNameWindow* nameWindow) {
    auto* w = static_cast<SelectFavorite_WORK*>(MEMAlloc(sizeof(SelectFavorite_WORK), 8, MEMAREA_GWORK, 26));
    // Zeroing gives the null dialog and the clear flags that SelectFavorite_Draw and
    // SelectFavorite_Term test.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpSFVWork = w;
    w->side = side;
    w->user = user;
    // The name window stays the caller's: SelectFavorite_Term does not free it, and with null the
    // rename button does nothing.
    w->nameWindow = nameWindow;
    w->task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->task->Create(8);
    w->frame = new_player(3);
    SSALoadSet2(w->frame, 0, kSetFrame);
    SSALoadSub(w->frame, 1, kFrameIn);
    SSALoadSub(w->frame, 2, kFrameOut);
    w->plates = new_player(3);
    SSALoadSub(w->plates, 0, kPlates);
    SSALoadSub(w->plates, 1, kCursor);
    SSALoadSub(w->plates, 2, kCursorDecide);
    SSASetTPage(w->plates, kSetPlates);
    w->badge = new_player(2);
    SSALoadSet2(w->badge, 0, kSetBadge);
    SSALoadSub(w->badge, 1, kBadge2);
    w->frameCb = new SELECT_FAVORITE::PLATE_MOVE::CSetCallback;
    w->plateCb = new SELECT_FAVORITE::PLATE_ICON::CSetCallback;
    w->layout = LOLoad(kLayout, &w->layoutRows);
    w->listX = kListX;
    w->cursor = w->row = -1;
    w->count = kEntries;
    w->dialogMem = MEMAlloc(cPopup::mem_size(3) + 16, 16, MEMAREA_GWORK, 26);
    w->saving = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
    w->savingMem = MEMAlloc(cPopup::mem_size(1) + 16, 16, MEMAREA_GWORK, 26);
    w->saving->alloc_mem(w->savingMem, 1, kLayerSaving);
    w->saving->add_item(0, kMsgSaving, 0);
    w->saving->set_drawcb(saving_drawcb);
}

// Needs the work block from SelectFavorite_Init. The mode is set before the push because the
// title, help and dialog steps all read it. The host's task is also passed as the argument, so
// that the main task can pop itself from it.
void SelectFavorite_TaskStart(cTASK* task, int mode) {
    SelectFavorite_WORK* w = W();
    w->mode = mode;
    w->refused = 0;
    task->Push(SelectFavorite_MainTask, task);
}

void SelectFavorite_MainTask(int phase, void* hostTask) {
    SelectFavorite_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        w->count = kEntries;
        w->listX = kListX;
        // Assigning the flags, not adding to them, drops the preview, decided and cancelled marks
        // of an earlier run. At the end only SFV_RUNNING is cleared, so the decided or cancelled
        // mark stays readable.
        w->flags = SFV_ENTERED | SFV_RUNNING;
        T()->Clear();
        T()->Push(selectfavorite_Loop, w);
        T()->Push(selectfavorite_MenuIn, w);
        T()->Push(selectfavorite_Start, w);
        if (w->count >= 2) w->flags |= SFV_SCROLLBAR;
        MenuCsrPointer_ResRolloverAllUser();
        break;
    case TASK_PHASE_EXEC:
        T()->Update();
        if (T()->IsEmpty()) static_cast<cTASK*>(hostTask)->Pop(false);
        break;
    case TASK_PHASE_END: w->flags &= ~SFV_RUNNING; break;
    default: break;
    }
}

void SelectFavorite_PreExec() {
    SelectFavorite_WORK* w = W();
    if (w == nullptr) return;
    SSATPageMapping(w->frame);
    SSASetTPage(w->plates, kSetPlates);
    SSATPageMapping(w->plates);
    SSATPageMapping(w->badge);
}

void SelectFavorite_Exec() {
    SelectFavorite_WORK* w = W();
    if (w == nullptr) return;
    w->frame->Exec(32, 0);
    w->plates->Exec(32, 0);
    w->badge->Exec(32, 0);
    // Only the saving popup is run here. The question and message dialogs are run by their own
    // steps through run_dialog.
    if (w->flags & SFV_SAVING) w->saving->exec(0);
}

void SelectFavorite_Draw() {
    SelectFavorite_WORK* w = W();
    if (w == nullptr) return;
    w->frame->Draw();
    w->plates->Draw();
    w->badge->Draw();
    const STRUC_LAYOUT* e0 = entry(0);
    // Row 4 being there means that rows 1 to 3 are too, so the loop below needs no test of its
    // own.
    if ((w->flags & SFV_SCROLLBAR) && e0 != nullptr && entry(4) != nullptr) {
        const int tex = TeamSettingS_GetTPage(kSlotBar);
        // Moves the bar by as much as the list lies off the layout's x: with the list at 852 and
        // row 0 at 800 every part shifts by 52.
        const int dx = w->listX - s16(e0->x);
        for (int n : {1, 2, 3}) MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(entry(n)), tex, kLayerBar, dx, 0, 0, 0, false);
        // Works on a copy, because the moving height must not be written into the loaded layout,
        // whose row 4 is the thumb's top position.
        STRUC_LAYOUT thumb = *entry(4);
        thumb.y = s16(w->thumbY);
        MenuWork_DrawSprite(&thumb, tex, kLayerBar, dx, 0, 0, 0, false);
    }
    if (w->dialog != nullptr) w->dialog->draw();
    if (w->flags & SFV_NAMEWIN) w->nameWindow->draw();
    if (w->flags & SFV_SAVING) w->saving->draw();
}

// May come in the middle of a step, so an open dialog and a running ball are ended first. Objects
// built in MEMAlloc memory go back through MEMFree, those made with new through delete.
void SelectFavorite_Term() {
    SelectFavorite_WORK* w = W();
    if (w == nullptr) return;
    delete_dialog();
    if (w->flags & SFV_SAVING) SavingInfo_StopBall();
    MEMFree(w->task->entries);
    MEMFree(w->task);
    w->saving->~cPopup();
    MEMFree(w->saving);
    MEMFree(w->dialogMem);
    MEMFree(w->savingMem);
    delete w->frame;
    delete w->plates;
    delete w->badge;
    delete w->frameCb;
    delete w->plateCb;
    // The rows start 8 bytes into the loaded block, so the pointer is stepped back to the block's
    // start before it is freed.
    if (w->layout != nullptr) MEMFree(reinterpret_cast<u8*>(w->layout) - 8);
    MEMFree(w);
    // With the pointer null, PreExec, Exec, Draw and a second Term return at once.
    gpSFVWork = nullptr;
}
