// The coach and manager choice: the candidate lists as rows of face plates, the pick applied to the
// hub at once.
#include "menu/MenuSelectSupporter.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the sub-menu in which one user picks a side's coach and manager from two rows of face
// plates. Init builds a single shared work block that the other functions reach through this
// pointer; Term frees it and clears the pointer. MainTask loads the faces, fills the plates and
// runs a small stack of steps: slide in, wait for the help bar, take input, slide out. Drawing
// also stores each plate's hit rectangle, and the input step tests the pointer against those. A
// pick goes to the match setting hub at once, and cancelling undoes none.
MenuSelectSupporter_MENU* gpSKWork = nullptr;

namespace {

constexpr int kLayout = 30519;
constexpr int kOt = 3859;
constexpr int kMaskOt = 3855;
constexpr int kHelp = 803;
constexpr int kRollover = 3857;
constexpr int kCoachList = 246, kManagerList = 256;
// Neither count may exceed CAND_MAX (9), the size of the candidate array in each group.
constexpr int kCandCount[2] = {9, 8};
constexpr int kCurFace[2] = {12, 33}, kCurFrame[2] = {13, 34};
// First layout row of each group's run, with the candidate index added: coach faces use rows 14 to
// 22 and frames 23 to 31, manager faces 35 to 42 and frames 44 to 51.
constexpr int kCandFace[2] = {14, 35}, kCandFrame[2] = {23, 44};
constexpr int kSlideFrames = 12;
constexpr int kSet = 770, kFileLoop = 32962, kFileOut = 32961;
constexpr int kSsaOt = 3856;
// Where the two rows stand (the row origins).
constexpr int kRowX = 90, kRowY[2] = {150, 300};
constexpr int kCaption[2] = {233, 234};

// Bounds-checked row lookup: a missing table or a row outside it gives null, so callers can fall
// back to default positions.
const STRUC_LAYOUT* entry(const STRUC_LAYOUT* l, u32 rows, int n) { return l != nullptr && n >= 0 && u32(n) < rows ? &l[n] : nullptr; }

// The definition's serial field doubles as the page its face texture sits in; a missing definition
// or a value of zero or less means no page.
int face_page_of(int id) {
    const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
    return d != nullptr && s32(d->serial) > 0 ? s32(d->serial) : 0;
}

// A plain rectangle placed as the plates are: on the screen as it is, not shifted for the wide
// layout (a wide-laid mask lands 106 pixels left of its plate on a 4:3 screen).
void plate_rect(int ot, u32 col, int x, int y, int w, int h) {
    PRIM_SPR p{};
    p.col = col;
    p.attr = SPR_SEMI1 | SPR_SUBPIXEL;
    p.tex = -1;
    p.layer = s16(ot);
    // Positions and sizes are in sixteenths of a pixel and must fit 16 bits, so x = 90 is stored
    // as 1440 and anything past 2047 would wrap.
    p.pos[0][0] = s16(x * 16);
    p.pos[0][1] = s16(y * 16);
    p.pos[1][0] = s16(w * 16);
    p.pos[1][1] = s16(h * 16);
    klvSetSprt(&p);
}

// Pushes the steps from last to first, so the first one listed ends on top of the stack and runs
// first.
void run(cTASK* t, void* w, std::initializer_list<TASK_STEP> steps) {
    const TASK_STEP* s = steps.end();
    while (s != steps.begin()) t->Push(*--s, w);
}

}  // namespace

// Coach indexes 0 to 8 read parameters 246 to 254 and manager indexes 0 to 7 read 256 to 263;
// anything outside gives 0.
int MenuSelectSupporter_GetCandidate(int group, int index) {
    if (group < 0 || group > 1 || index < 0 || index >= kCandCount[group]) return 0;
    return GameParam((group == 0 ? kCoachList : kManagerList) + index);
}

bool MenuSelectSupporter_IsEnable(int side, int id) {
    const int mode = match_setting.game_mode;
    const bool saved = mode >= 0 && mode <= 2 && match_setting.team[side].saved_team == 1;
    if (IsRoom() || saved) return Savedata_IsEnableSupporter(id);
    return true;
}

// ---- cSupporterInfo ----

cSupporterInfo::cSupporterInfo(int s) {
    // Clearing has to come before the plates are allocated, or it would wipe their pointers. It
    // also leaves every face page at 0 and unowned, which LoadFaces and FreeFaces rely on.
    std::memset(static_cast<void*>(current), 0, sizeof current);
    std::memset(static_cast<void*>(group), 0, sizeof group);
    side = s;
    for (CURRENT& c : current) c.prim = new MenuCmnTeamMember_PrimPlayerPrim{};
    // All nine slots of both groups get a plate, though managers use only eight; the destructor
    // walks the same full arrays.
    for (GROUP& g : group)
        for (CAND& c : g.cand) c.prim = new MenuCmnTeamMember_PrimPlayerPrim{};
}

cSupporterInfo::~cSupporterInfo() {
    FreeFaces();
    for (CURRENT& c : current) delete c.prim;
    for (GROUP& g : group)
        for (CAND& c : g.cand) delete c.prim;
}

void cSupporterInfo::LoadFaces() {
    for (int g = 0; g < 2; g++) {
        for (int j = 0; j < kCandCount[g]; j++) {
            CAND& c = group[g].cand[j];
            PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(MenuSelectSupporter_GetCandidate(g, j));
            // A candidate that already has a page is skipped, so entering the menu again does not
            // load his face twice.
            if (d == nullptr || d->face_tex <= 0 || c.facePage > 0) continue;
            int page = TEXGetTPageToFlab(d->face_tex);
            // A face already in a page is borrowed; only one loaded here is marked as owned, and
            // FreeFaces gives back owned pages alone.
            c.ownPage = page < 1;
            if (c.ownPage) page = MenuTEXLoad_Alloc(d->face_tex);
            c.facePage = page > 0 ? page : 0;
            // the pick's face page is read from the character's record
            if (c.facePage > 0 && s32(d->serial) <= 0) d->serial = c.facePage;
        }
    }
}

void cSupporterInfo::FreeFaces() {
    for (GROUP& g : group) {
        for (CAND& c : g.cand) {
            if (c.ownPage && c.facePage > 0) {
                PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(c.id);
                // The record's page is cleared only if it still names the page about to be freed,
                // so a page set there by someone else survives.
                if (d != nullptr && s32(d->serial) == c.facePage) d->serial = 0;
                TEXFree(c.facePage);
            }
            c.facePage = 0;
            c.ownPage = false;
        }
    }
}

// Rebuilds the current pair and both candidate lists from the match setting and the layout. Face
// pages should be loaded beforehand, because they are written into the plates here.
void cSupporterInfo::Setup(int ot, STRUC_LAYOUT* layout) {
    const u32 rows = gpSKWork != nullptr ? gpSKWork->layoutRows : (layout != nullptr ? 64 : 0);
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    for (int k = 0; k < 2; k++) {
        CURRENT& c = current[k];
        c.id = k == 0 ? t.coach_id : t.manager_id;
        c.ot = ot;
        const STRUC_LAYOUT* f = entry(layout, rows, kCurFace[k]);
        const STRUC_LAYOUT* fr = entry(layout, rows, kCurFrame[k]);
        c.faceX = f != nullptr ? s16(f->x) : 0, c.faceY = f != nullptr ? s16(f->y) : 0;
        c.frameX = fr != nullptr ? s16(fr->x) : 0, c.frameY = fr != nullptr ? s16(fr->y) : 0;
        const int page = c.id > 0 ? face_page_of(c.id) : 0;
        MenuCmnTeamMember_SetPrimSupporter(k, ot, page, c.frameX, c.frameY, nullptr, nullptr, c.prim);
    }
    for (int g = 0; g < 2; g++) {
        group[g].candCount = kCandCount[g];
        for (int j = 0; j < kCandCount[g]; j++) {
            CAND& c = group[g].cand[j];
            c.id = MenuSelectSupporter_GetCandidate(g, j);
            c.selected = c.id == current[g].id ? 1 : 0;
            c.enabled = MenuSelectSupporter_IsEnable(side, c.id) ? 1 : 0;
            const STRUC_LAYOUT* f = entry(layout, rows, kCandFace[g] + j);
            const STRUC_LAYOUT* fr = entry(layout, rows, kCandFrame[g] + j);
            c.faceX = f != nullptr ? s16(f->x) : 0, c.faceY = f != nullptr ? s16(f->y) : 0;
            // Without a layout row the plates are spaced 70 pixels apart from 80, so candidate 3
            // stands at x = 290.
            c.frameX = fr != nullptr ? s16(fr->x) : 80 + 70 * j, c.frameY = fr != nullptr ? s16(fr->y) : 0;
            // An empty rectangle (x1 below x0) keeps the candidate from being hit until RenderPrim
            // has drawn him and stored a real one.
            c.hit[0] = 0, c.hit[2] = -1;
            MakePrimList(g, j, ot);
        }
    }
}

// Falls back to the page in the character's record when LoadFaces left none, then builds the plate
// at its layout position, without the row origin.
void cSupporterInfo::MakePrimList(int g, int index, int ot) {
    CAND& c = group[g].cand[index];
    if (c.facePage <= 0) c.facePage = face_page_of(c.id);
    MenuCmnTeamMember_SetPrimSupporter(g, ot, c.facePage, c.frameX, c.frameY, nullptr, nullptr, c.prim);
}

void cSupporterInfo::RenderPrim(int g, int x, int y) {
    CURRENT& cur = current[g];
    // The offset goes on a copy, so the stored plate keeps its layout position and repeated draws
    // do not make it drift.
    MenuCmnTeamMember_PrimPlayerPrim p = *cur.prim;
    p.x += x, p.y += y;
    MenuCmnTeamMember_RenderPrimSupporter(&p, -1, false);
    for (int j = 0; j < group[g].candCount; j++) {
        CAND& c = group[g].cand[j];
        MenuCmnTeamMember_PrimPlayerPrim q = *c.prim;
        q.x += x, q.y += y;
        if (c.enabled) {
            MenuCmnTeamMember_RenderPrimSupporter(&q, -1, false);
            // Taken from the position just drawn, so the hit area follows the row as it slides. A
            // plate at x = 100 is hit from 100 to 156, both ends included.
            c.hit[0] = q.x, c.hit[1] = q.y, c.hit[2] = q.x + 56, c.hit[3] = q.y + 56;
        } else {
            // a locked candidate: an empty plate, never taken
            plate_rect(q.ot, 0x28000000u, q.x, q.y, 56, 56);
            c.hit[0] = 0, c.hit[2] = -1;
            // A locked candidate loses the mark even if he is the side's current one, so no
            // highlight is drawn for him.
            c.selected = 0;
        }
        // the pick's highlight base in the first user's colour
        if (c.selected) plate_rect(q.ot - 2, 0x80FF5030u, q.x - 4, q.y - 4, 64, 64);
    }
}

// Works on the rectangles of the latest draw; where plates overlap, the lowest index wins.
int cSupporterInfo::HitTest(int g, int x, int y) const {
    for (int j = 0; j < group[g].candCount; j++) {
        const CAND& c = group[g].cand[j];
        if (c.hit[2] >= c.hit[0] && x >= c.hit[0] && x <= c.hit[2] && y >= c.hit[1] && y <= c.hit[3]) return j;
    }
    return -1;
}

// ---- The sub-menu ----

namespace {

MenuSelectSupporter_MENU* W() { return gpSKWork; }

void selectsupporter_Out(int phase, void*);

// Slots 0, 1 and 2 are the way in, the loop and the way out. All three are ended first so that
// just one plays; without sprites this does nothing.
void play(MenuSelectSupporter_MENU* w, int slot) {
    if (w->ssa == nullptr) return;
    for (int s = 0; s < 3; s++) w->ssa->EndSsa(s);
    w->ssa->PlaySsa(slot, kSsaOt, 0, 0, SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), w->cb);
}

// With sprites the slot itself tells when it has finished; the plain rows count 12 frames on the
// timer instead.
bool played(const MenuSelectSupporter_MENU* w, int slot) {
    return w->ssa != nullptr ? w->ssa->SlotEnded(slot) : w->timer >= kSlideFrames;
}

void selectsupporter_Start(int phase, void*) {
    MenuSelectSupporter_MENU* w = W();
    if (phase == TASK_PHASE_START) {
        w->timer = 0;
        play(w, 0);
    }
    // The comma expression advances the timer before testing it, so the plain slide ends on the
    // twelfth frame.
    if (phase == TASK_PHASE_EXEC && (++w->timer, played(w, 0))) w->task->Pop(false);
    if (phase == TASK_PHASE_END) play(w, 1);
}

// Holds input back until the help bar has either settled into its loop or is not displayed at all.
void selectsupporter_TopLoop(int phase, void*) {
    MenuSelectSupporter_MENU* w = W();
    if (phase == TASK_PHASE_START) HelpBar_Start(kHelp);
    if (phase == TASK_PHASE_EXEC && (!HelpBar_IsDisp() || HelpBar_IsDispLoop())) w->task->Pop(false);
}

void pick(int g, int j) {
    MenuSelectSupporter_MENU* w = W();
    cSupporterInfo* info = w->info;
    cSupporterInfo::CAND& c = info->group[g].cand[j];
    // Choosing the current one again stops here, with no sound and no call to the hub.
    if (c.id == info->current[g].id) return;
    info->current[g].id = c.id;
    for (int k = 0; k < info->group[g].candCount; k++) info->group[g].cand[k].selected = k == j ? 1 : 0;
    // The current plate was built in Setup, so its face is swapped by hand here; -1 stands for no
    // page.
    info->current[g].prim->facePage = c.facePage > 0 ? c.facePage : -1;
    if (g == 0) MenuTeamSettingS_SetKantoku(c.id);
    else MenuTeamSettingS_SetManager(c.id);
    SNDSeSysOK(-1);
}

// This step ends only by cancelling, so the user can change both roles as often as wanted. Cancel
// is tested first and wins over an OK pushed in the same frame.
void selectsupporter_Loop(int phase, void*) {
    MenuSelectSupporter_MENU* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        w->flags |= SK_CANCELLED;
        // The slide-out step takes this one's place on the stack; once it pops too, the stack is
        // empty and MainTask leaves the menu.
        w->task->Pop(true);
        w->task->Push(selectsupporter_Out, nullptr);
        SNDSeSysCANCEL(-1);
        return;
    }
    // The rollover is dropped every frame and set again only when a plate is hit, so it vanishes
    // once the pointer leaves the plates.
    MenuCsrPointer_ResRollover(w->user);
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(w->user, &x, &y);
    for (int g = 0; g < 2; g++) {
        const int j = w->info->HitTest(g, x, y);
        if (j < 0) continue;
        const cSupporterInfo::CAND& c = w->info->group[g].cand[j];
        MenuCsrPointer_SetRollover(w->user, kRollover, c.hit[0], c.hit[1]);
        if (IsButtonPushed_OK(w->user)) pick(g, j);
        return;
    }
}

void selectsupporter_Out(int phase, void*) {
    MenuSelectSupporter_MENU* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
        MenuCsrPointer_ResRollover(w->user);
        w->timer = 0;
        play(w, 2);
    }
    if (phase == TASK_PHASE_EXEC && (++w->timer, played(w, 2))) w->task->Pop(false);
    if (phase == TASK_PHASE_END && w->ssa != nullptr) w->ssa->EndSsa(2);
}

}  // namespace

void MenuSelectSupporter_Init(int user, int side) {
    auto* w = static_cast<MenuSelectSupporter_MENU*>(MEMAlloc(sizeof(MenuSelectSupporter_MENU), 8, MEMAREA_GWORK, 26));
    // Leaves ssa and cb null, which is what selects the plain rows when Init returns early below.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpSKWork = w;
    w->side = side;
    w->user = user;
    w->task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->task->Create(4);
    w->layout = LOLoad(kLayout, &w->layoutRows);
    w->info = new cSupporterInfo(side);
    const be<s32>* list = TEXListGet(kSet);
    if (list == nullptr || list[0] <= 0) return;
    w->ssa = new CSprAnim;
    w->ssa->SSA_alloc(3);
    SSALoadSet2(w->ssa, 0, kSet);
    SSALoadSub(w->ssa, 1, kFileLoop);
    SSALoadSub(w->ssa, 2, kFileOut);
    w->cb = new SUPPORTER_SELE::PLATE::CSetCallback;
}

void MenuSelectSupporter_Exec() {
    if (W() != nullptr && W()->ssa != nullptr) W()->ssa->Exec(32, 0);
}

void MenuSelectSupporter_PreExec() {
    if (W() != nullptr && W()->ssa != nullptr) SSATPageMapping(W()->ssa);
}

void MenuSelectSupporter_Draw() {
    MenuSelectSupporter_MENU* w = W();
    // An empty step stack means the menu has not been entered or has already closed, so nothing is
    // drawn.
    if (w == nullptr || w->task->IsEmpty()) return;
    if (w->ssa != nullptr) {
        w->ssa->Draw();
        disp_bmask(kMaskOt, 0x40000000u, 0, 0, 852, 480);
        return;
    }
    // Distance still to slide in pixels: 720 at timer 0, 360 at 6, and 0 from 12 on.
    const int slide = (kSlideFrames - (w->timer < kSlideFrames ? w->timer : kSlideFrames)) * 60;
    for (int g = 0; g < 2; g++) {
        const int x = kRowX + slide, y = kRowY[g];
        disp_bmask(kOt - 2, 0x60102040u, x - 16, y - 36, 720, 116);
        disp_zen_ot(MESSGet(1, kCaption[g]), x, y - 30, 75, kOt + 1);
        w->info->RenderPrim(g, x, y);
    }
    disp_bmask(kMaskOt, 0x40000000u, 0, 0, 852, 480);
}

void MenuSelectSupporter_Term() {
    MenuSelectSupporter_MENU* w = W();
    if (w == nullptr) return;
    // Deleting the info also gives back the face pages loaded for the lists.
    delete w->info;
    delete w->ssa;
    delete w->cb;
    // The layout pointer lies 8 bytes into its allocation, so the block's start is restored before
    // freeing.
    if (w->layout != nullptr) MEMFree(reinterpret_cast<u8*>(w->layout) - 8);
    // The entries go first because their pointer is held in the task. Task and work block came
    // from MEMAlloc, so they are returned with MEMFree rather than delete.
    MEMFree(w->task->entries);
    MEMFree(w->task);
    MEMFree(w);
    gpSKWork = nullptr;
}

void MenuSelectSupporter_MainTask(int phase, void* hostTask) {
    MenuSelectSupporter_MENU* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        w->hostTask = static_cast<cTASK*>(hostTask);
        w->task->Clear();
        run(w->task, nullptr, {selectsupporter_Start, selectsupporter_TopLoop, selectsupporter_Loop});
        // the hub's loads have put the candidates' faces in their pages by now; a face still
        // missing is loaded here
        w->info->LoadFaces();
        w->info->Setup(kOt, w->layout);
        for (int u = 0; u < 4; u++)
            if (u != w->user) MenuCsrPointer_Show(u, false);
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
        MenuTeamSettingS_StartSelectSupporter();
        w->flags = SK_ENTERED | SK_ENTERED2;
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        // The host's step is popped only once the inner steps have run out, which returns control
        // to the hub.
        if (w->task->IsEmpty()) w->hostTask->Pop(false);
        break;
    case TASK_PHASE_END:
        MenuTeamSettingS_FinishSelectSupporter();
        MenuCsrPointer_ShowAllUser(true);
        // Only this bit is dropped; SK_ENTERED and SK_CANCELLED stay readable until the next start
        // overwrites all the flags.
        w->flags &= u8(~SK_ENTERED2);
        break;
    default: break;
    }
}

// Gives the latest pick, not just the value at entry; 0 when the menu is not set up or k is not 0
// or 1.
int MenuSelectSupporter_GetSupporter(int k) {
    if (W() == nullptr || k < 0 || k > 1) return 0;
    return W()->info->current[k].id;
}

void MenuSelectSupporter_Setup(int side, MenuSelectSupporter_WORK* work, int* facePage, STRUC_LAYOUT** faceUV,
                               STRUC_LAYOUT** frameUV) {
    // Default pages by side, then role, so side must be 0 or 1: side 1's manager gets 117 unless
    // the caller passes a page above 0.
    static const int kPage[2][2] = {{98, 99}, {116, 117}};
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    for (int k = 0; k < 2; k++) {
        MenuSelectSupporter_WORK& s = work[k];
        s.id = k == 0 ? t.coach_id : t.manager_id;
        if (s.id > 0) {
            s.facePage = facePage != nullptr && facePage[k] > 0 ? facePage[k] : kPage[side][k];
            s.faceUV = faceUV != nullptr ? faceUV[k] : nullptr;
            s.frameUV = frameUV != nullptr ? frameUV[k] : nullptr;
        } else {
            s.facePage = 0;
            s.faceUV = s.frameUV = nullptr;
        }
        s.user = -1;
    }
}

namespace SUPPORTER_SELE::PLATE {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    MenuSelectSupporter_MENU* w = gpSKWork;
    if (ud == nullptr || w == nullptr) return 0;
    // Part positions arrive in sixteenths of a pixel, while the text and plate calls take whole
    // pixels: 1440 becomes 90.
    const int X = int(x / 16), Y = int(y / 16);
    switch (ud->lRect[0]) {
    case 10:
    case 20: disp_zen_ot(MESSGet(1, kCaption[ud->lRect[0] == 10 ? 0 : 1]), X, Y, 75, kOt + 1); return 1;
    case 110:
    case 120: w->info->RenderPrim(ud->lRect[0] == 110 ? 0 : 1, X, Y); return 1;
    default: return 0;
    }
}
}  // namespace SUPPORTER_SELE::PLATE
