// The team customisation menu: five choices beside the team's large emblem and name; each choice
// runs its screen in the menu's place and the menu reopens on it afterwards.
#include "clubroom/clubroom_menu_team_custom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/PlayerDef.h"
#include "match/match_gui.h"
#include "menu/MenuTeamSettingS.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the team customisation menu and, in the second half, the uniform-number screen that one of
// its choices opens. Both are state machines stepped once per Exec: a mode queued in lNextMode is
// taken up by the next update, and lCount is 0 on a mode's first frame. The menu waits for the
// actors, builds side 1's player list, loads textures on a borrowed thread, opens, and after a
// choice closes, runs that choice's screen and starts again from M_WAIT. The number screen edits a
// sorted copy of the members held in g_pCustomWork and writes it to the save data when it is left.
// Init must come first, since both halves share that work block.
CUSTOM_WORK* g_pCustomWork = nullptr;

namespace {

constexpr int kMenuSet = 973, kEmblemSet = 976, kChoiceSet = 981;
constexpr s32 kMenuFiles[2] = {33164, 33165}, kEmblemFiles[2] = {33167, 33168}, kChoiceFiles[2] = {33172, 33173};
// The first argument of lot() indexes this table: 0 gives the places of the five choices, 1 the
// places used by the number screen, and 2 the two sprites drawn around a member's face.
constexpr s32 kLayouts[CUSTOM_WORK::kLayouts] = {30209, 30216, 30132};
// The order matters, as the handles are used by position: 3, 4 and 5 are the title bars of the
// menu, the number screen and the name entry, 12 the number screen's sprites, 13 and 14 the inner
// and outer face sprites.
constexpr s32 kTexLabels[CUSTOM_WORK::kTextures] = {30505, 30507, 30506, 30450, 30452, 30224, 30117, 30275, 30544,
                                                    30543, 30217, 30218, 30219, 30509, 30424, 30333, 30334};
// The team's fixed textures, file label into page, ended by a zero label.
constexpr s32 kTeamTex[][2] = {{30510, 41}, {30509, 43}, {30424, 44}, {30501, 47}, {30502, 48}, {30512, 136},
                               {30508, 134}, {30513, 137}, {30542, 133}, {30503, 45}, {30504, 46}, {0, 0}};
constexpr int kEmblemPage = 140;
// kOnce and kOnceFree go with animations whose end the code tests for; kLoop goes with those that
// hold until they are ended by hand.
constexpr u32 kOnce = 0x50, kLoop = 0x48, kOnceFree = 0x40;
constexpr u32 kUp = 0x800, kDown = 0x400;
// These are bases: the five choices use labels 4044 to 4048 and info texts 4049 to 4053, so a
// sixth choice would run into the next range, and its info text into kHelp.
constexpr int kInfo = 4049, kLabel = 4044, kHelp = 4054;

bool trg(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_TRG); }
// A fresh press counts as a repeat too, so callers that test rep() first still have to ask trg()
// to tell a new press from a held one.
bool rep(u32 b) { return trg(b) || UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_REP); }
// A missing or empty player counts as stopped, so a mode waiting for an animation moves on instead
// of waiting forever when its resources did not load.
bool stopped(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }
void end_slots(CSprAnim* s) {
    if (s == nullptr || !s->HasParts()) return;
    for (int i = 0; i < 3; i++) s->EndSsa(i);
}
void play(CSprAnim* s, int slot, int layer, int x, int y, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr && s->HasParts()) s->PlaySsa(slot, layer, x, y, flags, cb);
}
// Builds a player with three animations: 0 from the set, if its list has entries, and 1 and 2 from
// the two files. For windows these are opening, holding and closing; for choices and buttons
// resting, selected and pressed. The caller owns the result and deletes it.
CSprAnim* new_player(int set, const s32 (&files)[2]) {
    CSprAnim* s = new CSprAnim;
    s->SSA_alloc(3);
    const be<s32>* l = TEXListGet(set);
    if (l != nullptr && l[0] > 0) SSALoadSet2(s, 0, set);
    for (int i = 0; i < 2; i++) SSALoadSub(s, i + 1, files[i]);
    return s;
}
// Gives null for a missing work block, a layout that did not load or an entry out of range, so
// each user has to handle null; most then fall back to place 0, 0 or draw nothing.
const STRUC_LAYOUT* lot(int k, int n) {
    const CUSTOM_WORK* w = g_pCustomWork;
    return w != nullptr && w->layout[k] != nullptr && n >= 0 && u32(n) < w->layoutRows[k] ? &w->layout[k][n] : nullptr;
}
// The flag is cleared on the loader thread and polled from Exec, so both sides go through mutex 0.
bool loading() {
    klvLockMutex(0);
    const bool on = g_pCustomWork != nullptr && g_pCustomWork->loading == 1;
    klvUnlockMutex(0);
    return on;
}
void set_loading(u8 v) {
    klvLockMutex(0);
    g_pCustomWork->loading = v;
    klvUnlockMutex(0);
}
// With no manager there is nothing to wait for, so the answer is yes and the screens still open.
bool actors_loaded() {
    ClubroomManager* m = ClubroomManager::getInstance();
    return m == nullptr || m->isAllActorLoaded();
}
void loader_entry(void*) { CClubroomMenuTeamCustom::thTexLoad(); }
// The thread in app_wk is shared, so its own entry is kept here from SetTeamData until M_TEX sees
// the load finished and puts it back.
void (*s_savedEntry)(void*) = nullptr;

// A text centred in a part's width (the part's own, else `w`).
void centred(const char* text, int size, long x, long y, const PRIM_SPR* prim, int layer) {
    // x and y come in sixteenths, so a y of 1600 means 100. The box starts half its width left of
    // the centre, 160 for the fallback width of 320.
    const int w = prim != nullptr && prim->pos[1][0] > 0 ? prim->pos[1][0] : 320;
    const int px = UtilityKit::PartTextX(int(x / 16)) - w / 2;
    disp_zenRect_ot(text, px, int(y / 16), w, size, layer);
}

}  // namespace

// ---- the menu ----

int CLUBROOM_TC_CB::MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                         f32, PRIM_SPR* prim) {
    // The animation's user data says what a part stands for: lRect[0] of 1 is a choice's label
    // with its index in lRect[1], 2 the team name, 3 the emblem. The emblem part is the one case
    // that returns 0, after its texture has been replaced.
    if (ud == nullptr) return 1;
    const int layer = prim != nullptr ? prim->layer : 3858;
    switch (ud->lRect[0]) {
    case 1:
        ZENSetCArgb(0x80808080u);
        centred(MESSGet(1, kLabel + ud->lRect[1]), 80, x, y, prim, layer);
        ZENResCArgb();
        return 1;
    case 2: {
        char text[64];
        std::snprintf(text, sizeof text, "#Q10#I1%s", g_Savedata_Usr.team_name);
        ZENSetCArgb(0x80808080u);
        centred(text, 130, x, y, prim, layer);
        ZENResCArgb();
        return 1;
    }
    case 3:
        // emblemTex is -1 when the team's emblem has no file label or no page; the part then keeps
        // the texture it came with.
        if (emblemTex != -1 && prim != nullptr) prim->tex = emblemTex;
        return 0;
    default: return 1;
    }
}

void CClubroomMenuTeamCustom::Init(short layer) {
    m_layer = layer;
    void* p = MEMAlloc(sizeof(CUSTOM_WORK), 4, 2, 26);
    // The block is cleared before anything is stored in it, because later code tells what exists
    // by testing its pointers for null.
    std::memset(p, 0, sizeof(CUSTOM_WORK));
    g_pCustomWork = static_cast<CUSTOM_WORK*>(p);
    m_mode = {0, -1, -1, 0, 0, 0};
    m_chosen = -1;
    m_cursor = 0;
    for (int k = 0; k < CUSTOM_WORK::kLayouts; k++) g_pCustomWork->layout[k] = LOLoad(kLayouts[k], &g_pCustomWork->layoutRows[k]);
    m_menu = new_player(kMenuSet, kMenuFiles);
    m_emblem = new_player(kEmblemSet, kEmblemFiles);
    m_choice[0] = new_player(kChoiceSet, kChoiceFiles);
    // The choices share one animation, so it is loaded once and cloned; each clone is still a
    // player of its own, with its own state, and is deleted separately in Term.
    for (int i = 1; i < kChoices; i++) m_choice[i] = m_choice[0]->Clone();
    m_cb = new CLUBROOM_TC_CB::MENU::CSetCallback;
    // This stores the two confirmation buttons in g_pCustomWork, so the work block has to exist by
    // now.
    m_number.Init(layer);
    // The name window is constructed in place on the member's storage before init is called.
    // m_nameInit then tells RegistLoad, PreExec and Term that there is a window to work on.
    new (&m_name) stNameWindow{};
    m_name.init(stNameWindow::MODE_TEAM, g_Savedata_Usr.team_name, 1);
    m_name.setOT(layer);
    m_nameInit = true;
}

void CClubroomMenuTeamCustom::RegistLoad() {
    if (g_pCustomWork == nullptr) return;
    for (int i = 0; i < CUSTOM_WORK::kTextures; i++)
        g_pCustomWork->tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabels[i], -1);
    if (m_nameInit) m_name.asyncRegistLoad();
}

void CClubroomMenuTeamCustom::PreExec() {
    for (CSprAnim* s : {m_menu, m_emblem})
        if (s != nullptr) SSATPageMapping(s);
    for (CSprAnim* s : m_choice)
        if (s != nullptr) SSATPageMapping(s);
    for (CSprAnim* s : {m_number.m_grid, m_number.m_arrow, m_number.m_window})
        if (s != nullptr) SSATPageMapping(s);
    if (g_pCustomWork != nullptr)
        for (CSprAnim* s : g_pCustomWork->button)
            if (s != nullptr) SSATPageMapping(s);
    m_number.m_cursor = 0;
    if (m_nameInit) m_name.asyncPreExec();
    // The cursor is reset here and in Init, but not in Start or on opening, so returning from a
    // choice's screen reopens the menu on that same choice.
    m_cursor = 0;
}

void CClubroomMenuTeamCustom::Start() {
    // This merely queues the mode; nothing runs until the next Exec calls update.
    m_mode.lNextMode = M_WAIT, m_mode.lNextParam = 0;
    m_chosen = -1;
}

void CClubroomMenuTeamCustom::MakeTeamDefs() {
    PLAYER_DEF* list = PlyDefSideList(1);
    if (list == nullptr) return;
    // All 17 entries are cleared though at most 16 are filled, so at least one empty entry follows
    // the last player and nothing remains from an earlier list.
    std::memset(static_cast<void*>(list), 0, 17 * sizeof(PLAYER_DEF));
    // 1. the starters in slot order, then the bench
    int order[16], k = 0;
    // Two passes over the same 16 slots, non-bench first, keep slot order within each group. Each
    // slot passes the test in exactly one of them, so order ends up with all 16 indices. With just
    // slot 1 on the bench it becomes 0, 2, 3 up to 15, then 1.
    for (int bench = 0; bench < 2; bench++)
        for (int i = 0; i < 16; i++)
            if (((g_Savedata_Usr.team.member[i].flags.get() & SV_MEMBER_BENCH) != 0) == (bench == 1)) order[k++] = i;
    // 2.
    int n = 0;
    for (int i = 0; i < 16; i++) {
        const SV_TEAM_MEMBER& s = g_Savedata_Usr.team.member[order[i]];
        const s32 id = s32(s.player.get());
        const PLAYER_DEF* m = id > 0 ? GetPlayerDefMaster(id) : nullptr;
        // Empty slots, ids without a master entry and supporters are left out. n moves on only for
        // players that are kept, so the list has no gaps.
        if (m == nullptr || (m->flags.get() & PLYDEF_SUPPORTER)) continue;
        PLAYER_DEF& d = list[n];
        d = *m;
        d.ply_id = id;
        d.number = s.number.get();
        d.position = s.position.get();
        // The serial is later passed to face_cut as the texture page of the player's face and
        // name, so the kept players use pages 100 to 115 at most.
        d.serial = 100 + n;
        const u32 f = u32(s.flags.get());
        // The kicker bits sit at the same positions in the saved flags and in the definition, so
        // they are copied with a mask; the entry mark has a different bit on each side and is
        // translated.
        u32 fl = d.flags.get() | (f & PLYDEF_KICKERS);
        if (f & SV_ENTRY_MARK) fl |= PLYDEF_SHOW_MARK;
        // n counts the kept players from 0, so the first eleven, 0 to 10, stay without the reserve
        // flag and the twelfth is the first to get it.
        if (n > 10) fl |= PLYDEF_RESERVE;
        d.flags = fl;
        n++;
    }
}

void CClubroomMenuTeamCustom::SetTeamData() {
    CUSTOM_WORK* w = g_pCustomWork;
    // side and emblem are read by thTexLoad, so they have to be set before the loader starts
    // further down.
    w->side = 1;
    w->emblem = g_Savedata_Usr.emblem.get();
    // 1.-2.
    MakeTeamDefs();
    // 3.
    CheckAndReassignPlydefToPosition(w->side);
    // 4.
    KLV_THREAD& t = app_wk.mchg_thread;
    s_savedEntry = t.entry;
    t.entry = loader_entry;
    t.arg = nullptr;
    // The flag goes up before the thread can run. If it were set after the resume, a quick load
    // could clear it first and M_TEX would then wait forever.
    set_loading(1);
    // Without a stack, or if the thread cannot be created, the entry is given back and the load
    // runs right here; the caller sees the same result, because thTexLoad clears the loading flag
    // either way.
    if (t.stack == nullptr || !klvCreateThread(&t)) {
        t.entry = s_savedEntry;
        thTexLoad();
    } else {
        klvResumeThread(&t);
    }
}

void CClubroomMenuTeamCustom::thTexLoad() {
    CUSTOM_WORK* w = g_pCustomWork;
    auto on_disc = [](int label) { return label > 0 && file_resolve(label).size > 0; };
    // The emblem page is emptied even when the new emblem is not on disc, so an earlier emblem
    // cannot stay on show.
    TEXFree(kEmblemPage);
    const int emblem = GetTeamIDToEmblemLL(w->emblem);
    if (on_disc(emblem)) TEXLoad(emblem, kEmblemPage);
    TEXLoad_Face(w->side);
    TEXLoad_Supporter(w->side);
    klvMcbOpen(0x3F000F);
    for (int i = 0; kTeamTex[i][0] != 0; i++)
        if (on_disc(kTeamTex[i][0])) TEXLoad(kTeamTex[i][0], kTeamTex[i][1]);
    klvMcbClose();
    // This has to stay last: M_TEX takes the cleared flag to mean that the textures are in place
    // and the thread's entry may be changed back.
    set_loading(0);
}

void CClubroomMenuTeamCustom::TexTerm() {
    // Page 41 is deliberately skipped and stays loaded. The emblem page 140 is not freed here
    // either; thTexLoad empties it before each load. The face pages from 100 on are left too, as
    // the number screen draws from them after this has run.
    for (int i = 0; kTeamTex[i][0] != 0; i++)
        if (kTeamTex[i][1] != 41) TEXFree(kTeamTex[i][1]);
    for (int p = 141; p <= 157; p++) TEXFree(p);
}

void CClubroomMenuTeamCustom::playChoice(int i, int slot, u32 flags) {
    // Whatever the choice was playing is ended first, so just one of its resting, selected and
    // pressed animations shows at a time. Choice i stands at entry 10 + i of layout 0, so choice 2
    // uses entry 12.
    end_slots(m_choice[i]);
    const STRUC_LAYOUT* l = lot(0, 10 + i);
    play(m_choice[i], slot, m_layer + 1, l != nullptr ? l->x.get() : 0, l != nullptr ? l->y.get() : 0, flags, nullptr);
}

void CClubroomMenuTeamCustom::close() {
    // The held animation is swapped for the closing one, and M_CLOSE then waits for the menu's
    // slot 2. The choices have no closing animation and simply end.
    for (CSprAnim* s : {m_menu, m_emblem}) {
        if (s == nullptr || !s->HasParts()) continue;
        s->EndSsa(1);
        s->PlaySsa(2, m_layer + 1, 0, 0, kOnceFree, m_cb);
    }
    for (CSprAnim* c : m_choice) end_slots(c);
    TitleBar_Hide(false);
    HelpBar_Hide();
    InfoBar_setString(0, -1, -1);
}

int CClubroomMenuTeamCustom::Exec() {
    m_mode.update();
    const bool first = m_mode.lCount == 0;
    auto go = [this](int mode) { m_mode.lNextMode = mode, m_mode.lNextParam = 0; };
    // Exec returns -1 on the single frame on which the menu has closed without a choice, and 0 on
    // every other frame, including while a choice's screen is running.
    int result = 0;
    CUSTOM_WORK* w = g_pCustomWork;
    switch (m_mode.lMode) {
    case M_WAIT:
        // The player list and textures are prepared only once the actors have finished loading.
        // Every return from a choice's screen comes through here as well, which covers actors the
        // number screen has asked to reload.
        if (actors_loaded()) {
            SetTeamData();
            go(M_TEX);
        }
        break;
    case M_TEX:
        if (!loading()) {
            app_wk.mchg_thread.entry = s_savedEntry != nullptr ? s_savedEntry : app_wk.mchg_thread.entry;
            const int label = GetTeamIDToEmblemLL(w->emblem);
            // The page can be looked up only now, because the emblem gets its page during the load
            // that has just ended.
            m_cb->emblemTex = s16(label > 0 ? TEXGetTPageToFlab(label) : -1);
            go(M_OPEN);
        }
        break;
    case M_OPEN:
        if (first) {
            MenuCsrPointer_DisableAllUser();
            MenuCsrPointer_Show(0, false);
            TitleBar_Start(w->tex[3], 0, 0);
            HelpBar_Start(kHelp);
            for (CSprAnim* s : {m_menu, m_emblem}) play(s, 0, m_layer + 1, 0, 0, kOnce, m_cb);
        } else if (stopped(m_menu, 0)) {
            for (CSprAnim* s : {m_menu, m_emblem}) {
                if (s == nullptr || !s->HasParts()) continue;
                s->EndSsa(0);
                s->PlaySsa(1, m_layer + 1, 0, 0, kLoop, m_cb);
            }
            // All choices start at rest, then the one under the cursor is played again as
            // selected; playChoice ends the resting animation for it.
            for (int i = 0; i < kChoices; i++) playChoice(i, 0, kLoop);
            playChoice(m_cursor, 1, kLoop);
            SNDSeSysCLICK(-1);
            InfoBar_setString(0, -1, kInfo + m_cursor);
            go(M_CHOOSE);
        }
        break;
    case M_CHOOSE: {
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            playChoice(m_cursor, 2, kOnce);
            m_chosen = m_cursor;
            go(M_DECIDE);
            break;
        }
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            m_chosen = -1;
            close();
            go(M_CLOSE);
            break;
        }
        const int c = NSClubroomMenu::ChoiceCursorStep(m_cursor, kChoices);
        // An unchanged index means no move this frame, so no animation restarts and no sound is
        // heard.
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
        if (stopped(m_choice[m_cursor], 2)) {
            close();
            go(M_CLOSE);
        }
        break;
    case M_CLOSE:
        if (stopped(m_menu, 2)) {
            // The pages are given up before the choice's screen starts, which is why each of those
            // screens goes back to M_WAIT, where they are loaded again, and not straight to
            // M_OPEN.
            TexTerm();
            // Indexed by the chosen row, so the order here has to follow the order of the choices
            // on screen.
            static constexpr int kNext[kChoices] = {M_NAME_IN, M_UNIFORM, M_EMBLEM, M_NUMBER, M_FAVORITE};
            if (m_chosen >= 0 && m_chosen < kChoices) {
                go(kNext[m_chosen]);
            } else {
                go(M_IDLE);
                result = -1;
            }
        }
        break;
    case M_NAME_IN:
        if (first) {
            // The window object lives as long as the menu, so each entry starts it afresh from the
            // saved name and drops what was typed the last time.
            m_name.setName(g_Savedata_Usr.team_name);
            m_name.reset();
            m_name.enableCollisionTest(true);
            m_name.setWindowAnm(0);
            m_name.nameMode = stNameWindow::MODE_TEAM;
            TitleBar_setOt(m_layer + 1);
            TitleBar_Start(w->tex[5], 0, 0);
            HelpBar_Start(m_name.getHelpStrID());
            m_nameDecided = false;
        }
        m_name.exec();
        if (m_name.isWindowAnmEnd()) go(M_NAME);
        break;
    case M_NAME: {
        const int h = m_name.getHelpStrID();
        // The window may ask for another help text at any time; comparing first avoids setting the
        // same one again every frame.
        if (h != HelpBar_GetTextID()) HelpBar_SetTextID(h);
        if (m_name.exec() == 0) break;
        m_nameDecided = m_name.getResult();
        const char* s = m_nameDecided ? m_name.getResultString() : nullptr;
        if (s != nullptr) {
            // The buffer is cleared first so that no tail of a longer old name is left in the save
            // data after the new terminator. snprintf cuts a name that is too long. If the entry
            // was cancelled, s is null and the old name stays.
            std::memset(g_Savedata_Usr.team_name, 0, sizeof g_Savedata_Usr.team_name);
            std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s", s);
        }
        go(M_NAME_OUT);
        break;
    }
    case M_NAME_OUT:
        if (first) {
            TitleBar_setOt(3842);
            TitleBar_Hide(false);
            HelpBar_Hide();
            m_name.setWindowAnm(m_nameDecided ? 1 : 2);
        }
        m_name.exec();
        // The first frame is left out so that the end of the opening animation is not taken for
        // the end of the closing one just requested.
        if (!first && m_name.isWindowAnmEnd()) {
            m_chosen = -1;
            go(M_WAIT);
        }
        break;
    case M_UNIFORM:
        if (first) NSClubroomMenu::BstCufTask_Start(0, 0);
        // The uniform, emblem and favourite screens report 0 when they are done; the number screen
        // further down is the other way round and reports non-zero.
        if (NSClubroomMenu::BstCufTask_Exec() == 0) {
            m_chosen = -1;
            go(M_WAIT);
        }
        break;
    case M_EMBLEM:
        if (first) NSClubroomMenu::BstCEmbTask_Start();
        if (NSClubroomMenu::BstCEmbTask_Exec() == 0) {
            m_chosen = -1;
            go(M_WAIT);
        }
        break;
    case M_NUMBER:
        // The number screen's own machine is put back to its start here, as it was left in M_IDLE
        // by its last run.
        if (first) m_number.m_mode.lNextMode = CClubroomNumberChange::M_WAIT, m_number.m_mode.lNextParam = 0;
        if (m_number.Exec() != 0) {
            m_chosen = -1;
            go(M_WAIT);
        }
        break;
    case M_FAVORITE:
        if (first) MenuTeamSettingS_Room_Start(2);
        if (MenuTeamSettingS_Room_Exec() == 0) {
            MenuTeamSettingS_Room_Tex_Term();
            m_chosen = -1;
            go(M_WAIT);
        }
        break;
    default: break;
    }
    for (CSprAnim* s : {m_menu, m_emblem})
        if (s != nullptr && s->HasParts()) s->Exec(32, 0);
    for (CSprAnim* s : m_choice)
        if (s != nullptr && s->HasParts()) s->Exec(32, 0);
    return result;
}

void CClubroomMenuTeamCustom::Draw() {
    for (CSprAnim* s : {m_menu, m_emblem})
        if (s != nullptr && s->HasParts()) s->Draw();
    for (CSprAnim* s : m_choice)
        if (s != nullptr && s->HasParts()) s->Draw();
    const int mode = m_mode.lMode;
    if (mode >= M_NAME_IN && mode <= M_NAME_OUT) m_name.draw();
    if (mode == M_UNIFORM) NSClubroomMenu::BstCufTask_Draw();
    if (mode == M_EMBLEM) NSClubroomMenu::BstCEmbTask_Draw();
    // No mode test is needed here, as this returns at once while the number screen is in M_IDLE.
    m_number.Draw();
    if (mode == M_FAVORITE) MenuTeamSettingS_Room_Draw();
}

void CClubroomMenuTeamCustom::Term() {
    delete m_menu;
    delete m_emblem;
    m_menu = m_emblem = nullptr;
    delete m_cb;
    m_cb = nullptr;
    for (CSprAnim*& c : m_choice) {
        delete c;
        c = nullptr;
    }
    // This also sets g_pCustomWork to null, so anything that still needs the work block has to
    // come before it.
    m_number.Term();
    if (m_nameInit) m_name.term();
    m_nameInit = false;
}

// ---- the uniform-number change ----

namespace {

constexpr int kGridSet = 1007, kArrowSet = 1010, kCfmSet = 1013, kCfmSelSet = 1016;
constexpr s32 kGridFiles[2] = {33198, 33199}, kArrowFiles[2] = {33201, 33202}, kCfmFiles[2] = {33204, 33205},
              kCfmSelFiles[2] = {33207, 33208};
constexpr u32 kLeft = 0x100, kRight = 0x200;
constexpr int kNumHelpGrid = 913, kNumHelpDial = 914, kNumHelpCfm = 915;
constexpr int kDialLayer = 4096, kMaskLayer = 3841;

CLUBROOM_DATA::UNC_MEMBER_DATA* members() { return g_pCustomWork->member; }
// Numbers exist in three forms: the dial's index, the TN number kept in the save data and the
// member list, and the plain number shown to the player. Convert before comparing: a dial index is
// not a tn, and sorting goes by the plain number.
int plain(int tn) { return MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(tn); }

s32 param_word(int index) {
    // The parameters are big-endian 32-bit words, so index 243 is read at byte 972. A missing
    // table or an index out of range gives 0.
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

// Layout entry `n` of layout `k` drawn at (x, y) plus its own place, on a texture page.
void lot_sprite(int k, int n, int tex, int x, int y, int layer, u32 col = 0) {
    NSClubroomMenu::DrawLayoutSprt(lot(k, n), tex, x, y, layer, col);
}

const PLAYER_DEF* side_def(s32 id) {
    PLAYER_DEF* list = PlyDefSideList(1);
    // A member that MakeTeamDefs left out is not found here; the callers get null and draw nothing
    // for that member.
    for (int i = 0; list != nullptr && i < 16; i++)
        if (s32(list[i].ply_id.get()) == id) return &list[i];
    return nullptr;
}

void face_cut(int cut, const STRUC_LAYOUT* size, int page, int x, int y, int layer) {
    KLV_TEXCUT* c = match_gui_get_tcut_to_face(cut);
    // size supplies just the width and height; the place comes from x and y.
    if (c == nullptr || size == nullptr || page < 0) return;
    PRIM_SPR p{};
    p.col = 0x80808080u;
    p.pos[0][0] = s16(x), p.pos[0][1] = s16(y);
    p.pos[1][0] = size->dw.get(), p.pos[1][1] = size->dh.get();
    // a rectangle: its texture coordinates as a rectangle too, so the face stands upright
    p.tex = s16(page), p.layer = s16(layer);
    set_tcut_to_uv(c, &p, 2);
    klvSetSprt(&p);
}

// The offset of entry n of layout 30216 from its entry `base`.
void offset(int n, int base, int& dx, int& dy) {
    // Taking the difference to a base entry lets the layout follow a moving part: if the base is
    // at x 100 and the entry at 340, dx is 240 wherever the part is now. If either entry is
    // missing the offset is 0.
    const STRUC_LAYOUT* a = lot(1, n);
    const STRUC_LAYOUT* b = lot(1, base);
    dx = a != nullptr && b != nullptr ? a->x.get() - b->x.get() : 0;
    dy = a != nullptr && b != nullptr ? a->y.get() - b->y.get() : 0;
}

// A plain number centred in entry 6's width at p plus entry 6's place, and its plate (entry 5).
void number_plate(int tn, bool filled, int x, int y, int layer) {
    const STRUC_LAYOUT* e6 = lot(1, 6);
    // An empty cell gets no number, but its plate is still drawn.
    if (filled && e6 != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "#Q10#I1#j%d", plain(tn));
        disp_zenRect_ot(text, x + e6->x.get(), y + e6->y.get(), e6->dw.get(), 60, layer);
    }
    lot_sprite(1, 5, g_pCustomWork->tex[12], x, y, layer);
}

}  // namespace

void CClubroomNumberChange::Init(short layer) {
    m_layer = layer;
    m_mode = {0, -1, -1, 0, 0, 0};
    m_grid = new_player(kGridSet, kGridFiles);
    m_gridCb = new CLUBROOM_TC_CB::UNC::CSetCallback;
    m_arrow = new_player(kArrowSet, kArrowFiles);
    m_window = new_player(kCfmSet, kCfmFiles);
    m_windowCb = new CLUBROOM_TC_CB::UNC::CCfmCallback;
    if (g_pCustomWork != nullptr) {
        g_pCustomWork->button[0] = new_player(kCfmSelSet, kCfmSelFiles);
        g_pCustomWork->button[1] = g_pCustomWork->button[0]->Clone();
        for (int i = 0; i < 2; i++) g_pCustomWork->buttonCb[i] = new CLUBROOM_TC_CB::UNC::CCfmSelCallback(i);
    }
    m_dial = 0;
}

void CClubroomNumberChange::Term() {
    delete m_grid;
    delete m_arrow;
    delete m_window;
    m_grid = m_arrow = m_window = nullptr;
    delete m_gridCb;
    delete m_windowCb;
    m_gridCb = nullptr;
    m_windowCb = nullptr;
    if (g_pCustomWork != nullptr)
        for (int i = 0; i < 2; i++) {
            delete g_pCustomWork->button[i];
            delete g_pCustomWork->buttonCb[i];
        }
    g_pCustomWork = nullptr;
}

int CClubroomNumberChange::NumberCmp(const void* a, const void* b) {
    const auto* x = static_cast<const CLUBROOM_DATA::UNC_MEMBER_DATA*>(a);
    const auto* y = static_cast<const CLUBROOM_DATA::UNC_MEMBER_DATA*>(b);
    // an empty number goes last; ties keep the list's order by player id, so the order is strict
    if ((x->tn == 0) != (y->tn == 0)) return x->tn == 0 ? 1 : -1;
    if (x->tn != 0) {
        // Plain numbers are compared, not tn values, so the grid runs in the order the player
        // reads.
        const int d = plain(x->tn) - plain(y->tn);
        if (d != 0) return d;
    }
    if ((x->id == 0) != (y->id == 0)) return x->id == 0 ? 1 : -1;
    return x->id < y->id ? -1 : x->id > y->id ? 1 : 0;
}

void CClubroomNumberChange::CreateMemberList() {
    // This list is a working copy. All changes are made here and matched by player id when
    // WriteBack stores them, so sorting it does not disturb the order of the members in the save
    // data.
    CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    for (int i = 0; i < 16; i++) {
        const SV_TEAM_MEMBER& s = g_Savedata_Usr.team.member[i];
        const s32 f = s.flags.get();
        l[i] = {s32(s.player.get()), s.number.get(), 0, (f & 0x4) ? 1 : 0, (f & 0x2) ? 0 : 31, s.body.get()};
    }
    std::qsort(l, 16, sizeof *l, NumberCmp);
}

int CClubroomNumberChange::ChangeNumber() {
    CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    // Mark 1 is the member being changed, mark 2 the one who already has the wanted number. If the
    // first has 7 and the dial shows 10, held by the second, they end with 10 and 7. Without a
    // mark 2 just the first changes.
    const int n = MENU_TP_DATA::GetBackNumberOfTNNumber(m_dial);
    m_changed = -1;
    int old = -1;
    for (int i = 0; i < 16; i++)
        if (l[i].mark == 1) {
            old = l[i].tn;
            l[i].tn = n;
            // The id is kept, not the index, because the sort below moves the entries; callers
            // search for m_changed afterwards.
            m_changed = l[i].id;
            break;
        }
    // Choosing the number the member already has, or having no marked member, counts as no change,
    // and the callers then reload nothing.
    if (old == n || m_changed < 0) return 0;
    for (int i = 0; i < 16; i++)
        if (l[i].mark == 2) {
            l[i].tn = old;
            break;
        }
    std::qsort(l, 16, sizeof *l, NumberCmp);
    return 1;
}

void CClubroomNumberChange::SetArrowAnim(int n) {
    CSprAnim* a = m_arrow;
    if (a == nullptr || !a->HasParts()) return;
    bool active = false;
    for (int s = 0; s < 3; s++) {
        // Slot 0 is the idle animation, 1 and 2 the left and right flashes; -1 ends all three and
        // plays nothing.
        if (s != n) a->EndSsa(s);
        active = active || !a->SlotEnded(s);
    }
    if (n < 0) return;
    // A flash is not started while one is still playing, so holding a direction does not restart
    // it on every repeat.
    if (n > 0 && active) return;
    const STRUC_LAYOUT* l = lot(1, 3);
    a->PlaySsa(n, kDialLayer, l != nullptr ? l->x.get() : 0, l != nullptr ? l->y.get() : 0, kOnce, nullptr);
}

void CClubroomNumberChange::ConfirmSelectChange(int sel) {
    for (int i = 0; i < 2; i++) {
        end_slots(g_pCustomWork->button[i]);
        // A selection of -1 matches neither button, which leaves both at rest; this is used once
        // the answer has been given.
        play(g_pCustomWork->button[i], i == sel ? 1 : 0, m_layer + 3, 0, 0, kLoop, g_pCustomWork->buttonCb[i]);
    }
}

void CClubroomNumberChange::help(int id) { HelpBar_Start(id); }

void CClubroomNumberChange::reloadPreview(const CLUBROOM_DATA::UNC_MEMBER_DATA& d) {
    const PLAYER_DEF* e = GetPLYIDToPlayerEntryTeam(d.id, 1);
    // The position comes from side 1's list, with 31 standing in when the player is not in it. The
    // reload is just requested here; M_RELOADED and M_SHOW wait until it is finished.
    const int kit = e != nullptr ? e->position.get() : 31;
    m_preview.ReqReLoad(d.id, d.tn, g_Savedata_Usr.team.emblem.get(), g_Savedata_Usr.team.head0.get() & 0xFF, kit);
}

void CClubroomNumberChange::showPreview() {
    m_preview.StartDrawActor(0);
    m_preview.SetDrawActorPos(600, 350);
    m_preview.SetDrawActorDirection(285);
}

void CClubroomNumberChange::ResetActor() {
    ClubroomManager* m = ClubroomManager::getInstance();
    const CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    auto reload = [](ClubroomActor* a, const CLUBROOM_DATA::UNC_MEMBER_DATA& d) {
        a->reqReLoad(d.id, d.tn, d.uniform, d.away, d.kit);
        a->setVisible(false);
    };
    // 1.
    for (int i = 0; i < 16 && m != nullptr; i++)
        if (l[i].id == m_slot0Player && l[i].id > 0) {
            reload(m->getActor(0), l[i]);
            break;
        }
    // 2.
    for (int i = 0; i < 16 && m != nullptr; i++) {
        if (l[i].id <= 0 || l[i].id == m_slot0Player) continue;
        const SV_TEAM_MEMBER* saved = nullptr;
        for (const SV_TEAM_MEMBER& s : g_Savedata_Usr.team.member)
            if (s32(s.player.get()) == l[i].id) saved = &s;
        // The list is compared with the save data to find whose number changed, so this works only
        // before WriteBack has made the two equal. Unchanged players keep their actor as it is.
        if (saved == nullptr || saved->number.get() == l[i].tn) continue;
        for (int k = 1; k < 18; k++) {
            ClubroomActor* a = m->getActor(k);
            if (a != nullptr && a->def != nullptr && s32(a->def->ply_id.get()) == l[i].id) {
                reload(a, l[i]);
                break;
            }
        }
    }
    // 3.
    m_preview.EndDrawActor(-1);
}

void CClubroomNumberChange::WriteBack() {
    const CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    for (SV_TEAM_MEMBER& s : g_Savedata_Usr.team.member)
        for (int i = 0; i < 16; i++)
            if (l[i].id > 0 && l[i].id == s32(s.player.get())) s.number = l[i].tn;
}

void CClubroomNumberChange::chooseInput() {
    const CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    // The sort puts members without a number last, so an empty cell marks the edge of the grid for
    // the moves below, just as the border of the 4 by 4 cells does.
    auto filled = [l](int c) { return c >= 0 && c < 16 && l[c].id > 0; };
    int c = m_cursor;
    const int row = c / 4, col = c % 4;
    if (IsButtonPushed_OK(0)) {
        if (!filled(c)) return;
        SNDSeSysOK(-1);
        MenuCsrPointer_ResRollover(0);
        members()[c].mark = 1;
        m_gridCb->phase = 1;
        const int idx = MENU_TP_DATA::GetBackNumberIdxFromTNNumber(l[c].tn);
        // If the member's number is not among the dial's numbers the index is negative, and the
        // dial stays where it was.
        if (idx >= 0) m_dial = idx;
        m_mode.lNextMode = M_RELOAD, m_mode.lNextParam = 0;
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        if (m_grid != nullptr && m_grid->HasParts()) {
            m_grid->EndSsa(1);
            m_grid->PlaySsa(2, m_layer, 0, 0, kOnceFree, m_gridCb);
        }
        TitleBar_Hide(false);
        HelpBar_Hide();
        MenuCsrPointer_ResRollover(0);
        m_mode.lNextMode = M_CLOSE, m_mode.lNextParam = 0;
        return;
    }
    if (rep(kUp)) {
        if (row == 0) {
            // Wrapping needs a fresh press, so a held direction stops at the edge. With 14
            // members, cells 0 to 13, up from cell 2 goes through 6 to 10 and stops there because
            // 14 is empty; from cell 1 it reaches 13.
            if (trg(kUp))
                while (c / 4 < 3 && filled(c + 4)) c += 4;
        } else {
            c -= 4;
        }
    } else if (rep(kDown)) {
        if (row == 3 || !filled(c + 4)) {
            if (trg(kDown))
                while (c / 4 > 0 && filled(c - 4)) c -= 4;
        } else {
            c += 4;
        }
    } else if (rep(kRight)) {
        // The row also ends at the last member: with cells 0 to 13 filled, right from 13 wraps to
        // 12.
        if (col == 3 || !filled(c + 1)) {
            if (trg(kRight))
                while (c % 4 > 0 && filled(c - 1)) c--;
        } else {
            c++;
        }
    } else if (rep(kLeft)) {
        if (col == 0) {
            if (trg(kLeft))
                while (c % 4 < 3 && filled(c + 1)) c++;
        } else {
            c--;
        }
    }
    if (c != m_cursor) {
        m_cursor = c;
        SNDSeSysCLICK(-1);
    }
}

void CClubroomNumberChange::dialInput() {
    CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        const int n = MENU_TP_DATA::GetBackNumberOfTNNumber(m_dial);
        // If another member holds the number, that one gets mark 2 and the swap has to be
        // confirmed first. The member being changed is skipped, so choosing the same number again
        // does not ask.
        for (int i = 0; i < 16; i++)
            if (l[i].id > 0 && l[i].mark != 1 && l[i].tn == n) {
                l[i].mark = 2;
                m_mode.lNextMode = M_CFM_OPEN, m_mode.lNextParam = 0;
                return;
            }
        if (ChangeNumber() != 0) {
            for (int i = 0; i < 16; i++)
                if (l[i].id == m_changed) reloadPreview(l[i]);
            m_mode.lNextMode = M_SHOW, m_mode.lNextParam = 0;
        }
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        help(kNumHelpGrid);
        SetArrowAnim(-1);
        m_preview.SetDraw(false, -1);
        m_preview.EndDrawActor(-1);
        // Cancel leaves the dial without undoing anything: numbers already changed stay in the
        // list, and just the marks are cleared so that the next choice starts without an old one.
        for (int i = 0; i < 16; i++) l[i].mark = 0;
        MenuCsrPointer_SetRolloverFlag(0, false);
        m_gridCb->phase = 0;
        m_mode.lNextMode = M_CHOOSE, m_mode.lNextParam = 0;
        return;
    }
    if (rep(kLeft)) {
        SNDSeSysCLICK(-1);
        SetArrowAnim(1);
        // The dial is a ring: left from 0 goes to the last number, right from the last goes back
        // to 0.
        if (--m_dial < 0) m_dial = MENU_TP_DATA::BACK_NUMBER_NUM - 1;
    } else if (rep(kRight)) {
        SNDSeSysCLICK(-1);
        SetArrowAnim(2);
        if (++m_dial >= MENU_TP_DATA::BACK_NUMBER_NUM) m_dial = 0;
    }
}

void CClubroomNumberChange::cfmInput() {
    CSprAnim* const* b = g_pCustomWork->button;
    auto press = [&](int i) {
        end_slots(b[i]);
        play(b[i], 2, m_layer + 3, 0, 0, 0x40, g_pCustomWork->buttonCb[i]);
    };
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        press(m_cfm);
        // Button 0 carries out the swap and button 1 drops it. Just the previewed member is
        // reloaded here; the other one's actor is dealt with by ResetActor when the screen closes.
        if (m_cfm == 0 && ChangeNumber() != 0) {
            const CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
            for (int i = 0; i < 16; i++)
                if (l[i].id == m_changed) reloadPreview(l[i]);
        }
        m_mode.lNextMode = M_CFM_DECIDED, m_mode.lNextParam = 0;
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        m_cfm = 1;
        // This comes before press, since it plays button 1 as selected and would otherwise end the
        // pressed animation.
        ConfirmSelectChange(1);
        press(1);
        m_mode.lNextMode = M_CFM_DECIDED, m_mode.lNextParam = 0;
        SNDSeSysCANCEL(-1);
        return;
    }
    if (trg(kUp) && m_cfm == 1) {
        SNDSeSysCLICK(-1);
        m_cfm = 0;
        ConfirmSelectChange(0);
    } else if (trg(kDown) && m_cfm == 0) {
        SNDSeSysCLICK(-1);
        m_cfm = 1;
        ConfirmSelectChange(1);
    }
}

int CClubroomNumberChange::Exec() {
    m_mode.update();
    const bool first = m_mode.lCount == 0;
    auto go = [this](int mode) { m_mode.lNextMode = mode, m_mode.lNextParam = 0; };
    int result = 0;
    switch (m_mode.lMode) {
    case M_WAIT:
        if (actors_loaded()) {
            // The player in actor 0 is remembered before the preview takes that actor over, so
            // that ResetActor can restore him.
            m_slot0Player = m_preview.GetActorChrID(0);
            m_preview.SetDrawActorNoFromChrID(m_slot0Player);
            go(M_OPEN);
        }
        break;
    case M_OPEN:
        if (first) {
            CreateMemberList();
            TitleBar_Start(g_pCustomWork->tex[4], 0, 0);
            help(kNumHelpGrid);
            play(m_grid, 0, m_layer, 0, 0, kOnce, m_gridCb);
            m_gridCb->phase = 0;
            m_cursor = 0;
        } else if (stopped(m_grid, 0)) {
            if (m_grid != nullptr && m_grid->HasParts()) {
                m_grid->EndSsa(0);
                m_grid->PlaySsa(1, m_layer, 0, 0, kLoop, m_gridCb);
            }
            go(M_CHOOSE);
        }
        break;
    case M_CHOOSE: {
        if (first) MenuCsrPointer_SetRolloverFlag(0, true);
        // Cells 0 to 15 stand at entries 8 to 23 of the layout, the same entries DrawGrid uses for
        // the faces.
        const STRUC_LAYOUT* l = lot(1, 8 + m_cursor);
        if (l != nullptr) MenuCsrPointer_SetRollover(0, m_layer + 1, l->x.get(), l->y.get());
        chooseInput();
        break;
    }
    case M_CLOSE:
        if (stopped(m_grid, 2)) go(M_END);
        break;
    case M_END:
        // A preview reload may still be under way, so the actors must be finished before new
        // reloads are requested.
        if (actors_loaded()) {
            // ResetActor has to run before WriteBack: it finds the changed players by comparing
            // the list with the save data, and after the write there would be no difference left.
            ResetActor();
            WriteBack();
            go(M_IDLE);
            result = 1;
        }
        break;
    case M_RELOAD: {
        m_preview.StartDrawActor(0);
        m_preview.SetDraw(false, -1);
        for (const CLUBROOM_DATA::UNC_MEMBER_DATA& d : g_pCustomWork->member)
            if (d.mark == 1) reloadPreview(d);
        go(M_RELOADED);
        break;
    }
    case M_RELOADED:
        if (m_preview.IsReLoaded(-1)) {
            showPreview();
            go(M_DIAL);
        }
        break;
    case M_DIAL:
        if (first) {
            SetArrowAnim(-1);
            SetArrowAnim(0);
            showPreview();
            help(kNumHelpDial);
        } else {
            dialInput();
        }
        break;
    case M_CFM_OPEN:
        if (first) {
            // The cursor starts on button 1, so pressing OK straight away does not swap.
            m_cfm = 1;
            play(m_window, 0, m_layer + 2, 0, 0, kOnce, m_windowCb);
            for (int i = 0; i < 2; i++) play(g_pCustomWork->button[i], 0, m_layer + 3, 0, 0, kLoop, g_pCustomWork->buttonCb[i]);
            help(kNumHelpCfm);
        } else if (stopped(m_window, 0)) {
            if (m_window != nullptr && m_window->HasParts()) {
                m_window->EndSsa(0);
                m_window->PlaySsa(1, m_layer + 2, 0, 0, kLoop, m_windowCb);
            }
            ConfirmSelectChange(m_cfm);
            go(M_CFM);
        }
        break;
    case M_CFM: cfmInput(); break;
    case M_CFM_DECIDED:
        if (stopped(g_pCustomWork->button[m_cfm], 2)) {
            if (m_window != nullptr && m_window->HasParts()) {
                m_window->EndSsa(1);
                m_window->PlaySsa(2, m_layer + 2, 0, 0, kOnce, m_windowCb);
            }
            ConfirmSelectChange(-1);
            go(M_CFM_CLOSE);
        }
        break;
    case M_CFM_CLOSE:
        if (stopped(m_window, 2)) {
            if (m_window != nullptr && m_window->HasParts()) m_window->EndSsa(2);
            // Just mark 2 is cleared, since the dial goes on with the same member under mark 1. A
            // mark 2 left behind would give a later change the wrong partner. It is kept until the
            // window has closed because DrawSwap finds the member by it.
            for (CLUBROOM_DATA::UNC_MEMBER_DATA& d : g_pCustomWork->member)
                if (d.mark == 2) d.mark = 0;
            for (CSprAnim* b : g_pCustomWork->button) end_slots(b);
            go(M_SHOW);
        }
        break;
    case M_SHOW:
        if (m_preview.IsReLoaded(-1)) {
            showPreview();
            help(kNumHelpDial);
            go(M_DIAL);
        }
        break;
    default: break;
    }
    // the idle arrows come back once a flash has come to its end
    const int mode = m_mode.lMode;
    if (mode >= M_DIAL && mode <= M_CFM_CLOSE && m_arrow != nullptr && m_arrow->HasParts() && m_arrow->SlotEnded(0) &&
        m_arrow->SlotEnded(1) && m_arrow->SlotEnded(2))
        SetArrowAnim(0);
    for (CSprAnim* s : {m_grid, m_arrow, m_window})
        if (s != nullptr && s->HasParts()) s->Exec(32, 0);
    for (CSprAnim* s : g_pCustomWork->button)
        if (s != nullptr && s->HasParts()) s->Exec(32, 0);
    return result;
}

void CClubroomNumberChange::Draw() {
    const int mode = m_mode.lMode;
    if (mode == M_IDLE || g_pCustomWork == nullptr) return;
    if (m_window != nullptr && m_window->HasParts()) m_window->Draw();
    for (CSprAnim* s : g_pCustomWork->button)
        if (s != nullptr && s->HasParts()) s->Draw();
    // While the dial is in use a mask lies over one panel; during the confirmation it covers the
    // whole 852 by 480 screen.
    if (mode == M_DIAL || mode == M_SHOW) disp_bmask(kMaskLayer, 0x40000000, 136, 84, 280, 320);
    if (mode >= M_CFM_OPEN && mode <= M_CFM_CLOSE) disp_bmask(kMaskLayer, 0x40000000, 0, 0, 852, 480);
    // This range, like the ones above and in Exec, relies on the order of the mode constants, so a
    // new mode has to be inserted with care.
    if (mode >= M_DIAL && mode <= M_SHOW) {
        for (int n = 0; n < 3; n++) lot_sprite(1, n, g_pCustomWork->tex[12], UtilityKit::PartTextX(0), 0, kDialLayer);
        if (const STRUC_LAYOUT* e4 = lot(1, 4)) {
            char text[32];
            std::snprintf(text, sizeof text, "#Q10#W#I1#j%d", MENU_TP_DATA::GetBackNumberOfNumber(m_dial));
            disp_zenRect_ot(text, e4->x.get(), e4->y.get(), e4->dw.get(), 100, kDialLayer);  // its #W moves it
        }
        if (m_arrow != nullptr && m_arrow->HasParts()) m_arrow->Draw();
    }
    if (m_grid != nullptr && m_grid->HasParts()) m_grid->Draw();
}

void CClubroomNumberChange::DrawMemberName(int cell, int x, int y, short layer) {
    const CLUBROOM_DATA::UNC_MEMBER_DATA& d = members()[cell];
    const PLAYER_DEF* def = d.id > 0 ? side_def(d.id) : nullptr;
    if (def == nullptr) return;
    // The name is a cut from the same texture page as the face: cut 4 is the name, cut 6 in
    // DrawMemberFace the face.
    face_cut(4, lot(1, 40), def->serial.get(), UtilityKit::PartTextX(x), y, layer);
}

void CClubroomNumberChange::DrawMemberFace(int cell, int x, int y, short layer, bool highlight) {
    const CLUBROOM_DATA::UNC_MEMBER_DATA& d = members()[cell];
    x = UtilityKit::PartTextX(x);
    const bool filled = d.id > 0;
    if (filled) {
        const PLAYER_DEF* def = side_def(d.id);
        if (def == nullptr) return;
        face_cut(6, lot(1, 8), def->serial.get(), x, y, layer);
    }
    const bool lit = highlight && d.mark == 1;
    // A filled cell takes its colours from the game parameters, with another pair for the member
    // being changed; an empty cell uses fixed colours.
    const u32 outer = filled ? u32(param_word(lit ? 245 : 243)) : 0x80000000u;
    const u32 inner = filled ? u32(param_word(lit ? 244 : 242)) : 0x26000000u;
    lot_sprite(2, 3, g_pCustomWork->tex[14], x, y, layer, outer);
    lot_sprite(2, 1, g_pCustomWork->tex[13], x, y, layer, inner);
}

void CClubroomNumberChange::DrawGrid(int x, int y, int layer) {
    const bool highlight = m_gridCb != nullptr && m_gridCb->phase == 1;
    for (int i = 0; i < 16; i++) {
        int dx, dy;
        // Each cell has three entries, all measured from entry 7: cell 5 uses 45 for the name, 13
        // for the face and 29 for the number.
        offset(40 + i, 7, dx, dy);
        DrawMemberName(i, x + dx, y + dy, s16(layer + 1));
        offset(8 + i, 7, dx, dy);
        DrawMemberFace(i, x + dx, y + dy, s16(layer + 1), highlight);
        offset(24 + i, 7, dx, dy);
        // number_plate expects an x already converted by PartTextX, while the name and face
        // functions convert it themselves; converting twice would shift them.
        number_plate(members()[i].tn, members()[i].id > 0, UtilityKit::PartTextX(x + dx), y + dy, layer + 1);
    }
}

void CClubroomNumberChange::DrawSwap(int x, int y, int layer) {
    const CLUBROOM_DATA::UNC_MEMBER_DATA* l = members();
    for (int mark = 1; mark <= 2; mark++) {
        for (int i = 0; i < 16; i++) {
            // Members are found by mark, not by index, so the window still shows the right two
            // after a confirmed swap has sorted the list again.
            if (l[i].mark != mark) continue;
            int dx, dy;
            offset(mark == 1 ? 71 : 72, 56, dx, dy);
            DrawMemberName(i, x + dx, y + dy, s16(layer + 1));
            offset(mark == 1 ? 67 : 68, 56, dx, dy);
            DrawMemberFace(i, x + dx, y + dy, s16(layer + 1), false);
            offset(mark == 1 ? 69 : 70, 56, dx, dy);
            number_plate(l[i].tn, true, UtilityKit::PartTextX(x + dx), y + dy, layer + 1);
            break;
        }
    }
    for (int n = 66; n >= 57; n--) {
        int dx, dy;
        offset(n, 56, dx, dy);
        const STRUC_LAYOUT* e = lot(1, n);
        if (e != nullptr)
            lot_sprite(1, n, g_pCustomWork->tex[12], UtilityKit::PartTextX(x + dx) - e->x.get(), y + dy - e->y.get(), layer + 1);
    }
    for (int k = 0; k < 2; k++) {
        const STRUC_LAYOUT* e = lot(1, 73 + k);
        if (e == nullptr) continue;
        int dx, dy;
        offset(73 + k, 56, dx, dy);
        disp_zenRect_ot(MESSGet(1, 309 + k), UtilityKit::PartTextX(x + dx), y + dy, e->dw.get(), 80, layer + 1);
    }
}

int CLUBROOM_TC_CB::UNC::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                        PRIM_SPR* prim) {
    // The grid is drawn from inside the window's animation, at the place the part has this frame,
    // so it moves along with it.
    if (ud != nullptr && ud->lRect[0] == 1 && g_pCustomWork != nullptr)
        ClubroomTeamCustom().m_number.DrawGrid(int(x / 16), int(y / 16), prim != nullptr ? prim->layer : 3858);
    return 0;
}

int CLUBROOM_TC_CB::UNC::CCfmCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                        PRIM_SPR* prim) {
    if (ud == nullptr || g_pCustomWork == nullptr) return 0;
    if (ud->lRect[0] == 1) {
        const int b = ud->lRect[1];
        // The window's part says where button b belongs, and the offset is given to all three
        // slots so that the button follows whichever of them is playing.
        if (b >= 0 && b < 2 && g_pCustomWork->button[b] != nullptr && g_pCustomWork->button[b]->HasParts())
            for (int s = 0; s < 3; s++) g_pCustomWork->button[b]->SSA_SetOffset(s, x / 16, y / 16);
    } else if (ud->lRect[0] == 2) {
        ClubroomTeamCustom().m_number.DrawSwap(int(x / 16), int(y / 16), prim != nullptr ? prim->layer : 3858);
    }
    return 0;
}

int CLUBROOM_TC_CB::UNC::CCfmSelCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32,
                                                           PRIM_SPR* prim) {
    char text[64];
    std::snprintf(text, sizeof text, "#Q10#I1%s", MESSGet(1, index == 0 ? 2528 : 2529));
    // The text goes one layer above the button's own part.
    centred(text, 80, x, y, prim, (prim != nullptr ? prim->layer : 3858) + 1);
    return 0;
}
