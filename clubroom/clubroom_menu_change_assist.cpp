// The coach and manager modes: the status card, from it the person's window or the change window,
// and the reload of the changed person's room actor.
#include "clubroom/clubroom_menu_change_assist.h"

#include <cstdio>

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
#include "ui/ClubroomUI.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace {
constexpr int kAssistCoachList = 246, kAssistManagerList = 256;
constexpr s16 kAssistCoachRows[9] = {201, 203, 202, 200, 281, 282, 406, 407, 408};
constexpr s16 kAssistManagerRows[8] = {198, 196, 195, 197, 278, 279, 280, 199};

be<s32>& assist_person(int kind) { return kind == 1 ? g_Savedata_Usr.team.manager : g_Savedata_Usr.team.coach; }
}  // namespace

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

void ClubroomMenuChangeAssist::registAsync(short kind) { m_kind = kind == 1 ? 1 : 0; }

int ClubroomMenuChangeAssist::_GetAssistIdx(short i) const {
    const int id = Candidate(m_kind, i);
    const s16* rows = m_kind == 1 ? kAssistManagerRows : kAssistCoachRows;
    const int n = m_kind == 1 ? 8 : 9;
    for (int r = 1; r < n; r++)
        if (rows[r] == id) return r;
    return 0;
}

void ClubroomMenuChangeAssist::_OpenInit() {
    TitleBar_Start(-1, 0, 0);
    HelpBar_Start(m_kind == 1 ? 944 : 942);
    m_openId = m_newId = s16(assist_person(m_kind).get());
    m_current = s16(m_kind == 1 ? NSClubroomMenu::GetPlayerIDtoManagerIDforAssist(m_openId)
                                : NSClubroomMenu::GetPlayerIDtoKantokuIDforAssist(m_openId));
    if (m_current >= Cells(m_kind)) m_current = -1;
    m_cursor = s16(m_current < 0 ? 0 : m_current);
    for (int i = 0; i < kCells; i++) {
        stItem& it = m_item[i];
        const int id = Candidate(m_kind, i);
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
        else sw.lNextMode = MODE_SELECTING;
        break;
    case MODE_SELECTING: {
        if (sw.lCount == 0) break;
        if (IsButtonPushed_OK(0)) {
            const int id = Candidate(m_kind, m_cursor);
            if (id != 0 && Savedata_IsEnableSupporter(id)) {
                SNDSeSysOK(-1);
                m_current = m_cursor;
                sw.lNextMode = MODE_DECIDING;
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
        if (sw.lCount >= 8) sw.lNextMode = MODE_SELECTING;
        break;
    case MODE_CLOSING:
        if (sw.lCount == 0) {
            TitleBar_Hide(false);
            HelpBar_Hide();
        } else {
            // a person outside the list who decided nothing stays
            const int id = m_current >= 0 ? Candidate(m_kind, m_current) : 0;
            if (id != 0) assist_person(m_kind) = id;
            m_newId = s16(assist_person(m_kind).get());
            sw.lNextMode = MODE_CLOSED;
        }
        break;
    default: break;
    }
}

// The title and the grid of candidates in three columns: the cursor's cell marked, the person now
// chosen bracketed.
void ClubroomMenuChangeAssist::draw() {
    if (m_mode.lMode == MODE_CLOSED) return;
    const int x0 = 200 + UtilityKit::getScreenWide43AutoOffSet();
    char line[160];
    std::snprintf(line, sizeof line, "#W%s", MESSGet(1, m_kind == 1 ? 385 : 384));
    disp_zen_ot(line, x0, 70, 100, m_ot + 13);
    for (int i = 0; i < Cells(m_kind); i++) {
        const stItem& it = m_item[i];
        const char* name = it.shown ? ClubroomPlayerName(it.player) : "-";
        std::snprintf(line, sizeof line, "%s%s%s%s", i == m_cursor ? ">" : " ", i == m_current ? "[" : "", name,
                      i == m_current ? "]" : "");
        disp_zen_ot(line, x0 + (i % 3) * 160, 130 + (i / 3) * 60, 90, m_ot + 13);
    }
}

// ---- the coach (27) and manager (28) modes ----

namespace {

ClubroomMenuChangeAssist s_assist;
ClubroomMenuSelKantoku s_kantoku;
ClubroomMenuSelManager s_manager;
// The layer's switch is the mode's sub-state (reset when the mode is entered).
void assist_mode_exec(bool manager, UtilityKit::CModeSwitch& sw) {
    ClubroomManager* room = ClubroomManager::getInstance();
    s_assist.exec();
    if (manager) s_manager.exec();
    else s_kantoku.exec();
    sw.update();
    const bool first = sw.lCount == 0;
    switch (sw.lMode) {
    case 0: sw.lNextMode = 1; break;
    case 1:
        if (first) {
            const int id = manager ? g_Savedata_Usr.team.manager.get() : g_Savedata_Usr.team.coach.get();
            ClubroomMenu::childMenuSub_StatusStart(id, 0);
        }
        if (ClubroomMenu::childMenuSub_StatusExec() == 1) {
            const int r = ClubroomMenu::childMenuSub_StatusGetResult();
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
    if (sw.lMode == 1) ClubroomMenu::childMenuSub_StatusDraw();
}

}  // namespace

ClubroomMenuChangeAssist& NSClubroomMenu::ChangeAssistPart() { return s_assist; }
ClubroomMenuSelKantoku& NSClubroomMenu::SelKantokuPart() { return s_kantoku; }
ClubroomMenuSelManager& NSClubroomMenu::SelManagerPart() { return s_manager; }

void ClubroomMenu::loadRegistModeSelKantoku() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328970);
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
