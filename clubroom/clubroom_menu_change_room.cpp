// The change-room menu as task steps: in, loop (decide, confirm), out.
#include "clubroom/clubroom_menu_change_room.h"

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

namespace {

// Plays the room-type menu as a stack of task steps that exec updates each frame through the room
// menu's mode switch. The steps share the object: m_roomType is the type in use, m_cursor the
// button pointed at, and m_changed the confirmed answer. The room itself is changed only after the
// closing step has emptied the stack. init comes first, then regist and registAsync, because exec
// and its steps use the animation manager without testing it.
constexpr unsigned long ONCE = SSA_WIDE | SSA_KEEP;
constexpr unsigned long LOOP = SSA_WIDE | SSA_LOOP;
// A flat list over the three groups regist sizes as 3, 2 and 1: entries 0 to 2 are the frame's in,
// loop and out, 3 and 4 the first button's loop and decide, 5 the second button's loop.
constexpr int kSsa[6] = {33339, 33340, 33341, 33343, 33344, 33342};
constexpr int kButtonX[2] = {-150, 150};

ClubroomMenuChangeRoom* W(void* w) { return static_cast<ClubroomMenuChangeRoom*>(w); }
// A missing manager or one without parts counts as ended, so a step waiting here goes on instead
// of hanging.
bool ended(const CSSManager* m, int g) { return m == nullptr || !m->HasParts() || m->SSM_isSsaPlayExcludeLoop(g) == 0; }

}  // namespace

// Part 0 takes the button's picture from m_tex[1 + button], since entry 0 is the title bar's; a
// negative page leaves the texture as it was. Part 1 answers by selectable, which is 0 only on the
// button of the room type in use.
int ClubroomMenuChangeRoom::ButtonCB::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                       PRIM_SPR* prim) {
    if (ud == nullptr || owner == nullptr) return 0;
    switch (ud->lRect[0]) {
    case 0: {
        const s32 page = owner->m_tex[1 + button];
        if (prim != nullptr && page >= 0) prim->tex = s16(page);
        // the button away from the cursor is shown darker
        if (prim != nullptr && button != owner->m_cursor) prim->col = (prim->col & 0xFF000000u) | 0x00505050u;
        return 0;
    }
    case 1: return selectable ? 1 : 0;
    default: return 0;
    }
}

int ClubroomMenuChangeRoom::CSSMCallbackFunc(void*, const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) {
    return 0;
}

// Overwrites the pointers without freeing them, so call it before regist or after term, not on a
// live menu.
void ClubroomMenuChangeRoom::init(short ot, short popupOt) {
    m_task = cTASK();
    m_popup = nullptr;
    m_ssm = nullptr;
    for (s32& t : m_tex) t = -1;
    m_ot = ot, m_popupOt = popupOt;
    m_changed = 0, m_roomType = 0, m_cursor = 0;
}

void ClubroomMenuChangeRoom::regist() {
    m_task.Create(16);
    int counts[3] = {3, 2, 1};
    m_ssm = new CSSManager(3, counts);
    for (int s = 0; s < 6; s++) SSALoadSub(m_ssm, s, kSsa[s]);
    m_ssm->SSM_CreateCallback(CSSMCallbackFunc, this);
    m_ssm->SSM_SSA_SetOT(0, m_ot);
    for (int g = 1; g < 3; g++) {
        // Both buttons sit one layer above the frame: with m_ot at 3858 they are at 3859.
        m_ssm->SSM_SSA_SetOT(g, m_ot + 1);
        m_button[g - 1].owner = this;
        m_button[g - 1].button = g - 1;
        m_ssm->SSM_SetCallback(g, &m_button[g - 1]);
    }
}

void ClubroomMenuChangeRoom::registAsync() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328972);
    for (int i = 0; i < 4; i++) m_tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabel[i], -1);
}

// Leaves null pointers and an empty task behind, so a second call does nothing. Clearing the
// owners makes a late button callback return at once.
void ClubroomMenuChangeRoom::term() {
    if (m_task.entries != nullptr) {
        MEMFree(m_task.entries);
        m_task = cTASK();
    }
    delete m_popup;
    m_popup = nullptr;
    delete m_ssm;
    m_ssm = nullptr;
    for (ButtonCB& b : m_button) b.owner = nullptr;
}

// Each button at its place in the order the cursor gives (the chosen one first).
void ClubroomMenuChangeRoom::placeButtons() {
    for (int b = 0; b < 2; b++) {
        // The result is 0 or 1, so a button stands at x -150 or 150.
        const int at = MenuWork_GetButtonSsaIdx(m_cursor, b) == 0 ? m_cursor : 1 - m_cursor;
        m_ssm->SSM_SSA_SetOffset(1 + b, kButtonX[at], 0);
    }
}

// Mode 0 runs the steps, mode 1 passes on, and mode 2 gives the result: 35 when nothing changed,
// 45 after a change. Otherwise it returns -1.
int ClubroomMenuChangeRoom::exec(UtilityKit::CModeSwitch& sw, bool) {
    sw.update();
    switch (sw.lMode) {
    case 0:
        if (sw.lCount == 0) {
            SSASetTPage(m_ssm, 1149);
            m_changed = 0;
            m_task.Clear();
            // The last step pushed runs first, so the order is in, loop, out.
            m_task.Push(_task_IconSelectOut, this);
            m_task.Push(_task_IconSelectLoop, this);
            m_task.Push(_task_IconSelectIn, this);
        }
        m_task.Update();
        m_ssm->SSM_Exec(32, 0);
        if (m_task.IsEmpty()) {
            TitleBar_setOt(3842);
            sw.lNextMode = 1, sw.lNextParam = 0;
        }
        return -1;
    case 1:
        if (sw.lCount == 0) sw.lNextMode = 2, sw.lNextParam = 0;
        return -1;
    case 2:
        // The result is given on the first frame of mode 2 only, so the room type can't be changed
        // twice.
        if (sw.lCount != 0) return -1;
        if (!m_changed) return 35;
        ClubroomEventManager::changeRoomType();
        return 45;
    default: return -1;
    }
}

void ClubroomMenuChangeRoom::draw() {
    if (m_ssm != nullptr) m_ssm->Draw();
    if (m_popup != nullptr) m_popup->draw();
}

// ---- task steps ----

void ClubroomMenuChangeRoom::_task_IconSelectIn(int phase, void* work) {
    ClubroomMenuChangeRoom* w = W(work);
    if (phase == TASK_PHASE_START) {
        // Brought down to 0 or 1 because it is compared with button numbers and also becomes the
        // starting cursor.
        w->m_roomType = ClubroomEventManager::getRoomType() != 0 ? 1 : 0;
        w->m_cursor = w->m_roomType;
        w->m_ssm->SSM_PlaySsa(0, 0, ONCE);
        for (int b = 0; b < 2; b++) {
            w->m_button[b].selectable = u8(b != w->m_roomType);
            w->m_ssm->SSM_PlaySsa(1 + b, 0, LOOP);
        }
        w->placeButtons();
        TitleBar_Start(w->m_tex[0], 0, 0);
        HelpBar_Start(2815);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->m_ssm, 0) && TitleBar_IsDisp() && HelpBar_IsDispLoop()) {
            w->m_ssm->SSM_PlaySsa(0, 1, LOOP);
            w->m_task.Pop(false);
        }
    }
}

void ClubroomMenuChangeRoom::_task_IconSelectLoop(int phase, void* work) {
    ClubroomMenuChangeRoom* w = W(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        MenuWork_HelpBarStart(2815);
        // a confirmed change also ends the loop
        if (phase == TASK_PHASE_RESUME && w->m_changed) w->m_task.Pop(false);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        w->m_task.Pop(false);
        return;
    }
    if (IsButtonPushed_OK(0)) {
        if (w->m_cursor == w->m_roomType) {
            SNDSeSysBAD(-1);
        } else {
            SNDSeSysOK(-1);
            // Decide lies on top and plays first; the popup opens once it has popped.
            w->m_task.Push(_task_ChangeRoomConfirm, w);
            w->m_task.Push(_task_IconSelectDecide, w);
        }
        return;
    }
    const int slot = app_wk.user_pad[0];
    const KLV_PAD* pad = slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
    int c = w->m_cursor, dx = 0;
    if (pad != nullptr && MenuWork_CursorMoveXOnly(&c, &dx, pad, 2, 0) && c != w->m_cursor) {
        SNDSeSysCLICK(-1);
        w->m_cursor = c;
        w->placeButtons();
    }
}

void ClubroomMenuChangeRoom::_task_IconSelectDecide(int phase, void* work) {
    ClubroomMenuChangeRoom* w = W(work);
    if (phase == TASK_PHASE_START) w->m_ssm->SSM_PlaySsa(1, 1, ONCE);
    else if (phase == TASK_PHASE_EXEC && ended(w->m_ssm, 1)) w->m_task.Pop(false);
    else if (phase == TASK_PHASE_END) w->m_ssm->SSM_PlaySsa(1, 0, LOOP);
}

void ClubroomMenuChangeRoom::_task_ChangeRoomConfirm(int phase, void* work) {
    ClubroomMenuChangeRoom* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_popup = new cPopup;
        w->m_popup->alloc(3, w->m_popupOt);
        w->m_popup->add_item(0, 2814, 0);
        w->m_popup->add_item(1, 2528, POPUP_CHOICE);
        w->m_popup->add_item(2, 2529, POPUP_CHOICE);
        w->m_popup->open(0, 0);
        HelpBar_SetTextID(2531);
    } else if (phase == TASK_PHASE_EXEC && w->m_popup != nullptr && w->m_popup->exec(0) != 0) {
        // Only choice 1 confirms. The flag is set before the pop, since the loop step reads it
        // when it resumes.
        if (w->m_popup->nDecideId == 1) w->m_changed = 1;
        delete w->m_popup;
        w->m_popup = nullptr;
        w->m_task.Pop(false);
    }
}

void ClubroomMenuChangeRoom::_task_IconSelectOut(int phase, void* work) {
    ClubroomMenuChangeRoom* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_ssm->SSM_PlaySsa(0, 2, ONCE);
        TitleBar_Hide(false);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC && ended(w->m_ssm, 0) && !TitleBar_IsDisp() && !HelpBar_IsDisp()) {
        w->m_task.Pop(false);
    }
}

// ---- the room's mode 31 ----

void ClubroomMenu::loadRegistModeChangeRoom() { m_changeRoom.registAsync(); }

void ClubroomMenu::execModeChangeRoom() {
    const int next = m_changeRoom.exec(m_childSwitch, false);
    ClubroomManager* m = ClubroomManager::getInstance();
    if (next < 0 || m == nullptr) return;
    m->m_mode.lNextMode = next, m->m_mode.lNextParam = 0;
    // The sub mode goes back to 0 together with the mode change, so the new mode doesn't start
    // from this one's sub step.
    m->m_subMode.lNextMode = 0, m->m_subMode.lNextParam = 0;
}

void ClubroomMenu::drawModeChangeRoom() { m_changeRoom.draw(); }
