// The uniform change: a list of seven rows over the uniforms the game knows, previewed on a room
// character; team mode writes the team's uniform and home/away choice, player mode one player's
// outfit and versions (or every player's at once).
#include "clubroom/clubroom_menu_change_uniform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace CLUBROOM_CUF_TASK {

// Runs the uniform change as a stack of task steps over one shared work block, which Init creates
// and the steps, drawing and part callbacks all read. BstCufTask_Start pushes the steps that copy
// the team, ready the preview and open the menu; the opening step then hands over to the team or
// player selection. A choice is written to the saved team, the preview actor is asked to reload,
// and a waiting step holds input until the room's actors are loaded. Init must come first, then
// the textures and page mapping, then Start; Exec returns 0 once the stack is empty.
CUF_WORK* mpCufTccWork = nullptr;

namespace {

constexpr int kMenuSet = 984, kIconSet = 993;
constexpr s32 kMenuFiles[2] = {33175, 33176}, kRowFiles[3] = {33184, 33185, 33186}, kMarkerFile = 33187,
              kArrowFiles[3] = {33188, 33189, 33190}, kSubWinFiles[2][3] = {{33177, 33178, 33179}, {33180, 33181, 33182}},
              kSubIconFiles[4] = {33193, 33191, 33192, 33196};
// The order matters because the code picks textures by index: 7 is the scroll bar, 13 and 14 the
// title for team and player mode, 15 the emblem page and 16 the plate behind the style text.
constexpr s32 kTexLabels[kTextures] = {30117, 30275, 30661, 30565, 30662, 30663, 32522, 30120, 30276,
                                       30668, 30566, 30570, 30571, 30451, 30212, 32522, 30588};
constexpr int kLayout = 30210, kCuts = 32525;
constexpr u32 kOnce = 0x50, kLoop = 0x48, kOnceFree = 0x40;
constexpr u32 kUp = 0x800, kDown = 0x400, kLeft = 0x100, kRight = 0x200;
constexpr int kPreviewX = 600, kPreviewY = 350;
constexpr f32 kPreviewFacing = 45.0f;
constexpr int kPopupLayer = 4120, kLoadingText = 2532;

CUF_WORK* W() { return mpCufTccWork; }
cTASK* T() { return &W()->task; }
bool team_mode() { return W()->mode == NSClubroomMenu::MENU_CUFM::MODE_TEAM; }

bool trg(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_TRG); }
bool rep(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_REP); }
// A player that is missing or has no parts counts as stopped, so the steps that wait for an
// animation can't hang on it.
bool stopped(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }
void end_slots(CSprAnim* s, int n) {
    if (s == nullptr || !s->HasParts()) return;
    for (int i = 0; i < n; i++) s->EndSsa(i);
}
void play(CSprAnim* s, int slot, int layer, u32 flags, SpriteAnimationCallback* cb, int x = 0, int y = 0) {
    if (s != nullptr && s->HasParts()) s->PlaySsa(slot, layer, x, y, flags, cb);
}
// With a set, slot 0 is the set's and the files follow from slot 1; without one the files start at
// slot 0. The menu, for example, has set 984 in slot 0 and its two files in 1 and 2. If the set's
// list is missing, slot 0 stays unloaded but the numbering holds. The caller's slot count must
// cover both.
CSprAnim* new_player(int slots, int set, const s32* files, int n) {
    CSprAnim* s = new CSprAnim;
    s->SSA_alloc(slots);
    int first = 0;
    if (set > 0) {
        const be<s32>* l = TEXListGet(set);
        if (l != nullptr && l[0] > 0) SSALoadSet2(s, 0, set);
        first = 1;
    }
    for (int i = 0; i < n; i++) SSALoadSub(s, first + i, files[i]);
    return s;
}
bool actors_loaded() {
    ClubroomManager* m = ClubroomManager::getInstance();
    return m == nullptr || m->isAllActorLoaded();
}

// Points into the save data itself, so writing through it changes the saved player. It is null
// when playerIdx is outside 0 to 15, which is the case in team mode, where Task_Init leaves it at
// -1.
SV_TEAM_MEMBER* saved_player() {
    const int i = W()->playerIdx;
    return i >= 0 && i < 16 ? &g_Savedata_Usr.team.member[i] : nullptr;
}
// The team's uniform is kept in the field called emblem, and its home/away choice in the low byte
// of head0.
int team_uniform() { return g_Savedata_Usr.team.emblem.get(); }
int team_away() { return g_Savedata_Usr.team.head0.get() & 0xFF; }
// Keeps the high byte of head0: 0x1200 with away 1 becomes 0x1201.
void set_team_away(int away) { g_Savedata_Usr.team.head0 = u16((g_Savedata_Usr.team.head0.get() & 0xFF00) | (away & 0xFF)); }
int index_now() { return W()->top + W()->cursor; }
// Null when the list is empty or the index falls outside it; callers test for that before using
// the entry.
const CUF_LIST_ITEM* item_now() {
    const int i = index_now();
    return i >= 0 && i < W()->count ? &W()->list[i] : nullptr;
}

// The help text of the entry under the cursor.
int help_text() {
    const CUF_LIST_ITEM* e = item_now();
    if (e == nullptr || !e->owned) return 2825;
    // Text 2824 goes with bit 0 of the variant, the same bit that lets the setting button give the
    // uniform to the whole team in Task_Select.
    return !team_mode() && (e->variant & 1) ? 2824 : 2823;
}
void set_help() {
    if (HelpBar_IsDisp()) HelpBar_SetTextID(help_text());
    else HelpBar_Start(help_text());
}

void place_preview() {
    CUF_WORK* w = W();
    w->preview.StartDrawActor(-1);
    w->preview.SetDrawActorPos(kPreviewX, kPreviewY);
    w->preview.SetDrawActorDirection(kPreviewFacing);
}

// Team mode's reload of the preview player in the team uniform.
void reload_team_preview() {
    CUF_WORK* w = W();
    const SV_TEAM_MEMBER& p = w->team[w->previewIdx];
    const CUF_LIST_ITEM* e = item_now();
    // Bit 1 of the entry's variant forces home and bit 2 forces kit 31. Otherwise the kit is the
    // copy's position, which Task_Init has already brought down to 0 or 31. The uniform asked for
    // is the saved team one, not the entry's.
    const int away = e != nullptr && (e->variant & 2) ? 0 : (w->style[0] == 1 ? 1 : 0);
    const int kit = e != nullptr && (e->variant & 4) ? 31 : p.position.get();
    w->preview.ReqReLoad(s32(p.player.get()), p.number.get(), team_uniform(), away, kit);
    place_preview();
}

// Slot 0 is the resting loop, 1 the flash to the left and 2 the flash to the right. The slots are
// ended first so that just one of them plays.
void arrows(int slot, u32 flags) {
    CUF_WORK* w = W();
    if (w->arrow == nullptr || !w->arrow->HasParts()) return;
    end_slots(w->arrow, 3);
    w->arrow->PlaySsa(slot, w->layer + 1, w->arrowX, w->arrowY, flags, nullptr);
}

// Left or right on either selection step: the next filled record of the copy.
void switch_player(int d) {
    CUF_WORK* w = W();
    // Team mode walks the copy sorted by back number. Player mode uses the same index on the saved
    // members below, which works only because Task_Init leaves the copy unsorted in that mode.
    int& idx = team_mode() ? w->previewIdx : w->playerIdx;
    int at = idx < 0 ? 0 : idx;
    // no record with a player: the preview stays where it is
    bool found = false;
    for (int k = 0; k < 16 && !found; k++) {
        // Adding 16 keeps the step left from going negative: from 0 it gives 15. Sixteen steps
        // come back to the start, so a lone player finds himself again.
        at = (at + d + 16) % 16;
        found = s32(w->team[at].player.get()) >= 1;
    }
    if (!found) return;
    idx = at;
    if (team_mode()) {
        match_setting.team[1].uniform = u8(team_away());
        reload_team_preview();
        // Input stays held until the reloaded actor is there. Player mode needs no reload, since
        // it moves the preview on to another actor.
        T()->Push(Task_ReloadWait, nullptr);
    } else {
        w->player = s32(g_Savedata_Usr.team.member[at].player.get());
        // The old actor is let go before the number changes, as the preview would otherwise
        // already point at the new one.
        w->preview.EndDrawActor(-1);
        w->preview.SetDrawActorNoFromChrID(w->player);
        place_preview();
        // The list depends on the player, because uniforms owned by one player are listed for him
        // alone; the cursor moves to what he wears.
        CreateUniformList();
        ChangeUfcIcon();
        set_help();
    }
    SNDSeSysCLICK(-1);
    arrows(d < 0 ? 1 : 2, kOnce);
}

bool arrow_flash() {
    const CSprAnim* a = W()->arrow;
    return a != nullptr && a->HasParts() && (!a->SlotEnded(1) || !a->SlotEnded(2));
}

}  // namespace

// ---- life cycle ----

void Init(short layer) {
    void* p = MEMAlloc(sizeof(CUF_WORK), 16, 2, 26);
    // Zeroing must come before the two placement constructions, or it would wipe what they set up.
    // The other fields start at 0 or null from it.
    std::memset(p, 0, sizeof(CUF_WORK));
    CUF_WORK* w = mpCufTccWork = static_cast<CUF_WORK*>(p);
    new (&w->task) cTASK;
    // The longest run, giving to all from the style window, puts five steps on top of the
    // selection step.
    w->task.Create(8);
    new (&w->preview) CClubroomDrawActor;
    w->flags |= F_ALIVE;
    w->layer = layer;
    w->layout = LOLoad(kLayout, &w->layoutRows);
    w->cutNum = TCLoad(kCuts, &w->cut, nullptr);
    w->menu = new_player(3, kMenuSet, kMenuFiles, 2);
    w->menuCb = new CLUBROOM_CUF_CB::MENU::CSetCallback;
    w->row[0] = new_player(4, kIconSet, kRowFiles, 3);
    for (int r = 0; r < kRows; r++) {
        // Only the first row loads files; the others are clones of it. The row number stored in
        // each callback tells it which visible entry to draw.
        if (r > 0) w->row[r] = w->row[0]->Clone();
        w->rowCb[r] = new CLUBROOM_CUF_CB::ICON::CSetCallback;
        w->rowCb[r]->row = r;
    }
    w->marker = new_player(1, 0, &kMarkerFile, 1);
    w->arrow = new_player(3, 0, kArrowFiles, 3);
    // The first window holds two style rows, the second a single one; Task_SubIn picks between
    // them by the entry's variant.
    for (int k = 0; k < 2; k++) w->subWin[k] = new_player(3, 0, kSubWinFiles[k], 3);
    w->subWinCb = new CLUBROOM_CUF_CB::SUBWIN::CSetCallback;
    w->subIcon[0] = new_player(4, 0, kSubIconFiles, 4);
    for (int k = 0; k < 4; k++) {
        if (k > 0) w->subIcon[k] = w->subIcon[0]->Clone();
        w->subIconCb[k] = new CLUBROOM_CUF_CB::SUBICON::CSetCallback;
    }
    w->popup = new cPopup;
    w->popup->alloc(1, kPopupLayer);
    w->popup->add_item(0, kLoadingText, 0);
    w->popup->set_drawcb(PopupLoadingCb);
    // the player arrows stand at layout entry 29
    const bool at = w->layout != nullptr && w->layoutRows > 29;
    w->arrowX = at ? w->layout[29].x.get() : 0;
    w->arrowY = at ? w->layout[29].y.get() : 0;
}

void PreExec() {
    CUF_WORK* w = W();
    for (CSprAnim* s : {w->menu, w->marker, w->arrow, w->subWin[0], w->subWin[1]}) SSATPageMapping(s);
    for (CSprAnim* s : w->row) SSATPageMapping(s);
    for (CSprAnim* s : w->subIcon) SSATPageMapping(s);
    // The menu player is left out here: it was loaded from its own set, while these take their
    // pages from the icon set.
    for (CSprAnim* s : {w->marker, w->arrow, w->subWin[0], w->subWin[1]}) SSASetTPage(s, kIconSet);
    for (CSprAnim* s : w->row) SSASetTPage(s, kIconSet);
    for (CSprAnim* s : w->subIcon) SSASetTPage(s, kIconSet);
}

int Exec() {
    CUF_WORK* w = W();
    if (w == nullptr || w->task.IsEmpty()) return 0;
    // The steps run before the players, so an animation started by a step advances in the same
    // frame. The loading popup runs only while its flag is set.
    w->task.Update();
    for (CSprAnim* s : {w->menu, w->marker, w->arrow, w->subWin[0], w->subWin[1]})
        if (s->HasParts()) s->Exec(32, 0);
    for (CSprAnim* s : w->row)
        if (s->HasParts()) s->Exec(32, 0);
    for (CSprAnim* s : w->subIcon)
        if (s->HasParts()) s->Exec(32, 0);
    if (w->flags & F_LOADING) w->popup->exec(0);
    return 1;
}

void Draw() {
    CUF_WORK* w = W();
    if (w == nullptr || w->task.IsEmpty()) return;
    for (CSprAnim* s : {w->menu, w->arrow, w->marker})
        if (s->HasParts()) s->Draw();
    for (CSprAnim* s : w->row)
        if (s->HasParts()) s->Draw();
    for (CSprAnim* s : w->subWin)
        if (s->HasParts()) s->Draw();
    for (CSprAnim* s : w->subIcon)
        if (s->HasParts()) s->Draw();
    if (w->flags & F_MASK) disp_bmask(w->layer + 4, 0x40000000, 136, 88, 288, 324);
    const CUF_LIST_ITEM* e = item_now();
    // Shown under the same condition on which Task_T_Select accepts the setting button: the cursor
    // is on the uniform the team has now.
    if (team_mode() && w->opened && e != nullptr && e->uniform == team_uniform()) {
        const STRUC_LAYOUT* l = w->layout != nullptr && w->layoutRows > 27 ? &w->layout[27] : nullptr;
        char text[160];
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 4), MESSGet(0, 26), MESSGet(1, HelpBar_UserText(2822, 0)));
        if (l != nullptr) disp_zen_ot(text, UtilityKit::PartTextX(l->x.get()), l->y.get(), 66, w->layer + 2);
    }
    if (w->flags & F_LOADING) w->popup->draw();
}

void Term() {
    CUF_WORK* w = W();
    if (w == nullptr) return;
    MEMFree(w->task.entries);
    for (CSprAnim* s : {w->menu, w->marker, w->arrow, w->subWin[0], w->subWin[1]}) delete s;
    for (CSprAnim* s : w->row) delete s;
    for (CSprAnim* s : w->subIcon) delete s;
    delete w->menuCb;
    delete w->subWinCb;
    for (auto* c : w->rowCb) delete c;
    for (auto* c : w->subIconCb) delete c;
    delete w->popup;
    w->flags &= ~F_ALIVE;
    // With the pointer null, the entry points, Exec and Draw return at once.
    mpCufTccWork = nullptr;
}

// ---- the list ----

int BackNumberCmp(const void* a, const void* b) {
    const auto* x = static_cast<const SV_TEAM_MEMBER*>(a);
    const auto* y = static_cast<const SV_TEAM_MEMBER*>(b);
    const u32 ia = x->player.get(), ib = y->player.get();
    if (ia == ib) return 0;
    // Empty records go to the end. The rest are ordered by back number, and equal numbers by
    // player id, so the order doesn't depend on how qsort treats ties.
    if (ia == 0 || ib == 0) return ia == 0 ? 1 : -1;
    const int na = MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(x->number.get());
    const int nb = MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(y->number.get());
    if (na != nb) return na < nb ? -1 : 1;
    return ia < ib ? -1 : 1;
}

void CreateUniformList() {
    CUF_WORK* w = W();
    // 1.-2.
    w->count = 0;
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM && w->count < kListMax; i++) {
        const MENU_TP_DATA::UniformData* d = MENU_TP_DATA::GetUniformData(i);
        if (d == nullptr) continue;
        // Owner -1 is listed in both modes. Owner 0 and the current player's own uniforms are
        // listed in player mode only.
        const bool listed = d->owner == -1 || (!team_mode() && (d->owner == 0 || d->owner == w->player));
        if (!listed) continue;
        CUF_LIST_ITEM& e = w->list[w->count++];
        e.owned = Savedata_ChkUniformFlagFromTeamID(d->team, 2) ? 1 : 0;
        // A uniform not owned keeps its row but shows message 4111 and emblem 58 in place of its
        // own.
        e.name = MESSGet(1, e.owned ? d->name : 4111);
        e.emblem = e.owned ? MENU_TP_DATA::GetUniformEmblemID(d) : 58;
        e.uniform = d->team;
        // Bit 0 allows giving to all, bit 1 means no home/away choice, and bit 2 no choice between
        // keeper and outfield. With bits 1 and 2 both set, the style window is skipped.
        e.variant = d->flags;
    }
    // 3.-4.
    w->visible = w->count < kRows ? w->count : kRows;
    const SV_TEAM_MEMBER* p = saved_player();
    w->current = team_mode() ? team_uniform() : (p != nullptr ? p->body.get() : -1);
    // 5.
    int s = -1;
    for (int i = 0; i < w->count && s < 0; i++)
        if (w->list[i].uniform == w->current) s = i;
    w->top = w->cursor = 0;
    if (s >= 6 && w->count >= 8) {
        // Puts the worn uniform on the sixth row unless the list ends first. Of 20 entries, entry
        // 10 gives top 5 and cursor 5; entry 19 gives top 13 and cursor 6.
        w->top = s - 5 < w->count - 7 ? s - 5 : w->count - 7;
        w->cursor = s - w->top;
    } else if (s >= 0) {
        w->cursor = s;
    }
    // 6.-7.
    if (!team_mode() && p != nullptr) {
        const s32 f = p->flags.get();
        // In the saved flags 0x4 is away and 0x2 the keeper's version; style[0] and style[1] hold
        // them in that order. Team mode keeps the style Task_Init set.
        w->style[0] = (f & 0x4) ? 1 : 0;
        w->style[1] = (f & 0x2) ? 1 : 0;
    }
    // The kept row is what cancelling the style window goes back to. The last uniform and style
    // record what the preview shows, so that SetModelReload can skip a needless reload.
    w->keepTop = w->top, w->keepRow = w->cursor;
    w->lastUniform = w->current;
    w->lastStyle[0] = w->style[0], w->lastStyle[1] = w->style[1];
}

void ChangeUfcIcon() {
    CUF_WORK* w = W();
    end_slots(w->marker, 1);
    const SV_TEAM_MEMBER* p = saved_player();
    const int current = team_mode() ? team_uniform() : (p != nullptr ? p->body.get() : -1);
    for (int n = 0; n < w->visible; n++) {
        const CUF_LIST_ITEM& e = w->list[w->top + n];
        end_slots(w->row[n], 4);
        // Slot 2 is the cursor's row, 1 a uniform owned or worn, 0 one not owned. Slot 3 is left
        // to Task_Decide.
        const int slot = n == w->cursor ? 2 : (e.uniform == current || e.owned) ? 1 : 0;
        play(w->row[n], slot, w->layer + 2, slot == 0 ? kOnce : kLoop, w->rowCb[n]);
        // The marker was ended above, so it stays off when the worn uniform has scrolled out of
        // view.
        if (e.uniform == current) play(w->marker, 0, w->layer + 3, kLoop, w->rowCb[n]);
    }
    for (int n = w->visible; n < kRows; n++) end_slots(w->row[n], 4);
}

bool MoveCursor(int d, bool fresh) {
    CUF_WORK* w = W();
    const int before = index_now();
    if (d < 0) {
        // Near the top the list scrolls under the cursor, which stays on the second row until top
        // reaches 0. Only a fresh press wraps to the last entry; a held button stops at the end.
        if (w->top > 0 && w->cursor < 2) w->top--;
        else if (w->cursor > 0) w->cursor--;
        else if (fresh) {
            if (team_mode()) {
                if (w->count < kRows) w->top = 0, w->cursor = w->count - 1;
                else w->top = w->count - kRows, w->cursor = kRows - 1;
            } else {
                w->top = w->count - kRows > 0 ? w->count - kRows : 0;
                w->cursor = w->visible - 1;
            }
        }
    } else {
        // Going down, the cursor waits on the sixth row while the list scrolls. With 20 entries it
        // scrolls until top is 13, and the next step takes the cursor to the seventh row, entry
        // 19.
        if (w->cursor >= 5 && w->top + w->cursor < w->count - 2) w->top++;
        else if (w->cursor < w->visible - 1) w->cursor++;
        else if (fresh) w->top = w->cursor = 0;
    }
    // With a single entry a wrap ends where it began, so there is no sound and no redraw.
    if (index_now() == before) return false;
    ChangeUfcIcon();
    set_help();
    SNDSeSysCLICK(-1);
    return true;
}

// Takes the uniform from the entry under the cursor but the style from the save data, so callers
// must write the home/away choice or the player's flags before calling it.
void SetModelReload() {
    CUF_WORK* w = W();
    const CUF_LIST_ITEM* e = item_now();
    if (e == nullptr) return;
    int id, number;
    bool away, keeper;
    if (team_mode()) {
        const SV_TEAM_MEMBER& p = w->team[w->previewIdx];
        id = w->player = s32(p.player.get());
        number = p.number.get();
        away = team_away() != 0;
        keeper = p.position.get() == 0;
    } else {
        const SV_TEAM_MEMBER* p = saved_player();
        if (p == nullptr) return;
        id = w->player;
        number = p->number.get();
        away = (p->flags.get() & 0x4) != 0;
        keeper = (p->flags.get() & 0x2) != 0;
    }
    // Nothing is requested when the preview already has this uniform and style.
    if (e->uniform == w->lastUniform && u8(away) == w->lastStyle[0] && u8(keeper) == w->lastStyle[1]) return;
    // The last argument is 0 for the keeper's version and 31 for the outfield one.
    w->preview.ReqReLoad(id, number, e->uniform, away ? 1 : 0, keeper ? 0 : 31);
    place_preview();
    w->lastUniform = e->uniform;
    w->lastStyle[0] = u8(away), w->lastStyle[1] = u8(keeper);
}

// ---- task steps ----

void Task_Init(int phase, void*) {
    CUF_WORK* w = W();
    // Waits for the room's actors before it touches the team, then does its work in one frame.
    if (phase != TASK_PHASE_EXEC || !actors_loaded()) return;
    // 1.-3.
    std::memcpy(w->team, g_Savedata_Usr.team.member, sizeof w->team);
    // Only the copy is sorted, never the save data. Player mode must keep the saved order because
    // its index serves both arrays.
    if (team_mode()) std::qsort(w->team, 16, sizeof(SV_TEAM_MEMBER), BackNumberCmp);
    for (SV_TEAM_MEMBER& m : w->team) {
        if (m.player.get() == 0) continue;
        const s32 pos = m.position.get();
        // Brings positions down to the two values the reload takes: 0 or 1000 becomes 0, others
        // become 31, and flag 0x1 forces 31.
        m.position = (m.flags.get() & 0x1) ? 31 : (pos == 0 || pos == 1000) ? 0 : 31;
    }
    // 4.
    w->previewIdx = w->playerIdx = -1;
    if (team_mode()) {
        // The first filled record that isn't a keeper is previewed; if there is none, record 0 is.
        w->previewIdx = 0;
        for (int i = 0; i < 16; i++)
            if (w->team[i].player.get() != 0 && w->team[i].position.get() != 0) {
                w->previewIdx = i;
                break;
            }
    } else {
        for (int i = 0; i < 16; i++)
            if (s32(g_Savedata_Usr.team.member[i].player.get()) == w->player) w->playerIdx = i;
    }
    // 5.
    w->style[0] = u8(team_away()), w->style[1] = 0;
    CreateUniformList();
    T()->Pop(false);
}

void Task_PreOpen(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        if (!team_mode()) {
            w->preview.SetDrawActorNoFromChrID(w->player);
            w->openPlayer = w->player;
        } else {
            // Remembers whose actor is borrowed for the preview, so that Task_Close can give him
            // his own outfit back.
            w->openPlayer = w->preview.GetActorChrID(0);
            w->preview.SetDrawActorNoFromChrID(w->openPlayer);
            if (w->preview.slot() < 0) w->preview.StartDrawActor(0);
            match_setting.team[1].uniform = u8(team_away());
            const SV_TEAM_MEMBER& p = w->team[w->previewIdx];
            const CUF_LIST_ITEM* e = item_now();
            const int away = e != nullptr && (e->variant & 2) ? 0 : (w->style[0] == 1 ? 1 : 0);
            const int kit = e != nullptr && (e->variant & 4) ? 31 : p.position.get();
            w->preview.ReqReLoad(s32(p.player.get()), p.number.get(), team_uniform(), away, kit);
            // Recorded by hand because this reload goes past SetModelReload, which compares
            // against these values.
            w->lastUniform = team_uniform();
            w->lastStyle[0] = u8(team_away() != 0), w->lastStyle[1] = u8(p.position.get() == 0);
            place_preview();
            w->preview.EndDrawActor(w->preview.slot());
        }
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (!team_mode()) {
        T()->Pop(false);
    } else if (w->preview.IsReLoaded(-1)) {
        w->preview.SetDraw(false, -1);
        T()->Pop(false);
    }
}

void Task_Open(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(w->tex[team_mode() ? 13 : 14], 0, 0);
        HelpBar_Start(help_text());
        end_slots(w->arrow, 3);
        play(w->menu, 0, w->layer + 1, kOnce, w->menuCb);
        ChangeUfcIcon();
        w->opened = 0;
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->menu, 0)) {
        end_slots(w->menu, 3);
        play(w->menu, 1, w->layer + 1, kLoop, w->menuCb);
        ChangeUfcIcon();
        T()->Pop(false);
        // The selection step takes this one's place on the stack, so nothing is left beneath it
        // when it closes.
        T()->Push(team_mode() ? Task_T_Select : Task_Select, nullptr);
    }
    if (phase == TASK_PHASE_END) w->opened = 1;
}

namespace {

void select_start(int phase) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        end_slots(w->menu, 3);
        play(w->menu, 1, w->layer + 1, kLoop, w->menuCb);
        ChangeUfcIcon();
        place_preview();
        arrows(0, kLoop);
        // Makes Task_T_Select pass over the input of its first ready frame.
        if (team_mode()) w->firstDelay = 1;
    }
    if (!team_mode() && (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME)) set_help();
}

// The common head of both selection steps: false while input waits.
bool select_ready() {
    CUF_WORK* w = W();
    if (!HelpBar_IsDisp()) HelpBar_Start(help_text());
    // Input waits until the help bar has reached its loop and the arrow flash has ended, so
    // players can't be switched faster than the arrows play.
    if (!HelpBar_IsDispLoop() || arrow_flash()) return false;
    // A flash ended the resting loop, so the loop is started again here.
    if (w->arrow != nullptr && w->arrow->HasParts() && w->arrow->SlotEnded(0)) arrows(0, kLoop);
    return true;
}

bool cursor_input(bool freshOnly) {
    // Up is tested first and just one direction is handled per frame. The second argument tells
    // MoveCursor whether this is a fresh press, which alone may wrap.
    if (freshOnly ? trg(kUp) : (trg(kUp) || rep(kUp))) return MoveCursor(-1, trg(kUp)), true;
    if (freshOnly ? trg(kDown) : (trg(kDown) || rep(kDown))) return MoveCursor(1, trg(kDown)), true;
    if (trg(kLeft) || rep(kLeft)) return switch_player(-1), true;
    if (trg(kRight) || rep(kRight)) return switch_player(1), true;
    return false;
}

void cancel_select() {
    SNDSeSysCANCEL(-1);
    end_slots(W()->arrow, 3);
    // The selection step is taken off before the closing step goes on, so the stack empties when
    // closing ends and Exec then returns 0.
    T()->Pop(true);
    T()->Push(Task_Close, nullptr);
}

}  // namespace

void Task_T_Select(int phase, void*) {
    CUF_WORK* w = W();
    select_start(phase);
    if (phase != TASK_PHASE_EXEC || !select_ready()) return;
    if (w->firstDelay) {
        w->firstDelay = 0;
        return;
    }
    const CUF_LIST_ITEM* e = item_now();
    if (IsButtonPushed_OK(0)) {
        if (e == nullptr || !e->owned) return;
        SNDSeSysOK(-1);
        end_slots(w->marker, 1);
        // Saved before the reload, which reads it back. The uniform itself is saved a step later,
        // when Task_Decide starts; that step lies on top and runs before the wait.
        set_team_away(w->style[0] == 1 ? 1 : 0);
        SetModelReload();
        T()->Push(Task_ReloadWait, nullptr);
        T()->Push(Task_Decide, nullptr);
        return;
    }
    if (IsButtonPushed_Setting(0)) {
        if (e == nullptr || e->uniform != team_uniform()) return;
        SNDSeSysOK(-1);
        // On the uniform the team already has, the setting button flips home and away: 0 becomes 1
        // and 1 becomes 0.
        w->style[0] ^= 1;
        set_team_away(w->style[0] == 1 ? 1 : 0);
        SetModelReload();
        T()->Push(Task_ReloadWait, nullptr);
        return;
    }
    if (IsButtonPushed_Cancel(0)) return cancel_select();
    cursor_input(false);
}

void Task_Select(int phase, void*) {
    CUF_WORK* w = W();
    select_start(phase);
    if (phase != TASK_PHASE_EXEC || !select_ready()) return;
    const CUF_LIST_ITEM* e = item_now();
    const bool ok = IsButtonPushed_OK(0), setting = IsButtonPushed_Setting(0);
    if ((ok || setting) && e != nullptr && e->owned && (ok || (e->variant & 1))) {
        SV_TEAM_MEMBER* p = saved_player();
        if (p == nullptr) return;
        // 1.-3.
        w->toAll = setting && !ok ? 1 : 0;
        w->current = e->uniform;
        const s32 f = p->flags.get();
        // Kept so that cancelling the style window can put the old style back, even though the
        // flags are changed just below.
        w->keepStyle[0] = (f & 0x4) ? 1 : 0, w->keepStyle[1] = (f & 0x2) ? 1 : 0;
        w->lastStyle[0] = w->style[0], w->lastStyle[1] = w->style[1];
        const bool other = e->uniform != p->body.get();
        // A different uniform starts at home and outfield: flags 0x7 become 0x1. This must precede
        // SetModelReload, which reads the flags.
        if (other) p->flags = f & ~0x6;
        SNDSeSysOK(-1);
        // No style to choose, so the uniform is decided at once without the window.
        if ((e->variant & 6) == 6) {
            // 4.
            end_slots(w->marker, 1);
            if (w->toAll) {
                const u8 plain[2] = {0, 0};
                SetAllModelReload(e->uniform, plain);
                w->keepTop = w->top, w->keepRow = w->cursor;
                // Pushed in reverse: the loading popup shows, the row plays its decision, the
                // reloads are waited for, and the popup goes.
                if (w->bulk) T()->Push(Task_HideLoading, nullptr);
                T()->Push(Task_ReloadWait, nullptr);
                T()->Push(Task_Decide, nullptr);
                if (w->bulk) T()->Push(Task_ShowLoading, nullptr);
            } else {
                SetModelReload();
                w->keepTop = w->top, w->keepRow = w->cursor;
                T()->Push(Task_ReloadWait, nullptr);
                T()->Push(Task_Decide, nullptr);
            }
        } else {
            // 5.
            SetModelReload();
            if (other) w->style[0] = w->style[1] = 0;
            T()->Push(Task_SubLoop, nullptr);
            T()->Push(Task_SubIn, nullptr);
        }
        return;
    }
    // A press on a uniform that can't be chosen ends here, with no sound and no cursor move.
    if (ok || setting) return;
    if (IsButtonPushed_Cancel(0)) return cancel_select();
    cursor_input(false);
}

void Task_Decide(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        const CUF_LIST_ITEM* e = item_now();
        if (e != nullptr) {
            if (team_mode()) g_Savedata_Usr.team.emblem = u16(e->uniform);
            else if (SV_TEAM_MEMBER* p = saved_player()) p->body = e->uniform;
        }
        // Called after the save so the rows are drawn for the new uniform. The marker and this row
        // are then ended to let the decide animation play alone; the marker returns when it stops.
        ChangeUfcIcon();
        end_slots(w->marker, 1);
        end_slots(w->row[w->cursor], 4);
        play(w->row[w->cursor], 3, w->layer + 2, kOnce, w->rowCb[w->cursor]);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->row[w->cursor], 3)) {
        ChangeUfcIcon();
        T()->Pop(false);
    }
}

void Task_ReloadWait(int phase, void*) {
    if (phase == TASK_PHASE_EXEC && actors_loaded()) T()->Pop(false);
}

void Task_Close(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        if (team_mode()) {
            // the player the preview borrowed, as the room had him; one from outside the saved
            // team comes back in his own team's uniform
            const SV_TEAM_MEMBER* s = nullptr;
            for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member)
                if (s32(m.player.get()) == w->openPlayer && w->openPlayer > 0) s = &m;
            if (s != nullptr) {
                const s32 f = s->flags.get();
                w->preview.ReqReLoad(w->openPlayer, s->number.get(), s->body.get(), (f & 0x4) ? 1 : 0, (f & 0x2) ? 0 : 31);
            } else if (w->openPlayer > 0) {
                w->preview.ReqReLoad(w->openPlayer, -1, -1, 0, 31);
            }
            w->preview.EndDrawActor(w->preview.slot());
        }
        w->preview.EndDrawActor(-1);
        TitleBar_Hide(false);
        HelpBar_Hide();
        end_slots(w->menu, 3);
        play(w->menu, 2, w->layer + 1, kOnceFree, w->menuCb);
        w->opened = 0;
    }
    // Waits for the reload as well as the animation, so the menu doesn't end while an actor is
    // still loading. The rows and marker are ended only now.
    if (phase == TASK_PHASE_EXEC && stopped(w->menu, 2) && actors_loaded()) {
        for (CSprAnim* r : w->row) end_slots(r, 4);
        end_slots(w->marker, 1);
        T()->Pop(false);
    }
}

// ---- the style window and giving to all ----

void SetSubIconAnime() {
    CUF_WORK* w = W();
    for (int r = 0; r < 2; r++) {
        const int style = w->subRow[r];
        for (int o = 0; o < 2; o++) {
            CSprAnim* s = w->subIcon[2 * r + o];
            end_slots(s, 4);
            if (style < 0) continue;
            // Slot 0 is the chosen option on the cursor's row, 2 the chosen option on the other
            // row, and 1 an option not chosen. Icon 2 * r + o belongs to row r: row 1, option 0 is
            // icon 2. A row of -1 shows nothing.
            if (o == w->style[style]) play(s, r == w->subCursor ? 0 : 2, w->layer + 6, r == w->subCursor ? kLoop : kOnce, w->subIconCb[2 * r + o]);
            else play(s, 1, w->layer + 6, kOnce, w->subIconCb[2 * r + o]);
        }
    }
}

void SetAllModelReload(int uniform, const u8* style) {
    CUF_WORK* w = W();
    ClubroomManager* m = ClubroomManager::getInstance();
    int reloads = 0;
    const int away = style[0] == 1 ? 1 : 0, kit = style[1] == 1 ? 0 : 31;
    for (SV_TEAM_MEMBER& p : g_Savedata_Usr.team.member) {
        const s32 id = s32(p.player.get());
        if (id < 1) continue;
        const s32 f = p.flags.get();
        // A player who already wears this uniform in this style isn't reloaded. From the style
        // window that includes the chosen player, whose record was written just before the call.
        const bool same = p.body.get() == uniform && ((f & 0x4) != 0) == (style[0] != 0) && ((f & 0x2) != 0) == (style[1] == 1);
        if (!same) {
            // The previewed player must be reloaded through the preview; the others go through
            // their room actor, hidden first. A player with no actor is only saved.
            if (id == w->preview.GetActorChrID(-1) && w->preview.slot() >= 0) {
                w->preview.ReqReLoad(id, p.number.get(), uniform, away, kit);
                place_preview();
                reloads++;
            } else if (ClubroomActor* a = m != nullptr ? m->getActorFromPlayerID(id) : nullptr) {
                a->setVisible(false);
                a->reqReLoad(id, p.number.get(), uniform, away, kit);
                reloads++;
            }
        }
        p.body = uniform;
        // Replaces the two style bits and keeps the rest: flags 0x1 with style away and outfield
        // become 0x5.
        p.flags = (f & ~0x6) | (style[0] != 0 ? 0x4 : 0) | (style[1] == 1 ? 0x2 : 0);
    }
    w->lastUniform = uniform;
    w->lastStyle[0] = w->style[0] = style[0];
    w->lastStyle[1] = w->style[1] = style[1];
    // Four or more reloads count as bulk, and the callers then put the loading popup around the
    // wait.
    w->bulk = reloads >= 4 ? 1 : 0;
}

namespace {
void write_style() {
    SV_TEAM_MEMBER* p = saved_player();
    const CUF_WORK* w = W();
    if (p != nullptr) p->flags = (p->flags.get() & ~0x6) | (w->style[0] != 0 ? 0x4 : 0) | (w->style[1] == 1 ? 0x2 : 0);
}
}  // namespace

void Task_SubIn(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        const CUF_LIST_ITEM* e = item_now();
        const u8 v = e != nullptr ? e->variant : 0;
        w->subCursor = 0;
        // Without a home/away choice the only row is style 1, keeper or outfield; without a keeper
        // choice it is style 0. Otherwise both rows show, style 1 on top.
        if (v & 2) w->subRow[0] = 1, w->subRow[1] = -1, w->subWinUsed = w->subWin[1];
        else if (v & 4) w->subRow[0] = 0, w->subRow[1] = -1, w->subWinUsed = w->subWin[1];
        else w->subRow[0] = 1, w->subRow[1] = 0, w->subWinUsed = w->subWin[0];
        // Set before the icons start, since their callbacks build the text from them. Icon 3 is
        // row 1, option 1.
        for (int k = 0; k < 4; k++) w->subIconCb[k]->style = w->subRow[k / 2], w->subIconCb[k]->option = k % 2;
        SetSubIconAnime();
        play(w->subWinUsed, 0, w->layer + 5, kOnce, w->subWinCb);
        w->flags |= F_MASK;
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->subWinUsed, 0) && actors_loaded()) {
        end_slots(w->subWinUsed, 3);
        play(w->subWinUsed, 1, w->layer + 5, kLoop, w->subWinCb);
        T()->Pop(false);
    }
}

void Task_SubLoop(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) HelpBar_SetTextID(2823);
    if (phase != TASK_PHASE_EXEC) return;
    const CUF_LIST_ITEM* e = item_now();
    SV_TEAM_MEMBER* p = saved_player();
    if (e == nullptr || p == nullptr) return;
    if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        end_slots(w->marker, 1);
        w->keepTop = w->top, w->keepRow = w->cursor;
        p->body = e->uniform;
        write_style();
        // The kept style must follow the choice, because Task_SubOut copies it back into style
        // when it ends.
        w->keepStyle[0] = w->lastStyle[0] = w->style[0];
        w->keepStyle[1] = w->lastStyle[1] = w->style[1];
        T()->Pop(true);
        if (w->toAll) {
            // Comes after the chosen player's record is written, and the preview already shows his
            // choice.
            SetAllModelReload(e->uniform, w->style);
            if (w->bulk) T()->Push(Task_HideLoading, nullptr);
            T()->Push(Task_ReloadWait, nullptr);
            T()->Push(Task_SubOut, nullptr);
            T()->Push(Task_Decide, nullptr);
            if (w->bulk) T()->Push(Task_ShowLoading, nullptr);
        } else {
            SetModelReload();
            T()->Push(Task_ReloadWait, nullptr);
            T()->Push(Task_SubOut, nullptr);
            T()->Push(Task_Decide, nullptr);
        }
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // The kept row is the one last decided, or the worn uniform the list opened on.
        const int keep = w->keepTop + w->keepRow;
        if (keep >= 0 && keep < w->count) p->body = w->list[keep].uniform;
        w->style[0] = w->keepStyle[0], w->style[1] = w->keepStyle[1];
        write_style();
        // the preview shows the committed uniform again
        const int top = w->top, row = w->cursor;
        // SetModelReload reads the entry under the cursor, so the cursor is moved to the kept row
        // for the call and then put back.
        w->top = w->keepTop, w->cursor = w->keepRow;
        SetModelReload();
        w->top = top, w->cursor = row;
        ChangeUfcIcon();
        T()->Pop(true);
        T()->Push(Task_ReloadWait, nullptr);
        T()->Push(Task_SubOut, nullptr);
        return;
    }
    // The other row may be -1 when the window has just one; then up and down do nothing.
    if ((trg(kUp) || trg(kDown)) && w->subRow[1 - w->subCursor] >= 0) {
        w->subCursor = 1 - w->subCursor;
        SNDSeSysCLICK(-1);
        SetSubIconAnime();
        return;
    }
    const int s = w->subRow[w->subCursor];
    const int want = trg(kLeft) ? 0 : trg(kRight) ? 1 : -1;
    if (s >= 0 && want >= 0 && w->style[s] != want) {
        w->style[s] = u8(want);
        SNDSeSysCLICK(-1);
        SetSubIconAnime();
        // Task_SubMove lies on top, so the style is written and the reload asked for before the
        // wait begins.
        T()->Push(Task_ReloadWait, nullptr);
        T()->Push(Task_SubMove, nullptr);
    }
}

void Task_SubMove(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    write_style();
    SetModelReload();
    T()->Pop(false);
}

void Task_SubOut(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        end_slots(w->subWinUsed, 3);
        play(w->subWinUsed, 2, w->layer + 5, kOnceFree, w->subWinCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->subWinUsed, 2)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        end_slots(w->subWinUsed, 3);
        for (CSprAnim* s : w->subIcon) end_slots(s, 4);
        w->subWinUsed = nullptr;
        // After a decision this is the new style, after a cancel the old one.
        w->style[0] = w->keepStyle[0], w->style[1] = w->keepStyle[1];
        ChangeUfcIcon();
        w->flags &= ~F_MASK;
    }
}

void Task_ShowLoading(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        SavingInfo_StartBall(852, 0, kPopupLayer, true);
        w->popup->open(0, 1088);
        w->flags |= F_LOADING;
    }
    // Pops at once but leaves F_LOADING set, so Exec and Draw keep the popup going until
    // Task_HideLoading clears it.
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_HideLoading(int phase, void*) {
    CUF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        SavingInfo_StopBall();
        HelpBar_Start(help_text());
        w->flags &= ~F_LOADING;
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void PopupLoadingCb(cPopup*, POPUP_ITEM* item, int index, int x, int y, int, int layer) {
    // Puts the ball by the end of the text: with x 100 and a text 300 wide it stands at 378.
    if (index == 0 && item != nullptr) SavingInfo_SetOffsetBall(x + item->nTextW - 22, y - 12, layer);
}

// ---- drawing ----

namespace {
const STRUC_LAYOUT* entry(int n) {
    const CUF_WORK* w = W();
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}
void lot(int n, int tex, int x, int y, int layer, f32 alpha = 1.0f) {
    // A layout entry that isn't there or a negative texture draws nothing, so callers needn't test
    // either.
    const STRUC_LAYOUT* l = entry(n);
    if (l == nullptr || tex < 0) return;
    PRIM_SPR p{};
    make_sprt_layout(l, &p, 0, x + l->x.get(), y + l->y.get(), alpha);
    p.tex = s16(tex);
    p.layer = s16(layer);
    klvSetSprt(&p);
}
}  // namespace

void DrawScrollBar(int x, int y, int layer) {
    const CUF_WORK* w = W();
    const STRUC_LAYOUT* e10 = entry(10);
    const STRUC_LAYOUT* e22 = entry(22);
    x = UtilityKit::PartTextX(x);  // the bar's pieces go without the sprite layer's move
    for (int n : {7, 8, 9}) lot(n, w->tex[7], x, y, layer);
    if (e10 == nullptr || e22 == nullptr) return;
    // Multiplies before dividing to keep the fraction: with a travel of 200 and 21 entries, entry
    // 5 moves the thumb 50 and the last one the full 200. A single entry would divide by zero, so
    // it stays at the top.
    const int move = w->count > 1 ? (e22->y.get() - e10->y.get()) * index_now() / (w->count - 1) : 0;
    lot(10, w->tex[7], x, y + move, layer);
}

void DrawStyle(int line, int x, int y, int layer, f32 alpha) {
    const CUF_WORK* w = W();
    const SV_TEAM_MEMBER* p = saved_player();
    int text;
    if (line == 0) {
        // the home/away line
        if (team_mode()) text = w->style[0] ? 2818 : 2817;
        else if (MENU_TP_DATA::IsUniformNoHomeAwayFromTeam(w->current) || p == nullptr) return;
        else text = (p->flags.get() & 0x4) ? 2818 : 2817;
    } else {
        if (team_mode() || p == nullptr || MENU_TP_DATA::IsUniformNoPositionFromTeam(w->current)) return;
        text = (p->flags.get() & 0x2) ? 2820 : 2819;
    }
    const STRUC_LAYOUT* e = entry(26);
    if (e == nullptr) return;
    // the plate's entries sit about the text's box
    x = UtilityKit::PartTextX(x);
    // Taking off entry 26's own position makes the plate's pieces line up with the text drawn at
    // x, y.
    for (int n = 25; n >= 1; n--) lot(n, w->tex[16], x - e->x.get(), y - e->y.get(), layer, alpha);
    // The alpha goes in the top byte: 1.0 gives 0x80808080 and 0.5 gives 0x40808080. The colour is
    // reset after the text so later texts don't inherit it.
    ZENSetCArgb(u32(128.0f * alpha) << 24 | 0x808080u);
    disp_zenRect_ot(MESSGet(1, text), x, y, e->dw.get(), 60, layer + 1);
    ZENResCArgb();
}

}  // namespace CLUBROOM_CUF_TASK

// ---- part callbacks ----

int CLUBROOM_CUF_CB::MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                          f32 alpha, PRIM_SPR* prim) {
    using namespace CLUBROOM_CUF_TASK;
    CUF_WORK* w = mpCufTccWork;
    if (ud == nullptr || w == nullptr) return 1;
    // Positions arrive in sixteenths: 1600 is 100 on the screen.
    const int px = int(x / 16), py = int(y / 16), layer = prim != nullptr ? prim->layer : w->layer;
    switch (ud->lRect[0]) {
    case 1: {
        const int r = ud->lRect[1];
        if (r < 0 || r >= kRows) return 1;
        // The offset goes to all four slots, so the row keeps its place in the menu whichever of
        // its animations plays.
        for (int s = 0; s < 4 && w->row[r]->HasParts(); s++) w->row[r]->SSA_SetOffset(s, px, py);
        const SV_TEAM_MEMBER* p = w->playerIdx >= 0 ? &g_Savedata_Usr.team.member[w->playerIdx] : nullptr;
        const int current = w->mode == 0 ? g_Savedata_Usr.team.emblem.get() : (p != nullptr ? p->body.get() : -1);
        // The visible test comes first, as rows past the end have no list entry to compare.
        if (r < w->visible && w->list[w->top + r].uniform == current && w->marker->HasParts())
            w->marker->SSA_SetOffset(0, px, py);
        return 1;
    }
    case 3: DrawScrollBar(px, py, layer); return 1;
    case 4: DrawStyle(1, px, py, layer, alpha); return 1;
    case 5: DrawStyle(0, px, py, layer, alpha); return 1;
    default: return 1;
    }
}

int CLUBROOM_CUF_CB::ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                          PRIM_SPR* prim) {
    using namespace CLUBROOM_CUF_TASK;
    CUF_WORK* w = mpCufTccWork;
    if (ud == nullptr || w == nullptr || row >= w->visible) return 1;
    const CUF_LIST_ITEM& e = w->list[w->top + row];
    const int px = UtilityKit::PartTextX(int(x / 16)), py = int(y / 16);
    const int layer = prim != nullptr ? prim->layer : w->layer;
    if (ud->lRect[0] == 0) {
        // Emblem numbers count from 1 and the cuts from 0, so emblem 58 takes cut 57; a number
        // outside the table draws no picture.
        if (e.emblem >= 1 && e.emblem - 1 < w->cutNum) {
            PRIM_SPR p{};
            p.col = 0x80808080u;
            p.pos[0][0] = s16(px), p.pos[0][1] = s16(py);
            p.pos[1][0] = w->cut[e.emblem - 1].w, p.pos[1][1] = w->cut[e.emblem - 1].h;
            // a rectangle: its texture coordinates as a rectangle too, so the picture stands upright
            p.tex = s16(w->tex[15]), p.layer = s16(layer);
            set_tcut_to_uv(&w->cut[e.emblem - 1], &p, 2);
            klvSetSprt(&p);
        }
        return 1;
    }
    if (ud->lRect[0] == 10) {
        char text[160];
        if (e.owned) std::snprintf(text, sizeof text, "%s", e.name);
        else std::snprintf(text, sizeof text, "%s%s", MESSGet(1, 4152), e.name);
        ZENSetCArgb(e.owned ? 0x80808080u : 0x80404040u);
        disp_zen_ot(text, px, py, 70, layer);
        ZENResCArgb();
        return 1;
    }
    return 0;
}

int CLUBROOM_CUF_CB::SUBWIN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                            PRIM_SPR* prim) {
    using namespace CLUBROOM_CUF_TASK;
    CUF_WORK* w = mpCufTccWork;
    if (ud == nullptr || w == nullptr) return 1;
    const int px = int(x / 16), py = int(y / 16);
    if (ud->lRect[0] == 1) {
        const int k = ud->lRect[1];
        // Each of the window's numbered parts carries one of the four icons, so the icons move
        // with the window's animation.
        if (k >= 0 && k < 4 && w->subIcon[k]->HasParts())
            for (int s = 0; s < 4; s++) w->subIcon[k]->SSA_SetOffset(s, px, py);
        return 1;
    }
    if (ud->lRect[0] == 0) {
        disp_zen_ot(MESSGet(1, 2821), UtilityKit::PartTextX(px), py, 75,
                    (prim != nullptr ? prim->layer : w->layer) + 1);
        return 1;
    }
    return 1;
}

int CLUBROOM_CUF_CB::SUBICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                             f32, PRIM_SPR* prim) {
    if (ud == nullptr) return 1;
    const int layer = prim != nullptr ? prim->layer : 3858;
    if (ud->lRect[0] == 0) {
        const int w = prim != nullptr && prim->pos[1][0] > 0 ? prim->pos[1][0] : 120;
        // Style and option select among four texts in a row: style 1, option 1 is 2820. The box is
        // centred on the part: at x 400 with the width 120 it starts at 340.
        disp_zenRect_ot(MESSGet(1, 2817 + 2 * style + option), UtilityKit::PartTextX(int(x / 16)) - w / 2, int(y / 16), w, 60,
                        layer + 1);
        return 1;
    }
    if (ud->lRect[0] == 1) {
        // the arrow toward the other option
        const bool show = ud->lRect[1] == 0 ? option == 1 : option == 0;
        if (!show || prim == nullptr) return 1;
        prim->layer = s16(layer + 1);
        return 0;
    }
    return 1;
}

// ---- entry points ----

void NSClubroomMenu::BstCufTask_Init(short layer) { CLUBROOM_CUF_TASK::Init(layer); }

// Needs Init to have run; without the work block nothing is loaded.
void NSClubroomMenu::BstCufTask_RegistLoad() {
    CLUBROOM_CUF_TASK::CUF_WORK* w = CLUBROOM_CUF_TASK::mpCufTccWork;
    if (w == nullptr) return;
    for (int i = 0; i < CLUBROOM_CUF_TASK::kTextures; i++)
        w->tex[i] = ChildMenu_TexSyncLoadEntry(CLUBROOM_CUF_TASK::kTexLabels[i], -1);
}

void NSClubroomMenu::BstCufTask_PreExec() {
    if (CLUBROOM_CUF_TASK::mpCufTccWork != nullptr) CLUBROOM_CUF_TASK::PreExec();
}

void NSClubroomMenu::BstCufTask_Start(int playerId, int mode) {
    CLUBROOM_CUF_TASK::CUF_WORK* w = CLUBROOM_CUF_TASK::mpCufTccWork;
    if (w == nullptr) return;
    // Steps left from an earlier opening are dropped. Mode and player are set before the pushes
    // because Task_Init builds the list from them, and the last step pushed runs first: init,
    // pre-open, open.
    w->task.Clear();
    w->mode = mode;
    w->player = playerId;
    w->task.Push(CLUBROOM_CUF_TASK::Task_Open, nullptr);
    w->task.Push(CLUBROOM_CUF_TASK::Task_PreOpen, nullptr);
    w->task.Push(CLUBROOM_CUF_TASK::Task_Init, nullptr);
    MenuCsrPointer_Show(0, false);
}

int NSClubroomMenu::BstCufTask_Exec() { return CLUBROOM_CUF_TASK::Exec(); }
void NSClubroomMenu::BstCufTask_Draw() { CLUBROOM_CUF_TASK::Draw(); }
void NSClubroomMenu::BstCufTask_Term() { CLUBROOM_CUF_TASK::Term(); }
