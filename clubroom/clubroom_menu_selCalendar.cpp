// The calendar (the room's mode 30): open, choose among the four seasons, confirm, apply, close.
#include "clubroom/clubroom_menu_selCalendar.h"

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

// Runs the season choice as a state machine: exec advances m_switch, and each mode requests the
// next with reqMode, from open through choose, decided and confirm to apply or close. The frame's
// animation places the four buttons: CallbackSetPos copies its parts' position and alpha into
// their controllers, so the frame has to be played with m_frameCb. CallbackSeason puts the season
// pictures on the buttons from the pages in g_RoomMenuSelCalendarWork. init, regist and
// registAsync come before the first exec, and term ends the cycle. The room's mode functions at
// the end open the menu and leave once it is idle again.
const s32 ClubroomMenuSelCalendarData::SSList[3] = {1142, 1143, 1144};
const s32 ClubroomMenuSelCalendarData::ItemSSList[3] = {1145, 1147, 1148};
const s32 ClubroomMenuSelCalendarData::SeasonTextureList[2][4] = {{30321, 30322, 30323, 30324},
                                                                  {30317, 30318, 30319, 30320}};
RoomMenuSelCalendarWork g_RoomMenuSelCalendarWork = {{-1, -1, -1, -1}, -1};

// The frame and the buttons share this table and are told apart by the owner word: 0xFF for the
// frame, 0-3 for a button.
UtilityKit::SpriteAnimCbFunc ClubroomMenuSelCalendarCB::Callback[3] = {
    ClubroomMenuSelCalendarCB::CallbackNULL, ClubroomMenuSelCalendarCB::CallbackSetPos,
    ClubroomMenuSelCalendarCB::CallbackSeason};

namespace {

constexpr unsigned long ONCE = SSA_WIDE | SSA_KEEP;  // 80
constexpr unsigned long BACK = ONCE | SSA_REVERSE;   // 4176
constexpr u32 kFrameOwner = 0xFF;                    // the callbacks' owner word for the frame

// The calendar the callbacks serve (one lives in the room's menu layer).
ClubroomMenuSelCalendar* s_cal = nullptr;

// A missing player, or one without parts, counts as ended, so a mode waiting on it still moves on.
bool slot_done(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }

// All three slots are ended first, so the look being left does not stay beside the new one.
// Animation 2, the decided look, passes false as the second argument; MODE_DECIDED waits for its
// end.
void set_anm(ClubroomMenuSelCalendar::stItem& b, int anm) {
    if (b.spp != nullptr)
        for (int s = 0; s < 3; s++) b.spp->EndSsa(s);
    b.ctrl.setAnm(anm, anm != 2, false);
}

}  // namespace

// ---- callbacks ----

int ClubroomMenuSelCalendarCB::CallbackNULL(UtilityKit::stSpriteAnimCbPack*) { return 0; }

int ClubroomMenuSelCalendarCB::CallbackSetPos(UtilityKit::stSpriteAnimCbPack* p) {
    const int n = p->pUserData->lRect[1];
    // The part's number counts from 1, so part 1 serves m_item[0]. The range test has to come
    // before the indexing.
    if (s_cal == nullptr || p->ulUser1 != kFrameOwner || n < 1 || n > 4) return 1;
    ClubroomMenuSelCalendar::stItem& b = s_cal->m_item[n - 1];
    // Part positions come in sixteenths of a pixel: 1600 puts the button at 100.
    b.ctrl.setPos(p->lX / 16, p->lY / 16);
    b.ctrl.setAlpha(p->fAlpha);
    const SSAL_USER_DATA* ud = p->pUserData;
    s32* r = s_cal->m_rect[n - 1];
    r[0] = p->lX / 16 + ud->lPoint[0], r[1] = p->lY / 16 + ud->lPoint[1], r[2] = 0, r[3] = 0;
    return 1;
}

int ClubroomMenuSelCalendarCB::CallbackSeason(UtilityKit::stSpriteAnimCbPack* p) {
    const u32 i = p->ulUser1;
    // The index is unsigned, so this one test also turns away the frame's owner word 255.
    if (s_cal == nullptr || i > 3) return 0;
    switch (p->pUserData->lRect[1]) {
    case 1:
        // While the season's page is -1 the part keeps the texture it came with.
        if (p->pPrim != nullptr && g_RoomMenuSelCalendarWork.season[i] >= 0) p->pPrim->tex = g_RoomMenuSelCalendarWork.season[i];
        return 0;
    case 2: return s_cal->m_item[i].current ? 0 : 1;
    default: return 0;
    }
}

// ---- life cycle ----

void ClubroomMenuSelCalendar::init(int layer) {
    // Pointers are cleared without being deleted, so after a regist, term has to run before this
    // is called again.
    m_frame = nullptr;
    m_frameCb = nullptr;
    m_popup = nullptr;
    m_switch = {};
    m_layer = s16(layer);
    m_cursor = -1;
    // Stays 1 unless MODE_APPLY runs; the room reads it to choose the mode it goes to next.
    m_unchanged = 1;
    for (auto& r : m_rect)
        for (s32& v : r) v = 0;
    for (stItem& b : m_item) b.spp = nullptr, b.cb = nullptr, b.index = 0, b.current = 0;
    g_RoomMenuSelCalendarWork = {{-1, -1, -1, -1}, -1};
}

void ClubroomMenuSelCalendar::regist() {
    s_cal = this;
    m_frame = new CSprAnim;
    m_frame->SSA_alloc(3);
    for (int s = 0; s < 3; s++) SSALoadSet2(m_frame, s, ClubroomMenuSelCalendarData::SSList[s]);
    m_frameCb = new UtilityKit::CCallBackSpriteAnim(ClubroomMenuSelCalendarCB::Callback, 3, kFrameOwner);
    for (int i = 0; i < 4; i++) {
        stItem& b = m_item[i];
        b.spp = new CSprAnim;
        b.spp->SSA_alloc(3);
        for (int s = 0; s < 3; s++) SSALoadSet2(b.spp, s, ClubroomMenuSelCalendarData::ItemSSList[s]);
        b.cb = new UtilityKit::CCallBackSpriteAnim(ClubroomMenuSelCalendarCB::Callback, 3, u32(i));
        // From here the controller owns the player; b.spp is a second pointer to it, kept for
        // set_anm and the page mapping.
        b.ctrl.setSppAddr(b.spp);
        b.ctrl.setOt(m_layer + 1);  // over the frame's board
        b.ctrl.setCallBackClass(b.cb);
        b.index = s16(i);
    }
}

void ClubroomMenuSelCalendar::registAsync() {
    using namespace NSClubroomMenu;
    RoomMenuSelCalendarWork& w = g_RoomMenuSelCalendarWork;
    const be<s32>* l = TEXListGet(ClubroomMenuSelCalendarData::FrameTexList);
    // A zero first entry means an empty list; otherwise the texture ids start at index 1 and run
    // to a zero.
    for (int i = 1; l[0] != 0 && l[i] != 0; i++) ChildMenu_TexSyncLoadEntry(l[i], -1);
    const int type = ClubroomEventManager::getRoomType() != 0 ? 1 : 0;
    for (int s = 0; s < 4; s++) w.season[s] = s16(ChildMenu_TexSyncLoadEntry(ClubroomMenuSelCalendarData::SeasonTextureList[type][s], -1));
    w.title = s16(ChildMenu_TexSyncLoadEntry(ClubroomMenuSelCalendarData::TitleTexture, -1));
    l = TEXListGet(ClubroomMenuSelCalendarData::SSList[0]);
    for (int i = 1; l[0] != 0 && l[i] != 0; i++) ChildMenu_TexSyncLoadEntry(l[i], -1);
    mapPages();
}

// The pages are handed out when queued, so the players can name them now.
void ClubroomMenuSelCalendar::mapPages() {
    if (m_frame != nullptr) SSATPageMapping(m_frame);
    for (stItem& b : m_item)
        if (b.spp != nullptr) SSATPageMapping(b.spp);
}

void ClubroomMenuSelCalendar::term() {
    for (stItem& b : m_item) {
        // rel frees the player, so spp is just cleared; deleting it as well would free it twice.
        b.ctrl.rel();  // the controller owns its player
        b.spp = nullptr;
        delete b.cb;
        b.cb = nullptr;
    }
    delete m_frame;
    m_frame = nullptr;
    delete m_frameCb;
    m_frameCb = nullptr;
    delete m_popup;
    m_popup = nullptr;
    // The pointer is left alone if another calendar has registered since.
    if (s_cal == this) s_cal = nullptr;
}

// ---- per frame ----

void ClubroomMenuSelCalendar::_OpenInit() {
    for (int s = 0; s < 3; s++) m_frame->EndSsa(s);
    m_frame->PlaySsa(0, m_layer, 0, 0, ONCE, m_frameCb);
    const int season = ClubroomEventManager::getSeason();
    for (stItem& b : m_item) {
        b.current = s16(b.index == season);
        set_anm(b, 0);
    }
    // With no cursor yet, the first entry into MODE_CHOOSE puts it on the current season.
    m_cursor = -1;
    m_unchanged = 1;
    TitleBar_Start(g_RoomMenuSelCalendarWork.title, 0, 0);
    HelpBar_Start(945);
}

void ClubroomMenuSelCalendar::setCursor(int c) {
    if (m_cursor >= 0 && m_cursor < 4) set_anm(m_item[m_cursor], 0);
    m_cursor = s16(c);
    set_anm(m_item[c], 1);
}

void ClubroomMenuSelCalendar::modeChoose(bool first) {
    if (first) {
        HelpBar_SetTextID(945);
        m_frame->EndSsa(0);
        m_frame->PlaySsa(1, m_layer, 0, 0, ONCE, m_frameCb);
        // Parameter 1 means the question was not answered yes. The button still shows the decided
        // look, so it is set back through 0 to the cursor look and the cursor stays where it was.
        if (m_switch.lParam == 1 && m_cursor >= 0) {
            set_anm(m_item[m_cursor], 0);
            set_anm(m_item[m_cursor], 1);
        } else if (m_cursor < 0) {
            // The mask keeps the index within the four buttons: a season of 5 would give 1.
            setCursor(ClubroomEventManager::getSeason() & 3);
        }
        return;
    }
    if (IsButtonPushed_OK(0)) {
        // The current season is refused here, so the question comes up just for a real change.
        if (m_cursor < 0 || m_item[m_cursor].current) {
            SNDSeSysBAD(-1);
        } else {
            SNDSeSysOK(-1);
            reqMode(MODE_DECIDED);
        }
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        reqMode(MODE_CLOSE);
        return;
    }
    if (UtilityKit::isPad(0, 0x1, UtilityKit::PADSTATE_REP)) return;
    const auto rep = [](int b) { return UtilityKit::isPad(0, b, UtilityKit::PADSTATE_REP); };
    int c = m_cursor;
    // The buttons stand as 0 1 over 2 3. Up from 3 gives 1, left from 3 clears the low bit to 2,
    // right from 2 sets it to 3. Nothing wraps: at an edge c stays as it was and no sound plays.
    if (rep(PAD_UP) && c >= 2) c -= 2;
    else if (rep(PAD_DOWN) && c < 2) c += 2;
    else if (rep(PAD_LEFT)) c &= ~1;
    else if (rep(PAD_RIGHT)) c |= 1;
    if (c != m_cursor) {
        SNDSeSysCLICK(-1);
        setCursor(c);
    }
}

void ClubroomMenuSelCalendar::exec() {
    m_switch.update();
    // The count is 0 on a mode's first frame, which does the set-up; the later frames wait for the
    // end.
    const bool first = m_switch.lCount == 0;
    switch (m_switch.lMode) {
    case MODE_OPEN:
        if (first) _OpenInit();
        else if (slot_done(m_frame, 0)) reqMode(MODE_CHOOSE);
        break;
    case MODE_CHOOSE: modeChoose(first); break;
    case MODE_DECIDED:
        if (first) set_anm(m_item[m_cursor], 2);
        else if (m_item[m_cursor].ctrl.isAnmEnd()) reqMode(MODE_CONFIRM);
        break;
    case MODE_CONFIRM:
        if (first) {
            MenuCsrPointer_Show(0, false);
            m_popup = new cPopup;
            m_popup->alloc(3, m_layer + 2);
            m_popup->add_item(0, 73, 0);
            m_popup->add_item(1, 2528, POPUP_CHOICE);
            m_popup->add_item(2, 2529, POPUP_CHOICE);
            m_popup->open(0, 0);
            HelpBar_SetTextID(946);
        } else if (m_popup != nullptr && m_popup->exec(0) != 0) {
            // The answer is read before the popup is deleted.
            const int id = m_popup->nDecideId;
            delete m_popup;
            m_popup = nullptr;
            // Item 1 is the yes; any other result, a cancel included, goes back to choosing with
            // parameter 1.
            if (id == 1) reqMode(MODE_APPLY);
            else reqMode(MODE_CHOOSE, 1);
        }
        break;
    case MODE_APPLY:
        if (first) {
            ClubroomEventManager::setSeason(m_cursor);
            m_unchanged = 0;
            reqMode(MODE_CLOSE);
        }
        break;
    case MODE_CLOSE:
        if (first) {
            for (int s = 0; s < 3; s++) m_frame->EndSsa(s);
            // Closing is the opening animation of slot 0 played in reverse.
            m_frame->PlaySsa(0, m_layer, 0, 0, BACK, m_frameCb);
            TitleBar_Hide(false);
            HelpBar_Hide();
        } else if (slot_done(m_frame, 0)) {
            reqMode(MODE_IDLE);
        }
        break;
    default: break;
    }
    for (stItem& b : m_item) b.ctrl.update(false);
    if (m_switch.lMode != MODE_IDLE) m_frame->Exec(klvwk.frame_step, 0);
}

void ClubroomMenuSelCalendar::draw() {
    if (m_switch.lMode == MODE_IDLE) return;
    m_frame->Draw();
    for (stItem& b : m_item) b.ctrl.draw();
    if (m_popup != nullptr) m_popup->draw();
}

// ---- the room's mode 30 ----

void ClubroomMenu::loadRegistModeCalendar() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328971);
    m_selCalendar.registAsync();
}

void ClubroomMenu::execModeSelCalendar() {
    UtilityKit::CModeSwitch& sw = m_childSwitch;
    sw.update();
    m_selCalendar.exec();
    ClubroomManager* m = ClubroomManager::getInstance();
    if (sw.lCount == 0) {
        // The request is taken up by the next exec. idle() also wants no pending request, so the
        // menu is not mistaken for a finished one in between.
        if (m_selCalendar.idle()) m_selCalendar.reqMode(ClubroomMenuSelCalendar::MODE_OPEN);
    } else if (m_selCalendar.idle() && m != nullptr && m->m_mode.lNextMode < 0) {
        // 45 follows an applied season, 35 an unchanged one. A mode already requested from the
        // manager is not overwritten.
        m->m_mode.lNextMode = m_selCalendar.m_unchanged ? 35 : 45;
        m->m_mode.lNextParam = 0;
    }
}

void ClubroomMenu::drawModeSelCalendar() { m_selCalendar.draw(); }
