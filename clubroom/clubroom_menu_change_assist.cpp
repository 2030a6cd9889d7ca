// The coach and manager modes: the status card, from it the person's window or the change window,
// and the reload of the changed person's room actor.
#include "clubroom/clubroom_menu_change_assist.h"

#include <cstdio>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_actor.h"
#include "clubroom/clubroom_menu_selKantoku.h"
#include "clubroom/clubroom_menu_selManager.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "clubroom/clubroom_menu_siai.h"
#include "ui/ClubroomUI.h"
#include "ui/SprAnim.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace {
// Each list is a run of consecutive GameParam entries, one per grid cell: 246 to 254 for the nine
// coaches, 256 to 263 for the eight managers.
constexpr int kAssistCoachList = 246, kAssistManagerList = 256;
// A person's place in these tables is the number of the face texture, so the order must match the
// run of labels below: coach 202 stands at place 2 and uses texture 31357 + 2 = 31359.
constexpr s16 kAssistCoachRows[9] = {201, 203, 202, 200, 281, 282, 406, 407, 408};
constexpr s16 kAssistManagerRows[8] = {198, 196, 195, 197, 278, 279, 280, 199};

constexpr int kAssistFaceCoach = 31357, kAssistFaceManager = 31366, kAssistSheet = 31374, kAssistTitle = 30440;
constexpr unsigned long kAssistOnce = SSA_WIDE | SSA_KEEP, kAssistLoop = SSA_WIDE | SSA_LOOP;
constexpr int kAssistAnimFrames = 16;  // the window's opening and closing

be<s32>& assist_person(int kind) { return kind == 1 ? g_Savedata_Usr.team.manager : g_Savedata_Usr.team.coach; }
}  // namespace

// Gives 0 for a cell outside the kind's own range, so the unset cursor -1 and a manager's ninth
// cell need no check by the callers.
int ClubroomMenuChangeAssist::Candidate(int kind, int i) {
    if (i < 0 || i >= Cells(kind)) return 0;
    return GameParam((kind == 1 ? kAssistManagerList : kAssistCoachList) + i);
}

void ClubroomMenuChangeAssist::init(short ot) {
    m_ot = ot;
    m_mode = UtilityKit::CModeSwitch{-1, 0, 0, 0, 0, 0};
    m_kind = 0, m_cursor = -1, m_current = -1, m_openId = 0, m_newId = 0;
    for (int i = 0; i < kCells; i++) m_item[i] = stItem{u8(i), -1, 0, 0};
}

void ClubroomMenuChangeAssist::registAsync(short kind) {
    m_kind = kind == 1 ? 1 : 0;
    // The manager has one candidate less; the ninth slot gets -1, since 31366 + 8 = 31374 is
    // already the label of the staff sheet.
    for (int r = 0; r < kCells; r++)
        m_face[r] = r < Cells(m_kind) ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry((m_kind == 1 ? kAssistFaceManager : kAssistFaceCoach) + r, -1) : -1;
    m_title = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kAssistTitle, -1);
    m_sheet = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kAssistSheet, -1);
    // the window's files go with the visit's load block
    delete m_spr;
    // Sprite 0 has two animations, the opening and the shown window; sprite 1 has one, the flash
    // of a decided cell. The callback gets this object as its user data, so the object must
    // outlive m_spr.
    static const int kCounts[2] = {2, 1};
    m_spr = NSClubroomMenu::MenuSpriteManager(2, kCounts, 33316, CallbackWindow, this);
    m_spr->SSM_SSA_SetOT(0, m_ot);
    m_spr->SSM_SSA_SetOT(1, m_ot + 3);
    m_lot = LOLoad(30519, &m_lotRows);
}

void ClubroomMenuChangeAssist::term() {
    delete m_spr;
    m_spr = nullptr;
    m_lot = nullptr, m_lotRows = 0;
}

void ClubroomMenuChangeAssist::CellCentre(int i, int x, int y, int* cx, int* cy) const {
    // Three layout rows give the columns, 14 to 16 for the coach and 35 to 37 for the manager; the
    // lines are 76 pixels apart. Coach cell 7 takes row 14 + 7 % 3 = 15 and moves down 7 / 3 * 76
    // = 152. Without the layout row only the line step is added to the origin.
    const int row = (m_kind == 1 ? 35 : 14) + i % 3;
    const STRUC_LAYOUT* e = m_lot != nullptr && u32(row) < m_lotRows ? &m_lot[row] : nullptr;
    *cx = x + (e != nullptr ? e->x.get() + e->w.get() / 2 : 0);
    *cy = y + (e != nullptr ? e->y.get() + e->h.get() / 2 : 0) + (i / 3) * 76;
}

int ClubroomMenuChangeAssist::CallbackWindow(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                             f32 alpha, PRIM_SPR* prim) {
    auto* w = static_cast<ClubroomMenuChangeAssist*>(user);
    if (ud == nullptr || w == nullptr) return 0;
    // Positions come in sixteenths, hence the division. The grid is drawn from inside the
    // callback, so it follows the part's position in the window's animation.
    if (ud->lRect[0] == 1) {
        w->_Draw(int(x / 16), int(y / 16), w->m_ot + 1);
        return 1;
    }
    if (ud->lRect[0] == 2 && prim != nullptr) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), MESSGet(1, w->m_kind == 1 ? 385 : 384));
        NSClubroomMenu::MenuPartText(line, w->m_ot + 13, prim, 1, 100, alpha);
        return 1;
    }
    return 0;
}

void ClubroomMenuChangeAssist::_Draw(int x, int y, int layer) {
    // exec() places the flash from these when a cell is decided, so they must hold the origin of
    // the latest draw.
    m_originX = x, m_originY = y;
    // the select fade steady, the decide fade blinking
    const f32 fade = m_mode.lMode == MODE_DECIDING ? ((m_mode.lCount / 2) % 2 ? 0.3f : 1.0f) : 1.0f;
    const STRUC_LAYOUT* cur = m_lot != nullptr && u32(m_kind == 1 ? 33 : 12) < m_lotRows ? &m_lot[m_kind == 1 ? 33 : 12] : nullptr;
    if (cur != nullptr) {
        const int cx = x + cur->x.get() + cur->w.get() / 2, cy = y + cur->y.get() + cur->h.get() / 2;
        const int row = m_current >= 0 && m_current < kCells ? m_item[m_current].face : -1;
        NSClubroomMenu::MenuPic(m_sheet, 603, 343, 64, 64, cx, cy, cur->w.get() + 8, cur->h.get() + 8, u32(GameParam(196)) | 0x80000000u, layer);
        if (row >= 0) NSClubroomMenu::MenuPic(m_face[row], 0, 0, 64, 64, cx, cy, cur->w.get(), cur->h.get(), 0x80808080u, layer + 1);
    }
    for (int i = 0; i < Cells(m_kind); i++) {
        const stItem& it = m_item[i];
        int cx = 0, cy = 0;
        CellCentre(i, x, y, &cx, &cy);
        // The cursor's alpha is fade * 128: 128 while selecting, and during a decision 128 for two
        // frames and 38 for the next two, in turn.
        if (i == m_cursor)
            NSClubroomMenu::MenuPic(m_sheet, 669, 343, 64, 64, cx, cy, 64, 64, u32(std::clamp(fade, 0.0f, 1.0f) * 128) << 24 | 0x808080u, layer);
        if (it.shown && it.face >= 0) NSClubroomMenu::MenuPic(m_face[it.face], 0, 0, 64, 64, cx, cy, 56, 56, 0x80808080u, layer + 1);
        const u32 frame = i == m_current ? u32(GameParam(196)) | 0x80000000u : 0x40000000u;
        NSClubroomMenu::MenuPic(m_sheet, 603, 343, 64, 64, cx, cy, 60, 60, frame, layer + 2);
    }
}

int ClubroomMenuChangeAssist::_GetAssistIdx(short i) const {
    const int id = Candidate(m_kind, i);
    const s16* rows = m_kind == 1 ? kAssistManagerRows : kAssistCoachRows;
    const int n = m_kind == 1 ? 8 : 9;
    // The search leaves out place 0, as 0 is also the answer for an id that isn't in the table:
    // coach 201 and an unknown id both get face 0.
    for (int r = 1; r < n; r++)
        if (rows[r] == id) return r;
    return 0;
}

void ClubroomMenuChangeAssist::_OpenInit() {
    TitleBar_Start(m_title, 0, 0);
    if (m_spr != nullptr) {
        SSASetTPage(m_spr, 1126);
        m_spr->SSM_PlaySsa(0, 0, kAssistOnce);
        m_spr->SSM_NextPlaySsa(0, 1, kAssistLoop, -1);
    }
    HelpBar_Start(m_kind == 1 ? 944 : 942);
    // Both ids start equal, so IsChangedAssistID() stays false until the closing stores another
    // person.
    m_openId = m_newId = s16(assist_person(m_kind).get());
    m_current = s16(m_kind == 1 ? NSClubroomMenu::GetPlayerIDtoManagerIDforAssist(m_openId)
                                : NSClubroomMenu::GetPlayerIDtoKantokuIDforAssist(m_openId));
    // A person outside the list has no current cell: the cursor starts on cell 0 while m_current
    // stays -1, which the closing reads as nothing decided.
    if (m_current >= Cells(m_kind)) m_current = -1;
    m_cursor = s16(m_current < 0 ? 0 : m_current);
    for (int i = 0; i < kCells; i++) {
        stItem& it = m_item[i];
        const int id = Candidate(m_kind, i);
        // A candidate who isn't available keeps an empty cell, so cell numbers still match
        // Candidate(); the cursor can stand there, but OK is refused.
        if (id != 0 && Savedata_IsEnableSupporter(id)) {
            it.player = s16(id), it.shown = 1, it.face = s8(_GetAssistIdx(s16(i)));
        } else {
            it.player = 0, it.shown = 0, it.face = -1;
        }
    }
}

void ClubroomMenuChangeAssist::exec() {
    UtilityKit::CModeSwitch& sw = m_mode;
    sw.update();
    switch (sw.lMode) {
    case MODE_OPENING:
        if (sw.lCount == 0) _OpenInit();
        else if (sw.lCount >= kAssistAnimFrames) sw.lNextMode = MODE_SELECTING;
        break;
    case MODE_SELECTING: {
        if (sw.lCount == 0) break;
        if (IsButtonPushed_OK(0)) {
            const int id = Candidate(m_kind, m_cursor);
            if (id != 0 && Savedata_IsEnableSupporter(id)) {
                SNDSeSysOK(-1);
                // Only the mark moves here. The save data is written at the closing, so several
                // decisions can follow each other and the last one counts.
                m_current = m_cursor;
                sw.lNextMode = MODE_DECIDING;
                if (m_spr != nullptr) {
                    // the flash over the decided cell, from the grid's origin of the shown window
                    int cx = 0, cy = 0;
                    CellCentre(m_cursor, m_originX, m_originY, &cx, &cy);
                    m_spr->SSM_SSA_SetOffset(1, cx, cy);
                    m_spr->SSM_PlaySsa(1, 0, SSA_WIDE);
                }
            } else {
                SNDSeSysBAD(-1);
            }
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            sw.lNextMode = MODE_CLOSING;
        } else {
            int c = m_cursor;
            if (MenuWork_CursorMove(&c, &klvwk.pad[0], Cells(m_kind), 3, 2, 0) && c != m_cursor) {
                m_cursor = s16(c);
                SNDSeSysCLICK(-1);
            }
        }
        break;
    }
    case MODE_DECIDING:
        // The cell blinks for eight frames, then selection goes on with the window still open;
        // Cancel is the way out.
        if (sw.lCount >= 8) sw.lNextMode = MODE_SELECTING;
        break;
    case MODE_CLOSING:
        if (sw.lCount == 0) {
            TitleBar_Hide(false);
            HelpBar_Hide();
            if (m_spr != nullptr) m_spr->SSM_PlaySsa(0, 0, kAssistOnce | SSA_REVERSE);
        } else if (sw.lCount >= kAssistAnimFrames) {
            // a person outside the list who decided nothing stays
            const int id = m_current >= 0 ? Candidate(m_kind, m_current) : 0;
            // An id of 0 leaves the saved person as is. m_newId is read back from the save data,
            // so it is right whether or not something was written.
            if (id != 0) assist_person(m_kind) = id;
            m_newId = s16(assist_person(m_kind).get());
            sw.lNextMode = MODE_CLOSED;
        }
        break;
    default: break;
    }
    if (m_spr != nullptr) m_spr->SSM_Exec(32, 0);
}

// The window from its sprite files; its parts draw the title and the grid.
void ClubroomMenuChangeAssist::draw() {
    if (m_mode.lMode == MODE_CLOSED || m_spr == nullptr) return;
    m_spr->Draw();
}

// ---- the coach (27) and manager (28) modes ----

namespace {

ClubroomMenuChangeAssist s_assist;
ClubroomMenuSelKantoku s_kantoku;
ClubroomMenuSelManager s_manager;
// The layer's switch is the mode's sub-state (reset when the mode is entered).
void assist_mode_exec(bool manager, UtilityKit::CModeSwitch& sw) {
    ClubroomManager* room = ClubroomManager::getInstance();
    // The change window steps on every frame, ahead of the sub-state; an open() called below is
    // picked up by its exec() on the next frame.
    s_assist.exec();
    if (manager) s_manager.exec();
    else s_kantoku.exec();
    sw.update();
    const bool first = sw.lCount == 0;
    // Sub-states: 1 the status card, 2 the person's window, 3 the change window, 4 the reload of
    // the actor, 5 a wait of 16 frames, 6 the request to leave. 2 and 4 return to the card, 3 goes
    // on to 4.
    switch (sw.lMode) {
    case 0: sw.lNextMode = 1; break;
    case 1:
        if (first) {
            const int id = manager ? g_Savedata_Usr.team.manager.get() : g_Savedata_Usr.team.coach.get();
            ClubroomMenu::childMenuSub_StatusStart(id, 0);
        }
        if (ClubroomMenu::childMenuSub_StatusExec() == 1) {
            const int r = ClubroomMenu::childMenuSub_StatusGetResult();
            // Result 1 opens the person's window, 2 the change window, and any other value leaves
            // the mode. It is read before the card is ended.
            sw.lNextMode = r == 1 ? 2 : r == 2 ? 3 : 5;
            ClubroomMenu::childMenuSub_StatusTerm2();
        }
        break;
    case 2:
        if (first) {
            if (manager) s_manager.open();
            else s_kantoku.open();
        } else if (manager ? s_manager.isClosed() : s_kantoku.isClosed()) {
            sw.lNextMode = 1;
        }
        break;
    case 3:
        if (first) s_assist.open();
        else if (s_assist.IsEnd()) sw.lNextMode = 4;
        break;
    case 4: {
        ClubroomActor* a = room != nullptr ? room->getActor(manager ? 17 : 16) : nullptr;
        if (first) {
            // Without a change there is nothing to reload. Otherwise the reload is requested once,
            // on the first frame, and later frames wait until this actor is no longer pending and
            // the whole room is loaded. With no actor the second frame goes straight back to the
            // card.
            if (!s_assist.IsChangedAssistID()) {
                sw.lNextMode = 1;
            } else if (a != nullptr) {
                a->reqReLoad(s_assist.GetAssistID(), 0, 0, 0, 0);
            }
        } else if (a == nullptr || (!a->isLoadPending() && room->isAllActorLoaded())) {
            if (a != nullptr) {
                a->setPause(false);
                a->setFacing(0.0f);
            }
            sw.lNextMode = 1;
        }
        break;
    }
    case 5:
        if (sw.lCount >= 16) sw.lNextMode = 6;
        break;
    case 6:
        if (first && room != nullptr) room->reqMode(35);
        break;
    default: break;
    }
}

void assist_mode_draw(bool manager, const UtilityKit::CModeSwitch& sw) {
    s_assist.draw();
    if (manager) s_manager.draw();
    else s_kantoku.draw();
    // The change window draws nothing while closed, so its draw() can be called in every
    // sub-state; the card has to be held back to its own.
    if (sw.lMode == 1) ClubroomMenu::childMenuSub_StatusDraw();
}

}  // namespace

ClubroomMenuChangeAssist& NSClubroomMenu::ChangeAssistPart() { return s_assist; }
ClubroomMenuSelKantoku& NSClubroomMenu::SelKantokuPart() { return s_kantoku; }
ClubroomMenuSelManager& NSClubroomMenu::SelManagerPart() { return s_manager; }

void ClubroomMenu::loadRegistModeSelKantoku() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328970);
    // Coach and manager share the one s_assist, so this call also sets which list it shows and
    // whose save field it writes.
    s_assist.registAsync(0);
    s_kantoku.registAsync();
    queueClothBG();
}

void ClubroomMenu::loadRegistModeSelManager() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328969);
    s_assist.registAsync(1);
    s_manager.registAsync();
    queueClothBG();
}

void ClubroomMenu::execModeSelKantoku() { assist_mode_exec(false, m_childSwitch); }
void ClubroomMenu::execModeSelManager() { assist_mode_exec(true, m_childSwitch); }
void ClubroomMenu::drawModeSelKantoku() { assist_mode_draw(false, m_childSwitch); }
void ClubroomMenu::drawModeSelManager() { assist_mode_draw(true, m_childSwitch); }
