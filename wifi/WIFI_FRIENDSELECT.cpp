// Friend select: the friends five rows at a time, re-sorted by the Setting button, and the friend
// match's partner chosen among those who can be invited.
#include "wifi/WIFI_FRIENDSELECT.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/MenuWiFi_Draw.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"
#include "ui/UtilityKit.h"

namespace WIFI_FRIENDSELECT {

// Runs the friend select screen as a small stack of tasks: Task_Main pushes the out, loop and in
// steps, so they run in the reverse order, and leaves when the stack is empty. Input and drawing
// meet in the shared WORK. The drawing resolves cursor rows to roster slots through the sort order
// and leaves them in row_slot, and the loop reads that table when OK is pressed, so a row can be
// chosen only after it has been drawn. The result goes out through MWF_NEXT or MWF_BACK and the
// friend slot in match_setting.
WORK* mpMenu_FriendSelect_Work;

namespace {

constexpr int kLayout = 30891;
constexpr int kFileIcon = 34173, kFileIn = 34171, kFileOut = 34172;
// Animation slots 0 to 4 are the icons, one for each of the five rows, so the panel's in and out
// animations follow at 5 and 6. Changing kIcons means moving these two and the count given to
// SSA_alloc.
constexpr int kSlotIn = 5, kSlotOut = 6, kIcons = 5;
constexpr int kRows = 5;
constexpr int kTextLayer = 3892;
constexpr int kPanelStart = 852;
constexpr int m_lytTexTable[] = {0, 9, 10, 4, 11, 30};
constexpr u32 kPad_Up = 0x800, kPad_Down = 0x400;

WORK* W() { return mpMenu_FriendSelect_Work; }
MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }
int friends() { return M()->friend_num; }

// Gives null for an index outside the loaded layout or when no layout was loaded, so callers test
// the result before reading a position from it.
const STRUC_LAYOUT* entry(int i) {
    WORK* w = W();
    return w->layout != nullptr && i >= 0 && u32(i) < w->layout_rows ? &w->layout[i] : nullptr;
}
int page_of(const STRUC_LAYOUT* e) { return MenuWiFi_LayoutPage(e, m_lytTexTable); }

// Names that begin with a half-width character or a full-width digit take the first table's
// entry 90 in front.
bool half_start(const char* name) {
    // The bytes are read as Shift-JIS: below 0x80 is ASCII, 0xA1 to 0xDF is half-width katakana,
    // and the pairs 0x824F to 0x8258 are the full-width digits 0 to 9. An empty name gives false
    // before the second byte is looked at.
    const u8 c = u8(name[0]);
    if (c == 0) return false;
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) return true;
    const u16 code = u16(c << 8 | u8(name[1]));
    return code >= 0x824F && code <= 0x8258;
}

// Decides both what OK accepts and how render draws a row, so the look of a row and its answer to
// the button stay in agreement.
bool can_invite(int status) { return status == FRIEND_MENU_WAITING || status == FRIEND_MENU_INVITES; }

// Steps 4 degrees a call through half a sine wave, so the level rises from 0 to 1 and falls back
// in 45 calls. Setting the angle to 90 elsewhere restarts it near full strength: the next call
// gives 94 degrees, a level of about 0.998.
void highlight_step(WORK* w) {
    w->angle = (w->angle + 4) % 180;
    w->level = std::sin(f32(w->angle) * 3.14159265f / 180.0f);
}

}  // namespace

CSetCallback::~CSetCallback() = default;

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (WORK* w = W()) {
        // Positions arrive in sixteenths of the panel's unit: 13632 becomes 852. render places
        // everything from these two values, so the rows travel with the panel during the in and
        // out animations.
        w->panel_x = s32(x / 16);
        w->panel_y = s32(y / 16);
    }
    return 1;
}

void Init() {
    void* mem = gwork_alloc(sizeof(WORK), 16);
    std::memset(mem, 0, sizeof(WORK));
    WORK* w = new (mem) WORK();
    mpMenu_FriendSelect_Work = w;
    w->task.Create(4);
    w->spr.SSA_alloc(7);
    int size = 0;
    // One loaded icon file serves all five slots, so each can be placed and shown separately for
    // its own row.
    if (u8* icon = SSALoadSub(kFileIcon, &size))
        for (int s = 0; s < kIcons; s++) w->spr.SSA_load_data(s, icon, size);
    SSALoadSub(&w->spr, kSlotIn, kFileIn);
    SSALoadSub(&w->spr, kSlotOut, kFileOut);
    w->spr.SSA_set_DirectUseTextureMax(2);
    w->spr.SSA_set_DirectUseTextureIdx(0, -1);
    w->spr.SSA_set_DirectUseTextureIdx(1, gpMenuWiFi_Work ? gpMenuWiFi_Work->tex[30].page : -1);
    w->layout = LOLoad(kLayout, &w->layout_rows);
    w->panel_x = kPanelStart;
}

void Exec() {
    if (WORK* w = W()) w->spr.Exec(32, 0);
}

void Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    w->spr.Draw();
    render();
}

void Term() {
    WORK* w = W();
    if (w == nullptr) return;
    // The entries are freed and cleared before the destructor runs, so it finds no stale pointer.
    // The destructor is called by hand because Init built the object with placement new. Clearing
    // the global afterwards turns Exec and Draw into no-ops.
    MEMFree(w->task.entries);
    w->task.entries = nullptr;
    w->~WORK();
    mpMenu_FriendSelect_Work = nullptr;
}

void Task_Main(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        w->task.Push(Task_Out, &w->task);
        w->task.Push(Task_Loop, &w->task);
        w->task.Push(Task_In, &w->task);
        w->panel_x = kPanelStart;
        // The icons are started here, looping but hidden; render then only has to move them and
        // switch their visibility.
        for (int s = 0; s < kIcons; s++) {
            w->spr.PlaySsa(s, 3892, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
            w->spr.ShowSsa(s, false);
        }
        M()->flag &= ~(MWF_NEXT | MWF_BACK);
        M()->screen = MWS_FRIENDSELECT;
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        // Here work is the outer task list, while the three steps receive the screen's own list.
        // Popping it ends the whole screen.
        if (w->task.IsEmpty()) static_cast<cTASK*>(work)->Pop(false);
    }
}

void Task_In(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(m->tex[43].page, 0, 0);
        w->spr.PlaySsa(kSlotIn, 4096, 0, 0, SSA_WIDE, &w->cb);
        // The furthest the list may scroll: 12 friends with 5 rows give 7, and 5 friends or fewer
        // give 0. Cursor and top restart on each entry, but sort_order is left as it was.
        w->top_max = s8(friends() - kRows > 0 ? friends() - kRows : 0);
        w->cursor = 0;
        w->top = 0;
        for (int k = 0; k < 32; k++) m->friends[k].state = wifi_func_get_friendstatus(k);
        // A cursor of -1 marks the empty list and keeps Task_Loop from moving it.
        if (friends() <= 0) w->cursor = -1;
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->spr.SlotEnded(kSlotIn)) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(kSlotIn);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Out(int phase, void* work) {
    WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        w->spr.PlaySsa(kSlotOut, 4096, 0, 0, SSA_WIDE, &w->cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!w->spr.SlotEnded(kSlotOut)) return;
        // Popping first lets the save task take this step's place. Task_Main finds the list empty
        // only once that task has gone too.
        t->Pop(false);
        // the screen ends once the roster is saved
        if (wifi_func_chk_need_save()) t->Push(MenuWiFi_Task_Save, t);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(kSlotOut);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(friends() > 0 ? 7400 : 806);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    u32 pressed, repeat;
    MenuWiFi_UserPad(&pressed, &repeat);
    bool moved = false;
    if (w->cursor >= 0) {
        // The move is tried on copies, which are stored only when it succeeded. The last argument
        // tells a new press from a held repeat.
        s8 cursor = w->cursor, top = w->top;
        if (repeat & kPad_Up) moved = movCursorUp(cursor, top, (pressed & kPad_Up) != 0);
        else if (repeat & kPad_Down) moved = movCursorDown(cursor, top, (pressed & kPad_Down) != 0);
        if (moved) {
            w->cursor = cursor;
            w->top = top;
            SNDSeSysCLICK(-1);
            w->angle = 90;
        }
    }
    // A move uses up the call: buttons and the connection flag wait for the next one, by which
    // time the drawing can have refilled row_slot for a scrolled list.
    if (!moved) {
        // Checked ahead of the buttons, so a connection wins over an OK pressed at the same
        // moment, and MWF_NEXT is cleared to leave only the way back.
        if (m->flag & MWF_CONNECTED) {
            m->flag = (m->flag & ~MWF_NEXT) | MWF_BACK;
            t->Pop(false);
            return;
        }
        if (IsButtonPushed_Cancel(0)) {
            m->flag |= MWF_BACK;
            SNDSeSysCANCEL(-1);
            t->Pop(false);
            return;
        }
        if (friends() > 0 && IsButtonPushed_OK(0)) {
            // The slot comes from the last drawing, and its state was refreshed there as well. A
            // row without a friend holds -1, becomes FRIEND_MENU_NONE and is refused below.
            const int slot = w->cursor >= 0 ? w->row_slot[int(w->cursor)] : -1;
            const int status = slot >= 0 && slot < 32 ? m->friends[slot].state : FRIEND_MENU_NONE;
            if (can_invite(status)) {
                SNDSeSysOK(-1);
                match_setting.online[MS_ONLINE_FRIEND_SLOT] = u8(s8(slot));
                match_setting.rule_flags &= u16(~MS_RULE_ONLINE);
                m->flag |= MWF_NEXT;
                t->Pop(false);
                return;
            }
            SNDSeSysBAD(-1);
            w->angle = 90;
            return;
        } else if (friends() > 0 && IsButtonPushed_Setting(0)) {
            // Cycles 0, 1, 2 and back to 0. The cursor keeps its row, so a different friend may be
            // under it after the sort.
            w->sort_order = s8((w->sort_order + 1) % 3);
            sort(w->sort_order);
            SNDSeSysOK(-1);
        }
    }
    if (!moved && friends() > 0) highlight_step(w);
}

// Rebuilds friend_order from slot order each time, so the result does not depend on the sort
// before it. Order 1 is by nickname and order 2 puts waiting friends first; any other value leaves
// slot order. It uses the states stored at that moment, and later refreshes by render do not sort
// again.
void sort(int order) {
    MenuWiFi_WORK* m = M();
    s32* o = m->friend_order;
    for (int k = 0; k < 32; k++) o[k] = k;
    if (order != 1 && order != 2) return;
    auto state = [m](s32 slot) { return m->friends[slot].state; };
    for (int i = 0; i < 31; i++)
        for (int j = i + 1; j < 32; j++) {
            const s32 a = o[i], b = o[j];
            const s32 sa = state(a), sb = state(b);
            // Slots with state 0 sink to the end in both orders. With order 2 and slots 0, 1, 2
            // being empty, online and waiting, the list goes 0 1 2, then 1 0 2, then 2 0 1, and
            // ends as 2 1 0.
            bool swap = sa == 0 && sb != 0;
            if (!swap && sa != 0 && sb != 0) {
                // Names compare byte by byte, and the length bound matters because a nickname may
                // fill its field without a terminator.
                if (order == 1)
                    swap = std::strncmp(m->friends[a].entry.nickname, m->friends[b].entry.nickname,
                                        sizeof m->friends[a].entry.nickname) > 0;
                else
                    swap = sa != FRIEND_MENU_WAITING && sb == FRIEND_MENU_WAITING;
            }
            if (swap) o[i] = b, o[j] = a;
        }
}

bool movCursorUp(s8& cursor, s8& top, bool fresh) {
    return MenuWiFi_ListCursorUp(cursor, top, friends(), kRows, W() ? W()->top_max : 0, fresh);
}
bool movCursorDown(s8& cursor, s8& top, bool fresh) {
    return MenuWiFi_ListCursorDown(cursor, top, friends(), kRows, W() ? W()->top_max : 0, fresh);
}

void render() {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    const STRUC_LAYOUT* anchor = entry(16);
    if (w == nullptr || m == nullptr || anchor == nullptr) return;
    // Layout positions are turned into offsets from entry 16: with the panel at 852 and the anchor
    // at 300, an entry at 350 is drawn at 902.
    const int ox = w->panel_x - anchor->x, oy = w->panel_y - anchor->y;
    const int n = friends();
    // Draws one entry shifted by a row's position. tex_of lends another entry's texture page,
    // which lets a group of entries share one.
    auto sprite = [&](int i, int x, int y, f32 alpha, const STRUC_LAYOUT* tex_of) {
        const STRUC_LAYOUT* e = entry(i);
        if (e) MenuWiFi_DrawEntry(*e, page_of(tex_of ? tex_of : e), ox + x + e->x, oy + y + e->y, alpha, kTextLayer);
    };
    char text[256];
    char prefix[64];
    bool icon_used[kIcons] = {};
    for (int r = 0; r < kRows; r++) w->row_slot[r] = -1;
    if (n > 0) {
        // k walks friend_order and is not reset between rows, so each row resumes just past the
        // friend before it. In slot order with top 0 and slot 1 empty, the rows show slots 0, 2, 3
        // and so on.
        int k = w->top;
        for (int r = 0; r < kRows && r < n; r++) {
            // slots whose friend has no state are passed over
            int q = -1;
            for (; k >= 0 && k < 32 && q < 0; k++) {
                const int slot = m->friend_order[k];
                if (slot < 0 || slot >= 32) continue;
                m->friends[slot].state = wifi_func_get_friendstatus(slot);
                if (m->friends[slot].state != FRIEND_MENU_NONE) q = slot;
            }
            if (q < 0) break;
            MENUWIFI_FRIEND& f = m->friends[q];
            w->row_slot[r] = s8(q);
            // The roster entry is copied again on each drawing; if none is returned, the earlier
            // copy stays in use.
            if (const USER_SVDT_FRIEND* e = wifi_func_get_friendstructdata(q)) f.entry = *e;
            const STRUC_LAYOUT* a = entry(29 + r);
            if (a == nullptr) break;
            const int rx = a->x, ry = a->y;
            const bool cur = r == w->cursor;
            const bool invite = can_invite(f.state);
            if (cur) sprite(15, rx, ry, w->level, nullptr);
            // the name
            char name[sizeof f.entry.nickname + 1] = {};
            // The buffer is one byte longer than the nickname and zero-filled, so the copy is
            // terminated even when the name fills its field.
            std::memcpy(name, f.entry.nickname, sizeof f.entry.nickname);
            std::snprintf(prefix, sizeof prefix, "%s%s%s%s", MESSGet(0, 22), MESSGet(0, 26),
                          half_start(name) ? MESSGet(0, 90) : "", invite ? "" : "#c444#=");
            MenuWiFi_NameText(text, sizeof text, prefix, name, sizeof f.entry.nickname);
            if (const STRUC_LAYOUT* e = entry(7))
                disp_zenRect_ot(text, UtilityKit::PartTextX(ox + rx + e->x), oy + ry + e->y, e->dw, 75, kTextLayer);
            // the face
            if (const STRUC_LAYOUT* e = entry(invite ? 11 : 6))
                MenuWiFi_DrawFace(s8(f.entry.face), ox + rx + e->x, oy + ry + e->y, e->col, kTextLayer);
            // the state
            switch (f.state) {
            case FRIEND_MENU_ONLINE: sprite(3, rx, ry, 1.0f, nullptr); break;
            case FRIEND_MENU_WAITING:
            case FRIEND_MENU_INVITES:
                // Takes the first icon slot not yet used in this drawing. There are as many icons
                // as rows, so one is always free.
                for (int s = 0; s < kIcons; s++) {
                    if (icon_used[s]) continue;
                    icon_used[s] = true;
                    if (const STRUC_LAYOUT* e = entry(4)) w->spr.SSA_SetOffset(s, ox + rx + e->x, oy + ry + e->y);
                    w->spr.ShowSsa(s, true);
                    break;
                }
                break;
            case FRIEND_MENU_PLAYING:
            case FRIEND_MENU_BUSY: sprite(4, rx, ry, 1.0f, nullptr); break;
            case FRIEND_MENU_NOT_MUTUAL: sprite(5, rx, ry, 1.0f, nullptr); break;
            default: break;
            }
            if (cur)
                for (int i = 12; i <= 14; i++) sprite(i, rx, ry, w->level, entry(12));
            // Three sprites finish the row, 8 to 10 for a friend who can be invited and 0 to 2
            // otherwise, on the page of the first of them.
            for (int i = invite ? 8 : 0, e = i + 2; i <= e; i++) sprite(i, rx, ry, 1.0f, entry(invite ? 8 : 0));
        }
    } else if (const STRUC_LAYOUT* e = entry(34)) {
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 20), MESSGet(0, 26), MESSGet(1, 7439));
        disp_zenRect_ot(text, UtilityKit::PartTextX(ox + e->x), oy + e->y, e->dw, 75, kTextLayer);
    }
    // Icons keep looping once started, so those not claimed in this drawing must be hidden, or
    // they would stay where a friend has scrolled away.
    for (int s = 0; s < kIcons; s++)
        if (!icon_used[s]) w->spr.ShowSsa(s, false);
    // The position marker needs two friends or more, which also keeps the division by n - 1 away
    // from zero.
    if (n >= 2) {
        const STRUC_LAYOUT* a = entry(27);
        const STRUC_LAYOUT* b = entry(28);
        if (a && b) {
            const int i = w->top + w->cursor;
            int y = a->y;
            // The last friend takes the end position exactly, without rounding; those between are
            // spread evenly. From 100 to 200 with 5 friends, index 2 lands on 100 + 100 / 4 * 2 =
            // 150.
            if (i + 1 == n) y = b->y;
            else if (i > 0) y = a->y + int(f32(b->y - a->y) / f32(n - 1) * f32(i));
            MenuWiFi_DrawEntry(*a, page_of(entry(24)), ox + a->x, oy + y, 1.0f, kTextLayer);
        }
        for (int i = 24; i <= 26; i++) sprite(i, 0, 0, 1.0f, entry(24));
    }
    for (int i = 23; i >= 17; i--) sprite(i, 0, 0, 1.0f, nullptr);
}

}  // namespace WIFI_FRIENDSELECT
