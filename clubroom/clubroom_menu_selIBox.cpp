// The item box as task steps: the item list, the member grid with the rank preview, the yes/no
// dialog, the rise, the refusal pop-up and the staff roll question.
#include "clubroom/clubroom_menu_selIBox.h"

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
#include "clubroom/clubroom.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchinfo.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

using Box = CClubroomMenuItemBox;
// Bits of the pad's pressed and repeat words, as the two cursor movers and the answer dialog test
// them.
constexpr u32 kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;
constexpr int kLayout = 30331, kIconCuts = 30121, kFaceCuts = 30242;
// the sprite files of the list window, the cursor, the question window and the answer buttons; the
// set whose pictures they use
constexpr int kMainFiles[3] = {33362, 33369, 33371}, kCursorFiles[2] = {33364, 33365},
              kDialogFiles[3] = {33363, 33370, 33372}, kAnswerFiles[3] = {33366, 33367, 33368};
constexpr int kBoxSet = 1172, kBoxPicture = 37507;
constexpr u32 kBoxOnce = 0x50, kBoxLoop = 0x48, kBoxBack = 0x1050;
constexpr int kTitleTexture = 37505, kItemImageTexture = 30107;
// Lowered by one per executed step in animDone, while kStatusUpWait is lowered by
// klvwk.frame_step.
constexpr int kAnimFrames = 8;      // a step's in, decide or out animation
constexpr int kStatusUpWait = 1920;  // one second in frame-step units
constexpr int kTpParam = 6;
// a member's face on its plate (centred, near the top) and the face cell the pointer's highlight rings
constexpr int kPlateFace = 40, kPlateFaceTop = 4, kFaceCell = 48;
// the parameter of items 18-27 (-1: the staff roll or unusable)
constexpr s8 kItemParam[10] = {0, 5, 1, 3, 2, 4, kTpParam, -1, -1, -1};
// the saved record's byte of each parameter; the technique-point maximum last
constexpr int kRecordAt[7] = {10, 14, 18, 16, 20, 12, 8};

Box* me(void* w) { return static_cast<Box*>(w); }

// The caller owns the player; the four made in Load are deleted in Term.
CSprAnim* boxPlayer(const int* files, int n) {
    CSprAnim* p = new CSprAnim;
    p->SSA_alloc(n);
    for (int i = 0; i < n; i++) SSALoadSub(p, i, files[i]);
    return p;
}

// A rectangle of the box's picture stretched over (x, y, w, h).
void boxSprite(int page, int u, int v, int tw, int th, int x, int y, int w, int h, int layer, u32 col = 0x80808080u) {
    // A negative page means the picture is not loaded, and nothing is drawn.
    if (page < 0) return;
    PRIM_SPR p{};
    p.attr = 0x2021;
    p.col = col;
    p.tex = s16(page);
    p.layer = s16(layer);
    // Picture coordinates are in sixteenths, so 1012 becomes 16192; an s16 holds them up to 2047.
    // Screen positions are whole pixels. In both arrays the second pair is a size, not a corner.
    p.uv[0][0] = s16(16 * u), p.uv[0][1] = s16(16 * v);
    p.uv[1][0] = s16(16 * tw), p.uv[1][1] = s16(16 * th);
    p.pos[0][0] = s16(x), p.pos[0][1] = s16(y);
    p.pos[1][0] = s16(w), p.pos[1][1] = s16(h);
    klvSetSprt(&p);
}

const STRUC_LAYOUT* row(const Box* b, int r) {
    // Null for a layout that is not loaded and for a row outside it. OnDraw passes -1 on purpose
    // to get null when no panel is up.
    return b->m_layout != nullptr && r >= 0 && u32(r) < b->m_layoutRows ? &b->m_layout[r] : nullptr;
}

// Counts a step's animation down; true once it has ended.
bool animDone(Box* b) {
    // With m_anim at 8 the eighth call returns true. The count stops at 0, so later calls stay
    // true.
    if (b->m_anim > 0) b->m_anim--;
    return b->m_anim <= 0;
}

}  // namespace

// ---- rules ----

int Box::paramOfItem(int item) { return item >= kFirstItem && item <= kLastItem ? kItemParam[item - kFirstItem] : -1; }

// Parameters 0-6 read game parameters 2207-2213; anything else gives no rise.
int Box::riseOf(int p) { return p >= 0 && p <= kTpParam ? GameParam(2207 + p) : 0; }

void Box::valueOf(int m, int p, s32* value, s32* cap) const {
    // Neither index is checked: callers rule out a parameter of -1 first. The technique-point
    // maximum has fields of its own, outside the value and max arrays.
    const stStatusData& d = m_data[m];
    if (p == kTpParam) {
        *value = d.tpMaxShown, *cap = d.tpCap;
    } else {
        *value = d.value[p], *cap = d.max[p];
    }
}

void Box::UpdateItemList() {
    m_itemCount = 0;
    // The walk over the items also stops at the shop table's count, so no id beyond it is asked
    // for.
    const int num = app_wk.shop_num[0];
    for (int id = kFirstItem; id <= kLastItem && id < num; id++)
        if (Savedata_GetItemNum(id) > 0) m_items[m_itemCount++] = id;
    // After a use the list can be one shorter, and the shown window would run past its end. With
    // top 2 and 7 items left, 6 < 7 moves top to 1. One step per call is enough, as a use takes
    // away at most one entry.
    if (m_itemCount - 1 < m_top + 5 && m_top > 0) m_top--;
    // The inner max keeps the upper bound from being -1 on an empty list, which std::clamp does
    // not allow.
    m_cursor = std::clamp(m_cursor, 0, std::max(0, m_itemCount - 1));
    if (m_itemCount == 0) InfoBar_setString(0, -1, -1);
}

bool Box::moveItemCursor(u32 trg, u32 rpt) {
    if (m_itemCount < 2) return false;
    const int last = m_itemCount - 1;
    int i = m_cursor;
    if (rpt & kUp) {
        if (i > 0) i--;
        else if (trg & kUp) i = -1;
    } else if (rpt & kDown) {
        if (i < last) i++;
        else if (trg & kDown) i = last + 1;
    }
    if (i == m_cursor) return false;
    if (i > last) {
        i = 0, m_top = 0;
    } else if (i < 0) {
        i = last;
        if (m_itemCount > kRowsShown) m_top = m_itemCount - kRowsShown;
    } else {
        // The list scrolls one row early, so the next item stays in view: with top 0, moving to
        // item 5 makes top 1, unless 5 is the last item. Going up mirrors this: at top 3, moving
        // to item 3 makes top 2.
        if (i - m_top >= 5 && m_itemCount > kRowsShown) m_top = i == last ? m_itemCount - kRowsShown : m_top + 1;
        if (i < m_top + 1 && m_top > 0) {
            m_top--;
            if (i < m_top) m_top = 0;
        }
    }
    m_cursor = i;
    return true;
}

bool Box::moveMemberCursor(u32 trg, u32 rpt) {
    // Plates stand four to a row, four rows. A wrap stays in its column or row and needs a fresh
    // press: up from 2 gives 14, right from 7 gives 4. The result therefore stays within 0-15.
    const int r = m_member / 4, c = m_member % 4;
    int s = m_member;
    if (rpt & kUp) {
        if (r > 0) s -= 4;
        else if (trg & kUp) s += 12;
    } else if (rpt & kDown) {
        if (r < 3) s += 4;
        else if (trg & kDown) s -= 12;
    } else if (rpt & kRight) {
        if (c < 3) s += 1;
        else if (trg & kRight) s -= 3;
    } else if (rpt & kLeft) {
        if (c > 0) s -= 1;
        else if (trg & kLeft) s += 3;
    }
    if (s == m_member) return false;
    m_member = s;
    return true;
}

// Rebuilds the preview for a member from nothing. usable() reads the m_markers and F_TP_CAPPED
// left here, so this has to run after a change of member or parameter and before the OK button is
// answered. A negative member just clears.
void Box::SetCurResRollover(long member) {
    // 1.
    if (m_status != nullptr) {
        for (int p = 0; p < stStatusData::PARM_NUM; p++) m_status->setNoDrawRankAlphabet(stStatusData::PARM(p), false);
        m_status->setTpMaxUpdateInfo(-1);
    }
    // Cleared ahead of the early returns, so none of them leaves the previous member's result
    // behind.
    m_flags &= ~F_TP_CAPPED;
    m_markers = 0;
    // 2.
    if (member < 0) {
        MenuCsrPointer_ResRollover(0);
        MenuCsrPointer_SetRolloverFlag(0, false);
        InfoBar_setString(0, -1, -1);
        return;
    }
    // 3.
    // the highlight rings a face cell from its corner: the cell round the member's face on the plate
    if (const STRUC_LAYOUT* plate = row(this, 15 + int(member)))
        MenuCsrPointer_SetRollover(0, m_layer + 1, plate->x.get() + (plate->w.get() - kFaceCell) / 2,
                                   plate->y.get() + kPlateFaceTop + (kPlateFace - kFaceCell) / 2);
    // On an empty slot F_TP_CAPPED stays clear, which usable() would read as a yes for technique
    // points. AlgoPlayerSelect therefore tests the id before asking usable().
    if (m_members[member].id == 0) {
        InfoBar_setString(0, -1, -1);
        return;
    }
    if (m_status != nullptr) {
        // Empty slots have no page, so a member's page number can be lower than its index and is
        // looked up in m_pageOf.
        m_status->setPage(m_pageOf[member], true);
        InfoBar_setString(m_status->getCharInfoStr(), -1, -1);
    }
    // 4.
    if (m_parameter < 0) return;
    s32 value = 0, cap = 0;
    valueOf(int(member), m_parameter, &value, &cap);
    // The rise stops at the cap: 95 with a rise of 10 under a cap of 100 gives 100.
    const s32 next = std::min(value + riseOf(m_parameter), cap);
    if (m_parameter == kTpParam) {
        // Nothing to gain: the flag makes usable() refuse the item, and -1 takes the update figure
        // off the window.
        if (next == value) m_flags |= F_TP_CAPPED;
        if (m_status != nullptr) m_status->setTpMaxUpdateInfo(next == value ? -1 : next);
        return;
    }
    // 5.
    m_oldRank = s16(MI_cnv_param2rank(value));
    m_newRank = s16(MI_cnv_param2rank(next));
    // Returning here leaves m_markers at 0, so a rise that does not reach another rank is refused
    // by usable().
    if (m_oldRank == m_newRank) return;
    // The plate has letters for ranks 0-5.
    m_newRank = std::min<s16>(m_newRank, 5);
    // the parameter keeps its rank letter in the window: the member's plate shows the change
    m_markers = 1;
}

bool Box::usable() const {
    // Technique points have no rank letter, so they go by the cap; the other parameters go by the
    // change of rank found in SetCurResRollover.
    if (m_parameter == kTpParam) return !(m_flags & F_TP_CAPPED);
    return m_markers != 0;
}

void Box::UpdateParam() {
    const int m = m_member, p = m_parameter;
    // valueOf below would index out of its arrays with -1, and an empty slot has no data to raise.
    if (p < 0 || m_members[m].id == 0) return;
    stStatusData& d = m_data[m];
    // 1.
    s32 value = 0, cap = 0;
    // The same sum as in the preview, so the stored value is the one that was shown.
    valueOf(m, p, &value, &cap);
    const s32 next = std::min(value + riseOf(p), cap);
    if (p == kTpParam)
        d.tpMaxShown = d.tp = next;
    else
        d.value[p] = next;
    // 2.
    if (m_status != nullptr) {
        if (p == kTpParam) {
            // The window shows the new maximum over some frames; AlgoStatusUp waits for its end.
            m_status->updateTecniqueParm(next, next);
        } else {
            m_status->updateParm(stStatusData::PARM(p), next);
            m_status->setNoDrawRankAlphabet(stStatusData::PARM(p), false);
        }
    }
    // 3.
    if (SAVEDATA_PLAYER* rec = Savedata_getPlayerData(m_members[m].id)) {
        u8* r = reinterpret_cast<u8*>(rec);
        // All the parameters are written back from m_data, not just the raised one. The clamp
        // keeps each within its byte; 260 would otherwise be stored as 4.
        for (int q = 0; q < stStatusData::PARM_NUM; q++) r[kRecordAt[q]] = u8(std::clamp(d.value[q], 0, 255));
        r[kRecordAt[kTpParam]] = u8(std::clamp(d.tpMaxShown, 0, 255));
    }
    // 4.
    const int item = m_items[m_cursor];
    // The cursor still points at the used item here, because AlgoStatusUp rebuilds the list at its
    // end and not before.
    Savedata_SetItemNum(item, Savedata_GetItemNum(item) - 1);
    // 5.
    m_markers = 0;
}

void Box::startStaffRoll() {
    MATCH_SETTING_PLAYER* out = match_setting.team[0].player;
    int n = 0;
    // Two passes over the team: members without the bench flag first, then the bench, each in
    // saved order.
    for (const bool bench : {false, true})
        for (const SV_TEAM_MEMBER& t : g_Savedata_Usr.team.member) {
            const s32 id = s32(t.player.get());
            const s32 f = t.flags.get();
            // Empty slots are skipped, and one entry is held back for the blank one that closes
            // the list.
            if (id == 0 || ((f & SV_MEMBER_BENCH) != 0) != bench || n >= MS_PLAYERS - 1) continue;
            MATCH_SETTING_PLAYER& e = out[n++];
            // Reset before filling, so fields not set below keep nothing from an earlier match.
            e = MATCH_SETTING_PLAYER{};
            e.ply_id = s16(id);
            e.number = s16(t.number.get());
            e.position = t.position.get();
            e.flags = ((f & SV_MEMBER_KEY) ? 0x4000u : 0u) + ((f & 0x8) ? 1u : 0u);
        }
    out[n] = MATCH_SETTING_PLAYER{};
    // The mode change is a request: the item box runs on until the manager takes it up, and its
    // own exit checks for 54 so as not to replace it.
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->reqMode(54);
}

// ---- life cycle ----

void Box::Load() {
    m_layout = LOLoad(kLayout, &m_layoutRows);
    m_iconCutNum = TCLoad(kIconCuts, &m_iconCut, nullptr);
    m_faceCutNum = TCLoad(kFaceCuts, &m_faceCut, nullptr);
    m_main = boxPlayer(kMainFiles, 3);
    m_cursorSpp = boxPlayer(kCursorFiles, 2);
    m_dialogSpp = boxPlayer(kDialogFiles, 3);
    m_answerSpp = boxPlayer(kAnswerFiles, 3);
    // The deepest stack the steps build is six: out, member select, dialog out, dialog loop,
    // dialog in and member decide.
    m_task.Create(8);
    // Both pop-ups are built once and kept until Term. m_popup merely points at the one that is
    // open, so the steps clear it without deleting.
    m_popupA = new cPopup;
    m_popupA->alloc(2, 3938);
    m_popupA->add_item(0, 395, 0);
    m_popupA->add_item(1, 65, POPUP_CHOICE);
    m_popupB = new cPopup;
    m_popupB->alloc(3, 3938);
    m_popupB->add_item(0, 396, 0);
    m_popupB->add_item(1, 2528, POPUP_CHOICE);
    m_popupB->add_item(2, 2529, POPUP_CHOICE);
}

void Box::play(CSprAnim* p, int slot, u32 flags, int layer) {
    if (p == nullptr) return;
    // one animation at a time, but for the answer buttons' looks
    if (p != m_answerSpp)
        for (int s = 0; s < 3; s++)
            if (s != slot && p->SlotFlags(s) != 0) p->EndSsa(s);
    p->PlaySsa(slot, layer, 0, 0, flags, nullptr);
}

void Box::Init(stStatusWindow* window) {
    m_status = window;
    // the pictures are in their pages once the mode's loads are done
    for (CSprAnim* p : {m_main, m_cursorSpp, m_dialogSpp, m_answerSpp})
        if (p != nullptr) SSASetTPage(p, kBoxSet);
    m_boxPage = TEXGetTPageToFlab(kBoxPicture);
    // All three looks of the answer buttons keep playing together, since the two buttons can need
    // different ones in the same frame; OnDraw picks a slot for each.
    for (int s = 0; s < 3; s++) play(m_answerSpp, s, kBoxLoop, m_layer + 6);
    m_dialogSlot = -1;
    m_flags = 0;
    m_popup = nullptr;
    m_markers = 0;
    int pages = 0;
    for (int i = 0; i < kMembers; i++) {
        const SV_TEAM_MEMBER& t = g_Savedata_Usr.team.member[i];
        m_members[i] = {s32(t.player.get()), t.number.get()};
        m_data[i] = stStatusData{};
        m_pageOf[i] = -1;
        PLAYER_DEF* def = m_members[i].id != 0 ? GetPlayerDefMaster(m_members[i].id) : nullptr;
        // A member without a master definition is turned into an empty slot. Everything after this
        // can then test the id alone.
        if (def == nullptr) {
            m_members[i].id = 0;
            continue;
        }
        m_data[i].init(def, 1);
        // Pages are numbered over filled slots only: with slot 1 empty, slots 0 and 2 get pages 0
        // and 1. The registration below has to go in the same order.
        m_pageOf[i] = s16(pages++);
    }
    if (m_status != nullptr) {
        // The window is shared with the room, so its layer is kept here and put back when AlgoOut
        // ends.
        m_savedStatusLayer = m_status->ot;
        m_status->ot = m_layer + 5;
        m_status->asyncPreExec();
        // Pages registered earlier are dropped, otherwise the numbers in m_pageOf would not match
        // the window's.
        m_status->pageCount = 0;
        for (int i = 0; i < kMembers; i++)
            if (m_pageOf[i] >= 0) m_status->registPage(&m_data[i]);
        m_status->initPage(0, true);
        m_status->setArrowDraw(false);
        m_status->offsetX = 852, m_status->offsetY = 480;
        // Set back to false in execModeSelIBox once the task stack is empty.
        m_status->tranceOff = true;
    }
    // AlgoIn needs the item count to choose its help text.
    UpdateItemList();
    m_task.Clear();
    // The last step pushed runs first: in, then the item list, then out. The later steps pop and
    // push above AlgoOut, so it runs when nothing else is left.
    m_task.Push(AlgoOut, this);
    m_task.Push(AlgoItemSelect, this);
    m_task.Push(AlgoIn, this);
    m_top = m_cursor = m_member = 0;
    // No parameter until an item is decided; SetCurResRollover then shows no preview.
    m_parameter = -1;
}

void Box::Term() {
    if (m_task.entries != nullptr) {
        // The entries are released with MEMFree and the task is reset, so a second Term finds
        // nothing to free.
        MEMFree(m_task.entries);
        m_task = cTASK();
    }
    delete m_popupA;
    delete m_popupB;
    for (CSprAnim** p : {&m_main, &m_cursorSpp, &m_dialogSpp, &m_answerSpp}) {
        delete *p;
        *p = nullptr;
    }
    // m_popup may point at one of the two just deleted, so it is cleared with them.
    m_popupA = m_popupB = m_popup = nullptr;
    m_layout = nullptr;
    m_status = nullptr;
}

void Box::OnExec() {
    // The window's animation advances only while F_STATUS is set, which is why AlgoStatusMove sets
    // it before waiting.
    if ((m_flags & F_STATUS) && m_status != nullptr) m_status->exec();
    for (CSprAnim* p : {m_main, m_cursorSpp, m_dialogSpp, m_answerSpp})
        if (p != nullptr) p->Exec(klvwk.frame_step, 0);
}

void Box::help(int text) { MenuWork_HelpBarStart(text); }

// ---- steps ----

void Box::AlgoIn(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->m_anim = kAnimFrames;
        b->play(b->m_main, 0, kBoxOnce, b->m_layer + 1);
        b->play(b->m_cursorSpp, 0, kBoxLoop, b->m_layer + 2);
        b->m_cursorSlot = 0;
        // An empty box gets its own help text, here and in the item list.
        HelpBar_Start(b->m_itemCount > 0 ? 951 : 955);
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
    }
}

void Box::AlgoItemSelect(int phase, void* w) {
    Box* b = me(w);
    // Start and resume are handled alike, since this step can come up fresh or after a step above
    // it has left.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        // Clearing F_USED ends the round of the item just used; left set, it would send the next
        // member selection straight back.
        b->m_flags = u16((b->m_flags | F_ITEM) & ~F_USED);
        b->play(b->m_main, 1, kBoxLoop, b->m_layer + 1);
        b->play(b->m_cursorSpp, 0, kBoxLoop, b->m_layer + 2);
        b->m_cursorSlot = 0;
        // Counts may have changed since the last visit, so the list is rebuilt before the cursor's
        // item is read.
        b->UpdateItemList();
        if (b->m_itemCount > 0) {
            // Item records are big-endian: the halfword at 2 is the info text, the one at 0 the
            // name, and byte 9 picks the icon.
            if (const u8* r = NSClubroomMenu::ItemRecord(b->m_items[b->m_cursor])) InfoBar_setString(s16(get_be16(r + 2)), -1, -1);
        }
        b->help(b->m_itemCount > 0 ? 951 : 955);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_OK(0)) {
        // With an empty list OK does nothing and makes no sound; cancel still leaves.
        if (b->m_itemCount == 0) return;
        const int item = b->m_items[b->m_cursor];
        if (item == 26 || item == 27) {
            SNDSeSysBAD(-1);
            return;
        }
        // This step leaves for good. Its successor goes under AlgoItemDecide, so the cursor's
        // decide animation plays before the member grid or the staff roll question takes over.
        b->m_task.Pop(false);
        b->m_task.Push(item == kStaffRollItem ? AlgoConfirmStaffroll : AlgoPlayerSelect, b);
        b->m_task.Push(AlgoItemDecide, b);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // Nothing is pushed in its place, so AlgoOut is next and the box closes.
        b->m_task.Pop(false);
        return;
    }
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    // The move returns false for fewer than two items, so the record is never looked up through an
    // empty list.
    if (pad != nullptr && b->moveItemCursor(pad->pressed, pad->repeat)) {
        SNDSeSysCLICK(-1);
        if (const u8* r = NSClubroomMenu::ItemRecord(b->m_items[b->m_cursor])) InfoBar_setString(s16(get_be16(r + 2)), -1, -1);
    }
}

void Box::AlgoItemDecide(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        SNDSeSysOK(-1);
        b->m_anim = kAnimFrames;
        b->play(b->m_cursorSpp, 1, kBoxOnce, b->m_layer + 2);
        b->m_cursorSlot = 1;
        // Has to be set before AlgoPlayerSelect starts, as its preview depends on it. The staff
        // roll item gives -1 and skips the status window below.
        b->m_parameter = paramOfItem(b->m_items[b->m_cursor]);
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
        if (b->m_parameter != -1 && b->m_status != nullptr) {
            const int page = b->m_pageOf[b->m_member];
            // An empty slot has no page, so the window opens on page 0.
            b->m_status->initPage(page >= 0 ? page : 0, true);
            b->m_status->setWindowAnm(0, true);
            // Lies above the member step, which waits until the window has finished moving in.
            b->m_task.Push(AlgoStatusMove, b);
        }
    }
}

void Box::AlgoStatusMove(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) b->m_flags |= F_STATUS;
    else if (phase == TASK_PHASE_EXEC && (b->m_status == nullptr || b->m_status->isWindowAnmEnd())) b->m_task.Pop(false);
}

void Box::AlgoPlayerSelect(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (phase == TASK_PHASE_START) {
            b->m_flags = u16((b->m_flags & ~F_ITEM) | F_MEMBER | F_STATUS);
            // Done on the first start only; coming back from the dialog or the pop-up keeps the
            // preview already shown.
            b->SetCurResRollover(b->m_member);
        }
        b->help(952);
        return;
    }
    if (phase == TASK_PHASE_END) {
        // The status window stops too; AlgoStatusMove sets F_STATUS again for its way out.
        b->m_flags &= ~(F_MEMBER | F_STATUS);
        b->SetCurResRollover(-1);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    auto back = [b] {
        b->m_task.Pop(false);
        b->m_task.Push(AlgoItemSelect, b);
        b->m_task.Push(AlgoStatusMove, b);
        if (b->m_status != nullptr) b->m_status->setWindowAnm(2, true);
    };
    // After a use the box returns to the item list instead of offering the same item again, whose
    // last piece may be gone.
    if (b->m_flags & F_USED) return back();
    if (IsButtonPushed_OK(0)) {
        // The slot is tested before usable(), which does not look at the member's id.
        if (b->m_members[b->m_member].id == 0) {
            SNDSeSysBAD(-1);
        } else if (b->usable()) {
            // Pushed in reverse: the decide sound, then the dialog's in, loop and out.
            b->m_task.Push(AlgoDialogOut, b);
            b->m_task.Push(AlgoDialogLoop, b);
            b->m_task.Push(AlgoDialogIn, b);
            b->m_task.Push(AlgoPlayerDecide, b);
        } else {
            // Reached at the cap or when the rank would not change: the pop-up says no and the
            // member grid stays.
            b->m_task.Push(AlgoDispPopup, b);
        }
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        return back();
    }
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    if (pad != nullptr && b->moveMemberCursor(pad->pressed, pad->repeat)) {
        SNDSeSysCLICK(-1);
        b->SetCurResRollover(b->m_member);
    }
}

void Box::AlgoPlayerDecide(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) SNDSeSysOK(-1);
    else if (phase == TASK_PHASE_EXEC) b->m_task.Pop(false);
}

void Box::AlgoDialogIn(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->m_anim = kAnimFrames;
        // Answer 0 is yes and 1 is no; each question starts on yes.
        b->m_answer = 0;
        b->m_answerDecided = 0;
        b->play(b->m_dialogSpp, 0, kBoxOnce, b->m_layer + 5);
        b->m_dialogSlot = 0;
        b->m_flags |= F_DIALOG;
        HelpBar_SetTextID(953);
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
    }
}

void Box::AlgoDialogLoop(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->play(b->m_dialogSpp, 1, kBoxLoop, b->m_layer + 5);
        b->m_dialogSlot = 1;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        b->m_task.Pop(false);
        // The stack is then decide, rise, dialog out, from the top: the button's animation plays
        // first, and the parameter rises before the dialog closes.
        if (b->m_answer == 0) b->m_task.Push(AlgoStatusUp, b);
        b->m_task.Push(AlgoDialogDecide, b);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // Cancel counts as a no and plays the same decide animation, on the second button.
        b->m_answer = 1;
        b->m_task.Pop(false);
        b->m_task.Push(AlgoDialogDecide, b);
        return;
    }
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    if (pad == nullptr) return;
    const int was = b->m_answer;
    // Fresh presses only, without wrap or repeat: down on the lower answer changes nothing and
    // stays silent.
    if ((pad->pressed & kDown) && b->m_answer == 0) b->m_answer = 1;
    else if ((pad->pressed & kUp) && b->m_answer == 1) b->m_answer = 0;
    if (b->m_answer != was) SNDSeSysCLICK(-1);
}

void Box::AlgoDialogDecide(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->m_anim = kAnimFrames;
        b->play(b->m_answerSpp, 2, kBoxOnce, b->m_layer + 6);
        // Makes OnDraw show the chosen button in its decided look, slot 2.
        b->m_answerDecided = 1;
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
    }
}

void Box::AlgoDialogOut(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->m_anim = kAnimFrames;
        b->m_answerDecided = 0;
        b->play(b->m_dialogSpp, 2, kBoxOnce, b->m_layer + 5);
        // The buttons are drawn in slot 1 only, so they vanish as soon as the dialog starts to
        // close.
        b->m_dialogSlot = 2;
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        b->m_flags &= ~F_DIALOG;
        b->m_dialogSlot = -1;
    }
}

void Box::AlgoStatusUp(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        // The record and the item count change right at the start; the rest of the step just gives
        // the display its time.
        b->UpdateParam();
        b->m_wait = kStatusUpWait;
        // Read by AlgoPlayerSelect when the dialog has gone, and by OnDraw, which then shades the
        // list panel.
        b->m_flags |= F_USED;
        SNDSePlay(249, 128, 128);
    } else if (phase == TASK_PHASE_EXEC) {
        // Technique points wait for the window to finish its update; the other parameters wait a
        // fixed time. With a frame step of 32, 1920 lasts 60 frames.
        if (b->m_parameter == kTpParam) {
            if (b->m_status == nullptr || b->m_status->isEndUpdateTecniqueParm()) b->m_task.Pop(false);
            return;
        }
        b->m_wait -= klvwk.frame_step;
        if (b->m_wait <= 0) b->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        b->UpdateItemList();
    }
}

void Box::AlgoDispPopup(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        HelpBar_SetTextID(954);
        b->m_popup = b->m_popupA;
        b->m_flags |= F_POPUP;
        b->m_popup->open(0, 0x10);
        SNDSePlay(89, 128, 128);
    } else if (phase == TASK_PHASE_EXEC && b->m_popup != nullptr && b->m_popup->exec(0) != 0) {
        b->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_SetTextID(953);
        b->m_popup = nullptr;
        b->m_flags &= ~F_POPUP;
    }
}

void Box::AlgoConfirmStaffroll(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        HelpBar_SetTextID(953);
        b->m_popup = b->m_popupB;
        b->m_flags |= F_POPUP;
        b->m_popup->open(0, 0);
    } else if (phase == TASK_PHASE_EXEC && b->m_popup != nullptr && b->m_popup->exec(0) != 0) {
        // Either answer goes back to the item list; a yes has also requested the staff roll mode
        // from the manager.
        if (b->m_popup->nDecideId == 1) b->startStaffRoll();
        b->m_task.Pop(false);
        b->m_task.Push(AlgoItemSelect, b);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_SetTextID(953);
        b->m_popup = nullptr;
        b->m_flags &= ~F_POPUP;
    }
}

void Box::AlgoOut(int phase, void* w) {
    Box* b = me(w);
    if (phase == TASK_PHASE_START) {
        b->m_anim = kAnimFrames;
        // Closing plays the list window's opening animation in reverse.
        b->play(b->m_main, 0, kBoxBack, b->m_layer + 1);
        TitleBar_Hide(false);
        b->m_flags &= ~F_ITEM;
    } else if (phase == TASK_PHASE_EXEC && animDone(b)) {
        b->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        b->SetCurResRollover(-1);
        if (b->m_status != nullptr) b->m_status->ot = b->m_savedStatusLayer;
    }
}

// ---- drawing ----

void Box::OnDraw() {
    // 1.
    if (m_flags & F_DIALOG) {
        // The dialog dims the whole screen above the list and plates but below its own window on
        // layer + 5. Without it just the panel in use is shaded: F_ITEM or F_USED picks row 0,
        // then F_MEMBER row 1.
        disp_bmask(m_layer + 4, 0x40000000, 0, 0, 852, 480);
    } else if (const STRUC_LAYOUT* r = row(this, (m_flags & (F_ITEM | F_USED)) ? 0 : (m_flags & F_MEMBER) ? 1 : -1)) {
        // behind the list or the plates
        disp_bmask(m_layer + 1, 0x40000000, r->x.get(), r->y.get(), r->w.get(), r->h.get());
    }
    char buf[256];
    // 2.
    if ((m_flags & F_ITEM) && m_itemCount == 0) {
        if (const STRUC_LAYOUT* r = row(this, 2)) {
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 48), MESSGet(1, 391));
            disp_zenRect_ot(buf, UtilityKit::PartTextX(r->x.get()), r->y.get(), r->w.get(), 75, m_layer + 3);
        }
    }
    if (m_main != nullptr) m_main->Draw();
    drawList();
    drawMembers();
    if ((m_flags & F_DIALOG) && m_dialogSpp != nullptr) m_dialogSpp->Draw();
    if (m_flags & F_DIALOG) {
        if (const STRUC_LAYOUT* r = row(this, 10)) {
            // The cursor still stands on the item chosen in the list, so the question can name it.
            const u8* rec = NSClubroomMenu::ItemRecord(m_items[m_cursor]);
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 48), MESSGet(1, 392));
            char line[256];
            NSClubroomMenu::FillFormat(line, sizeof line, buf, rec != nullptr ? MESSGet(1, s16(get_be16(rec))) : "");
            disp_zenRect_ot(line, UtilityKit::PartTextX(r->x.get()), r->y.get(), r->w.get(), 75, m_layer + 7);
        }
        for (int a = 0; a < 2; a++)
            if (const STRUC_LAYOUT* r = row(this, 11 + a)) {
                if (m_answerSpp != nullptr && m_dialogSlot == 1) {
                    // Slot 0 is the answer not pointed at, 1 the one under the cursor, 2 that one
                    // once decided.
                    const int slot = a == m_answer ? (m_answerDecided ? 2 : 1) : 0;
                    // One player draws both buttons, so offset and layer are set anew before each
                    // draw.
                    m_answerSpp->SSA_SetOffset(slot, r->x.get(), r->y.get());
                    m_answerSpp->SSA_SetOT(slot, m_layer + 6);
                    m_answerSpp->SSA_Draw(slot);
                }
                std::snprintf(buf, sizeof buf, "%s", MESSGet(1, 2528 + a));
                disp_zenRect_ot(buf, UtilityKit::PartTextX(r->x.get()), r->y.get() + 6, r->w.get(), 70, m_layer + 7);
            }
    }
    // 3.
    if ((m_flags & F_STATUS) && m_status != nullptr && m_members[m_member].id != 0) m_status->draw();
    // 4.
    if ((m_flags & F_POPUP) && m_popup != nullptr) m_popup->draw();
}

void Box::drawList() {
    char buf[256];
    for (int i = 0; i < kRowsShown && m_top + i < m_itemCount; i++) {
        const STRUC_LAYOUT* r = row(this, 3 + i);
        if (r == nullptr) break;
        const int item = m_items[m_top + i];
        // The bar also stays during the member selection, showing which item is about to be used.
        const bool cur = m_top + i == m_cursor && (m_flags & (F_ITEM | F_MEMBER));
        if (cur && m_cursorSpp != nullptr) {
            m_cursorSpp->SSA_SetOffset(m_cursorSlot, r->x.get(), r->y.get());
            m_cursorSpp->SSA_SetOT(m_cursorSlot, m_layer + 2);
            m_cursorSpp->SSA_Draw(m_cursorSlot);
        } else {
            boxSprite(m_boxPage, 1, 344, 320, 44, r->x.get(), r->y.get(), r->w.get(), r->h.get(), m_layer + 2);
        }
        const u8* rec = NSClubroomMenu::ItemRecord(item);
        // The icon needs a loaded page and an index inside the cut set; without either the row is
        // drawn with its text alone.
        if (rec != nullptr && m_iconCut != nullptr && rec[9] < m_iconCutNum && m_tex[1] >= 0) {
            PRIM_SPR p{};
            make_sprtprim(&m_iconCut[rec[9]], &p, r->x.get() + 4, r->y.get() + 4, 0x20, 1.0f);
            // The icon is a square four pixels inside the row: a height of 44 gives 36.
            p.pos[1][0] = p.pos[1][1] = s16(r->h.get() - 8);
            p.tex = s16(m_tex[1]);
            p.layer = s16(m_layer + 3);
            klvSetSprt(&p);
        }
        std::snprintf(buf, sizeof buf, "#=%s", rec != nullptr ? MESSGet(1, s16(get_be16(rec))) : "");
        disp_zen_ot(buf, UtilityKit::PartTextX(r->x.get() + r->h.get() + 4), r->y.get() + 8, 70, m_layer + 4);
        // Items from 25 up are listed without a count.
        if (item < 25) {
            char count[16];
            std::snprintf(count, sizeof count, "%ld", long(Savedata_GetItemNum(item)));
            NSClubroomMenu::FillFormat(buf, sizeof buf, MESSGet(0, 68), count);
            disp_zen_ot(buf, UtilityKit::PartTextX(r->x.get() + r->w.get() - 60), r->y.get() + 8, 70, m_layer + 4);
        }
    }
    // the scroll thumb: one item keeps it at the top of the track
    if (const STRUC_LAYOUT* t = row(this, 9); t != nullptr && m_itemCount > kRowsShown) {
        // The thumb is 16 high, so it travels the track's height less 16 and ends flush with the
        // last item. On a track of 116 with 11 items, cursor 5 gives 5 * 100 / 10 = 50.
        const int y = m_itemCount > 1 ? m_cursor * (t->h.get() - 16) / (m_itemCount - 1) : 0;
        boxSprite(m_boxPage, 1000, 216, 10, 294, t->x.get(), t->y.get(), t->w.get(), t->h.get(), m_layer + 2);
        boxSprite(m_boxPage, 1012, 216, 10, 16, t->x.get(), t->y.get() + y, t->w.get(), 16, m_layer + 3);
    }
}

void Box::drawMembers() {
    char buf[128];
    for (int i = 0; i < kMembers; i++) {
        const STRUC_LAYOUT* r = row(this, 15 + i);
        if (r == nullptr) break;
        const bool here = m_members[i].id != 0;
        const bool cur = (m_flags & F_MEMBER) && i == m_member;
        // the plate's back and front in the game's plate colours (dark for an empty slot), the
        // highlight and the member's face
        boxSprite(m_boxPage, 640, 216, 78, 70, r->x.get(), r->y.get(), r->w.get(), r->h.get(), m_layer + 2,
                  here ? u32(GameParam(242)) : 0x26000000u);
        boxSprite(m_boxPage, 720, 216, 72, 64, r->x.get() + 3, r->y.get() + 3, r->w.get() - 6, r->h.get() - 6, m_layer + 2,
                  here ? u32(GameParam(243)) : 0x80000000u);
        if (cur) boxSprite(m_boxPage, 800, 216, 78, 70, r->x.get(), r->y.get(), r->w.get(), r->h.get(), m_layer + 4);
        if (!here) continue;
        const PLAYER_DEF* d = GetPlayerDefMaster(m_members[i].id);
        // A missing definition gives -1 for both the face and its page, and the test below then
        // draws the plate without a face.
        const int face = d != nullptr ? d->w88.get() : -1;
        const int facePage = d != nullptr ? _stTeamFaceTex::getTexpageFromTeam(d->team_id.get()) : -1;
        if (m_faceCut != nullptr && face >= 0 && face < m_faceCutNum && facePage >= 0) {
            PRIM_SPR p{};
            make_sprtprim(&m_faceCut[face], &p, r->x.get() + (r->w.get() - kPlateFace) / 2, r->y.get() + kPlateFaceTop, 0x20, 1.0f);
            p.pos[1][0] = p.pos[1][1] = kPlateFace;
            p.tex = s16(facePage);
            p.layer = s16(m_layer + 3);
            klvSetSprt(&p);
        }
        std::snprintf(buf, sizeof buf, "#j#=%d", m_members[i].number);
        disp_zenRect_ot(buf, UtilityKit::PartTextX(r->x.get()), r->y.get() + 46, r->w.get(), 60, m_layer + 4);
        // The change is shown on the selected plate alone, since m_markers and both ranks belong
        // to that member. Old rank 2 and new rank 3 read C and B.
        if (cur && m_markers) {
            // the old rank, an arrow (Shift-JIS) and the new rank, in the letters the status
            // window shows for ranks 0-5
            std::snprintf(buf, sizeof buf, "#cFE8#=%c\x81\xA8%c", "EDCBAS"[std::clamp<int>(m_oldRank, 0, 5)],
                          "EDCBAS"[std::clamp<int>(m_newRank, 0, 5)]);
            disp_zenRect_ot(buf, UtilityKit::PartTextX(r->x.get()), r->y.get() + 2, r->w.get(), 60, m_layer + 4);
        }
    }
}

// ---- the wrapper and the room's mode 32 ----

void ClubroomMenuIBox::init(short layer, short second) {
    m_layer = layer;
    m_second = second;
}

void ClubroomMenuIBox::regist() {
    m_box = new CClubroomMenuItemBox;
    // The box's layers count from the room menu's base layer: taken as they stand (from 0) they
    // would sort before the room's 3D scene and its objects would cover the box.
    m_box->m_layer = s16(m_second + m_layer);
    m_box->Load();
}

void ClubroomMenuIBox::registAsync() {
    if (m_box == nullptr) return;
    // The first word of a set is skipped; texture ids follow it up to a zero.
    for (int set : {kBoxSet, 1263})
        for (const be<s32>* t = TEXListGet(set) + 1; t->get() != 0; t++) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(t->get(), -1);
    _stTeamFaceTex::init();
    for (int n = 1; n <= 26; n++) _stTeamFaceTex::setTexpage(n, NSClubroomMenu::ChildMenu_TexSyncLoadEntry(_stTeamFaceTex::getFlabTeamN(n), -1));
    // These pages may be negative; the title bar and the item icons are left out then.
    m_box->m_tex[0] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTitleTexture, -1);
    m_box->m_tex[1] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kItemImageTexture, -1);
}

void ClubroomMenuIBox::term() {
    // Term releases the players, pop-ups and task entries through the box's pointers, so it goes
    // before the delete.
    if (m_box != nullptr) m_box->Term();
    delete m_box;
    m_box = nullptr;
}

namespace {
ClubroomMenuIBox s_itemBox;
}

ClubroomMenuIBox& ClubroomMenu::itemBox() { return s_itemBox; }

void ClubroomMenu::loadRegistModeIBox() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328973);
    if (stStatusWindow* sw = statusWindow()) sw->asyncRegistLoad();
    s_itemBox.registAsync();
}

void ClubroomMenu::execModeSelIBox() {
    ClubroomManager* m = ClubroomManager::getInstance();
    // The child switch is shared with the room's other modes, so on this mode's first frame it is
    // put back to state 0 with nothing pending.
    if (m != nullptr && m->m_mode.lCount == 0) m_childSwitch = {0, -1, -1, 0, 0, 0};
    m_childSwitch.update();
    CClubroomMenuItemBox* b = s_itemBox.box();
    switch (m_childSwitch.lMode) {
    case 0:
        if (m_childSwitch.lCount == 0) {
            // the members' faces for the status window: each page kept in the member's definition
            for (const SV_TEAM_MEMBER& t : g_Savedata_Usr.team.member)
                if (PLAYER_DEF* d = t.player.get() != 0 ? GetPlayerDefMaster(t.player.get()) : nullptr; d != nullptr && d->face_tex.get() > 0)
                    d->serial = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(d->face_tex.get(), -1);
            // Starts the loads queued so far. State 1 waits until they are all in, because Init
            // looks up texture pages.
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        }
        else if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) m_childSwitch.lNextMode = 1;
        break;
    case 1:
        if (b == nullptr) {
            // Without a box there is nothing to run, so the mode goes straight to its exit.
            m_childSwitch.lNextMode = 3;
            break;
        }
        if (m_childSwitch.lCount == 0) {
            b->Init(statusWindow());
            if (b->m_tex[0] >= 0) TitleBar_Start(b->m_tex[0], 0, 0);
        }
        // The steps go first, so animations they start are advanced by OnExec in the same frame.
        // The empty test comes last and catches AlgoOut popping itself.
        b->m_task.Update();
        b->OnExec();
        if (b->m_task.IsEmpty()) {
            if (b->m_status != nullptr) b->m_status->tranceOff = false;
            m_childSwitch.lNextMode = 3;
        }
        break;
    case 3:
        // a confirmed staff roll has asked for its own exit
        if (m_childSwitch.lCount == 0 && m != nullptr && m->m_mode.lNextMode != 54) m->reqMode(35);
        break;
    default: break;
    }
}

void ClubroomMenu::drawModeSelIBox() {
    if (CClubroomMenuItemBox* b = s_itemBox.box()) b->OnDraw();
}
