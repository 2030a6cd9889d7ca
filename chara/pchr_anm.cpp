// Animation binding of single animations, changing a character's animation, partial blends below a
// node, face frames and the characters' animation-sound events.
#include <cstring>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/match.h"
#include "platform/addr.h"

using namespace nw4r::g3d;

namespace {
// Serial for the next partial blend. It starts at 1 because serial 0 marks a free pw_mix_tbl
// entry; for the same reason 0xFFFFFFFF is followed by 1.
u32 s_mix_serial = 1;

MEMAllocator* anm_heap() { return klvGetAllocator(0); }

// The object is set on the scene model in the slot of its kind; registered in every case.
int bind_finish(AnmObj* o, KlvScnMdl* scn, bool bound, const char* name) {
    if (o == nullptr) return -1;
    // A failed SetAnmObj is only reported. The object is still registered below, so the caller
    // gets an id it can release later.
    if (bound && scn != nullptr && !scn->SetAnmObj(o, o->GetAnmObjType())) {
        if (o->GetAnmObjType() == ANMOBJTYPE_TEXSRT) eprintf("* Failed SetAnmObj %s *\n", name ? name : "");
        else eprintf("* Failed SetAnmObj *\n");
    }
    return RESObjAdd(o, 3);
}

// `strict`: an animation that does not bind to the model is destroyed and gives -1.
template <class Res, class Obj>
int bind_sub(ResMdl& mdl, KlvScnMdl* scn, Res res, bool strict = false) {
    // An invalid resource ends here with -1, so callers can pass on a lookup's result untested.
    if (!res.IsValid()) return -1;
    u32 size = 0;
    Obj* o = Obj::Construct(anm_heap(), &size, res, ResMdl());
    if (o == nullptr) return -1;
    const bool ok = o->Bind(mdl);
    // Without strict, an unbound object goes on to bind_finish, which skips the scene model but
    // still registers it. With strict it is destroyed before registration, so no id refers to it.
    if (strict && !ok) {
        o->Destroy();
        return -1;
    }
    return bind_finish(o, scn, ok, res.GetName());
}
// Counterpart of bind_sub for character animations, whose Construct takes one more argument and
// whose strict test asks for more than a successful Bind.
int bind_chr(ResMdl& mdl, KlvScnMdl* scn, ResAnmChr res, bool strict = false) {
    if (!res.IsValid()) return -1;
    u32 size = 0;
    AnmObjChrRes* o = AnmObjChrRes::Construct(anm_heap(), &size, res, ResMdl(), false);
    if (o == nullptr) return -1;
    bool ok = o->Bind(mdl);
    if (strict && ok) {
        // bound only when it moves a node of the model
        ChrAnmResult r;
        ok = false;
        // The search stops at the first node that yields a result. A model without nodes leaves ok
        // false, so the object is destroyed below.
        for (u32 n = 0; n < mdl.GetResNodeNumEntries() && !ok; n++) ok = o->GetResult(&r, n);
    }
    if (strict && !ok) {
        o->Destroy();
        return -1;
    }
    return bind_finish(o, scn, ok, res.GetName());
}

// The side list's definition of the character when it still describes it.
const PLAYER_DEF* own_def(const _PWORK* pw) {
    // The side, the list and the member number are tested before the list is indexed; a failed
    // test means the character has no definition.
    if (pw->side > 1 || app_wk.plydef_list[pw->side] == nullptr || pw->member < 0 || pw->member >= SIDE_LIST_LEN)
        return nullptr;
    const PLAYER_DEF* d = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[pw->side]) + pw->member;
    // The slot may since have been given to another player, so the ids must agree before the
    // definition is used.
    return d->ply_id == pw->ply_id ? d : nullptr;
}

// The animation-entry list of a set: its 36-byte entries and their count.
const u8* set_entries(int set, s32* n) {
    *n = 0;
    ANMDT* a = ANMGet(set);
    // The count is already 0 here, so a caller that gets null also sees an empty list.
    if (a == nullptr || a->entry == 0) return nullptr;
    *n = a->entry_num;
    return klvPtr<const u8>(a->entry);
}
// Entry: +0 name, +4 sound entry, +8 partial-bind node name (0 none), +12 face frame, +20 node move.
const char* entry_node(const u8* e) { return get_be32(e + 8) ? klvPtr<const char>(get_be32(e + 8)) : nullptr; }
// Read as signed, so a stored 0xFFFFFFFF becomes -1 and fails the f >= 0 test in
// pw_change_anm2face.
s32 entry_face(const u8* e) { return (s32)get_be32(e + 12); }

// Gives null when the record, its model or the texture-SRT object is absent, so callers need just
// one test.
AnmObjTexSrtRes* face_srt(_PDISP* d) {
    if (d == nullptr || d->mdl == nullptr) return nullptr;
    return static_cast<AnmObjTexSrtRes*>(d->mdl->GetAnmObj(ANMOBJTYPE_TEXSRT));
}
void set_face_frame(_PWORK* pw, f32 frame) {
    // Player id 408 also gets the frame on the record from pw_get_pdisp. For other ids the second
    // element is null, which face_srt turns into a skip.
    for (_PDISP* d : {pw->disp, pw->ply_id == 408 ? pw_get_pdisp(pw) : nullptr}) {
        AnmObjTexSrtRes* o = face_srt(d);
        if (o == nullptr) continue;
        o->SetFrame(frame);
        // With a rate of 0 the chosen frame stays put; otherwise the animation would run on from
        // it into other faces.
        o->SetUpdateRate(0.0f);
    }
}
}  // namespace

// ---- binding ----
#define MDLBIND_KIND(fn, Res, Obj, Get, Num)                                                          \
    int fn##_sub(ResMdl& mdl, KlvScnMdl* scn, Res& res) { return bind_sub<Res, Obj>(mdl, scn, res, true); } \
    int fn(ResFile& file, ResMdl& mdl, KlvScnMdl* scn, const char* name) {                            \
        if (file.Num() == 0) return -1;                                                               \
        return bind_sub<Res, Obj>(mdl, scn, file.Get(name));                                          \
    }                                                                                                 \
    int fn(ResFile& file, ResMdl& mdl, KlvScnMdl* scn, int index) {                                   \
        if (index < 0 || (u32)index >= file.Num()) return -1;                                         \
        return bind_sub<Res, Obj>(mdl, scn, file.Get(index));                                         \
    }
// Each use of the macro makes three functions. The _sub form binds strictly, while the lookups by
// name and by index keep an object that did not bind. A name lookup in a file without that kind,
// or an index out of range, gives -1.
MDLBIND_KIND(MDLBind_rvia, ResAnmVis, AnmObjVisRes, GetResAnmVis, GetResAnmVisNumEntries)
MDLBIND_KIND(MDLBind_rcla, ResAnmClr, AnmObjMatClrRes, GetResAnmClr, GetResAnmClrNumEntries)
MDLBIND_KIND(MDLBind_rtpa, ResAnmTexPat, AnmObjTexPatRes, GetResAnmTexPat, GetResAnmTexPatNumEntries)
MDLBIND_KIND(MDLBind_rtsa, ResAnmTexSrt, AnmObjTexSrtRes, GetResAnmTexSrt, GetResAnmTexSrtNumEntries)
#undef MDLBIND_KIND

int MDLBind_rcha_sub(ResMdl& mdl, KlvScnMdl* scn, ResAnmChr& res) { return bind_chr(mdl, scn, res, true); }
// Written out by hand because character animations go through bind_chr, not bind_sub.
int MDLBind_rcha(ResFile& file, ResMdl& mdl, KlvScnMdl* scn, const char* name) {
    if (file.GetResAnmChrNumEntries() == 0) return -1;
    return bind_chr(mdl, scn, file.GetResAnmChr(name));
}
int MDLBind_rcha(ResFile& file, ResMdl& mdl, KlvScnMdl* scn, int index) {
    if (index < 0 || (u32)index >= file.GetResAnmChrNumEntries()) return -1;
    return bind_chr(mdl, scn, file.GetResAnmChr(index));
}

// The pointer must be a KlvScnMdl. True means the texture-SRT slot is filled, whichever animation
// fills it.
bool IsMDLBind_rtsa(void* scn) {
    return scn != nullptr && static_cast<KlvScnMdl*>(scn)->GetAnmObj(ANMOBJTYPE_TEXSRT) != nullptr;
}

// ---- changing the animation ----
void pa_set_anm(_PANM* a, int n) {
    // Asking for the animation already set changes nothing, not even the blend count.
    if (a == nullptr || n == a->no) return;
    // 1.
    if (a->blend != nullptr) {
        // The numbers can lie outside the blend's children, -1 for example, so each is checked
        // before its weight is cleared.
        if (a->no >= 0 && a->no < a->anm_num) a->blend->SetWeight(a->no, 0.0f);
        if (a->old_no >= 0 && a->old_no < a->anm_num) a->blend->SetWeight(a->old_no, 0.0f);
    }
    // 2.
    if (n == a->old_no) {
        // Going back to the previous animation swaps the two: with no 5, old_no 3 and n 3, old_no
        // becomes 5 and no becomes 3. With n 7, old_no and this flag stay as they are.
        a->flag |= 0x8000;
        a->old_no = a->no;
    }
    // 3.
    a->no = (s16)n;
    a->blend_cnt = 0;
}

// A running partial blend is undone first, so that no node stays released from its animation after
// the change.
void pw_ini_anm(_PWORK* pw, int no, int face_record) {
    pw_rebind_node(pw);
    // Record 0 of a character with a head is the second display record, when there is one. All
    // other cases use the first.
    _PDISP* d = (face_record == 0 && (pw->kind & PW_KIND_HEAD) && pw->disp->next) ? pw->disp->next : pw->disp;
    pa_set_anm(d ? d->anm : nullptr, no);
}

// Undoes pw_mix_anm: the released node is bound back to the main animation, the mixed one loses
// its weight and the table entry becomes free.
void pw_rebind_node(_PWORK* pw) {
    if (!(pw->flag & PW_MIXANM)) return;
    for (PW_MIX& m : pw_mix_tbl) {
        // The serial ties the entry to this character's blend, so an entry since reused by another
        // character does not match.
        if (m.serial == 0 || m.serial != pw->mix_id) continue;
        // Freed before the display is examined, so the entry is returned even if the record no
        // longer has a blend or a model.
        m.serial = 0;
        _PDISP* d = m.disp;
        _PANM* a = d ? d->anm : nullptr;
        if (a != nullptr && a->blend != nullptr && d->mdl != nullptr) {
            if (m.no >= 0 && m.no < a->anm_num)
                if (AnmObjChrRes* o = a->blend->GetChild(m.no))
                    o->Bind(d->mdl->GetResMdl(), m.node, AnmObjChrRes::BIND_PARTIAL);
            if (m.mix_no >= 0 && m.mix_no < a->anm_num) a->blend->SetWeight(m.mix_no, 0.0f);
            a->mix_no = -1;
            a->flag &= ~0x4000;
        }
        break;
    }
    // Cleared even when no entry matched, so later calls return at once.
    pw->flag &= ~PW_MIXANM;
}

// Plays animation no while the part of the model below node follows mix_no. It does this by
// releasing that node from the child for no and giving the child for mix_no full weight;
// pw_rebind_node reverses it.
void pw_mix_anm(_PWORK* pw, int no, int mix_no, int face_record, const char* node) {
    // 1.
    _PDISP* d = ((pw->kind & PW_KIND_HEAD) && face_record == 0 && pw->disp->next) ? pw->disp->next : pw->disp;
    _PANM* a = d ? d->anm : nullptr;
    // This test must precede pw_rebind_node, or repeating the same request would tear down and
    // restart the running blend.
    if (a == nullptr || (a->no == no && a->mix_no == mix_no)) return;
    // 2.
    pw_rebind_node(pw);
    // 3.
    if (node == nullptr) {
        // Without a given node, the body model's animation set names one in the entry of mix_no;
        // mix_no 4 lies at byte 144. It can still be null, and then only the numbers and flags
        // below change.
        const PLAYER_DEF* def = own_def(pw);
        if (def != nullptr && def->body_mdl > 0) {
            s32 n = 0;
            const u8* e = set_entries(pchr_get_anmid_to_pchr(MDLGet(def->body_mdl)), &n);
            if (e != nullptr && mix_no >= 0 && mix_no < n) node = entry_node(e + 36 * mix_no);
        }
    }
    // A ninth blend: look for a free entry before anything changes; without one it is a plain change.
    PW_MIX* slot = nullptr;
    for (PW_MIX& m : pw_mix_tbl)
        if (m.serial == 0) {
            slot = &m;
            break;
        }
    if (slot == nullptr) {
        // The earlier pw_rebind_node has already ended this character's own blend, so the one
        // inside this call does nothing.
        pw_ini_anm(pw, no, face_record);
        return;
    }
    // 4.
    if (no == a->old_no) {
        // Going back to the previous animation keeps the blend count here, whereas pa_set_anm
        // resets it in both cases.
        a->flag |= 0x8000;
        a->old_no = a->no;
    } else {
        a->blend_cnt = 0;
        a->flag &= ~0x8000;
    }
    a->flag |= 0x4000;
    a->no = (s16)no;
    a->mix_no = (s16)mix_no;
    // 5.
    if (d->mdl == nullptr || node == nullptr || a->blend == nullptr || no < 0 || no >= a->anm_num || mix_no < 0 ||
        mix_no >= a->anm_num)
        return;
    ResMdl mdl = d->mdl->GetResMdl();
    ResNode rn = mdl.GetResNode(node);
    AnmObjChrRes* obj = a->blend->GetChild(no);
    // Last early return. The slot is written only after it, so an abandoned blend leaves the entry
    // free.
    if (!rn.IsValid() || obj == nullptr) return;
    obj->Release(mdl, rn.GetID(), AnmObjChrRes::BIND_PARTIAL);
    slot->no = no, slot->mix_no = mix_no, slot->node = rn.GetID(), slot->disp = d;
    slot->serial = s_mix_serial;
    s_mix_serial = s_mix_serial == 0xFFFFFFFFu ? 1 : s_mix_serial + 1;
    pw->flag |= PW_MIXANM;
    pw->mix_id = slot->serial;
    // Every child is silenced, including the one for no; then mix_no alone starts at frame 0 with
    // weight 1.
    for (int i = 0; i < a->anm_num; i++) a->blend->SetWeight(i, 0.0f);
    if (AnmObjChrRes* m = a->blend->GetChild(mix_no)) m->SetFrame(0.0f);
    a->blend->SetWeight(mix_no, 1.0f);
}

// ---- face frames ----
void pw_change_face(_PWORK* pw, int face) {
    if (!(pw->kind & PW_KIND_HEAD)) return;
    // Three face numbers are shifted to a later frame: 20 to 21, 40 to 42 and 50 to 53. Others
    // serve as the frame unchanged.
    if (face == 20) face = 21;
    else if (face == 40) face = 42;
    else if (face == 50) face = 53;
    set_face_frame(pw, (f32)face);
}

// Takes the face frame from the entry of the running body animation in the set numbered face_no,
// and returns 1. If any step fails, face 0 is asked for and 0 returned.
int pw_change_anm2face(_PWORK* pw) {
    _PDISP* body = pw_get_pdisp(pw);
    if (pw->face_no > 0 && body != nullptr && body->anm != nullptr) {
        s32 n = 0;
        const u8* e = set_entries(pw->face_no, &n);
        const int no = body->anm->no;
        if (e != nullptr && no >= 0 && no < n) {
            const s32 f = entry_face(e + 36 * no);
            // A negative frame in the entry means the animation has no face of its own, so the
            // default below applies.
            if (f >= 0 && face_srt(pw->disp) != nullptr) {
                set_face_frame(pw, (f32)f);
                return 1;
            }
        }
    }
    pw_change_face(pw, 0);
    return 0;
}

// ---- animation sounds ----
void pw_anm_snd_cb(long id, const char*, u32, void* anm) {
    _PANM* a = static_cast<_PANM*>(anm);
    // The user pointer is the animation record, whose pw_no must index the 96 characters.
    if (a == nullptr || a->pw_no < 0 || a->pw_no >= 96) return;
    _PWORK* pw = &pwk[a->pw_no];
    _PDISP* d = pw_get_pdisp(pw);
    // The event counts only while the character is in use and its display still holds this very
    // record.
    if (pw->pchr <= 0 || d == nullptr || d->anm != a) return;
    // The smoke comes before the anmsnd_cb test, so characters without a sound callback raise it
    // too.
    if (id == 200 && !(pw->flag & PW_NOSMOKE)) {
        const f32 p[3] = {d->pos[0], d->pos[1], d->pos[2] + 0.05f};
        match_create_smoke(p);
    }
    if (pw->anmsnd_cb == nullptr) return;
    const PLAYER_DEF* def = own_def(pw);
    if (def == nullptr || def->body_mdl <= 0) return;
    PCHRDT* body = MDLGet(def->body_mdl);
    s32 n = 0;
    const u8* e = set_entries(pchr_get_anmid_to_pchr(body), &n);
    // The running number picks the 36-byte entry handed on; number 3 starts at byte 108.
    if (e == nullptr || a->no < 0 || a->no >= n) return;
    pw->anmsnd_cb(pw, e + 36 * a->no, body);
}
