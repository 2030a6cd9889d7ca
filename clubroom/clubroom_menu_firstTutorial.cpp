// The first-visit tutorial programs (2, 25) and (2, 26): loading, set-up, the scene's steps, the
// camera flight, the icons, the skip pop-up, the name entry, the emblem and the clean-up.
#include "clubroom/clubroom_menu_firstTutorial.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Facial.h"
#include "chara/PostEffect.h"
#include "chara/Shadow.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "colli/klv_colli.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_pad.h"
#include "library/wii_sound.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

using EM = ClubroomEventManager;

// Set at MAPPRG_DATASET and back to null at MAPPRG_CLEANUP. The program steps in between test it
// before use, so a step that comes outside that span does nothing.
ClubroomTutorialWork* s_pWork = nullptr;

constexpr int kData = 40101;
constexpr int kLayout = 30181;
constexpr int kLayer = 3844, kCommentLayer = 3847, kPopupLayer = 3848, kDimLayer = 3843, kCaptureLayer = 3842;
constexpr int kIconLayer = 3874;
constexpr int kEmblemSet = 1239, kEmblemFiles[2] = {33430, 33431};
constexpr int kSeIcon = 258, kSeEmblem = 242, kVoiceEnd = 38;
// The guide's load-cache block and the animation set his body moves with.
constexpr u32 kGuideBlock = 0x2C000;
constexpr int kGuideAnmSet = 102;
// The special items' object nodes (type 2), in the order of the work's special items.
constexpr int kSpItemNode[ClubroomTutorialWork::SP_ITEMS] = {0, 2, 1, 3, 5};
// The nine textures: emblem (filled in at load), 30116, the title, six icon pictures (-1 none).
constexpr s32 kTitle[2] = {30359, 30360};
constexpr s32 kIconTex[2][6] = {{30184, 30185, 30186, 30187, 30188, 30189}, {30193, 30194, 30195, 30196, -1, 30197}};
enum { TEX_EMBLEM, TEX_BG, TEX_TITLE, TEX_ICON0 };
// Steps 11 and 13 play the emblem with ONCE and wait for its end. Step 12 uses LOOP and waits for
// the OK button instead.
constexpr unsigned long ONCE = SSA_WIDE | SSA_KEEP, LOOP = SSA_WIDE | SSA_LOOP;

ClubroomTutorialWork* W() { return s_pWork; }

// The entries run parallel to the script's lines, so the line's distance from the script's start
// is also its entry's index. A pointer from outside the script gives null; the sign is tested
// before the cast to u32, which would turn a negative distance into a huge one.
const CLUBROOM_TUTORIAL_ENTRY* entry_of(const ClubroomTutorialWork* w, const COMMENT_DATA* d) {
    if (d == nullptr || w->data.script == nullptr) return nullptr;
    const ptrdiff_t i = d - w->data.script;
    return i >= 0 && u32(i) < w->data.scriptNum ? &w->data.entries[i] : nullptr;
}

// A balloon with no active line counts as done, as does one standing on a line flagged END or
// STOP.
bool script_done(const stClubroomComment& c) {
    const COMMENT_DATA* d = c.getActiveCommentData();
    return d == nullptr || (d->flags & (COMMENT_END | COMMENT_STOP)) != 0;
}

// A bar already on screen has its text swapped in place; otherwise it is started. Callers can thus
// ask for a text without knowing whether HelpBar_Hide came before.
void help(int id) {
    if (HelpBar_IsDisp()) HelpBar_SetTextID(id);
    else HelpBar_Start(id);
}

// A plain function, because the loader takes no object. It uses the work without a test, so the
// work must exist before loader_a is set.
void load_func() { W()->loadRegist(); }

// The guide's action, remembered for the frame's own checks.
void guide_act(ClubroomTutorialWork* w, int action, int blend) {
    // main() compares a script line's action with this one, so a line that asks for the action
    // already running does not request it again.
    w->guideAction = action;
    w->guide.action().setReq(action, blend, true);
}

}  // namespace

ClubroomTutorialWork* ClubroomTutorial_GetWork() { return s_pWork; }

// ---- data ----

CLUBROOM_TUTORIAL_DATA ClubroomTutorial_Check(void* blk, u32 size, int n) {
    CLUBROOM_TUTORIAL_DATA d{};
    d.script = ClubroomComment_Check(blk, size, n);
    d.scriptNum = DCCountChecked(blk, size, n, 0);
    d.keyNum = DCCountChecked(blk, size, n, 2);
    d.keys = reinterpret_cast<const CLUBROOM_TUTORIAL_KEY*>(DCSectionChecked(blk, size, n, 2, sizeof(CLUBROOM_TUTORIAL_KEY)));
    d.pathNum = DCCountChecked(blk, size, n, 3);
    d.paths = reinterpret_cast<const CLUBROOM_TUTORIAL_PATH*>(DCSectionChecked(blk, size, n, 3, sizeof(CLUBROOM_TUTORIAL_PATH)));
    // A path is a run of keys, first to first + count - 1, and must lie inside the key section.
    // With 15 keys, first 10 and count 5 passes, while count 6 is reported. The sum is made in 64
    // bits so that two large values cannot wrap.
    for (u32 p = 0; p < d.pathNum; p++) {
        const s64 first = d.paths[p].first.get(), count = d.paths[p].count.get();
        if (first < 0 || count < 0 || first + count > s64(d.keyNum))
            app_err_prt("tutorial data broken : container=%d path %u\n", n, p);
    }
    // entry_of() indexes the entries with a script line's number and checks it against scriptNum
    // alone, so both sections need the same count.
    if (DCCountChecked(blk, size, n, 4) != d.scriptNum)
        app_err_prt("tutorial data broken : container=%d entries do not match the script\n", n);
    d.entries = reinterpret_cast<const CLUBROOM_TUTORIAL_ENTRY*>(
        DCSectionChecked(blk, size, n, 4, sizeof(CLUBROOM_TUTORIAL_ENTRY), d.scriptNum));
    return d;
}

// A place beyond the table takes the last path and a negative one takes the first: with a single
// path, place 1 gets path 0. Null comes back when there are no paths, and startPath() accepts
// that.
const CLUBROOM_TUTORIAL_PATH* ClubroomTutorial_Path(const CLUBROOM_TUTORIAL_DATA& d, int place) {
    if (d.paths == nullptr || d.pathNum == 0) return nullptr;
    return &d.paths[place < 0 ? 0 : u32(place) < d.pathNum ? u32(place) : d.pathNum - 1];
}

u32 ClubroomTutorial_SkipMask(int extension) { return extension == 1 ? 0x10000u : extension == 2 ? 0x80u : 16u; }

// ---- the programs ----

namespace {

// Both tutorial programs share these steps; they differ only in the start map type and the saved
// flag set around this call. The work lives from DATASET to CLEANUP.
void body(int step) {
    switch (step) {
    case MAPPRG_DATASET: {
        void* mem = MEMAlloc(sizeof(ClubroomTutorialWork), 16, MEMAREA_GWORK, 26);
        std::memset(mem, 0, sizeof(ClubroomTutorialWork));
        // value-initialised: zero-filled, the members with a type of their own then built
        s_pWork = new (mem) ClubroomTutorialWork();
        // Zero would pass for a real texture handle, since draw() and term() test for >= 0. With
        // -1, a clean-up before premain() frees nothing here.
        s_pWork->captureTex = -1;
        s_pWork->lastIcon = -1;
        app_wk.loader_a = load_func;
        break;
    }
    case MAPPRG_TOPLOOP:
        if (W() != nullptr) W()->premain();
        break;
    case MAPPRG_EXEC:
        // The scene stands still while a program change is under way, but MAPPRG_DRAW goes on
        // drawing it.
        if (W() != nullptr && !(app_wk.flag & APPF_MCHG)) W()->main();
        break;
    case MAPPRG_DRAW:
        if (W() != nullptr) W()->draw();
        break;
    case MAPPRG_CLEANUP:
        if (W() != nullptr) {
            W()->term();
            // The object was built by placement new in memory from MEMAlloc, so it is destroyed by
            // hand and its block returned with MEMFree; delete would not match.
            W()->~ClubroomTutorialWork();
            MEMFree(W());
        }
        s_pWork = nullptr;
        break;
    default: break;
    }
}

}  // namespace

void mpprg_clubroomFirstTutorial(int step) {
    // The type is set before body() because loadRegist() reads it later to choose the place. The
    // saved flag is set at clean-up, so a skipped tutorial counts as seen too.
    if (step == MAPPRG_DATASET) EM::setStartMapType(0);
    if (step == MAPPRG_CLEANUP) Savedata_SetFlag(3277, true);
    body(step);
}

void mpprg_riverbedFirstTutorial(int step) {
    if (step == MAPPRG_DATASET) EM::setStartMapType(1);
    if (step == MAPPRG_CLEANUP) Savedata_SetFlag(3278, true);
    body(step);
}

// ---- loading and set-up ----

void ClubroomTutorialWork::loadRegist() {
    // 1.
    lastIcon = -1;
    popup = nullptr;
    lastEntry = -1;
    roomType = 0;
    dim = 0.0f;
    guideAction = -1;
    place = EM::getStartMapType() != 0 ? 1 : 0;
    placeCode = place == 1 ? 0 : -1;
    season = EM::getSeason();
    NSClubroomMenu::ChildMenu_TexInit();
    // This block stays open for the loads down to klvMcbClose(). The items and the guide open
    // blocks of their own afterwards, so the order of the groups matters.
    klvMcbOpen(place == 0 ? 327686u : 327687u);
    // 2.
    TitleBar_Init();
    HelpBar_Init();
    layout = LOLoad(kLayout, &layoutRows);
    // Without an emblem label the handle is -1, and EmblemCB() then leaves the part's own texture
    // alone.
    const int emblemLabel = ClubroomManager::getBNXEmblemLL(g_Savedata_Usr.team.emblem.get());
    tex[TEX_EMBLEM] = emblemLabel > 0 ? MenuTEXLoad_Alloc(emblemLabel) : -1;
    tex[TEX_BG] = MenuTEXLoad_Alloc(30116);
    tex[TEX_TITLE] = MenuTEXLoad_Alloc(kTitle[place]);
    for (int i = 0; i < ICONS; i++) tex[TEX_ICON0 + i] = kIconTex[place][i] > 0 ? MenuTEXLoad_Alloc(kIconTex[place][i]) : -1;
    // On a wide screen the first three icons are moved 100 to the left and the last three 100 to
    // the right; draw() adds this to the sliding position.
    for (int i = 0; i < ICONS; i++)
        icon[i] = Icon{i, UtilityKit::isWideMonitor() ? (i < 3 ? -100 : 100) : 0, 1.0f, 0.0f, 0.0f};
    new (&nameWindow) stNameWindow{};
    nameWindow.init(stNameWindow::MODE_TUTORIAL, g_Savedata_Usr.team_name, 0);
    // Stays off until step 8, so the window takes no pointer input while it is being opened.
    nameWindow.enableCollisionTest(false);
    nameWindow.setOT(kLayer);
    // 3.
    if (place == 0) {
        // One animation object with three slots: 0 from the set, 1 and 2 from the two extra files.
        // Steps 11, 12 and 13 play them in that order. Only place 0 reaches those steps; for place
        // 1 emblem stays null, which main() and draw() test for.
        int counts[1] = {3};
        emblem = new CSSManager(1, counts);
        SSALoadSet2(emblem, 0, kEmblemSet);
        for (int k = 0; k < 2; k++) SSALoadSub(emblem, 1 + k, kEmblemFiles[k]);
        SSASetTPage(emblem, kEmblemSet);
        emblem->SSM_SSA_SetOT(0, kLayer);
        emblemCb.work = this;
        emblem->SSM_SetCallback(0, &emblemCb);
    }
    // 4.
    facial = new cFacialManager;
    // Must exist before registGuide(), which hands it to the guide.
    facial->Regist();
    u32 size = 0;
    void* blk = DCLoad(kData, s8(-1), &size);
    data = ClubroomTutorial_Check(blk, size, kData);
    EM::loadResData();
    SNDLoadSEGrpMenu();
    SNDLoadSEGrpRoom(place == 0);
    comment.init(kCommentLayer);
    comment.regist();
    comment.registAsync();
    ClubroomEffect::initAll();
    klvMcbClose();
    map.initialize();
    map.regist(place, 0, season);
    // 5.
    registItems();
    // 6.
    registGuide();
}

void ClubroomTutorialWork::registItems() {
    // Both arrays are initialised before the early return, because generateItems() and
    // releasePieces() walk them whole for either place.
    for (ClubroomItem& i : item) i.initialize(nullptr);
    for (ClubroomItem& i : spItem) i.initialize(nullptr);
    if (place != 0) return;
    // One block a season, numbered in a row: season 2 opens 331782.
    klvMcbOpen(331780u + u32(season));
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) {
        // A negative kind means that this slot has no item in this room and season, so nothing is
        // registered for it.
        const int kind = ClubroomItem::getItemKind(0, roomType, season, i, false);
        if (kind >= 0) item[i].regist(kind);
    }
    spItem[SP_CALENDAR].regist(ClubroomItem::getCalendarKind(0, season));
    spItem[SP_UNIFORM].regist(ClubroomItem::getUniformKind(0));
    spItem[SP_ITEMBOX].regist(ClubroomItem::getIBoxKind(0));
    spItem[SP_EMBLEM].regist(ClubroomItem::getEmblemKind(0));
    spItem[SP_NOTEPC].regist(ClubroomItem::getNotePCKind(0));
    klvMcbClose();
}

void ClubroomTutorialWork::registGuide() {
    roombodylist_load();
    // The guide uses a temporary player definition, filled from the base one, so the changes below
    // do not touch the base definition.
    PLAYER_DEF* d = UtilityKit::getPlayerDefAddrTemp(0, 0);
    const PLAYER_DEF* base = UtilityKit::getPlayerDefAddrBase(kGuidePlayer);
    guide.initialize(nullptr, facial, 0, d, 0);
    if (d == nullptr || base == nullptr) return;
    *d = *base;
    // The copy has just replaced the whole definition, so the guide's own settings have to come
    // after it.
    d->ply_id = kGuidePlayer;
    SetTeamDefToBodyExDirect(d, 31, 0, getTeamDef(d->team_id, 0));
    // the body moves with the guide's own animation set
    if (PCHRDT* m = s32(d->body_mdl) > 0 ? MDLGet(d->body_mdl) : nullptr) {
        m->flags = m->flags.get() | MDLF_ANM_B;
        m->anm_b = kGuideAnmSet;
    }
    klvMcbOpen(kGuideBlock);
    CHRRegist(d->face_mdl[0], kGuidePlayer);
    CHRRegist(d->body_mdl, 0);
    ANMRegist(kGuideAnmSet);
    klvMcbClose();
}

void ClubroomTutorialWork::generateItems() {
    const auto place_at = [&](ClubroomItem& it, int type, int n) {
        // A missing or nameless node leaves the item where generate() put it.
        const ClubroomMap::Node* node = map.getObjectNode(type, n);
        if (node == nullptr || node->name[0] == '\0') return;
        it.setPos(node->x, node->y, node->z);
        it.setDirection(node->facing);
    };
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) {
        ClubroomItem& it = item[i];
        it.generate(false);
        if (!it.isGenerate()) continue;
        // hidden with the map once the room is captured
        if (it.getWork()->disp != nullptr) it.getWork()->disp->flag |= 0x4000;
        place_at(it, ClubroomMap::NODE_ITEM, i);
        const int eff = ClubroomItem::getItemEffKind(0, roomType, season, i, false);
        // Read back after place_at(), so the effect starts at the item's final place and not where
        // it was generated.
        const colli::_Vec3D at{it.getPosX(), it.getPosY(), it.getPosZ()};
        if (eff >= 0) it.effect().generate(eff, false, nullptr, &at, 0.0f);
    }
    for (int k = 0; k < SP_ITEMS; k++) {
        ClubroomItem& it = spItem[k];
        it.generate(false);
        if (!it.isGenerate()) continue;
        place_at(it, ClubroomMap::NODE_SPITEM, kSpItemNode[k]);
        for (int a = 0; a < ClubroomItem::ANM_KINDS; a++) {
            // A rate of 0 holds the special items' animations still. The note PC is also set to
            // frame 0, so it rests in its first pose.
            it.setAnmUpdateRate(a, 0.0f);
            if (k == SP_NOTEPC) it.setAnmFrame(a, 0.0f);
        }
    }
}

// The pieces go before what they lean on: an item's effect before the item, the guide before the
// facial manager it was given, and the effect system after both. The last line turns effect
// drawing back on, which step 3 had turned off.
void ClubroomTutorialWork::releasePieces() {
    for (ClubroomItem& i : item) {
        i.effect().release();
        i.release();
    }
    for (ClubroomItem& i : spItem) i.release();
    guide.release(true);
    delete facial;
    facial = nullptr;
    ClubroomEffect::termAll();
    klvEffDisp(true);
}

void ClubroomTutorialWork::premain() {
    map.generate();
    if (place == 1) map.setAnmFrame(-1, 1, f32(EM::getRoomParam(30)));
    Shadow_InitOffset();
    guide.generatePlayer(0);
    // Hidden during the camera flight; step 3 shows it once the room has been captured.
    guide.setVisible(false);
    guide.setFacing(90.0f);
    guide.premain();
    generateItems();
    // A starting view only: step 0 writes the flight's camera over it.
    klvwk.cam_eye[0] = 0.0f, klvwk.cam_eye[1] = 20.0f, klvwk.cam_eye[2] = 20.0f;
    klvwk.cam_trg[0] = 0.0f, klvwk.cam_trg[1] = 0.0f, klvwk.cam_trg[2] = 1.0f;
    klvwk.cam_fov = 20;
    mode = UtilityKit::CModeSwitch{0, -1, -1, 0, 0, 0};
    // Icon mode 2 keeps iconT at 1, where the icons are fully transparent, until step 3 asks for
    // mode 0.
    iconMode = UtilityKit::CModeSwitch{2, -1, -1, 0, 0, 0};
    iconT = 1.0f;
    // An empty texture for now. screenCapCallBack() fills it, and draw() leaves it out until
    // captured is set.
    captureTex = MenuTEX_Alloc(-1);
    captured = 0;
    SNDBgmPlayRoom(ClubroomManager::GetBgmType(placeCode, roomType, season));
    // the pictures queued while loading (the comment balloon's among them)
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    comment.SetActor(&guide);
    comment.SetScript(data.script);
    app_wk.flag |= APPF_HOME_OK;
}

// ---- per frame ----

int ClubroomTutorialWork::cameraExec() {
    // 1.
    flightTime += klvwk.frames_f;
    // 2.
    while (flightKey < flightNum) {
        // A key lasts for its duration and the time left over goes to the next. With durations 30
        // and 20 and a time of 35, the first key is passed, 5 is left and key 1 is current. A
        // negative duration counts as 0, so that key is passed at once.
        const CLUBROOM_TUTORIAL_KEY& k = flightKeys[flightKey];
        const f32 dur = f32(k.duration.get() > 0 ? k.duration.get() : 0);
        if (flightTime < dur) break;
        // A long frame can jump over the moment of a key's cross-fade. For a fade at 28 in a key
        // of 30, a step from 27 to 31 would miss it, so it is started while leaving the key,
        // unless it already ran or lies beyond the key's length.
        if (k.crossFade.get() >= 0 && !flightFade && dur >= f32(k.crossFade.get())) CrossFade_InitWork(1.0f);
        flightTime -= dur;
        flightKey++;
        flightFade = 0;
    }
    const auto to_klv = [](const be<f32>* v, f32* out) {
        const colli::_Vec3D c{v[0].get(), v[1].get(), v[2].get()};
        colli::_Vec3D k;
        colli::CoordinateCollisionToKlv(&k, &c);
        out[0] = k.x, out[1] = k.y, out[2] = k.z;
    };
    // 3.
    if (flightNum <= 0 || flightKey >= flightNum) {
        // The flight is over: the camera is set exactly on the last key and 0 tells step 0 to move
        // on. With no keys at all, the camera values stay as they were.
        if (flightNum > 0) {
            const CLUBROOM_TUTORIAL_KEY& last = flightKeys[flightNum - 1];
            to_klv(last.pos, camPos);
            to_klv(last.target, camTarget);
            // The field of view is kept inside 1 to 179 degrees, as a perspective view breaks down
            // at 0 and at 180.
            camFov = s32(colli::Math_Clamp(f32(last.fov.get()), 1.0f, 179.0f));
        }
        return 0;
    }
    // 4.
    const CLUBROOM_TUTORIAL_KEY& a = flightKeys[flightKey];
    // The last key has no follower and is blended with itself, so the camera rests there for that
    // key's duration.
    const CLUBROOM_TUTORIAL_KEY& b = flightKeys[flightKey + 1 < flightNum ? flightKey + 1 : flightKey];
    const f32 dur = f32(a.duration.get() > 0 ? a.duration.get() : 0);
    // The share of the key that has passed, at most 1. At time 10 of 40 it is 0.25, and a field of
    // view going from 30 to 50 is then 35.
    const f32 s = dur > 0.0f ? std::fmin(flightTime / dur, 1.0f) : 1.0f;
    f32 pa[3], pb[3], ta[3], tb[3];
    to_klv(a.pos, pa), to_klv(b.pos, pb), to_klv(a.target, ta), to_klv(b.target, tb);
    for (int i = 0; i < 3; i++) camPos[i] = pa[i] + (pb[i] - pa[i]) * s, camTarget[i] = ta[i] + (tb[i] - ta[i]) * s;
    camFov = s32(colli::Math_Clamp(f32(a.fov.get()) + s * (f32(b.fov.get()) - f32(a.fov.get())), 1.0f, 179.0f));
    // flightFade limits this to one start a key; it is cleared when the next key begins.
    if (a.crossFade.get() >= 0 && s32(flightTime) >= a.crossFade.get() && !flightFade) {
        CrossFade_InitWork(1.0f);
        flightFade = 1;
    }
    return 1;
}

void ClubroomTutorialWork::startPath(const CLUBROOM_TUTORIAL_PATH* path) {
    // A null path gives zero keys, which cameraExec() treats as a finished flight.
    flightKeys = path != nullptr ? &data.keys[path->first.get()] : nullptr;
    flightNum = path != nullptr ? path->count.get() : 0;
    flightKey = 0;
    flightTime = 0.0f;
    flightFade = 0;
}

void ClubroomTutorialWork::execMenuIcon() {
    iconMode.update();
    // Mode 0 brings the icons in and mode 1 takes them out, 0.04 a frame, so a full move takes 25
    // frames. Any other mode holds them out.
    if (iconMode.lMode == 0) iconT -= 0.04f;
    else if (iconMode.lMode == 1) iconT += 0.04f;
    else iconT = 1.0f;
    iconT = colli::Math_Clamp(iconT, 0.0f, 1.0f);
    // highlight still has last frame's icon here, so a change restarts the pulse and the new icon
    // begins its beat from the start.
    if (lastIcon != highlight) pulse = 0;
    highlight = lastIcon;
    static constexpr f32 kY[3] = {-160.0f, 0.0f, 160.0f};
    for (int k = 0; k < ICONS; k++) {
        Icon& ic = icon[k];
        // Icons 0 to 2 form the left column and 3 to 5 the right, with k % 3 as the row. Icon 4
        // thus slides by up to 160 in x and not at all in y, and the icons fade as iconT rises.
        ic.x = colli::Math_SphereInterpolate(0.0f, k / 3 == 0 ? -160.0f : 160.0f, iconT);
        ic.y = colli::Math_SphereInterpolate(0.0f, kY[k % 3], iconT);
        if (k == lastIcon) {
            // The upper limit swings between 1.2 and 1.3: pulse is an angle taken modulo 180, so
            // its sine is not negative. At 5 a frame, one beat takes 36 frames. The icon grows by
            // 0.1 a frame up to the limit and then follows it.
            const f32 limit = 1.2f + 0.1f * std::sin(f32(pulse % 180) * 3.14159265f / 180.0f);
            ic.scale = colli::Math_Clamp(ic.scale + 0.1f, 1.0f, limit);
        } else {
            ic.scale = colli::Math_Clamp(ic.scale - 0.05f, 1.0f, 1.3f);
        }
    }
    pulse += 5;
    iconAlpha = 1.0f - iconT;
}

int ClubroomTutorialWork::cancelPopUp() {
    // Returns 0 while nothing is decided, 1 for a skip and 2 for going on. The frame that opens
    // the pop-up also returns 0, so callers have to look at popup to know that it is up.
    if (popup == nullptr) {
        const u32 mask = ClubroomTutorial_SkipMask(wiiConGetExtension(0));
        if (!UtilityKit::isPad(0, int(mask), UtilityKit::PADSTATE_TRG)) return 0;
        popup = new cPopup;
        popup->alloc(3, kPopupLayer);
        popup->add_item(0, place == 0 ? 2840 : 4226, 0);
        popup->add_item(1, 2528, POPUP_CHOICE);
        popup->add_item(2, 2529, POPUP_CHOICE);
        popup->open(0, 0);
        // Taken before the pop-up's own help text replaces it, and put back once an answer is
        // given.
        helpRestore = HelpBar_GetTextID();
        help(2531);
        klvVcePause(0, true, 0);
        return 0;
    }
    if (popup->exec(0) == 0) return 0;
    // Every decision other than item 1, such as backing out, means going on with the tutorial.
    const int answer = popup->nDecideId == 1 ? 1 : 2;
    delete popup;
    popup = nullptr;
    help(helpRestore);
    klvVcePause(0, false, 0);
    return answer;
}

void ClubroomTutorialWork::screenCapCallBack(void* work) {
    ClubroomTutorialWork* w = static_cast<ClubroomTutorialWork*>(work);
    if (w == nullptr) return;
    // This runs when the capture layer is drawn, not when step 2 registers it. captured is set
    // even without a texture, so draw() tests both.
    if (w->captureTex >= 0) klvTexScreenCap(w->captureTex, true);
    w->captured = 1;
}

// The comment steps 5, 15 and 17.
void ClubroomTutorialWork::stepComment(int step, const char* label) {
    if (mode.lCount == 0) {
        comment.JumpName(label, 0);
        comment.Open(2, false);
        help(986);
        return;
    }
    // The skip button is ignored for the first 30 frames of the step. Once the pop-up is up, the
    // return below holds the step until it is answered.
    const int answer = mode.lCount > 30 ? cancelPopUp() : 0;
    if (popup != nullptr) return;
    const bool skip = answer == 1;
    const bool done = script_done(comment);
    // A finished script ends the step. Step 5 also needs the balloon to be fully open, so a script
    // that looks done before then does not end it.
    if (!skip && !(done && (step != 5 || comment.IsOpened()))) return;
    comment.Close(false);
    iconMode.lNextMode = 1;
    HelpBar_Hide();
    klvVceStop(0);
    // Step 5 comes before the name entry, so skipping there has to supply the default name before
    // the closing step 20. A normal end goes to 6 and on to the entry. After steps 15 and 17 the
    // name is settled, and only the ending differs.
    if (step == 5) {
        if (skip) {
            std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s", kDefaultName);
            mode.lNextMode = 20;
        } else {
            mode.lNextMode = 6;
        }
    } else {
        mode.lNextMode = skip ? 20 : 18;
    }
}

void ClubroomTutorialWork::main() {
    // 1.
    drawFlags = 0;
    // Taken before mode.update(), so the checks on the script line below belong to the step that
    // ran last frame.
    const int m = mode.lMode;
    COMMENT_DATA* active = comment.IsOpened() ? comment.getActiveCommentData() : nullptr;
    const CLUBROOM_TUTORIAL_ENTRY* e = entry_of(this, active);
    const int index = active != nullptr ? int(active - data.script) : -1;
    // 2.
    if (e != nullptr && ((m >= 4 && m <= 6) || (m >= 14 && m <= 17)) && e->action.get() >= 0 && index != lastEntry &&
        e->action.get() != guideAction) {
        // Each blend starts once for a line: lastEntry stops the same line from asking again on
        // later frames. Steps outside the ranges above choose the guide's actions themselves.
        guide_act(this, e->action.get(), 5);
        lastEntry = index;
        voice = e->voice.get();
    }
    // 3.
    if (e != nullptr && e->icon.get() >= 0 && e->icon.get() != lastIcon) {
        SNDSePlay(kSeIcon, 128, 128);
        lastIcon = e->icon.get();
    }
    // 4.
    if (!comment.IsClosed() && voice > 0) {
        // The line's voice waits here until the balloon is no longer closed, and is zeroed so that
        // it is loaded once.
        SNDVceLoad(voice, 0, 1);
        voice = 0;
    }
    // 5.
    mode.update();
    const bool first = mode.lCount == 0;
    const int count = mode.lCount;
    if (first) cprintf("tutorial step %d @%d\n", mode.lMode, klvwk.frame_count);  // a traced run shows the scene's steps
    // Place 0 runs 0 to 3, then 5 to 9, 11 to 15, 18, 19 and 21, with the name entry and the
    // emblem in the middle. Place 1 goes from 3 straight to 17, then 18, 19 and 21. A skip leads
    // to 20 and then 21.
    switch (mode.lMode) {
    case 0:
        if (first) {
            UtilityKit::setFrameRate(false);
            startPath(ClubroomTutorial_Path(data, place));
        }
        if (IsButtonPushed_OK(0)) {
            // Jumping past the last key makes cameraExec() end in this same frame with the camera
            // on that last key; a short cross-fade covers the jump.
            flightKey = flightNum;
            CrossFade_InitWork(0.1f);
        }
        if (cameraExec() == 0) mode.lNextMode = 1;
        for (int i = 0; i < 3; i++) klvwk.cam_eye[i] = camPos[i], klvwk.cam_trg[i] = camTarget[i];
        klvwk.cam_fov = camFov;
        break;
    case 1:
        if (count >= 4) {
            CrossFade_FreeWork();
            mode.lNextMode = 2;
        }
        break;
    case 2:
        // The blur grows from nothing to full over 9 frames and is held until the capture, so the
        // stored picture is the blurred room.
        Defocus_SetParam(std::fmin(f32(count) / 9.0f, 1.0f));
        klvwk.post_eff_hook = Defocus_Exec;
        if (count > 38) {
            OT_FUNC f{screenCapCallBack, this};
            klvSetOTFunc(kCaptureLayer, &f);
            guide_act(this, 37, 10);
            mode.lNextMode = 3;
        }
        break;
    case 3:
        if (first) {
            UtilityKit::setFrameRate(true);
            klvwk.post_eff_hook = nullptr;
            // The captured picture now stands for the room, so the real map, effects and special
            // items are hidden and the camera turns to the guide alone.
            map.setDraw(false);
            klvEffDisp(false);
            for (ClubroomItem& i : spItem) i.setDraw(false);
            guide.setVisible(true);
            iconMode.lNextMode = 0;
            klvwk.cam_eye[0] = 0.0f, klvwk.cam_eye[1] = 4.0f, klvwk.cam_eye[2] = 1.1f;
            klvwk.cam_trg[0] = 0.0f, klvwk.cam_trg[1] = 0.0f, klvwk.cam_trg[2] = 1.1f;
            help(986);
            TitleBar_Start(tex[TEX_TITLE], 0, 0);
        }
        // The guide slides in from x 2 to x 0 over 30 frames; at frame 15 it is at 1.
        guide.setPos(colli::_Vec3D{2.0f * (1.0f - std::fmin(f32(count) / 30.0f, 1.0f)), 0.0f, 0.0f});
        // Besides the minimum time, the pictures queued in premain() must have arrived, as the
        // next step opens the balloon.
        if (count > 59 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) mode.lNextMode = place == 0 ? 5 : 17;
        break;
    case 4: mode.lNextMode = 5; break;
    case 5: stepComment(5, "partA00"); break;
    case 6:
        if (count > 19 && comment.IsClosed() && !HelpBar_IsDisp()) mode.lNextMode = 7;
        break;
    case 7:
        if (first) {
            nameWindow.setName(g_Savedata_Usr.team_name);
            nameWindow.enableCollisionTest(false);
            nameWindow.setWindowAnm(0);
        }
        // drawFlags is cleared at the head of each frame, so a step sets its bit on every frame it
        // wants something drawn: 1 the name window, 2 the emblem.
        drawFlags |= 1;
        // the window only opens here; its keys wait for step 8
        if (nameWindow.frameCtrl != nullptr) nameWindow.frameCtrl->update(false);
        if (nameWindow.isWindowAnmEnd()) mode.lNextMode = 8;
        break;
    case 8: {
        drawFlags |= 1;
        if (first) nameWindow.enableCollisionTest(true);
        const int h = nameWindow.getHelpStrID();
        // The window's help text changes with its state. Comparing first means the bar is touched
        // only on a change.
        if (h != HelpBar_GetTextID()) help(h);
        if (nameWindow.exec() == 0) break;  // still entering
        const bool decided = nameWindow.getResult();
        // Leaving without a decision gives the default name. The parameter, 1 or 2, reaches step 9
        // as lParam and picks the window's closing animation.
        std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s",
                      decided ? nameWindow.getResultString() : kDefaultName);
        // The script's argument 1 points at the saved name, which has to be settled before step 15
        // runs the next part.
        comment.arg[1].text = g_Savedata_Usr.team_name;
        mode.lNextMode = 9, mode.lNextParam = decided ? 1 : 2;
        break;
    }
    case 9:
        drawFlags |= 1;
        if (first) {
            nameWindow.setWindowAnm(mode.lParam);
            HelpBar_Hide();
        }
        if (nameWindow.frameCtrl != nullptr) nameWindow.frameCtrl->update(false);
        dim = std::fmin(f32(count) / 20.0f, 1.0f);
        if (count > 19 && !HelpBar_IsDisp() && nameWindow.isWindowAnmEnd()) mode.lNextMode = 11;
        break;
    case 11:
        drawFlags |= 2;
        if (first) {
            emblem->SSM_PlaySsa(0, 0, ONCE);
            emblemSound = 0;
            help(987);
        }
        emblemFrame = emblem->SSM_SSA_GetNowFrame(0);
        // The sound comes halfway through the animation: with an end frame of 60, from frame 30
        // on. emblemSound keeps it to one play.
        if (!emblemSound && emblemFrame * 2 >= emblem->SSM_SSA_GetEndFrame(0)) {
            SNDSePlay(kSeEmblem, 128, 128);
            emblemSound = 1;
        }
        if (count > 0 && emblem->SSM_isSsaPlayExcludeLoop(0) == 0) {
            dim = 1.0f;
            mode.lNextMode = 12;
        }
        break;
    case 12:
        drawFlags |= 2;
        if (first) emblem->SSM_PlaySsa(0, 1, LOOP);
        else if (IsButtonPushed_OK(0)) {
            HelpBar_Hide();
            mode.lNextMode = 13;
        }
        break;
    case 13:
        drawFlags |= 2;
        if (first) emblem->SSM_PlaySsa(0, 2, ONCE);
        else if (emblem->SSM_isSsaPlayExcludeLoop(0) == 0 && !HelpBar_IsDisp()) mode.lNextMode = 14;
        break;
    case 14:
        if (first) {
            iconMode.lNextMode = 0;
            help(986);
        }
        // The darkening laid over the screen in step 9 is lifted again over 15 frames.
        dim = 1.0f - std::fmin(f32(count) / 15.0f, 1.0f);
        if (count > 59) {
            comment.Close(true);
            mode.lNextMode = 15;
        }
        break;
    case 15: stepComment(15, "partB00"); break;
    case 16: mode.lNextMode = 17; break;
    case 17: stepComment(17, "partC00"); break;
    case 18:
        if (first) {
            SNDVcePlay(kVoiceEnd, 0);
            guide_act(this, 35, 10);
            comment.SetActor(nullptr);
            talkState = 3;
            iconMode.lNextMode = 1;
        }
        if (count > 29 && comment.IsClosed()) mode.lNextMode = 19;
        break;
    case 19:
        // lParam is reused as a counter: it counts frames after the closing voice has ended, and
        // 30 of them lead on to step 21.
        if (first) mode.lParam = 0;
        if (SNDVceChk(0) == 0) {
            talkState = 1;
            if (++mode.lParam > 29) mode.lNextMode = 21;
        }
        break;
    case 20:
        if (first) {
            guide_act(this, 36, 10);
            talkState = 1;
        }
        if (SNDVceChk(0) == 0) mode.lNextMode = 21;
        break;
    case 21:
        // The program change is requested on the first frame only; the step then has nothing more
        // to do.
        if (first) MCHGSet(4, EM::getMapLabel(), 14);
        break;
    default: break;
    }
    // after the step
    TitleBar_Exec();
    HelpBar_Exec();
    // An open skip pop-up freezes the balloon, icons, map and guide, while the title and help bars
    // keep running.
    if (popup == nullptr) {
        comment.exec();
        execMenuIcon();
        map.execute();
        guide.execute();
    }
    if (emblem != nullptr && (drawFlags & 2)) emblem->SSM_Exec(klvwk.frame_step, 0);
    // Steps 19 and 20 keep the value they chose. In the others the guide's talk state follows the
    // voice: 3 while it sounds, 1 when it is silent.
    talkState = mode.lMode == 19 || mode.lMode == 20 ? talkState : SNDVceChk(0) != 0 ? 3 : 1;
    guide.talkState = talkState;
}

// ---- drawing ----

int ClubroomTutorialWork::CSSMCallBack::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x,
                                                         long y, f32 alpha, PRIM_SPR* prim) {
    return work != nullptr ? work->EmblemCB(part, ud, x, y, alpha, prim) : 0;
}

int ClubroomTutorialWork::EmblemCB(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    // The part's first user value tells what it stands for: 0 the team name, drawn here as text
    // with 1 returned, and 1 the emblem, which only has its sprite changed and returns 0.
    if (ud->lRect[0] == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "#Q4#I1#R%s", g_Savedata_Usr.team_name);
        // measured at the size it is drawn, without drawing it
        const int w = disp_zenf(text, ZEN_MEASURE_X, 0, 130 * 10) / 16;
        // x and y come in sixteenths, so x 3200 means 200. Half the measured width is taken off to
        // centre the name: a width of 120 moves it 60 to the left.
        disp_zen_ot(text, UtilityKit::PartTextX(int(x / 16)) - w / 2, int(y / 16), 130, kCommentLayer);
        return 1;
    }
    if (ud->lRect[0] == 1 && prim != nullptr && tex[TEX_EMBLEM] >= 0) {
        prim->tex = s16(tex[TEX_EMBLEM]);
        // the large emblem over its plate: twice the part about its centre
        if (prim->attr & SPR_FREE_POS) {
            f32 cx = 0.0f, cy = 0.0f;
            // The centre is the mean of the four corners, and each corner moves to twice its
            // distance from it: x values 10 and 30 around 20 become 0 and 40.
            for (const auto& c : prim->pos) cx += f32(c[0]) / 4.0f, cy += f32(c[1]) / 4.0f;
            for (auto& c : prim->pos) c[0] = s16(cx + 2.0f * (f32(c[0]) - cx)), c[1] = s16(cy + 2.0f * (f32(c[1]) - cy));
        } else {
            UtilityKit::setSprite_CenterScale(prim, 2.0f);
        }
    }
    return 0;
}

void ClubroomTutorialWork::draw() {
    if (captured && captureTex >= 0) UtilityKit::drawSprite_ScreenFit(nullptr, 0, 0x80808080u, captureTex);
    TitleBar_Draw();
    comment.draw();
    HelpBar_Draw();
    for (int k = 0; k < ICONS && layout != nullptr; k++) {
        const int t = tex[TEX_ICON0 + k];
        // Skips an icon without a picture and one whose layout row does not exist.
        if (t < 0 || u32(icon[k].lot) >= layoutRows) continue;
        PRIM_SPR p{};
        UtilityKit::drawSpriteByLot(&p, &layout[icon[k].lot], t, kIconLayer, f32(icon[k].offsetX) + icon[k].x, icon[k].y, false, 0);
        UtilityKit::setSprite_CenterScale(&p, icon[k].scale);
        // Only the top byte, the alpha, is replaced. 128 is the full value here, so an iconAlpha
        // of 0.5 gives 64.
        p.col = (p.col & 0x00FFFFFFu) | u32(128.0f * iconAlpha) << 24;
        klvSetSprt(&p);
    }
    // Full darkening has an alpha of 64, and a dim of 0.5 gives 32. At 0.1 or less nothing is
    // drawn.
    if (dim > 0.1f) UtilityKit::drawSprite_ScreenFit(nullptr, kDimLayer, u32(64.0f * std::fmin(dim, 1.0f)) << 24, -1);
    if (drawFlags & 1) nameWindow.draw();
    if ((drawFlags & 2) && emblem != nullptr) emblem->Draw();
    if (popup != nullptr) popup->draw();
    if ((klvwk.pause_a & 0x4) && SNDVceChk(0) != 0) klvVceStop(0);
}

void ClubroomTutorialWork::term() {
    TitleBar_Term();
    HelpBar_Term();
    // Handles go back to -1 once freed, so none can be freed a second time.
    for (s32& t : tex)
        if (t >= 0) TEXFree(t), t = -1;
    if (captureTex >= 0) TEXFree(captureTex), captureTex = -1;
    delete emblem;
    emblem = nullptr;
    comment.term();
    nameWindow.term();
    map.releaseMap();
    releasePieces();
    NSClubroomMenu::ChildMenu_TexFreeAll();
    NSClubroomMenu::ChildMenu_TexRel();
    EM::releaseResData();
    // Still set if the program ends while the skip question is open.
    delete popup;
    popup = nullptr;
    CrossFade_FreeWork();
    // The program can end in the middle of a step, so the blur hook from step 2 and the map hidden
    // in step 3 are put back here, whatever step was reached.
    klvwk.post_eff_hook = nullptr;
    map.setDraw(true);
}
