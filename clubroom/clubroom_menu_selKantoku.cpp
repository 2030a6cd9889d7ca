// The coach's window: member faces with condition marks and the memo chosen by counting them.
#include "clubroom/clubroom_menu_selKantoku.h"

#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Each coach's first message number, to which a memo kind from 0 to 9 is added, so every block is
// ten messages long. Coaches 6 and 7 are out of numeric order (4761, then 4751), so the base can't
// be worked out from the index.
const s32 ClubroomMenuSelKantoku::kMemoBase[9] = {4691, 4701, 4711, 4721, 4731, 4741, 4761, 4751, 4771};

// Returns 2 for good, 0 for bad and 1 for neither. Bit 0 wins if both bits are set, and a player
// with no saved record counts as neither.
int ClubroomConditionMark(int player) {
    const SAVEDATA_PLAYER* p = Savedata_getPlayerData(player);
    const u32 f = p != nullptr ? p->flag.get() : 0;
    return (f & 1) != 0 ? 2 : (f & 2) != 0 ? 0 : 1;
}

// Reads the big-endian word at byte 16 of the player's 28-byte row in the position table. An
// unknown player, an unloaded table or a row out of range gives 0, which memo_back_line doesn't
// count as back line.
int ClubroomPositionClass(int player) {
    const PLAYER_DEF* d = GetPlayerDefMaster(player);
    if (d == nullptr || app_wk.pos_tbl == nullptr) return 0;
    const int row = d->position.get();
    if (row < 0 || row >= app_wk.pos_num) return 0;
    return s32(get_be32(app_wk.pos_tbl + 28 * row + 16));
}

const char* ClubroomPlayerName(int player) {
    const PLAYER_DEF* d = GetPlayerDefMaster(player);
    const char* n = d != nullptr ? pchr_name(d->name_no.get()) : nullptr;
    return n != nullptr ? n : "";
}

const char* ClubroomPlayerSuffix(int player) {
    const PLAYER_DEF* d = GetPlayerDefMaster(player);
    const char* s = MESSGet(1, d != nullptr && d->name_no2.get() != 0 ? 387 : 386);
    return s != nullptr ? s : "";
}

namespace {

// A condition's memo by how many of its members play in goal or defence (n1) and elsewhere (n2):
// base for the others, base + 1 for the back line, either when both are many, base + 2 for neither.
int memo_by_classes(int n1, int n2, int base) {
    // Must come before the single tests, which would otherwise hide it. It needs at least eight
    // members, so only the bad-condition call can reach it: MemoOf returns earlier for eight or
    // more good ones.
    if (n2 >= 4 && n1 >= 4) return base + klvRndi(0, 1);
    if (n2 >= 4) return base;
    if (n1 >= 4) return base + 1;
    return base + 2;
}

constexpr int kKantokuAnimIn = 16, kKantokuAnimOut = 12;

bool memo_back_line(int player) {
    const int c = ClubroomPositionClass(player);
    return c == 1000 || c == 1001;
}

}  // namespace

// The tests run from good to bad and the first match wins: three good and five bad members give
// kind 4, and the bad ones are not considered. Kinds 4 and 5 name a random member in that
// condition; the others name the first filled slot.
ClubroomMenuSelKantoku::Memo ClubroomMenuSelKantoku::MemoOf(const s32 members[kMembers]) {
    s32 good[kMembers], bad[kMembers];
    int g = 0, b = 0, g1 = 0, b1 = 0, first = 0;
    for (int i = 0; i < kMembers; i++) {
        const s32 id = members[i];
        // Empty slots are skipped, so with no members at all the result is kind 9 with player 0.
        if (id <= 0) continue;
        if (first == 0) first = id;
        const SAVEDATA_PLAYER* p = Savedata_getPlayerData(id);
        const u32 f = p != nullptr ? p->flag.get() : 0;
        if (f & 1) {
            good[g++] = id;
            g1 += memo_back_line(id);
        } else if (f & 2) {
            bad[b++] = id;
            b1 += memo_back_line(id);
        }
    }
    // With g = 7 and g1 = 4, g2 is 3, so the memo is 1 + 1 = 2.
    const int g2 = g - g1, b2 = b - b1;
    if (g >= 8) return {0, first};
    if (g >= 6) return {memo_by_classes(g1, g2, 1), first};
    if (g >= 3) return {4, good[klvRndi(0, g - 1)]};
    if (b >= 5) return {memo_by_classes(b1, b2, 6), first};
    if (b >= 3) return {5, bad[klvRndi(0, b - 1)]};
    return {9, first};
}

// An unknown coach falls back to the first block, but kind is not checked. Coach 6 with kind 9
// gives 4761 + 9 = 4770.
int ClubroomMenuSelKantoku::MemoMessage(int kind, int coach) {
    if (coach < 0 || coach >= 9) coach = 0;
    return kMemoBase[coach] + kind;
}

// Call before registAsync, which hands m_ot to the sprite manager.
void ClubroomMenuSelKantoku::init(short ot) {
    m_ot = ot;
    m_mode = UtilityKit::CModeSwitch{-1, 0, 0, 0, 0, 0};
    for (stItem& i : m_item) i = stItem{};
}

void ClubroomMenuSelKantoku::_MemoText(char* out, long size, long coach) {
    s32 members[kMembers];
    for (int i = 0; i < kMembers; i++) members[i] = s32(g_Savedata_Usr.team.member[i].player.get());
    m_memo = MemoOf(members);
    const char* fmt = MESSGet(1, MemoMessage(m_memo.kind, int(coach)));
    const COMMENT_ARG args[2] = {{0, ClubroomPlayerName(m_memo.player)}, {0, ClubroomPlayerSuffix(m_memo.player)}};
    char line[COMMENT_TEXT_SIZE];
    ClubroomComment_Format(line, fmt != nullptr ? fmt : "", args, 2);
    // Copied through "%s" so that a percent sign in the finished text isn't read as a format, and
    // cut to the caller's buffer.
    std::snprintf(out, size_t(size), "%s", line);
}

// Takes a snapshot of the roster, marks and memo text for the callback to draw from, so later
// changes to them don't show until the next opening. The memo can differ between openings because
// of its random picks.
void ClubroomMenuSelKantoku::_OpenInit() {
    for (int i = 0; i < kMembers; i++) {
        stItem& it = m_item[i];
        const s32 id = s32(g_Savedata_Usr.team.member[i].player.get());
        it.shown = id > 0;
        it.player = id;
        it.mark = u8(id > 0 ? ClubroomConditionMark(id) : 1);
    }
    const int coach = GetPlyIDToSupporterDataIdx(g_Savedata_Usr.team.coach.get());
    _MemoText(m_text, sizeof m_text, coach < 0 ? 0 : coach);
    TitleBar_Start(m_title, 0, 0);
    HelpBar_Start(941);
    if (m_spr != nullptr) {
        SSASetTPage(m_spr, 1126);
        m_spr->SSM_PlaySsa(0, 0, SSA_WIDE | SSA_KEEP);
        m_spr->SSM_NextPlaySsa(0, 1, SSA_WIDE | SSA_LOOP, -1);
    }
}

void ClubroomMenuSelKantoku::registAsync() {
    for (int i = 0; i < 9; i++) m_coachFace[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(31357 + i, -1);
    NSClubroomMenu::MenuTeamFaces(true);
    m_sheet = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(31374, -1);
    m_title = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(30460, -1);
    m_faceCut.load(31352);
    // the window's files go with the visit's load block
    delete m_spr;
    static const int kCounts[1] = {3};
    // The manager keeps this object as the callback's user pointer, so the object must not move
    // while m_spr exists.
    m_spr = NSClubroomMenu::MenuSpriteManager(1, kCounts, 33319, CallbackWindow, this);
    m_spr->SSM_SSA_SetOT(0, m_ot);
}

// The pointer is cleared because exec and draw test it, which also makes a second call harmless.
void ClubroomMenuSelKantoku::term() {
    delete m_spr;
    m_spr = nullptr;
    m_faceCut = {};
}

// The part's first user value selects what to draw and the second is the member slot. Positions
// come in sixteenths of a pixel, so x = 160 is drawn at 10.
int ClubroomMenuSelKantoku::CallbackWindow(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                           PRIM_SPR* prim) {
    auto* w = static_cast<ClubroomMenuSelKantoku*>(user);
    if (ud == nullptr || w == nullptr) return 0;
    const int cx = int(x / 16), cy = int(y / 16), arg = ud->lRect[1];
    switch (ud->lRect[0]) {
    case 1: {
        if (arg < 0 || arg >= kMembers || !w->m_item[arg].shown) return 1;
        const stItem& it = w->m_item[arg];
        // Plate, face and mark take successive layers above m_ot so that they stack in that order.
        NSClubroomMenu::MenuPic(w->m_sheet, 97, 739, 48, 48, cx, cy, 48, 48, 0x80808080u, w->m_ot + 1);
        NSClubroomMenu::MenuPlayerFace(w->m_faceCut, it.player, cx, cy, 40, 0x80, w->m_ot + 2);
        // the condition mark at the plate's corner: bad, neither, good
        NSClubroomMenu::MenuPic(w->m_sheet, 1 + 32 * (it.mark % 3), 739, 28, 28, cx + 20, cy - 20, 18, 18, 0x80808080u, w->m_ot + 3);
        return 1;
    }
    case 2:
        if (prim != nullptr)
            disp_zenRect_ot(w->m_text, UtilityKit::PartTextX(prim->pos[0][0] / 16), prim->pos[0][1] / 16, 480, 80, w->m_ot + 2);
        return 1;
    case 16: {
        const int coach = GetPlyIDToSupporterDataIdx(g_Savedata_Usr.team.coach.get());
        // The backing is drawn even when no coach is found; only the face is left out. The OR
        // keeps the colour's top bit set whatever the parameter holds.
        NSClubroomMenu::MenuPic(w->m_sheet, 603, 343, 64, 64, cx, cy, 72, 72, u32(GameParam(196)) | 0x80000000u, w->m_ot + 1);
        if (coach >= 0 && coach < 9) NSClubroomMenu::MenuPic(w->m_coachFace[coach], 0, 0, 64, 64, cx, cy, 64, 64, 0x80808080u, w->m_ot + 2);
        return 1;
    }
    default: return 0;
    }
}

void ClubroomMenuSelKantoku::exec() {
    UtilityKit::CModeSwitch& sw = m_mode;
    sw.update();
    switch (sw.lMode) {
    case MODE_OPENING:
        // Count 0 is the mode's first frame, so the setup runs once per opening. Cancel is not
        // read until the count reaches 16 and the window is shown.
        if (sw.lCount == 0) _OpenInit();
        else if (sw.lCount >= kKantokuAnimIn) sw.lNextMode = MODE_SHOWN;
        break;
    case MODE_SHOWN:
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            sw.lNextMode = MODE_CLOSING;
        }
        break;
    case MODE_CLOSING:
        // The bars go at once while the window plays its closing animation; the faces stay until
        // count 12, so they leave with it.
        if (sw.lCount == 0) {
            TitleBar_Hide(false);
            HelpBar_Hide();
            if (m_spr != nullptr) m_spr->SSM_PlaySsa(0, 2, SSA_WIDE | SSA_KEEP);
        } else if (sw.lCount >= kKantokuAnimOut) {
            for (stItem& i : m_item) i.shown = 0;
            if (m_spr != nullptr) m_spr->SSM_EndSsa(0);
            sw.lNextMode = MODE_CLOSED;
        }
        break;
    default: break;
    }
    // Runs in every mode, after the switch, so an animation started above is advanced in the same
    // frame.
    if (m_spr != nullptr) m_spr->SSM_Exec(32, 0);
}

// The sliding window from its sprite files; its parts draw the coach, the members and the memo.
void ClubroomMenuSelKantoku::draw() {
    if (m_mode.lMode == MODE_CLOSED || m_spr == nullptr) return;
    m_spr->Draw();
}
