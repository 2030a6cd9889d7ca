// Models of the special-move scenes: a participant rebuilt as scene models (head, body, the
// expansion that carries the head, his extra body parts) and the release of a registered model that
// no player on the pitch still wears.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "app/debug.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/pchr.h"
#include "colli/phys_string.h"
#include "library/ScnObjCallback.h"
#include "library/klvScnMdl.h"
#include "library/klv_file.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"

using namespace nw4r::g3d;

namespace {

constexpr u32 SKIN_PLAIN_2 = 0, SKIN_PLAIN_1 = 0x00FFFFFF;  // skin colours that leave the materials alone
constexpr int SIDE_PLAYERS = 11;
constexpr int HEAD_OFFSET_BITS = 320;
u32 head_offset_done[HEAD_OFFSET_BITS / 32];  // characters whose head offset this scene applied

int chr_id(const PCHRDT* c) { return c ? int(c - reinterpret_cast<const PCHRDT*>(app_wk.mdl_tbl)) : 0; }

// A glTF file's length from its header, 0 when it is not one or claims more than `room`.
u32 glb_size(const u8* p, u32 room) {
    if (p == nullptr || room < 12 || std::memcmp(p, "glTF", 4) != 0) return 0;
    const u32 n = get_le32(p + 8);
    return n <= room ? n : 0;
}

// The texture files of a record's set bound where the model samples their names.
void bind_textures(KlvScnMdl* m, const PCHRDT* src) {
    TEXDT* ts = TEXGet(src->texset);
    if (ts == nullptr) return;
    for (int f = 0; f < 4 && ts->data[f] != 0; f++) {
        const u8* t = klvPtr<const u8>(ts->data[f]);
        const u32 n = glb_size(t, ts->size);
        if (n == 0) {
            cprintf("* !Failed Bind Tex = MDL:%d->%d *\n", chr_id(src), int(src->texset));
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "texture file %d", int(ts->label[f]));
        ResFile tf = ResFile::Open(t, n, name);
        bool used = false;
        for (u32 i = 0; i < tf.GetResTexNumEntries(); i++) {
            const char* tn = tf.GetResTexName(int(i));
            used = m->ForceBindTex(tn, tf.GetResTex(tn)) || used;
        }
        // A file the model samples stays open with the scene.
        if (used) pchr_keep_resfile(tf);
        else tf.Release();
    }
}

// Step 5: an extra body part under the body, by the player's id.
// Parts with a cape also play the scene's cape animation "P<slot>_mant".
struct ExtraPart {
    int ply, team, part;
    bool need_children, mant;
};
constexpr ExtraPart kExtraParts[] = {{191, -1, 3892, false, true}, {74, 2, 3897, true, false},  {83, 3, 3899, true, false},
                                     {92, -1, 3901, true, false},  {312, -1, 3904, true, false}, {336, -1, 3905, true, false},
                                     {189, -1, 3894, true, false}, {49, -1, 3895, true, true},   {50, -1, 3895, true, true}};

int extra_part(const PLAYER_DEF* def, bool body_has_children, bool* mant) {
    const int id = def->ply_id;
    *mant = false;
    for (const ExtraPart& e : kExtraParts) {
        if (e.ply != id || (e.team >= 0 && e.team != def->team_id)) continue;
        if (e.need_children && !body_has_children) return 0;
        *mant = e.mant;
        return e.part;
    }
    *mant = true;
    return ChkPlyID_Mavik(id, 0) ? 3891 : 0;
}

}  // namespace

KlvScnMdl* WAZCreateMdlSub(PCHRDT* body, PCHRDT* head, bool keep_draw, bool copy, WazaNodeCalcWorldCallback* cb) {
    PCHRDT* src = body != nullptr ? body : head;
    if (src == nullptr || src->data == 0u) return nullptr;
    const u8* data = klvPtr<const u8>(src->data);
    const u32 size = glb_size(data, src->size);
    if (size == 0) app_err_prt("character %d data broken : no file inside its record\n", chr_id(src));
    if (copy) {
        u8* blk = static_cast<u8*>(WAZBlockAlloc(int(size)));
        if (blk == nullptr) return nullptr;
        std::memcpy(blk, data, size);
        klvFlushChache(blk, int(size));
        data = blk;
    }
    char name[32];
    std::snprintf(name, sizeof name, "character %d", chr_id(src));
    ResFile rf = ResFile::Open(data, size, name);
    const u32 index = body != nullptr && rf.GetResMdlNumEntries() > 1 ? 1 : 0;
    ResMdl mdl = rf.GetResMdl(int(index));
    if (!mdl.IsValid()) app_err_prt("character %d data broken : no model %u\n", chr_id(src), index);
    u32 bytes = 0;
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(1), &bytes, mdl, 0x180, 1, nullptr);
    if (m == nullptr) {
        rf.Release();
        return nullptr;
    }
    pchr_keep_resfile(rf);
    bind_textures(m, src);
    m->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
    m->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
    m->SetScnObjCallback(&MdlCB);
    if (cb != nullptr && mdl.GetResNode("root").IsValid()) m->SetCalcWorldCallback(cb);
    // The 3D layer keeps no draw option of its own to clear; keep_draw changes nothing here.
    (void)keep_draw;
    return m;
}

ScnMdlExpand* WAZCreateMdl(const PLAYER_DEF* def, ResFile& scene, int slot, int side, int alternate,
                           WazaNodeCalcWorldCallback* cb) {
    (void)side;
    const int id = def->ply_id;
    // 1.
    const int head_id = def->face_mdl[0];
    PCHRDT* hc = MDLGet(head_id);
    if (hc == nullptr || MDLIsRegist(head_id) == 0) app_err_prt("WAZCreateMdl:Head NOT REGIST %d,ID=%d", head_id, id);
    const int body_id = alternate != 0 && def->body_mdl2 > 0 && MDLIsRegist(def->body_mdl2) ? int(def->body_mdl2) : int(def->body_mdl);
    PCHRDT* bc = MDLGet(body_id);
    if (bc == nullptr || MDLIsRegist(body_id) == 0) app_err_prt("WAZCreateMdl:Body NOT REGIST %d,ID=%d", body_id, id);
    // 2.
    KlvScnMdl* head = WAZCreateMdlSub(nullptr, hc, false, true, nullptr);
    KlvScnMdl* body = WAZCreateMdlSub(bc, hc, false, true, cb);
    if (head == nullptr || body == nullptr) return nullptr;
    MdlSwapTexture(def, body, bc);
    RESObjAdd(body, 1);
    RESObjAdd(head, 2);
    colli::String_InitResNode(head_id);
    head->SetParent(body);
    for (KlvScnMdl* m : {body, head})
        if (app_wk.res4973 != nullptr) m->SetFalloffData(app_wk.res4973, app_wk.res4973_size);
    // 3.
    const u32 c2 = def->skin_col2, c1 = def->skin_col;
    if (!(c2 == SKIN_PLAIN_2 && c1 == SKIN_PLAIN_1))
        for (KlvScnMdl* m : {body, head}) m->SetSkinColor(c1, c2, pchr_name(2649), pchr_name(2650));
    // 4.
    u32 bytes = 0;
    const u32 kids = pchr_get_bodychild_num(1, id);
    ScnMdlExpand* x = ScnMdlExpand::Construct(klvGetAllocator(1), &bytes, body, kids);
    if (x == nullptr) return nullptr;
    x->PushBack(getNodeNameHead(), head);
    RESObjAdd(x, 4);
    // 5.
    const bool children = kids > 1;
    bool mant = false;
    if (const int part = extra_part(def, children, &mant)) {
        // The costume join gives the part its texture variant by the player's costume kind.
        u32 count = 1;
        if (KlvScnMdl* pm = pchr_join_bodymdl_mavik(def, part, &count, nullptr, x, head)) {
            if (body->GetResMdl().GetResNode(getNodeNameMant()).IsValid() && x->Size() < kids) x->PushBack(getNodeNameMant(), pm);
            pm->SetParent(body);
            RESObjAdd(pm, 0);
            int swing = -1;
            if (mant && scene.p != nullptr) {
                char name[16];
                std::snprintf(name, sizeof name, "P%d_mant", slot);
                ResMdl res = pm->GetResMdl();
                swing = MDLBind_rcha(scene, res, pm, name);
                if (AnmObj* a = WAZSlotAnm(swing)) a->SetFrame(0.0f);
            }
            cprintf("WAZCreateMdl part %d player %d slot %d cape animation %d\n", part, int(def->ply_id), slot, swing);
        }
    }
    // 6. The head character's offset, once per character and scene, moves the head's first node.
    Vec ofs{f32(hc->face_ofs[0]), f32(hc->face_ofs[1]), f32(hc->face_ofs[2])};
    const f32 len = std::sqrt(ofs.x * ofs.x + ofs.y * ofs.y + ofs.z * ofs.z);
    if (s32(len * 1000.0f) != 0 && head_id >= 0 && head_id < HEAD_OFFSET_BITS &&
        (head_offset_done[head_id / 32] & (1u << (head_id % 32))) == 0) {
        head_offset_done[head_id / 32] |= 1u << (head_id % 32);
        ResNode n0 = head->GetResMdl().GetResNode(0);
        if (n0.IsValid()) {
            Vec t;
            n0.GetTranslate(&t);
            n0.SetTranslate(Vec{t.x + ofs.x, t.y + ofs.y, t.z + ofs.z});
        }
    }
    // 7. Without flag bit 0 the body's marker node is hidden; a scaled player's body scales as a whole.
    if ((def->flags & 0x1u) == 0) {
        ResNode hide = body->GetResMdl().GetResNode(pchr_name(2628));
        if (hide.IsValid()) hide.SetVisibility(false);
    }
    const f32 hs[3] = {bc->disp_size[0], bc->disp_size[1], bc->disp_size[2]};
    if (hs[0] != 1.0f && hs[1] != 1.0f && hs[2] != 1.0f) head->SetScale(hs[0], hs[1], hs[2]);
    if (def->scale != 1000 && cb != nullptr) cb->SetScale(f32(def->scale) / 1000.0f);
    return x;
}

void WAZAddedModels(int from, KlvScnMdl** body, KlvScnMdl** head) {
    *body = *head = nullptr;
    for (int i = from; i < app_wk.resobj_listnum; i++) {
        const RESOBJ_SLOT& s = app_wk.resobj[app_wk.resobj_list[i]];
        if (s.tag == 1 && *body == nullptr) *body = static_cast<KlvScnMdl*>(s.obj);
        if (s.tag == 2 && *head == nullptr) *head = static_cast<KlvScnMdl*>(s.obj);
    }
}

int WAZBodyCode(s32 type) {
    switch (type) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 4:
    case 5: return 5;
    default: return 0;
    }
}

// Animation 0 of a head's character file, bound to the head and listed with the scene's resources
// (a scene's face): the file is read again from a copy of the record's data, kept with the scene.
AnmObj* WAZBindFaceAnm(const PLAYER_DEF* def, KlvScnMdl* head) {
    if (def == nullptr || head == nullptr) return nullptr;
    PCHRDT* hc = MDLGet(def->face_mdl[0]);
    if (hc == nullptr || hc->data == 0u) return nullptr;
    const u32 size = glb_size(klvPtr<const u8>(hc->data), hc->size);
    if (size == 0) return nullptr;
    u8* blk = static_cast<u8*>(WAZBlockAlloc(int(size)));
    if (blk == nullptr) return nullptr;
    std::memcpy(blk, klvPtr<const u8>(hc->data), size);
    klvFlushChache(blk, int(size));
    char name[32];
    std::snprintf(name, sizeof name, "character %d", chr_id(hc));
    ResFile rf = ResFile::Open(blk, size, name);
    if (rf.GetResAnmTexSrtNumEntries() == 0) {
        rf.Release();
        return nullptr;
    }
    pchr_keep_resfile(rf);
    ResMdl mdl = head->GetResMdl();
    return WAZSlotAnm(MDLBind_rtsa(rf, mdl, head, 0));
}

AnmObj* WAZSlotAnm(int slot) { return slot >= 0 ? static_cast<AnmObj*>(app_wk.resobj[slot].obj) : nullptr; }

void WAZMdlClearHeadOffsets() { std::memset(head_offset_done, 0, sizeof head_offset_done); }

void WAZReleaseMDL(const PLAYER_DEF* def, int model) {
    for (int side = 0; side < 2; side++) {
        PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int i = 0; i < SIDE_PLAYERS; i++) {
            const PLAYER_DEF& e = list[i];
            if (&e == def || e.ply_id == 0) continue;
            const bool same = ChkPlyIDIsSame(def->ply_id, e.ply_id, 0) != 0;
            const PLAYER_DEF* shown = &e;
            if (e.corv_ply_id > 0 && (e.flags & PLYDEF_CORV_ON) != 0) {
                if (const PLAYER_DEF* f = MatchSetting_GetIDToCorvalenPlyDef(side, e.ply_id, e.corv_ply_id)) shown = f;
            }
            if (shown->face_mdl[0] == model) return;
            // The sample disc's players share head and kit models: a model another player shows
            // stays with him.
            if (!same && (shown->body_mdl == model || e.face_mdl[0] == model)) return;
        }
    }
    MDLRelease(model);
}
