// The team top menu: six choices over the room that tell the hub which team screen to run.
#include <cstdio>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_pspr.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

// Runs a six-choice menu as a chain of modes, one step per Exec call: load the emblem texture,
// play the opening, take input, play the chosen or closing animation, then report. Exec returns 0
// while the menu runs, the choice number from 1 to 6 after a decision, and -1 after a cancel.
// Init, RegistLoad and PreExec have to come before Start, which requests the first mode; Term
// releases the animation players. The callbacks put the label, team name and emblem into the
// animation parts while the players run.
enum { M_IDLE, M_EMBLEM, M_WAIT, M_OPEN, M_CHOOSE, M_DECIDE, M_CLOSE, M_WAIT_ACTORS };
constexpr u32 kOnce = 80, kLoop = 72, kOnceFree = 64;
constexpr u32 kUp = 0x800, kDown = 0x400;
constexpr int kTitleTex = 5, kHelp = 863, kInfo = 283, kLabel = 277;

bool trg(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_TRG); }
// True for a fresh press as well as a repeat, so ChoiceCursorStep has to ask trg separately to
// tell the two apart.
bool rep(u32 b) { return trg(b) || UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_REP); }

// A one-shot slot that has ended, or a player without data.
bool ended(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }

void end_all(CSprAnim* s) {
    if (s == nullptr || !s->HasParts()) return;
    for (int i = 0; i < 3; i++) s->EndSsa(i);
}

// Sprite data that the disc holds: a set's first file, else nothing.
void load_set(CSprAnim* s, int slot, int set) {
    // Without a list, or with a first entry of 0 or less, nothing is loaded; the HasParts tests
    // elsewhere let the menu run without that animation.
    const be<s32>* l = TEXListGet(set);
    if (l != nullptr && l[0] > 0) SSALoadSet2(s, slot, set);
}

// The part's text: centred in the part.
void centred(const char* text, int size, int x, int w, int y, int layer) {
    disp_zenRect_ot(text, UtilityKit::PartTextX(x), y, w, size, layer);
}

}  // namespace

int NSClubroomMenu::ChoiceCursorStep(int cursor, int count) {
    int c = cursor;
    if (rep(kUp)) {
        // Wrapping needs a fresh press; a held button stops at the edge. With count 6 and cursor
        // 0, pressing up gives 5, while a repeat gives 0. Up wins if both directions are held.
        if (--c < 0) c = trg(kUp) ? count - 1 : 0;
    } else if (rep(kDown)) {
        if (++c >= count) c = trg(kDown) ? 0 : count - 1;
    }
    return c;
}

int CLUBROOM_TMP_CB4MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                         f32 alpha, PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    // a text part has no picture: its text is centred on the part's place
    constexpr int kWidth = 320;
    const int layer = prim != nullptr ? prim->layer : 3858;
    // Positions arrive in sixteenths. With x 5120 the centre is 320, and the 320-wide text box
    // starts at 160.
    const int px = int(x / 16) - kWidth / 2, py = int(y / 16);
    const int w = kWidth;
    switch (ud->lRect[0]) {
    case 1: {
        // The shift binds before the OR, so alpha lands in the top byte: alpha 0.5 gives 64, hence
        // 0x40808080.
        ZENSetCArgb(u32(128.0f * alpha) << 24 | 0x808080u);
        // The part's own number and the choice's index are added to the first label. Index 2 with
        // part number 0 reads message 279.
        centred(MESSGet(1, kLabel + ud->lRect[1] + index), 80, px, w, py, layer);
        ZENResCArgb();
        return 1;
    }
    case 2: {
        char text[64];
        // snprintf cuts a name that would not fit into the 64 bytes along with its prefix.
        std::snprintf(text, sizeof text, "#Q10#I1%s", g_Savedata_Usr.team_name);
        centred(text, 130, px, w, py - 14, layer);
        return 1;
    }
    case 3:
        // While emblemTex is -1 the part keeps the picture it already has.
        if (emblemTex >= 0 && prim != nullptr) prim->tex = s16(emblemTex);
        return 0;
    default: return 0;
    }
}

void CClubroomMenuTeamTop::Init(int layer) {
    m_layer = layer;
    m_lot = LOLoad(kLayout, &m_lotRows);
    m_frame = new CSprAnim;
    m_frame->SSA_alloc(3);
    load_set(m_frame, 0, kFrameSet);
    for (int i = 0; i < 2; i++) SSALoadSub(m_frame, i + 1, kFrameFiles[i]);
    CSprAnim* first = new CSprAnim;
    first->SSA_alloc(3);
    load_set(first, 0, kChoiceSet);
    for (int i = 0; i < 2; i++) SSALoadSub(first, i + 1, kChoiceFiles[i]);
    m_choice[0] = first;
    // The files are loaded into the first player only, and the others are cloned from it, so the
    // clones must come after both loads.
    for (int i = 1; i < kChoices; i++) m_choice[i] = first->Clone();
    for (int i = 0; i < kChoices; i++) m_choiceCb[i].index = i;
    m_cursor = 0;
    m_decided = -1;
    m_emblemTex = -1;
}

void CClubroomMenuTeamTop::RegistLoad() {
    for (int i = 0; i < kTextures; i++) m_tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabels[i], -1);
}

void CClubroomMenuTeamTop::PreExec() {
    if (m_frame != nullptr) SSATPageMapping(m_frame);
    for (CSprAnim* c : m_choice)
        if (c != nullptr) SSATPageMapping(c);
    // The cursor is reset here and not in Start, so a Start without a new PreExec reopens on the
    // last choice.
    m_cursor = 0;
}

void CClubroomMenuTeamTop::Start() {
    m_decided = -1;
    m_mode.lNextMode = M_EMBLEM, m_mode.lNextParam = 0;
}

void CClubroomMenuTeamTop::playChoice(int i, int slot, u32 flags) {
    CSprAnim* c = m_choice[i];
    if (c == nullptr || !c->HasParts()) return;
    // Ending all three slots first keeps each choice to one state: slot 0 idle, 1 under the
    // cursor, 2 decided.
    end_all(c);
    // A missing layout or a row beyond its end places the choice at 0, 0.
    const STRUC_LAYOUT* l = m_lot != nullptr && u32(i) < m_lotRows ? &m_lot[i] : nullptr;
    c->PlaySsa(slot, m_layer + 2, l != nullptr ? l->x.get() : 0, l != nullptr ? l->y.get() : 0, flags, &m_choiceCb[i]);
}

// Shared by cancel and decision. m_decided must be set before the closing animation ends, because
// M_CLOSE reads it to pick the result.
void CClubroomMenuTeamTop::startClose() {
    if (m_frame != nullptr && m_frame->HasParts()) {
        m_frame->EndSsa(1);
        m_frame->PlaySsa(2, m_layer + 1, 0, 0, kOnceFree, &m_cb);
    }
    for (CSprAnim* c : m_choice) end_all(c);
    TitleBar_Hide(false);
    HelpBar_Hide();
    InfoBar_setString(0, -1, -1);
    m_mode.lNextMode = M_CLOSE, m_mode.lNextParam = 0;
}

int CClubroomMenuTeamTop::Exec() {
    MenuCsrPointer_Exec();
    m_mode.update();
    const bool first = m_mode.lCount == 0;
    int result = 0;
    switch (m_mode.lMode) {
    case M_EMBLEM: {
        const int label = ClubroomManager::getBNXEmblemLL(g_Savedata_Usr.emblem);
        // Without a valid label the texture stays -1, which M_WAIT, M_CLOSE and the callback all
        // take as no emblem.
        m_emblemTex = label > 0 ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1) : -1;
        m_cb.emblemTex = m_emblemTex;
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        m_mode.lNextMode = M_WAIT;
        break;
    }
    case M_WAIT:
        // Only an emblem is waited for; with none the menu opens at once.
        if (m_emblemTex < 0 || NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) m_mode.lNextMode = M_OPEN;
        break;
    case M_OPEN:
        if (first) {
            MenuCsrPointer_Show(0, false);
            MenuCsrPointer_DisableAllUser();
            TitleBar_Start(m_tex[kTitleTex], 0, 0);
            if (m_frame != nullptr && m_frame->HasParts()) m_frame->PlaySsa(0, m_layer + 1, 0, 0, kOnce, &m_cb);
            HelpBar_Start(kHelp);
        } else if (ended(m_frame, 0)) {
            if (m_frame != nullptr && m_frame->HasParts()) m_frame->PlaySsa(1, m_layer + 1, 0, 0, kLoop, &m_cb);
            for (int i = 0; i < kChoices; i++) playChoice(i, 0, kLoop);
            // Replaces the idle loop just started on the cursor's choice.
            playChoice(m_cursor, 1, kLoop);
            SNDSeSysCLICK(-1);
            InfoBar_setString(0, -1, kInfo + m_cursor);
            m_mode.lNextMode = M_CHOOSE;
        }
        break;
    case M_CHOOSE: {
        // OK is tested before cancel, and either one leaves the case before the cursor can move,
        // so m_decided matches the choice whose animation plays.
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            playChoice(m_cursor, 2, kOnce);
            m_decided = m_cursor;
            m_mode.lNextMode = M_DECIDE;
            break;
        }
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            m_decided = -1;
            startClose();
            break;
        }
        const int c = NSClubroomMenu::ChoiceCursorStep(m_cursor, kChoices);
        // A held button at the edge returns the same cursor, so neither the animations nor the
        // click restart.
        if (c != m_cursor) {
            playChoice(m_cursor, 0, kLoop);
            m_cursor = c;
            playChoice(m_cursor, 1, kLoop);
            SNDSeSysCLICK(-1);
            InfoBar_setString(0, -1, kInfo + m_cursor);
        }
        break;
    }
    case M_DECIDE:
        if (ended(m_choice[m_cursor], 2)) startClose();
        break;
    case M_CLOSE:
        // The emblem is freed only after the closing animation, whose callback still uses it; both
        // copies of the number are then cleared.
        if (ended(m_frame, 2)) {
            if (m_emblemTex >= 0) NSClubroomMenu::ChildMenu_TexFree(m_emblemTex);
            m_emblemTex = m_cb.emblemTex = -1;
            if (m_decided >= 0) {
                m_mode.lNextMode = M_IDLE;
                // Shifted by one because 0 means still running: cursor 0 returns 1 and cursor 5
                // returns 6.
                result = m_decided + 1;
            } else {
                m_mode.lNextMode = M_WAIT_ACTORS;
            }
        }
        break;
    case M_WAIT_ACTORS: {
        ClubroomManager* m = ClubroomManager::getInstance();
        // A cancel is reported only once the room's actors are loaded; with no manager there is
        // nothing to wait for.
        if (m == nullptr || m->isAllActorLoaded()) {
            m_mode.lNextMode = M_IDLE;
            result = -1;
        }
        break;
    }
    default: break;
    }
    // Players advance after the switch, so an animation started in this frame also gets its first
    // step now.
    if (m_frame != nullptr && m_frame->HasParts()) m_frame->Exec(32, 0);
    for (CSprAnim* c : m_choice)
        if (c != nullptr && c->HasParts()) c->Exec(32, 0);
    return result;
}

void CClubroomMenuTeamTop::Draw() {
    if (m_mode.lMode == M_IDLE) return;
    MenuCsrPointer_Draw();
    if (m_frame != nullptr && m_frame->HasParts()) m_frame->Draw();
    for (CSprAnim* c : m_choice)
        if (c != nullptr && c->HasParts()) c->Draw();
}

void CClubroomMenuTeamTop::Term() {
    for (CSprAnim*& c : m_choice) {
        delete c;
        c = nullptr;
    }
    delete m_frame;
    m_frame = nullptr;
    m_lot = nullptr;
}
