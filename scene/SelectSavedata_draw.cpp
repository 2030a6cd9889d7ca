// The save-slot select's look: the sprite callbacks, the cursor blink, the four slot plates and the
// backdrop behind them.
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"
#include "scene/SelectSavedata.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

using namespace SELECTSAVEDATA;

// Draws the save-slot select and keeps its animations moving, with all state in the WORK behind
// gpMSSWork. The board's sprite callback writes each plate's position there, and the drawing code
// then shifts that slot's text, face, emblem and frame pieces by it, so the board has to be
// playing before the plates have a place. Exec steps the animations and chooses between the
// resting and the moving cursor. The backdrop half loads a resource file, builds its two models, a
// camera and a colour gradient from it, and takes them down again in dependency order.
int SSCB::MENU_PLATE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                     f32, PRIM_SPR*) {
    WORK* w = gpMSSWork;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    // The key indexes slot[4], so anything outside 0 to 3 is turned away before the write.
    if (key < 0 || key > 3) return 0;
    // Coordinates arrive in sixteenths: an x of 1600 is stored as 100.
    w->slot[key].x = int(x / 16);
    w->slot[key].y = int(y / 16);
    return 1;
}

int SSCB::SAVEICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32,
                                                   PRIM_SPR*) {
    WORK* w = gpMSSWork;
    if (w == nullptr) return 1;
    // There is one shared pair, so the last callback part visited decides it. The face steps hand
    // the pair to the face window as its offset.
    w->faceX = int(x / 16);
    w->faceY = int(y / 16);
    return 1;
}

namespace SELECTSAVEDATA {
namespace {

// These must equal SLOT_CSR and SLOT_CSR_MOVE in the task file's enum; otherwise Exec would show
// and hide the wrong board animations.
constexpr int kSlotCsr = 3, kSlotCsrMove = 5;

const STRUC_LAYOUT* item(int row) {
    const WORK* w = gpMSSWork;
    // The cast turns a negative row into a huge number (-1 becomes 4294967295), so one comparison
    // rejects both ends. Callers take null as "draw nothing".
    return w->pLayout != nullptr && u32(row) < w->layoutRows ? &w->pLayout[row] : nullptr;
}

// A style of the first table followed by a text.
void styled(char* out, int size, int style, const char* text) { std::snprintf(out, size_t(size), "%s%s", MESSGet(0, style), text); }

// Text at a layout item moved by the slot's plate; centred across the item's width or from its left.
void text_at(int slot, int row, const char* text, int layer, int scale, bool centre) {
    const STRUC_LAYOUT* l = item(row);
    if (l == nullptr) return;
    const SLOT& s = gpMSSWork->slot[slot];
    DispText(text, layer, l, UtilityKit::PartTextX(s.x), s.y, centre ? 0 : 1, scale);
}

void cut_at(int slot, int row, KLV_TEXCUT* cuts, int cutNum, int cut, int tex, int layer) {
    const STRUC_LAYOUT* l = item(row);
    // The cut index can come straight from save data, so one outside the table leaves the place
    // empty instead of reading past the cuts.
    if (l == nullptr || cuts == nullptr || cut < 0 || cut >= cutNum || tex < 0) return;
    const SLOT& s = gpMSSWork->slot[slot];
    MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(l), &cuts[cut], tex, layer, s.x, s.y, 0x80808080, 0, false);
}

void render_savedata_cmn(int slot) {
    WORK* w = gpMSSWork;
    char num[256], buf[320];
    // Slots count from 0 in the code and from 1 on screen: slot 2 is shown as 3.
    FormatOneNumber(num, sizeof num, MESSGet(1, 216), slot + 1);
    text_at(slot, 18, num, 3849, 75, false);
    styled(buf, sizeof buf, 26, MESSGet(1, 215));
    text_at(slot, 20, buf, 3849, 75, false);
    // Each piece is taken by value because the four slots share the same templates; moving them in
    // place would add up the offsets from slot to slot and frame to frame.
    for (PRIM_SPR p : w->plate) {
        // A piece with neither width nor height counts as not set up.
        if (p.pos[1][0] == 0 && p.pos[1][1] == 0) continue;
        p.pos[0][0] = s16(p.pos[0][0] + w->slot[slot].x);
        p.pos[0][1] = s16(p.pos[0][1] + w->slot[slot].y);
        klvSetSprt(&p);
    }
}

void render_nodata(int slot) {
    WORK* w = gpMSSWork;
    char buf[320];
    // An empty slot has no face icon of its own, so cut 98 of the face table stands in its place.
    cut_at(slot, 16, w->pCutFace, w->cutFaceNum, 98, w->tex[TEX_FACE], 3848);
    styled(buf, sizeof buf, 60, MESSGet(1, 228));
    text_at(slot, 21, buf, 3849, 75, false);
    styled(buf, sizeof buf, 26, MESSGet(1, 214));
    text_at(slot, 25, buf, 3849, 75, true);
    render_savedata_cmn(slot);
}

void render_savedata(int slot) {
    WORK* w = gpMSSWork;
    char buf[320], body[64];
    cut_at(slot, 16, w->pCutFace, w->cutFaceNum, Savedata_GetSavedata_FaceIcon(slot), w->tex[TEX_FACE], 3848);
    styled(buf, sizeof buf, 54, Savedata_GetSavedata_UserName(slot));
    text_at(slot, 19, buf, 3849, 100, true);
    styled(buf, sizeof buf, 56, Savedata_GetSavedata_TeamName(slot));
    text_at(slot, 22, buf, 3849, 100, true);
    // Each slot has its own emblem texture, at entries 9 to 12 of tex, which is why the table
    // holds 13. The cut is the same for all four.
    cut_at(slot, 17, w->pCutEmblem, w->cutEmblemNum, 1, w->tex[TEX_EMBLEM + slot], 3848);
    int h = 0, m = 0;
    Savedata_GetSavedata_PlayTime(slot, &h, &m);
    FormatPlayTime(body, sizeof body, h, m);
    styled(buf, sizeof buf, 58, body);
    text_at(slot, 21, buf, 3849, 75, false);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    Savedata_GetSavedata_Date(slot, &year, &month, &day, &hour, &minute);
    // Month and day are padded to two places so the width stays constant: 2008, 3, 7 gives
    // 2008/03/07.
    std::snprintf(body, sizeof body, "%04d/%02d/%02d", year, month, day);
    styled(buf, sizeof buf, 62, body);
    text_at(slot, 23, buf, 3849, 75, false);
    std::snprintf(body, sizeof body, "#=%02d:%02d", hour, minute);
    styled(buf, sizeof buf, 62, body);
    text_at(slot, 24, buf, 3849, 75, false);
    render_savedata_cmn(slot);
    // Set only while a copy destination is being picked, for the source and for slots already in
    // use.
    if (w->slot[slot].no_target) {
        for (int row = 0; row <= 2; row++) {
            const STRUC_LAYOUT* l = item(row);
            if (l == nullptr) continue;
            // the dark square at alpha 0.6 (0x4C of 0x80): the slot stays readable under it
            MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(l), w->tex[TEX_FRAME], 3850, w->slot[slot].x, w->slot[slot].y,
                                0x4C808080, 2, false);
        }
    }
}

}  // namespace
}  // namespace SELECTSAVEDATA

void MenuSelectSavedata_Exec() {
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    w->pBoard->Exec(32, 0);
    if (w->flags & MSSF_FACEWIN) w->pFace->Exec(32, 0);
    // Whoever hides the cursor sets this flag. Without the early return the code below would show
    // it again on the next call. The blink countdown also stands still meanwhile.
    if (w->flags & MSSF_CSR_HIDE) return;
    if (w->blink > 0) {
        // A cursor move sets blink to 960; with a frame_step of 16, for example, the moving cursor
        // stays for 60 calls. Overshooting below zero is harmless, as the test is for above zero.
        w->blink = s16(w->blink - klvwk.frame_step);
        w->pBoard->ShowSsa(kSlotCsr, false);
        w->pBoard->ShowSsa(kSlotCsrMove, true);
        w->flags |= MSSF_CSR_MOVE;
    } else {
        // The flag remembers that the moving cursor was showing, so the resting one is set to
        // frame 960 once at the change and not on every call.
        if (w->flags & MSSF_CSR_MOVE) {
            w->flags &= ~MSSF_CSR_MOVE;
            w->pBoard->UpdateFrame(kSlotCsr, 960);
        }
        w->pBoard->ShowSsa(kSlotCsr, true);
        w->pBoard->ShowSsa(kSlotCsrMove, false);
    }
}

void MenuSelectSavedata_Draw() {
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    // the window has no place off screen: it shows only while it is in
    if ((w->flags & MSSF_NAMEWIN) && (w->flags & MSSF_NAMEWIN_IN)) w->nameWin.draw();
    if (w->flags & MSSF_FACEWIN) {
        w->faceWin.draw();
        w->pFace->Draw();
    }
    w->pBoard->Draw();
    for (int s = 0; s < 4; s++) {
        // With saving off the save data is not consulted and all four slots are drawn as empty.
        if (!(app_wk.flag & APPF_NOSAVE) && Savedata_IsSavedataUse(s)) render_savedata(s);
        else render_nodata(s);
    }
    if (w->flags & MSSF_MASK) disp_bmask(3851, 0x40000000, 0, 0, 852, 480);
    // A popup step sets the flag even when its popup is missing, so the pointer needs its own
    // test.
    if ((w->flags & MSSF_POPUP) && w->pPopup != nullptr) w->pPopup->draw();
}

// ---- 3D backdrop ---------------------------------------------------------------------------------

namespace {

s32 param_word(int index) {
    // A missing table or an index beyond it reads as 0, which for the backdrop's height means that
    // it is not drawn.
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    // Words are stored big-endian, four bytes each: word 1986 starts at byte 7944.
    return s32(get_be32(app_wk.game_param + 4 * index));
}

constexpr int kFile = 3792;
constexpr const char* kMdlName[2] = {"MainMenu01", "MainMenu02"};

// A backdrop model with the animations of its own name; null when the file lacks it.
_PDISP* make_model(nw4r::g3d::ResFile file, const char* name) {
    using namespace nw4r::g3d;
    ResMdl mdl = file.GetResMdl(name);
    if (!mdl.IsValid()) return nullptr;
    _PDISP* d = pd_aloc();
    if (d == nullptr) return nullptr;
    // Marks the entry as taken; Term clears it again after the model is gone.
    d->use = 1;
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    klvCreateMdl(d, mdl.p, nullptr, false);
    // The binds need d->mdl, so they come after klvCreateMdl. All five look under the model's own
    // name.
    MDLBind_rcha(file, mdl, d->mdl, name);
    MDLBind_rtsa(file, mdl, d->mdl, name);
    MDLBind_rcla(file, mdl, d->mdl, name);
    MDLBind_rtpa(file, mdl, d->mdl, name);
    MDLBind_rvia(file, mdl, d->mdl, name);
    return d;
}

void make_camera(nw4r::g3d::ResFile file) {
    using namespace nw4r::g3d;
    WORK* w = gpMSSWork;
    ResAnmScn a = file.GetResAnmScn(kMdlName[0]);
    // Without a camera in the scene animation nothing is installed, and app_wk keeps its current
    // scene animation and flags.
    if (!a.IsValid() || a.GetResCameraNumEntries() == 0) return;
    u32 size = 0;
    AnmScnRes* o = AnmScnRes::Construct(klvGetAllocator(0), &size, a);
    if (o == nullptr) return;
    o->SetPlayPolicy(PlayPolicy_Loop);
    o->SetFrame(0.0f);
    // WORK keeps its own pointer beside the one in app_wk so that Term can tell whether the active
    // scene animation is still this one.
    w->pCamAnm = o;
    app_wk.scn_anm = o;
    app_wk.flag |= 0x20000000u | 0x20u;
    app_wk.flag &= ~0x40u;
}

}  // namespace

void SELECTSAVEDATA::cb_cam_custom() { CameraSetPerspective(); }

void MenuSelectSavedata_3D_Init() {
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    // If the allocation fails pResBuf stays null, and TopLoop then sets up the gradient alone.
    cFile* f = new (std::nothrow) cFile(1);
    if (f == nullptr) return;
    f->LoadUnpack(kFile, nullptr, true);
    w->pResBuf = f;
}

void MenuSelectSavedata_3D_TopLoop() {
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    if (w->pResBuf != nullptr && w->pResBuf->unpacked != nullptr) {
        std::string err;
        w->pResFile = nw4r::g3d::ResFile::Parse(w->pResBuf->unpacked, w->pResBuf->unpackedSize, "3792", &err);
    }
    if (w->pResFile == nullptr) {
        OSReport("* !Failed Bind Tex = MDL *\n");
    } else {
        nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(w->pResFile));
        for (int k = 0; k < 2; k++) {
            w->pDisp[k] = make_model(file, kMdlName[k]);
            // The camera goes with the first model and shares its name, so it is tried only when
            // that model was made.
            if (k == 0 && w->pDisp[k] != nullptr) make_camera(file);
        }
    }
    PRIM_SPR& p = w->backdrop;
    std::memset(&p, 0, sizeof p);
    p.tex = -1;
    p.layer = 3843;
    p.attr = SPR_COL4 | SPR_WIDE;
    p.pos[0][0] = 0;
    p.pos[0][1] = 0;
    p.pos[1][0] = 852;
    p.pos[1][1] = s16(param_word(1986));
    const u32 top = u32(param_word(1987)), bottom = u32(param_word(1988));
    p.col = top;
    // Corners 0 and 1 take one colour and 2 and 3 the other, which blends between them; equal
    // words give a flat fill.
    p.col4[0] = p.col4[1] = top;
    p.col4[2] = p.col4[3] = bottom;
}

void MenuSelectSavedata_3D_Draw() {
    WORK* w = gpMSSWork;
    if (w != nullptr && w->backdrop.pos[1][1] > 0) klvSetSprt(&w->backdrop);
}

void MenuSelectSavedata_3D_Term() {
    // Cleared before the null test, so the hook goes even when the work is already gone.
    app_wk.loop_hook = nullptr;
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    if (w->pCamAnm != nullptr) {
        // A scene animation installed by someone else since is left in place. Ours is detached
        // before Destroy, so app_wk never keeps a pointer to a destroyed object.
        if (app_wk.scn_anm == w->pCamAnm) {
            if (klvGetScnRoot() != nullptr) klvGetScnRoot()->RemoveAnmScn();
            app_wk.scn_anm = nullptr;
            app_wk.flag &= ~(0x20000000u | 0x20u | 0x40u);
        }
        w->pCamAnm->Destroy();
        w->pCamAnm = nullptr;
    }
    // the models of the file go before it
    for (_PDISP*& d : w->pDisp) {
        if (d != nullptr) {
            pdsp_clr_sub(d);
            d->use = 0;
        }
        d = nullptr;
    }
    // The resource file was parsed from the buffer in pResBuf, so it is released before that
    // buffer is deleted. Nulling each pointer lets a second call pass through without effect.
    if (w->pResFile != nullptr) nw4r::g3d::ResFile(static_cast<nw4r::g3d::ResFileData*>(w->pResFile)).Release();
    w->pResFile = nullptr;
    delete w->pResBuf;
    w->pResBuf = nullptr;
}
