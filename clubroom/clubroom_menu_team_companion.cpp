// The team companions list: a private copy of the club team's members, sorted and scrolled; the
// screen only reads the save data.
#include "clubroom/clubroom_menu_team_companion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/debug.h"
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
#include "library/wii_thread.h"
#include "match/PlayerDef.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace CLUBROOM_TCC_TASK {

// The list's whole state, shared by the tasks, the drawing and the part callbacks. It is null
// before Init and after Term, and the public entry points and the callbacks test for that, while
// the task steps and helpers rely on it being set.
BstTccWork* mpBstTccWork = nullptr;

namespace {

constexpr int kMenuSet = 1030, kRowSet = 1033, kArrowSet = 1036;
constexpr s32 kMenuFiles[2] = {33221, 33222}, kRowFiles[2] = {33224, 33225}, kArrowFiles[2] = {33227, 33228};
constexpr s32 kTexLabels[kTextures] = {30117, 30275, 30279, 30661, 30662, 30663, 30276, 30505, 30506,
                                       30507, 30668, 30667, 30221, 30120, 30528, 30525, 30462};
constexpr int kLayout = 30223;
// kOnce plays are the ones the tasks wait on with stopped(); kLoop plays run until their slot is
// ended. kBack is kOnce with one more bit, used for leaving.
constexpr u32 kOnce = 0x50, kLoop = 0x48, kBack = 0x1050;
constexpr u32 kUp = 0x800, kDown = 0x400, kLeft = 0x100, kRight = 0x200;
// The last sort key of each page: six keys on the basic page, seven on the parameter page. These
// must agree with the tables in Comparator.
constexpr int kLastKey[2] = {5, 6};
constexpr int kHelp = 865;

BstTccWork* W() { return mpBstTccWork; }
cTASK* T() { return W()->task; }
// The masked flag is used directly as an index into key and kLastKey, so F_PAGE has to be the bit
// of value 1.
int page() { return W()->flags & F_PAGE; }

// Sprite data the disc holds: a set's first file, then the files after it.
void load_player(CSprAnim* s, int set, const s32 (&files)[2]) {
    s->SSA_alloc(3);
    const be<s32>* l = TEXListGet(set);
    // With no list or an empty one slot 0 stays unloaded; the helpers below test HasParts before
    // they touch a player.
    if (l != nullptr && l[0] > 0) SSALoadSet2(s, 0, set);
    for (int i = 0; i < 2; i++) SSALoadSub(s, i + 1, files[i]);
}

// An animation that is missing counts as finished, so a task waiting for it moves on instead of
// hanging.
bool stopped(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }

void end_slots(CSprAnim* s) {
    if (s == nullptr || !s->HasParts()) return;
    for (int i = 0; i < 3; i++) s->EndSsa(i);
}

void play(CSprAnim* s, int slot, int layer, int x, int y, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr && s->HasParts()) s->PlaySsa(slot, layer, x, y, flags, cb);
}

// A row player shows slot 0 (plain) or slot 1 (highlighted), looping.
void show_row(int row, int slot) {
    BstTccWork* w = W();
    // All slots are ended first, otherwise the plain and the highlighted row would run on top of
    // each other.
    end_slots(w->row[row]);
    play(w->row[row], slot, w->layer + 1, 0, 0, kLoop, w->rowCb[row]);
}

// The current user's pad: a fresh press, or a press or auto-repeat.
bool pad_trg(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_TRG); }
// The fresh press is included, so callers that must tell a press from a repeat ask pad_trg again.
bool pad_rep(u32 b) { return pad_trg(b) || UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_REP); }

// ---- the values a row shows and sorts by ----

s32 id_of(const void* p) { return s32(static_cast<const SV_TEAM_MEMBER*>(p)->player.get()); }
const SAVEDATA_PLAYER* rec(s32 id) { return Savedata_getPlayerData(id); }
int param(s32 id, int at) {
    const SAVEDATA_PLAYER* r = rec(id);
    // The parameter is the single byte at offset AT of the player's save record; a player without
    // a record reads as 0.
    return r != nullptr ? reinterpret_cast<const u8*>(r)[at] : 0;
}
// 0 good, 1 normal, 2 bad.
int condition(s32 id) {
    const SAVEDATA_PLAYER* r = rec(id);
    const u32 f = r != nullptr ? r->flag.get() : 0;
    // Bit 0 is tested first, so a record with both bits set (flag 3) counts as good. Neither bit,
    // or no record, is normal.
    return (f & 1) ? 0 : (f & 2) ? 2 : 1;
}
int awake(s32 id) {
    const SAVEDATA_PLAYER* r = rec(id);
    return r != nullptr ? r->awake_lv.get() : 0;
}
// 1000 goalkeeper, 1001 defender, 1002 midfielder, 1003 forward.
int position_kind(s32 id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    const int pos = d != nullptr ? d->position.get() : -1;
    // A player or position that is not known falls back to goalkeeper, so callers get a number
    // they can draw.
    if (app_wk.pos_tbl == nullptr || pos < 0 || pos >= app_wk.pos_num) return 1000;
    // Records are 28 bytes long with the kind as a big-endian word at offset 16: position 2 is
    // read from byte 72.
    return s32(get_be32(app_wk.pos_tbl + 28 * size_t(pos) + 16));
}
int element(s32 id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    return d != nullptr ? d->element.get() : 0;
}
int back_number(const void* p) {
    return MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(static_cast<const SV_TEAM_MEMBER*>(p)->number.get());
}

// Equal ids are equal and an empty entry goes last; else the order, else by reading.
template <class F> int ordered(const void* a, const void* b, F order, bool byName = true) {
    const s32 ia = id_of(a), ib = id_of(b);
    // Two empty entries both have id 0 and leave here as equal, which keeps the comparison
    // consistent for qsort.
    if (ia == ib) return 0;
    // Empties are settled before the order is asked, so they sink to the end even in the
    // descending sorts.
    if (ia == 0 || ib == 0) return ia == 0 ? 1 : -1;
    if (const int c = order(a, b)) return c;
    // Ties are broken by the reading of the name; without byName they stay equal and qsort may
    // leave them in either order.
    return byName ? NSClubroomMenu::CmpPlayer_SortID(ia, ib) : 0;
}
// Descending comparators use this with the two arguments exchanged.
int cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// The order calls everything equal, so the tie-break by reading does the whole sort.
int NameCmp(const void* a, const void* b) { return ordered(a, b, [](const void*, const void*) { return 0; }); }
int BackNumberCmp(const void* a, const void* b) {
    return ordered(a, b, [](const void* x, const void* y) { return cmp(back_number(x), back_number(y)); }, false);
}
int PositionCmp(const void* a, const void* b) {
    // goalkeeper, forward, midfielder, defender
    static constexpr int kRank[4] = {0, 3, 2, 1};
    auto r = [](const void* p) {
        // Kinds 1000 to 1003 become 0 to 3. A forward, 1003, gets rank 1 and follows the
        // goalkeeper's 0; a kind outside the table gets 4 and comes after the defenders.
        const int k = position_kind(id_of(p)) - 1000;
        return k >= 0 && k < 4 ? kRank[k] : 4;
    };
    return ordered(a, b, [&](const void* x, const void* y) { return cmp(r(x), r(y)); });
}
int ElementCmp(const void* a, const void* b) {
    return ordered(a, b, [](const void* x, const void* y) { return cmp(element(id_of(x)), element(id_of(y))); });
}
int StateCmp(const void* a, const void* b) {
    return ordered(a, b, [](const void* x, const void* y) { return cmp(condition(id_of(x)), condition(id_of(y))); });
}
int TpCmp(const void* a, const void* b) {
    // The arguments are exchanged, so the highest value comes first.
    return ordered(a, b, [](const void* x, const void* y) { return cmp(param(id_of(y), 8), param(id_of(x), 8)); });
}
int KakuseiCmp(const void* a, const void* b) {
    return ordered(a, b, [](const void* x, const void* y) { return cmp(awake(id_of(y)), awake(id_of(x))); });
}
template <int At> int RankCmp(const void* a, const void* b) {
    // Ranks are compared and not the raw values: two players whose values fall in the same rank
    // are ordered by reading. The higher rank number comes first.
    return ordered(a, b, [](const void* x, const void* y) {
        return cmp(MI_cnv_param2rank(param(id_of(y), At)), MI_cnv_param2rank(param(id_of(x), At)));
    });
}

// The parameter page's rank columns: kick, body, control, guard, speed, catch.
constexpr int kParamAt[6] = {10, 14, 18, 16, 20, 12};

}  // namespace

int (*Comparator(int pg, int key))(const void*, const void*) {
    static int (*const kBasic[6])(const void*, const void*) = {NameCmp, BackNumberCmp, PositionCmp,
                                                               ElementCmp, StateCmp, TpCmp};
    // Key 0 is the awakening level; keys 1 to 6 must keep the order of kParamAt, which draws the
    // columns, or a column would sort by another one's value.
    static int (*const kParam[7])(const void*, const void*) = {KakuseiCmp,     RankCmp<10>, RankCmp<14>, RankCmp<18>,
                                                               RankCmp<16>,    RankCmp<20>, RankCmp<12>};
    // A key outside the page gives null, and SortCharaList then leaves the list as it is.
    if (pg == 0) return key >= 0 && key < 6 ? kBasic[key] : nullptr;
    return key >= 0 && key < 7 ? kParam[key] : nullptr;
}

void SortCharaList(int key) {
    // All 16 entries are sorted, empty ones included. As empties go last, the filled rows are
    // always indices 0 to count - 1, and the cursor code depends on that.
    if (auto f = Comparator(page(), key)) std::qsort(W()->list, 16, sizeof(SV_TEAM_MEMBER), f);
}

void ChangeSort(int key) {
    const int last = kLastKey[page()];
    // The keys wrap at both ends: on the basic page -1 becomes 5 and 6 becomes 0.
    if (key < 0) key = last;
    if (key > last) key = 0;
    // Each page remembers its own key. Scroll and cursor are not touched, so after a sort the
    // highlight stays on its row and may show another player.
    W()->key[page()] = key;
    SortCharaList(key);
}

// ---- life cycle ----

void BstTccTask_Init(short layer) { Init(layer); }

void Init(short layer) {
    void* p = MEMAlloc(sizeof(BstTccWork), 16, 2, 26);
    if (p == nullptr) app_err_prt("CLUBROOM_TCC_TASK: no memory\n");
    // The block is raw memory and no constructor runs; the zeroes make every pointer null and
    // every flag clear.
    std::memset(p, 0, sizeof(BstTccWork));
    BstTccWork* w = mpBstTccWork = static_cast<BstTccWork*>(p);
    w->layer = layer;
    w->side = 1;
    w->task = new cTASK;
    w->task->Create(8);
    w->flags |= F_ALIVE;
    w->layout = LOLoad(kLayout, &w->layoutRows);
    w->menu = new CSprAnim;
    load_player(w->menu, kMenuSet, kMenuFiles);
    w->menuCb = new CLUBROOM_TCC_CB::MENU::CSetCallback;
    CSprAnim* first = new CSprAnim;
    load_player(first, kRowSet, kRowFiles);
    // The files are loaded once and the other rows are clones of row 0. Each row gets its own
    // callback, as that is how a part knows which row it is drawing.
    for (int r = 0; r < kRows; r++) {
        w->row[r] = r == 0 ? first : first->Clone();
        w->rowCb[r] = new CLUBROOM_TCC_CB::M_CHO::CSetCallback(r);
    }
    w->arrow = new CSprAnim;
    load_player(w->arrow, kArrowSet, kArrowFiles);
    // Off the screen until the menu animation's arrow part reports the real place through the
    // callback.
    w->arrowX = w->arrowY = -400;
}

void BstTccTask_RegistLoad() {
    BstTccWork* w = W();
    if (w == nullptr) return;
    // The index in kTexLabels is the index in tex, and the drawing code picks its pages by those
    // fixed indices; reordering the labels would swap pictures.
    for (int i = 0; i < kTextures; i++) w->tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabels[i], -1);
}

void BstTccTask_PreExec() {
    BstTccWork* w = W();
    if (w == nullptr) return;
    for (CSprAnim* s : {w->menu, w->arrow}) SSATPageMapping(s);
    for (CSprAnim* s : w->row) SSATPageMapping(s);
    w->scroll = w->cursor = 0;
    // The starting keys are back number on the basic page and awakening on the parameter page.
    w->key[0] = 1, w->key[1] = 0;
}

void BstTccTask_Start() {
    BstTccWork* w = W();
    if (w == nullptr) return;
    w->task->Clear();
    // The tasks form a stack and the last one pushed runs first: the faces are loaded, then
    // Task_Open is uncovered.
    w->task->Push(Task_Open, nullptr);
    w->task->Push(Task_ResLoad, nullptr);
    MenuCsrPointer_Show(0, false);
}

int BstTccTask_Exec() {
    BstTccWork* w = W();
    // An empty stack is the end of the screen. Task_Out pops the last task, and the call in the
    // following frame returns 0.
    if (w == nullptr || w->task->IsEmpty()) return 0;
    w->task->Update();
    for (CSprAnim* s : {w->arrow, w->menu})
        if (s->HasParts()) s->Exec(32, 0);
    for (CSprAnim* s : w->row)
        if (s->HasParts()) s->Exec(32, 0);
    return (w->flags & F_ALIVE) ? 1 : 0;
}

void BstTccTask_Draw() {
    BstTccWork* w = W();
    if (w == nullptr || w->task->IsEmpty()) return;
    if (w->flags & F_STATUS) ClubroomMenu::childMenuSub_StatusDraw();
    for (CSprAnim* s : {w->arrow, w->menu})
        if (s->HasParts()) s->Draw();
    for (CSprAnim* s : w->row)
        if (s->HasParts()) s->Draw();
}

void BstTccTask_Term() { Term(); }

void Term() {
    BstTccWork* w = W();
    if (w == nullptr) return;
    if (w->task != nullptr) {
        // The entry array is reached through the task, so it has to be released before the task is
        // deleted.
        MEMFree(w->task->entries);
        delete w->task;
    }
    delete w->menu;
    delete w->arrow;
    // Clones are players of their own, so every row is deleted, not just the first.
    for (CSprAnim* s : w->row) delete s;
    delete w->menuCb;
    for (auto* cb : w->rowCb) delete cb;
    w->flags &= ~F_ALIVE;
    // From here on the entry points find no work and do nothing.
    mpBstTccWork = nullptr;
}

void thTexLoad() {
    // Normally runs on the loader thread. The flag is cleared after the faces are in, and under
    // mutex 0, because the main thread polls it.
    TEXLoad_Face(W()->side);
    klvLockMutex(0);
    W()->loading = 0;
    klvUnlockMutex(0);
}

// ---- task steps ----

namespace {
bool loading() {
    klvLockMutex(0);
    const bool on = W()->loading != 0;
    klvUnlockMutex(0);
    return on;
}
void loader_entry(void*) { thTexLoad(); }
}  // namespace

void Task_ResLoad(int phase, void*) {
    BstTccWork* w = W();
    if (phase == TASK_PHASE_START) {
        klvLockMutex(0);
        w->loading = 0;
        klvUnlockMutex(0);
        // The definitions of side 1 are built from the save data before the faces load; the rows
        // later look their players up in them.
        MakePlyDefFromTeam(reinterpret_cast<const SV_TEAM_HEAD*>(&g_Savedata_Usr.team), w->side, 100, true);
        KLV_THREAD& t = app_wk.mchg_thread;
        // The thread is borrowed from the application, so its entry function is put aside and
        // restored once the load is over.
        w->savedEntry = t.entry;
        t.entry = loader_entry;
        t.arg = nullptr;
        // Without a stack or a thread the faces are loaded right here. The flag stays 0 and the
        // step ends at its next execution.
        if (t.stack == nullptr || !klvCreateThread(&t)) {
            t.entry = w->savedEntry;
            TEXLoad_Face(w->side);
            klvLockMutex(0);
            w->loading = 0;
            klvUnlockMutex(0);
        } else {
            klvLockMutex(0);
            // Set before the thread is resumed. The other way round a quick loader could clear the
            // flag first and this line would raise it for good, leaving the task waiting.
            w->loading = 1;
            klvUnlockMutex(0);
            klvResumeThread(&t);
        }
    }
    if (phase == TASK_PHASE_EXEC && !loading()) {
        app_wk.mchg_thread.entry = w->savedEntry != nullptr ? w->savedEntry : app_wk.mchg_thread.entry;
        T()->Pop(false);
    }
}

void Task_Open(int phase, void*) {
    BstTccWork* w = W();
    if (phase == TASK_PHASE_START) {
        // 1.
        if (!(w->flags & F_REOPEN)) {
            // Coming from the hub the members are copied afresh. Coming back from the status card
            // this block is skipped, so page, order, scroll and cursor are as the user left them.
            std::memcpy(w->list, g_Savedata_Usr.team.member, sizeof w->list);
            w->flags &= ~F_PAGE;
            w->key[0] = 1, w->key[1] = 0;
            // The sort looks at the page flag, so the page must be cleared before it.
            SortCharaList(1);
            w->count = 0;
            for (const SV_TEAM_MEMBER& m : w->list) w->count += s32(m.player.get()) > 0;
        }
        // 2.
        w->flags &= ~F_REOPEN;
        w->arrowX = w->arrowY = -400;
        // 3.-6.
        TitleBar_Start(w->tex[16], 0, 0);
        play(w->menu, 0, w->layer, 0, 0, kOnce, w->menuCb);
        // A turn of the arrow may have been left in slot 1 or 2; both are ended so that just the
        // resting arrow of slot 0 shows.
        if (w->arrow->HasParts()) {
            w->arrow->EndSsa(1);
            w->arrow->EndSsa(2);
        }
        play(w->arrow, 0, w->layer + 3, w->arrowX, w->arrowY, kOnce, w->menuCb);
        HelpBar_Start(kHelp);
        // 7.
        for (int r = 0; r < kRows; r++) show_row(r, 0);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->menu, 0)) {
        // Selection replaces this task and begins once the opening animation is over.
        T()->Pop(true);
        T()->Push(Task_Select, nullptr);
    }
}

void Task_Select(int phase, void*) {
    BstTccWork* w = W();
    if (phase == TASK_PHASE_START) {
        if (w->menu->HasParts()) w->menu->EndSsa(0);
        play(w->menu, 1, w->layer, 0, 0, kLoop, w->menuCb);
        show_row(w->cursor, 1);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Scroll is the list index of the top row, so scroll 3 with cursor 2 means entry 5.
    const int before = w->scroll + w->cursor, oldCursor = w->cursor;
    int& key = w->key[page()];
    // 1.-2.
    if (IsButtonPushed_OK(0)) {
        // an empty row opens nothing
        if (before >= w->count) return;
        SNDSeSysOK(-1);
        T()->Pop(true);
        T()->Push(Task_Decide, nullptr);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        T()->Pop(true);
        T()->Push(Task_Out, nullptr);
        return;
    }
    // 3.-4. (the cursor stays on filled rows and the scroll at 0 or more when fewer than five)
    const int last = w->count - 1;
    if (pad_rep(kUp)) {
        if (w->scroll > 0) {
            // While the list can still scroll the cursor stops at row 1, so one more entry stays
            // visible above it. At scroll 3 and cursor 2 the first step gives cursor 1, the next
            // gives scroll 2.
            if (w->cursor <= 1) w->scroll--;
            else w->cursor--;
        } else if (w->cursor > 0) {
            w->cursor--;
        } else if (pad_trg(kUp) && last >= 0) {
            w->cursor = last < 4 ? last : 4;
            w->scroll = last < 4 ? 0 : w->count - 5;
        }
    } else if (pad_rep(kDown)) {
        if (before >= last) {
            if (pad_trg(kDown)) w->scroll = w->cursor = 0;
        } else if (w->cursor < 3) {
            w->cursor++;
        } else if (w->scroll + w->cursor < w->count - 2) {
            w->scroll++;
        } else if (w->cursor < 4) {
            w->cursor++;
        }
    } else if (pad_rep(kLeft)) {
        // 5.
        if (key > 0 || pad_trg(kLeft)) {
            ChangeSort(key - 1);
            // Pushed on top without popping, so selection resumes by itself when the arrow has
            // turned.
            T()->Push(Task_SortL, nullptr);
        }
        return;
    } else if (pad_rep(kRight)) {
        // 6.
        if (key < kLastKey[page()] || pad_trg(kRight)) {
            ChangeSort(key + 1);
            T()->Push(Task_SortR, nullptr);
        }
        return;
    } else if (IsButtonPushed_Setting(0)) {
        // 7.
        SNDSeSysOK(-1);
        w->flags ^= F_PAGE;
        // The list is still in the other page's order, so the new page's remembered key is applied
        // at once.
        ChangeSort(w->key[page()]);
        return;
    }
    // The list index is compared, not the cursor alone, so a pure scroll counts as a move too. The
    // highlight is then restarted on the same row.
    if (w->scroll + w->cursor != before) {
        show_row(oldCursor, 0);
        show_row(w->cursor, 1);
        SNDSeSysCLICK(-1);
    }
}

namespace {
// The sort arrow plays its left (1) or right (2) turn on the anchor; the sort itself is done.
void sort_step(int phase, int slot) {
    BstTccWork* w = W();
    CSprAnim* a = w->arrow;
    if (phase == TASK_PHASE_START) {
        SNDSeSysCLICK(-1);
        if (a->HasParts())
            for (int s = 0; s < 3; s++)
                if (s != slot) a->EndSsa(s);
        play(a, slot, w->layer + 3, w->arrowX, w->arrowY, kOnce, w->menuCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(a, slot)) T()->Pop(false);
    // However the turn ended, the resting arrow is put back at the place the menu animation last
    // reported.
    if (phase == TASK_PHASE_END) {
        if (a->HasParts())
            for (int s = 1; s < 3; s++) a->EndSsa(s);
        play(a, 0, w->layer + 3, w->arrowX, w->arrowY, kOnce, w->menuCb);
    }
}
}  // namespace

void Task_SortL(int phase, void*) { sort_step(phase, 1); }
void Task_SortR(int phase, void*) { sort_step(phase, 2); }

void Task_Decide(int phase, void*) {
    BstTccWork* w = W();
    CSprAnim* r = w->row[w->cursor];
    if (phase == TASK_PHASE_START) {
        end_slots(r);
        play(r, 2, w->layer + 1, 0, 0, kOnce, w->rowCb[w->cursor]);
    }
    // The decision animation has to finish before the list closes.
    if (phase == TASK_PHASE_EXEC && stopped(r, 2)) {
        show_row(w->cursor, 1);
        T()->Pop(true);
        // Pushed in reverse: Task_Close runs first and clears the list away, then the status card
        // below it starts.
        T()->Push(Task_Status, nullptr);
        T()->Push(Task_Close, nullptr);
    }
}

namespace {
void close_step(int phase, int slot, u32 flags) {
    BstTccWork* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        // Slot 1 is the loop Task_Select left running; the closing animation takes its place.
        if (w->menu->HasParts()) w->menu->EndSsa(1);
        play(w->menu, slot, w->layer, 0, 0, flags, w->menuCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->menu, slot)) {
        if (w->menu->HasParts()) w->menu->EndSsa(slot);
        for (CSprAnim* r : w->row) end_slots(r);
        // the sort arrows belong to the list: left standing they would lie on the status card
        // (Task_Open plays them again)
        end_slots(w->arrow);
        T()->Pop(false);
    }
}
}  // namespace

void Task_Close(int phase, void*) { close_step(phase, 2, kOnce); }

void Task_Out(int phase, void*) {
    // Leaving uses the opening's slot 0 with the kBack flags, while the way to the status card has
    // the closing animation of slot 2.
    close_step(phase, 0, kBack);
    if (phase == TASK_PHASE_END) W()->key[0] = 1, W()->key[1] = 0;
}

void Task_Status(int phase, void*) {
    BstTccWork* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags |= F_STATUS;
        // Scroll and cursor have not moved since the decision, so they still point at the chosen
        // entry.
        ClubroomMenu::childMenuSub_StatusStart(s32(w->list[w->scroll + w->cursor].player.get()), 1);
    }
    if (phase == TASK_PHASE_EXEC && ClubroomMenu::childMenuSub_StatusExec() == 1) {
        // Tells Task_Open to keep the list as it stands instead of copying and sorting it again.
        w->flags |= F_REOPEN;
        T()->Pop(true);
        T()->Push(Task_Open, nullptr);
    }
    if (phase == TASK_PHASE_END) {
        ClubroomMenu::childMenuSub_StatusTerm();
        // Cleared together with the card's end, so the drawing does not reach for a card that has
        // been terminated.
        w->flags &= ~F_STATUS;
    }
}

// ---- drawing ----

namespace {

const STRUC_LAYOUT* entry(int n) {
    const BstTccWork* w = W();
    // An index outside the layout, or a layout that did not load, gives null, and the drawing
    // helpers skip the piece.
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}

// A row's piece at a layout place: moved on 4:3 like the row's faces and texts.
void lot(int n, int tex, int x, int y, int layer) {
    NSClubroomMenu::DrawLayoutSprt(entry(n), tex, UtilityKit::PartTextX(x), y, layer);
}

void text_in(const char* fmt, const char* s, int value, int n, int size, int x, int y, int layer) {
    const STRUC_LAYOUT* l = entry(n);
    if (l == nullptr) return;
    char text[96];
    // A null string selects the number, so the format must hold %s in the one case and %d in the
    // other. Longer texts are cut to the buffer.
    if (s != nullptr) std::snprintf(text, sizeof text, fmt, s);
    else std::snprintf(text, sizeof text, fmt, value);
    disp_zenRect_ot(text, x + l->x.get(), y + l->y.get(), l->dw.get(), size, layer);
}

const PLAYER_DEF* side_def(s32 id) {
    PLAYER_DEF* list = PlyDefSideList(W()->side);
    // Searched by id and not by index: the list on screen is sorted, while the definitions are a
    // separate array that the sort does not touch.
    for (int i = 0; list != nullptr && i < 16; i++)
        if (s32(list[i].ply_id.get()) == id) return &list[i];
    return nullptr;
}

void face_cut(int cut, int n, int page, int x, int y, int layer) {
    KLV_TEXCUT* c = match_gui_get_tcut_to_face(cut);
    const STRUC_LAYOUT* l = entry(n);
    if (c == nullptr || l == nullptr || page < 0) return;
    PRIM_SPR p{};
    p.col = 0x80808080u;
    p.pos[0][0] = s16(x + l->x.get()), p.pos[0][1] = s16(y + l->y.get());
    // The second corner holds width and height, not a position.
    p.pos[1][0] = l->dw.get(), p.pos[1][1] = l->dh.get();
    // a rectangle, so a rectangle of the page too (the four corners of MenuWork_SettingSprite go
    // round in a sprite player's order, which would lay the face on its side here)
    p.tex = s16(page);
    p.layer = s16(layer);
    set_uv_to_prm(&p, c->u, c->v, c->w, c->h, 2);
    klvSetSprt(&p);
}

}  // namespace

void DrawCharaParam(int row, int x, int y, int layer) {
    BstTccWork* w = W();
    const int i = w->scroll + row;
    if (i < 0 || i >= 16) return;
    const s32 id = s32(w->list[i].player.get());
    // 1.
    const PLAYER_DEF* d = id > 0 ? side_def(id) : nullptr;
    // An empty row, or a player without a definition, draws nothing at all.
    if (d == nullptr) return;
    // 2.
    const int fx = UtilityKit::PartTextX(x);  // the faces go without the sprite layer's move
    face_cut(6, 35, d->serial.get(), fx, y, layer + 1);
    face_cut(4, 36, d->serial.get(), fx, y, layer + 2);
    const int icons = w->tex[11], frames = w->tex[14];
    if (!(w->flags & F_PAGE)) {
        // 3.
        text_in("#Q10#I1#W%s", NSClubroomMenu::PlayerReading(id), 0, 47, 72, x, y, layer + 1);
        text_in("#Q10#I1#W#j%d", nullptr, MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(w->list[i].number.get()), 48, 75, x, y,
                layer + 1);
        text_in("#Q10#I1#W#j%d", nullptr, param(id, 8), 49, 75, x, y, layer + 1);
        // Kinds 1000 to 1003 land on layout entries 50 to 53: a midfielder, 1002, uses 52.
        lot(position_kind(id) - 950, icons, x, y, layer + 1);
        lot(54 + element(id), icons, x, y, layer + 1);
        static constexpr int kCondition[3] = {60, 59, 58};
        // The icons lie in the opposite order to the condition values: good (0) is entry 60, bad
        // (2) is entry 58.
        lot(kCondition[condition(id)], icons, x, y, layer + 1);
        for (int n = 46; n >= 37; n--) lot(n, frames, x, y, layer + 1);
        return;
    }
    // 4.
    const int m = GetAwakeMaxLV(id), base = m >= 3 ? 79 : 75;
    for (int k = 0; k < m; k++) {
        // For a maximum of 3 and a level of 2 the reached marks are 82 and 83, and the plain ones
        // 79 to 81 are drawn in any case.
        if (k < awake(id)) lot(base + m + k, icons, x, y, layer + 1);
        lot(base + k, icons, x, y, layer + 1);
    }
    for (int k = 0; k < 6; k++) {
        // Two entries make one icon: 85 + k gives the column's place and 194 + rank the picture,
        // whose own offset is added to that place.
        const STRUC_LAYOUT* at = entry(85 + k);
        if (at == nullptr) continue;
        const STRUC_LAYOUT* icon = entry(194 + MI_cnv_param2rank(param(id, kParamAt[k])));
        if (icon == nullptr) continue;
        PRIM_SPR p{};
        make_sprt_layout(icon, &p, 0, UtilityKit::PartTextX(x + at->x.get()), y + at->y.get(), 1.0f);
        p.tex = s16(icons);
        p.layer = s16(layer + 1);
        klvSetSprt(&p);
    }
    for (int n = 74; n >= 61; n--) lot(n, frames, x, y, layer + 1);
}

void DrawSortItem(int x, int y, int layer) {
    const BstTccWork* w = W();
    const int pg = page(), key = w->key[pg];
    if (pg == 0) {
        for (int n = 115; n <= 120; n++) lot(n, w->tex[12], x, y, layer + 1);
        for (int k = 0; k <= 5; k++) {
            // Each key has two pieces, in a plain set from 91 and a selected set from 103. For key
            // 1 selected, k = 1 draws 105 and 106, while k = 2 stays plain with 95 and 96.
            const int at = k == key ? 103 : 91;
            lot(at + 2 * k, w->tex[14], x, y, layer + 1);
            lot(at + 1 + 2 * k, w->tex[14], x, y, layer + 1);
        }
        return;
    }
    for (int n = 154; n <= 160; n++) lot(n, w->tex[12], x, y, layer + 1);
    for (int k = 0; k <= 6; k++) {
        // The same scheme with seven keys: plain pieces 123 to 136, selected ones 139 to 152.
        const int at = k == key ? 139 : 123;
        lot(at + 2 * k, w->tex[14], x, y, layer + 1);
        lot(at + 1 + 2 * k, w->tex[14], x, y, layer + 1);
    }
}

void DrawScrollBar(int x, int y, int layer) {
    const BstTccWork* w = W();
    const STRUC_LAYOUT* e0 = entry(0);
    const STRUC_LAYOUT* knob = entry(3);
    const STRUC_LAYOUT* end = entry(201);
    // Five entries or fewer fit on the screen and need no bar. The test also keeps the divisor
    // below from being zero.
    if (w->count <= 5 || e0 == nullptr || knob == nullptr || end == nullptr) return;
    // Shifts the whole group so that entry 0 lies exactly at the part's position.
    const int dx = x - e0->x.get(), dy = y - e0->y.get();
    // The knob follows the selected entry, not the scroll: with 16 players entry 5 puts it 5/15 of
    // the way, and entry 15 brings it to the height of layout entry 201.
    const int move = int(f32(end->y.get() - knob->y.get()) / f32(w->count - 1) * f32(w->scroll + w->cursor));
    lot(3, w->tex[13], dx, dy + move, layer + 1);
    for (int n : {0, 1, 2}) lot(n, w->tex[13], dx, dy, layer + 1);
}

}  // namespace CLUBROOM_TCC_TASK

// ---- part callbacks ----

int CLUBROOM_TCC_CB::MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                          PRIM_SPR* prim) {
    using namespace CLUBROOM_TCC_TASK;
    BstTccWork* w = mpBstTccWork;
    if (ud == nullptr || w == nullptr) return 1;
    // The animation passes positions in sixteenths of a pixel.
    const int px = int(x / 16), py = int(y / 16), layer = prim != nullptr ? prim->layer : w->layer;
    switch (ud->lRect[0]) {
    case 1: {
        // The rows hang on parts of the menu animation: each frame the part hands its place to all
        // three slots of its row, so a row moves with the menu whichever slot is playing.
        const int r = ud->lRect[1];
        if (r >= 0 && r < kRows && w->row[r]->HasParts())
            for (int s = 0; s < 3; s++) w->row[r]->SSA_SetOffset(s, px, py);
        return 1;
    }
    case 2: DrawSortItem(px, py, layer); return 0;
    case 3: DrawScrollBar(px, py, layer); return 1;
    case 4:
        if (w->arrow->HasParts())
            for (int s = 0; s < 3; s++) w->arrow->SSA_SetOffset(s, px, py);
        // Kept as well as applied, because the arrow's later plays start from this anchor.
        w->arrowX = px, w->arrowY = py;
        return 1;
    default: return 1;
    }
}

int CLUBROOM_TCC_CB::M_CHO::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                           PRIM_SPR* prim) {
    // Just parts of kind 1 carry the player's data; the row number comes from the callback object,
    // since all rows share the same animation.
    if (ud != nullptr && ud->lRect[0] == 1 && CLUBROOM_TCC_TASK::mpBstTccWork != nullptr)
        CLUBROOM_TCC_TASK::DrawCharaParam(row, int(x / 16), int(y / 16),
                                          prim != nullptr ? prim->layer : CLUBROOM_TCC_TASK::mpBstTccWork->layer);
    return 1;
}

void NSClubroomMenu::DrawLayoutSprt(const STRUC_LAYOUT* l, int tex, int x, int y, int layer, u32 col) {
    // Accepting null here lets callers pass a layout lookup straight in without testing it.
    if (l == nullptr || tex < 0) return;
    PRIM_SPR p{};
    make_sprt_layout(l, &p, 0, x + l->x.get(), y + l->y.get(), 1.0f);
    p.tex = s16(tex);
    p.layer = s16(layer);
    if (col != 0) p.col = col;
    klvSetSprt(&p);
}
