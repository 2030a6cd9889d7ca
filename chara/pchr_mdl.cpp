// Building player models: a face, a body wrapped in an expansion object that carries the face at
// the head node, skin colours, the marker node and the face's expression animation.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/debug.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvAnimSound.h"
#include "library/klvScnMdl.h"
#include "library/klv_anm.h"
#include "library/klv_mdl.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "match/MatchSetting.h"
#include "match/waza.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/os/os.h"

using namespace nw4r::g3d;

namespace {
// A model, texture or animation file's length from its glTF binary header; 0 when it is not one
// or when it claims more than the `room` its record gives the files.
u32 glb_size(const u8* p, u32 room) {
    // The header is twelve bytes long, with the magic first and the little-endian total length at
    // offset 8, so a smaller room has to be turned away before either read.
    if (p == nullptr || room < 12 || std::memcmp(p, "glTF", 4) != 0) return 0;
    const u32 n = get_le32(p + 8);
    // A length equal to the room still passes. One byte more gives 0, which open_file then reports
    // as a broken record.
    return n <= room ? n : 0;
}

// Every file is opened through here with the size glb_size allowed, so a size of 0 is reported
// before Open is reached. The name, for example "character 20", identifies the record in the
// message.
ResFile open_file(const void* data, u32 size, const char* what, int id) {
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", what, id);
    if (data == nullptr || size == 0) app_err_prt("%s data broken : no file inside its record\n", name);
    return ResFile::Open(data, size, name);
}

// The index is a pointer difference in whole records, so it has meaning only for a record that
// lies inside app_wk.mdl_tbl. Null gives 0.
int chr_id(const PCHRDT* c) { return c ? (int)(c - reinterpret_cast<const PCHRDT*>(app_wk.mdl_tbl)) : 0; }

// Step 3 of create_mdl: the blend object with one animation object per entry of the set.
void build_anims(_PANM* a, const PCHRDT* chr, ResMdl mdl) {
    ANMDT* set = ANMGet(pchr_get_anmid_to_pchr(chr));
    // Returning here leaves a->blend as it was, so a character without an animation set gets no
    // blend object.
    if (set == nullptr || a == nullptr) return;
    const s32 n = set->entry_num;
    if (n <= 0) return;
    // Entries are 36 bytes with big-endian words: the animation name's address at 0, a word at 4
    // that turns on the contact check, a node name's address at 8 and the contact frame at 20.
    const u8* ent = klvPtr<const u8>(set->entry);
    u32 size = 0;
    a->blend = AnmObjChrBlend::Construct(klvGetAllocator(1), &size, mdl, n);
    // The allocator of heap 0 is the fallback; only when both heaps refuse is it an error.
    if (a->blend == nullptr) a->blend = AnmObjChrBlend::Construct(klvGetAllocator(0), &size, mdl, n);
    if (a->blend == nullptr) sys_err_prt("FAILED pchr:%d Lines", __LINE__);
    a->anm_num = (s16)n;
    a->frames = static_cast<f32*>(MEMAlloc(4 * (u32)n, 4, MEMAREA_MEM1_2, 29));
    a->snd = static_cast<void**>(MEMAlloc(sizeof(void*) * (u32)n, 4, MEMAREA_MEM1_2, 29));
    if (a->frames == nullptr || a->snd == nullptr) sys_err_prt("FAILED pchr:%d Lines", __LINE__);
    // Clearing matters because an entry whose animation is in none of the files is never written
    // below. It keeps length 0 and a null sound.
    std::memset(a->frames, 0, 4 * (u32)n);
    std::memset(a->snd, 0, sizeof(void*) * (u32)n);
    // The file list ends at the first zero address. All entries are looked up in each file, so
    // when two files hold the same name, frames[i] ends with the later file's length.
    for (int f = 0; f < 4 && set->data[f] != 0; f++) {
        const u8* data = klvPtr<const u8>(set->data[f]);
        ResFile file = open_file(data, glb_size(data, set->size), "animation file", set->label[f]);
        a->res[f] = file.p;
        for (s32 i = 0; i < n; i++) {
            const char* nm = klvPtr<const char>(get_be32(ent + 36 * i));
            if (nm == nullptr) continue;
            ResAnmChr r = file.GetResAnmChr(nm);
            // Not finding the name here is normal, since another file of the set may hold it.
            if (!r.IsValid()) continue;
            AnmObjChrRes* o = AnmObjChrRes::Construct(klvGetAllocator(0), &size, r, ResMdl(), false);
            if (o == nullptr) {
                eprintf("!!!!! Failed AnmObjChrRes::Construct <%s> !!!!!\n", nm);
                // This leaves only the entry loop; the next file of the set is still opened and
                // tried.
                break;
            }
            // An entry that names a node animates only part of the skeleton, starting at that
            // node. With no name, or a name this model lacks, the animation is bound to the whole
            // model.
            const u32 node = get_be32(ent + 36 * i + 8);
            ResNode rn = node ? mdl.GetResNode(klvPtr<const char>(node)) : ResNode();
            if (rn.IsValid()) o->Bind(mdl, rn.GetID(), AnmObjChrRes::BIND_PARTIAL);
            else o->Bind(mdl);
            a->blend->Attach(i, o);
            // The check below counts a contact frame equal to the length as outside: with 20
            // frames, 19 passes and 20 is reported. The animation stays attached either way.
            a->frames[i] = r.GetNumFrame();
            // A kick whose animation ends before its contact frame would never touch the ball.
            if (get_be32(ent + 36 * i + 4) != 0 && f32(s32(get_be32(ent + 36 * i + 20))) >= a->frames[i])
                OSReport("animation %d data broken : contact frame %d not within its %d frames\n", (int)i,
                         (int)(s32)get_be32(ent + 36 * i + 20), (int)a->frames[i]);
            // The sound table runs parallel to the entries, one big-endian address each, and a
            // zero address means the entry has no sound.
            if (set->san_tbl != 0) {
                const u32 s = get_be32(klvPtr<const u8>(set->san_tbl) + 4 * i);
                if (s != 0) klvAnmCreateSndAnm(a, i, klvPtr<void>(s));
            }
        }
    }
    // Every weight is set so that the model starts fully in entry 0. That entry exists because n
    // <= 0 returned earlier.
    for (s32 i = 0; i < n; i++) a->blend->SetWeight(i, 0.0f);
    a->blend->SetWeight(0, 1.0f);
}

bool node_scale_program() {
    // Decides whether pw_aloc_id gives a body a node-scale slot. The ranges leave gaps: 5, 6, 488,
    // 489 and 491 are false, and 2 is true only together with cur_mapl 8.
    if (cur_maph == 4 || (cur_maph >= 7 && cur_maph <= 487) || cur_maph == 490 || cur_maph == 492) return true;
    return cur_maph == 2 && cur_mapl == 8;
}

ScnMdlExpand* make_expand(KlvScnMdl* m, u32 count) {
    // A null model, such as a missing far model, passes through as null, while a failed
    // construction is an error.
    if (m == nullptr) return nullptr;
    u32 size = 0;
    ScnMdlExpand* x = ScnMdlExpand::Construct(klvGetAllocator(0), &size, m, count);
    if (x == nullptr) sys_err_prt("FAILED pchr:%d Lines", __LINE__);
    return x;
}

// The first texture-SRT animation of a record's file on its model, registered.
int face_anim(_PDISP* d) {
    if (d == nullptr || d->resfile == nullptr || d->mdl == nullptr) return -1;
    ResFile f(static_cast<ResFileData*>(d->resfile));
    // -1 is the answer for no animation, because the callers take 0 as a valid registration
    // number.
    if (f.GetResAnmTexSrtNumEntries() == 0) return -1;
    ResAnmTexSrt r = f.GetResAnmTexSrt(0);
    u32 size = 0;
    AnmObjTexSrtRes* o = AnmObjTexSrtRes::Construct(klvGetAllocator(0), &size, r, d->mdl->GetResMdl());
    if (o == nullptr) return -1;
    if (!d->mdl->SetAnmObj(o, ANMOBJTYPE_TEXSRT)) eprintf("* Failed SetAnmObj %s *\n", r.GetName());
    return RESObjAdd(o, 3);
}

// Members of the costume list 10013 (player 275 never).
bool pchr_is_mavik(int ply_id) { return ChkPlyID_Mavik(ply_id, 0) != 0; }

// The cloth definition of a character from the application's pair list, or null.
const PD_CLOTH_ROW* cloth_def(int chr) {
    // The pair list advances two words per definition with the character id first. The row itself
    // comes from cloth_rows at the same index, so both tables must keep the same order.
    for (int i = 0; i < app_wk.cloth_pair_num && app_wk.cloth_pair && app_wk.cloth_rows; i++)
        if ((s32)app_wk.cloth_pair[2 * i].get() == chr) return app_wk.cloth_rows[i];
    return nullptr;
}

// The extra part of a player (first value with flags 0x08) and the cape index set with its cloth.
int extra_part(const PLAYER_DEF* def, bool alt, int* cape) {
    struct Row {
        int ply, team, alt, part, cape;
    };
    // Team -1 matches every team and cape -1 means no cape index. Player 74 matches only with team
    // 2 and then gets part 3898, or 3897 with flag 0x08; player 92 gets 3901 in both cases. A
    // player added here also needs a place in pchr_get_bodychild_num.
    static const Row rows[] = {{191, -1, 3892, 3893, 2}, {49, -1, 3895, 3896, 3}, {50, -1, 3895, 3896, 3},
                               {74, 2, 3897, 3898, 4},   {83, 3, 3899, 3900, 5},  {92, -1, 3901, 3901, -1},
                               {189, -1, 3894, 3894, -1}, {312, -1, 3904, 3904, -1}, {336, -1, 3905, 3905, -1}};
    for (const Row& r : rows) {
        if (r.ply != def->ply_id || (r.team >= 0 && r.team != def->team_id)) continue;
        *cape = r.cape;
        return alt ? r.alt : r.part;
    }
    *cape = -1;
    // 0 means no extra part, and pw_aloc_id tests the result as a condition.
    return 0;
}

// The application's fall-off colour curves on a model.
void set_falloff(KlvScnMdl* m) {
    if (m != nullptr && app_wk.res4973 != nullptr) m->SetFalloffData(app_wk.res4973, app_wk.res4973_size);
}

int extra_value(int chr) {
    // Rows are 12 bytes, with the character id at 0 and the value at 8. A row whose value is 0 is
    // passed over, so a later row with the same id can still answer.
    for (int i = 0; i < app_wk.chr_num && app_wk.chr_tbl; i++) {
        const u8* e = app_wk.chr_tbl + 12 * i;
        if ((s32)get_be32(e) == chr && get_be32(e + 8) != 0) return (s32)get_be32(e + 8);
    }
    return 0;
}

// A part's display record hung at the cape node of the body's expansion; null when the pool is out.
_PDISP* hang_part(int part, u8 flags, _PDISP* body, KlvScnMdl* face, u32* count, int ply_id) {
    PCHRDT* pc = MDLGet(part);
    _PDISP* x = pd_aloc();
    if (x == nullptr || pc == nullptr) return nullptr;
    x->use = 1;
    x->scale[0] = x->scale[1] = x->scale[2] = 1.0f;
    // With no own record, create_mdl copies the part's file unless the flags carry 0x10. join_part
    // passes 0x10 and so works on the loaded bytes directly.
    create_mdl(x, nullptr, pc, flags);
    x->mdl_ext = extra_value(part);
    ResNode cape = body->mdl ? body->mdl->GetResMdl().GetResNode(getNodeNameMant()) : ResNode();
    if (!cape.IsValid()) eprintf("Failed ScnMdlExpand SelectBaseNode PLYID=%d", ply_id);
    else if (body->mdlx == nullptr || !body->mdlx->PushBack(getNodeNameMant(), x->mdl))
        eprintf("Failed ScnMdlExpand PushBack PLYID=%d", ply_id);
    (*count)++;
    // The face model is the parent, as it is for the body in step 7 of pw_aloc_id. A training
    // child gets the body as its parent instead.
    if (x->mdl) x->mdl->SetParent(face);
    set_falloff(x->mdl);
    // The link runs both ways: next leads from the part to the body, and extra from the body back
    // to the part. There is room for one part per body.
    x->next = body;
    body->extra = x;
    return x;
}

// A character the training queued, built on its own record and hung under the body at the node the
// training names; the record goes back to the training's slot.
void train_child(int k, int chr, u8 flags, _PDISP* body, u32* count, int ply_id) {
    PCHRDT* c = MDLGet(chr);
    // The training must have loaded the character before it queues it; nothing is loaded here.
    if (c == nullptr || !(c->flags & MDLF_LOADED)) sys_err_prt("pw_aloc_id NOT REGIST PCHR = %d", chr);
    _PDISP* x = pd_aloc();
    // Stored before the null test, so the training's slot reads null when no record was left.
    app_wk.tr_child_disp[k] = x;
    if (x == nullptr) return;
    x->use = 1;
    x->scale[0] = x->scale[1] = x->scale[2] = 1.0f;
    create_mdl(x, nullptr, c, flags);
    const char* node = app_wk.tr_child_node[k];
    // The node is looked up before the push because a name the body lacks is an error here,
    // whereas hang_part only logs it.
    const bool has = node != nullptr && body->mdl != nullptr && body->mdl->GetResMdl().GetResNode(node).IsValid();
    if (!has || body->mdlx == nullptr || !body->mdlx->PushBack(node, x->mdl))
        sys_err_prt("Failed ScnMdlExpand Insert.. KN=%d", ply_id);
    (*count)++;
    if (x->mdl) x->mdl->SetParent(body->mdl);
    set_falloff(x->mdl);
    x->next = body;
}

// A part texture replaced by another of the part's texture files (the first file that has it).
void bind_in_place(KlvScnMdl* m, const char* target, ResTex tx) {
    m->ReleaseTex(target);
    if (!m->ForceBindTex(target, tx)) eprintf("*** Failed ForceBindTex %s ***\n", target);
}

// A costume's texture in place of the part's own: from the display record's texture files, or,
// for a special-move scene's model (it has no record), from the part's texture set, whose file
// then stays open with the model as the files its other textures came from do.
void replace_tex(KlvScnMdl* m, const char* target, const char* source, int part) {
    if (m == nullptr) return;
    if (m->GetPDISP() != nullptr) {
        // The first file holding the source wins, while in MdlSwapTexture the last one does.
        // Without a match the part keeps its own texture.
        for (void* t : m->GetPDISP()->texres) {
            ResTex tx = ResFile(static_cast<ResFileData*>(t)).GetResTex(source);
            if (!tx.IsValid()) continue;
            bind_in_place(m, target, tx);
            return;
        }
        return;
    }
    const PCHRDT* c = MDLGet(part);
    TEXDT* ts = c != nullptr ? TEXGet(c->texset) : nullptr;
    for (int f = 0; ts != nullptr && f < 4 && ts->data[f] != 0; f++) {
        const u8* t = klvPtr<const u8>(ts->data[f]);
        ResFile tf = open_file(t, glb_size(t, ts->size), "texture file", ts->label[f]);
        ResTex tx = tf.GetResTex(source);
        if (!tx.IsValid()) {
            // A file without the source is closed at once. The one that supplied the texture must
            // stay open, because the model goes on sampling it, so pchr_keep_resfile holds it
            // until pchr_release_resfiles.
            tf.Release();
            continue;
        }
        bind_in_place(m, target, tx);
        pchr_keep_resfile(tf);
        return;
    }
}

// The part of a costume join: a display record on the body, or the special-move scene's model.
KlvScnMdl* join_part(const PLAYER_DEF* def, int part, u32* count, _PDISP* body, KlvScnMdl* face, _PDISP** rec) {
    *rec = nullptr;
    // A null body is the sign for a special-move scene. The model then has no display record, *rec
    // stays null, and the callers skip the cloth.
    if (body == nullptr) return WAZCreateMdlSub(nullptr, MDLGet(part), false, true, nullptr);
    *rec = hang_part(part, 0x10, body, face, count, def->ply_id);
    return *rec ? (*rec)->mdl : nullptr;
}
}  // namespace

const char* pchr_name(int index) { return NameTblGet(index); }

int pchr_get_anmid_to_pchr(const PCHRDT* chr) { return chr ? MDLAnmID(chr) : 0; }

// The first registered of the player's three faces is taken. The third is returned without a
// check, so a caller cannot conclude that the result is registered.
int get_regist_facemdl(const PLAYER_DEF* p) {
    if (MDLIsRegist(p->face_mdl[0])) return p->face_mdl[0];
    if (MDLIsRegist(p->face_mdl[1])) return p->face_mdl[1];
    return p->face_mdl[2];
}

u32 pchr_get_bodychild_num(u32 n, int ply_id) {
    // These ids are the players of extra_part plus 193, whose part pw_aloc_id joins itself. The
    // team is not looked at, so player 74 outside team 2 reserves a place that stays empty.
    switch (ply_id) {
    case 49: case 50: case 74: case 83: case 92: case 189: case 191: case 193: case 312: case 336: return n + 1;
    default: break;
    }
    return ChkPlyID_Mavik(ply_id, 0) ? n + 1 : n;
}

// Fills a display record from one character: file, model, texture files and animations. `own` is
// the record built when given, otherwise `other`. Flag 0x10 forces use of the loaded bytes in
// place, and 0x40 takes the file's second model.
void create_mdl(_PDISP* d, PCHRDT* own, PCHRDT* other, u8 flags) {
    // 1.
    if (own == nullptr && other == nullptr) sys_err_prt("create_mdl pchr is null");
    PCHRDT* chr = own ? own : other;
    // A copy is made for `other` alone or for both records together; `own` alone is used in place.
    // pw_aloc_id passes both for the body, hang_part only `other`.
    const bool copy = !(flags & 0x10) && (own == nullptr || other != nullptr);
    const u8* src = klvPtr<const u8>(chr->data);
    const u32 size = chr->size;
    const void* file = src;
    if (copy && src != nullptr) {
        // The allocation is rounded up to a multiple of 32, so 100 bytes take 128, but only the
        // file's own size is copied.
        void* c = MEMAlloc((size + 31) & ~31u, 32, MEMAREA_MEM2_1, 29);
        if (c == nullptr) sys_err_prt("FAILED pchr:%d Lines", __LINE__);
        std::memcpy(c, src, size);
        d->mdlfile = c;
        // Marks mdlfile as a heap copy belonging to this record; without the bit it points into
        // the registered character data.
        d->flag |= 0x2000;
        file = c;
    } else {
        d->mdlfile = const_cast<u8*>(src);
    }
    // 2. the file must lie inside the record's size
    ResFile rf = open_file(file, glb_size(static_cast<const u8*>(file), size), "character", chr_id(chr));
    d->resfile = rf.p;
    ResMdl mdl = rf.GetResMdl((flags & 0x40) ? 1 : 0);
    if (!mdl.IsValid()) app_err_prt("character %d data broken : no model %d\n", chr_id(chr), (flags & 0x40) ? 1 : 0);
    // the texture set's files, checked as they are read, bound where the model samples their names
    if (TEXDT* ts = TEXGet(chr->texset)) {
        // texres keeps each opened file at its slot, since MdlSwapTexture and replace_tex search
        // these files again later.
        for (int f = 0; f < 4 && ts->data[f] != 0; f++) {
            const u8* t = klvPtr<const u8>(ts->data[f]);
            d->texres[f] = open_file(t, glb_size(t, ts->size), "texture file", ts->label[f]).p;
        }
    }
    // 3.
    build_anims(d->anm, chr, mdl);
    // 4.
    klvCreateMdl(d, mdl.p, nullptr, false);
    // Each texture is offered under its own name to the near and far models. The result is not
    // checked, for a set can also hold names the model does not sample, such as the other shirt
    // numbers.
    for (void* t : d->texres) {
        ResFile tf(static_cast<ResFileData*>(t));
        for (u32 i = 0; i < tf.GetResTexNumEntries(); i++)
            for (KlvScnMdl* m : {d->mdl_near, d->mdl_far})
                if (m) m->ForceBindTex(tf.GetResTexName((int)i), tf.GetResTex(tf.GetResTexName((int)i)));
    }
}

const char* pchr_tex_name(int index) {
    // Index 0 stands for no name, so usable indices run from 1 to texname_num - 1. Anything else
    // gives an empty string, which MdlSwapTexture's length check then drops.
    if (app_wk.texname_tbl == nullptr || index <= 0 || index >= app_wk.texname_num) return "";
    return klvPtr<const char>(app_wk.texname_tbl[index]);
}

// The uniform number and the definition's four named textures in place of the set's own.
void MdlSwapTexture(const PLAYER_DEF* def, KlvScnMdl* mdl, PCHRDT* chr) {
    if (mdl == nullptr || chr == nullptr || TEXGet(chr->texset) == nullptr) return;
    struct Swap {
        std::string target, source;
        ResTex tex;
    };
    std::vector<Swap> swaps;
    // 1. the number: the table name with its last two characters replaced by the two digits
    if (chr->num_tex > 0) {
        const std::string base = pchr_tex_name(chr->num_tex);
        // A name shorter than two characters has no place for the digits, so the number is left
        // alone.
        if (base.size() >= 2) {
            // With the table name "num00", number 7 gives "num07" and 23 gives "num23". Only the
            // last two digits count, so 107 also gives "num07".
            const int n = def->number;
            std::string src = base;
            src[src.size() - 2] = (char)('0' + (n / 10) % 10);
            src[src.size() - 1] = (char)('0' + n % 10);
            swaps.push_back({base, src, ResTex()});
        }
    }
    // 2. the third, fourth, second and first named textures
    for (int k : {2, 3, 1, 0}) {
        // The swaps are bound in the order they are pushed, so if two of them share a target, the
        // definition's first texture, pushed last, is the one that stays.
        const char* name = def->swap_tex[k];
        // At most 24 characters are read, so a name that fills them needs no terminator.
        if (chr->swap_tex[k] > 0 && name[0] != '\0')
            swaps.push_back({pchr_tex_name(chr->swap_tex[k]), std::string(name, strnlen(name, 24)), ResTex()});
    }
    // The sources are searched only in the model's own display record; a model without one keeps
    // all its textures.
    _PDISP* d = mdl->GetPDISP();
    for (int f = 0; f < 4 && d != nullptr; f++) {
        ResFile tf(static_cast<ResFileData*>(d->texres[f]));
        for (Swap& s : swaps) {
            ResTex t = tf.GetResTex(s.source.c_str());
            if (t.IsValid()) s.tex = t;  // a later file overrides an earlier one
        }
    }
    // Binding waits until all files have been searched, so each swap is bound once, with its final
    // texture. A swap whose source was found nowhere is skipped.
    for (const Swap& s : swaps) {
        if (!s.tex.IsValid()) continue;
        mdl->ReleaseTex(s.target.c_str());
        if (!mdl->ForceBindTex(s.target.c_str(), s.tex)) eprintf("*** Failed ForceBindTex %s ***\n", s.target.c_str());
    }
}

KlvScnMdl* pchr_join_bodymdl_mavik(const PLAYER_DEF* def, int part, u32* count, _PDISP* body, ScnMdlExpand* x,
                                   KlvScnMdl* face) {
    (void)x;
    // The look comes from the team in the player's entry of list 2, not from def->team_id. A
    // player without such an entry counts as 0, which replaces no texture.
    const PLAYER_DEF* master = GetPLYIDToPlayerEntry(def->ply_id, 2);
    const int kind = master ? (int)master->team_id : 0;
    _PDISP* rec = nullptr;
    KlvScnMdl* m = join_part(def, part, count, body, face, &rec);
    if (m == nullptr) return nullptr;
    const char* to = (kind == 1 || kind == 4) ? pchr_name(2630) : (kind == 2 || kind == 33) ? pchr_name(2632) : nullptr;
    // 3890 is the part used without flag 0x08 and the only one here that gets cloth. 3891 takes
    // just the texture.
    if (part == 3890) {
        if (rec != nullptr) {
            rec->cloth = cloth_def(get_regist_facemdl(def));
            // A face without a cloth definition ends the work here, before the texture and the
            // cape index.
            if (rec->cloth == nullptr) return m;
            if (!colli::Cloth_InitCloth(rec, true, false)) eprintf("*** cloth make error ***\n");
        }
        if (to) replace_tex(m, pchr_name(2631), to, part);
        if (face) face->SetMantIdx((kind == 1 || kind == 4) ? 1 : 0);
    } else if (to) {
        replace_tex(m, pchr_name(2631), to, part);
    }
    return m;
}

void pchr_join_bodymdl_sorvald(const PLAYER_DEF* def, int part, u32* count, _PDISP* body, ScnMdlExpand* x,
                               KlvScnMdl* face, int side) {
    (void)x;
    _PDISP* rec = nullptr;
    KlvScnMdl* m = join_part(def, part, count, body, face, &rec);
    if (m == nullptr) return;
    // The same split as for 3890: 3903 gets cloth and a cape index, while 3902, used with flag
    // 0x08, gets only the texture.
    if (part == 3903) {
        if (rec != nullptr) {
            rec->cloth = cloth_def(get_regist_facemdl(def));
            if (rec->cloth == nullptr) return;
            if (!colli::Cloth_InitCloth(rec, true, false)) eprintf("*** cloth make error ***\n");
        }
        if (side == 1) replace_tex(m, "sorvald_mant", "sorvald_mant_awey", part);
        // The cape indices do not overlap: 0 and 1 are set by pchr_join_bodymdl_mavik, 2 to 5 come
        // from extra_part, and 6 and 7 are set here by side.
        if (face) face->SetMantIdx(side == 1 ? 7 : 6);
    } else if (side == 1) {
        replace_tex(m, "sorvald_mant", "sorvald_mant_awey", part);
    }
}

// Builds a whole player. The work's first display record is the face, and the body gets a second
// record whose expansion object carries the face at the head node. The order matters: the number
// of children must be known before the expansions are made, and these must exist before any part
// is hung. Null means that a pool ran out.
_PWORK* pw_aloc_id(const PLAYER_DEF* def, _PWORK* pw, int ply_id, int side, u8 flags) {
    // 1.
    const int face = get_regist_facemdl(def);
    const int body = def->body_mdl;
    // With 0x20 the body and the parts use their loaded files in place, while the face is still
    // made with the flags as given.
    const u8 later = (flags & 0x20) ? (u8)(flags | 0x10) : flags;
    // 2.
    pw = pw_aloc(pw, (short)face, flags);
    if (pw == nullptr) return nullptr;
    pw->ply_id = (s16)ply_id;
    pw->side = (u8)side;
    PCHRDT* bchr = MDLGet(body);
    if (bchr == nullptr || !(bchr->flags & MDLF_LOADED)) sys_err_prt("pw_aloc_id NOT REGIST PCHR = %d", body);
    PCHRDT* fchr = MDLGet(face);
    // 3. When the pool runs out after the face, what was taken is given back.
    _PDISP* b = pd_aloc();
    _PANM* ba = nullptr;
    if (b != nullptr) b->use = 1;
    // The animation belongs to the body, so an animation record is taken only when the body's
    // character has a set.
    if (b != nullptr && bchr->anm > 0) {
        ba = pa_aloc();
        if (ba != nullptr) {
            ba->use = 1;
            klvAnmInit(ba);
            // The work is stored as its index in pwk, so pw has to be an element of that array.
            ba->pw_no = (s32)(pw - pwk);
            ba->anm_on = 1;
            b->anm = ba;
        }
    }
    // ba needs no release here, since this branch is reached only while it is null.
    if (b == nullptr || (bchr->anm > 0 && ba == nullptr)) {
        if (b != nullptr) b->use = 0;
        pw_free(pw);
        return nullptr;
    }
    // Scales are stored in thousandths: 1050 gives 1.05, and a radius of 0.4 becomes 0.42.
    const f32 sc = (f32)def->scale / 1000.0f;
    b->scale[0] = b->scale[1] = b->scale[2] = sc;
    pw->radius *= sc;
    b->radius = pw->radius;
    b->height = pw->height;
    b->scale2 = (f32)def->scale2 / 1000.0f;
    // 4.
    pw->face_no = (s16)pchr_get_anmid_to_pchr(bchr);
    // The body's character is the one built. Passing the face's as well only makes create_mdl copy
    // the file, unless `later` carries 0x10.
    create_mdl(b, bchr, fchr, later);
    _PDISP* fd = pw->disp;
    KlvScnMdl* bm[2] = {b->mdl_near, b->mdl_far};
    // 5.
    if (node_scale_program() && b->mdl_near) {
        // Slot 0 is never handed out here. The first free slot of 1 to 23 is used, and when all
        // are taken the body simply gets no callback.
        for (int s = 1; s < 24; s++) {
            if (gCBNodeScale[s].active) continue;
            ResNode root = b->mdl_near->GetResMdl().GetResNode("root");
            if (root.IsValid()) {
                for (KlvScnMdl* m : bm)
                    if (m) m->SetCalcWorldCallback(&gCBNodeScale[s]);
                // The axes are turned because the library's x is the 3D library's z: the
                // callback's x, y and z take the record's y, z and x.
                gCBNodeScale[s].scale[0] = b->scale[1], gCBNodeScale[s].scale[1] = b->scale[2];
                gCBNodeScale[s].scale[2] = b->scale[0];
                gCBNodeScale[s].node = root.GetID();
                gCBNodeScale[s].active = 1;
                pw->nscale_slot = (s8)s;
                b->flag |= 0x0100;
            }
            break;
        }
    }
    // 6.
    const u32 c2 = def->skin_col2, c1 = def->skin_col;
    // A second colour of 0 with a first colour from 0xFF0000 to 0xFFFFFF means no skin colour, so
    // the model keeps its own. 0xFE8040 would be applied.
    if (!(c2 == 0 && c1 >= 0xFF0000u && c1 <= 0xFFFFFFu))
        for (KlvScnMdl* m : bm)
            if (m) m->SetSkinColor(c1, c2, pchr_name(2649), pchr_name(2650));
    // 7.
    if (fd->mdl_near != nullptr) {
        for (KlvScnMdl* m : bm)
            if (m) m->SetParent(fd->mdl_near);
        for (KlvScnMdl* m : {fd->mdl_near, fd->mdl_far, bm[0], bm[1]}) set_falloff(m);
    }
    // 8. In training up to two characters the training queued are taken, one child each.
    u32 count = pchr_get_bodychild_num(1, ply_id);
    s16 queued[2] = {0, 0};
    if (cur_maph == 5)
        for (int k = 0; k < 2; k++)
            if (app_wk.tr_child[k] > 0) {
                // The id is taken out of the queue at once, so the next player built cannot take
                // the same character. It is built in step 11, after the expansions exist.
                queued[k] = app_wk.tr_child[k];
                app_wk.tr_child[k] = 0;
                count++;
            }
    // The count covers the face, a possible costume part and the queued characters. Player 49 in
    // training with both slots filled needs 1 + 1 + 2 = 4.
    b->mdlx_near = make_expand(b->mdl_near, count);
    b->mdlx_far = make_expand(b->mdl_far, count);
    b->mdlx = b->mdlx_near;
    ResNode head = b->mdl_near ? b->mdl_near->GetResMdl().GetResNode(getNodeNameHead()) : ResNode();
    // A player cannot exist without a face model and a head node to hang it on, so either lack is
    // an error.
    if (fd->mdl_near == nullptr || !head.IsValid()) sys_err_prt("Failed ScnMdlExpand SelectBaseNode KN=%d", ply_id);
    if (!b->mdlx_near->PushBack(getNodeNameHead(), fd->mdl_near))
        sys_err_prt("Failed ScnMdlExpand PushBack KN=%d", ply_id);
    // 9.
    if (fchr != nullptr && (fchr->face_ofs[0] != 0.0f || fchr->face_ofs[1] != 0.0f || fchr->face_ofs[2] != 0.0f)) {
        ResNode n0 = fd->mdl_near->GetResMdl().GetResNode(0);
        Vec t;
        n0.GetTranslate(&t);
        // The offset is added to the translation the node already holds, so a second pass over the
        // same model would shift the face twice.
        t.x += fchr->face_ofs[0], t.y += fchr->face_ofs[1], t.z += fchr->face_ofs[2];
        n0.SetTranslate(t);
    }
    // 10. the costume part
    u32 kids = 1;
    int cape = -1;
    // The three cases exclude each other and the costume list comes first. Flag 0x08 moves 3890 up
    // to 3891 but 3903 down to 3902.
    if (pchr_is_mavik(ply_id)) {
        pchr_join_bodymdl_mavik(def, 3890 + ((flags & 0x08) ? 1 : 0), &kids, b, b->mdlx, fd->mdl_near);
    } else if (ply_id == 193 && def->team_id == 86) {
        pchr_join_bodymdl_sorvald(def, 3903 - ((flags & 0x08) ? 1 : 0), &kids, b, b->mdlx, fd->mdl_near, side);
    } else if (const int part = extra_part(def, (flags & 0x08) != 0, &cape)) {
        _PDISP* x = hang_part(part, later, b, fd->mdl_near, &kids, ply_id);
        if (x != nullptr && !(flags & 0x08)) {
            x->cloth = cloth_def(face);
            if (x->cloth != nullptr) {
                if (!colli::Cloth_InitCloth(x, true, false)) eprintf("*** cloth make error ***\n");
                // The cape index is set only when the part has a cloth definition, so a rigid part
                // leaves the face's index alone.
                if (cape >= 0 && fd->mdl_near) fd->mdl_near->SetMantIdx((s8)cape);
            }
        }
    }
    // 11.
    for (int k = 0; k < 2; k++)
        if (queued[k] > 0) train_child(k, queued[k], later, b, &kids, ply_id);
    // 12.
    if (!(def->flags & PLYDEF_SHOW_MARK))
        for (KlvScnMdl* m : bm)
            if (m) {
                ResNode mk = m->GetResMdl().GetResNode(pchr_name(2651));
                if (mk.IsValid()) mk.SetVisibility(false);
            }
    // 13.
    fd->next = b;
    // The head node's id is kept in a byte, so the head must be among the body's first 256 nodes.
    fd->node = (u8)head.GetID();
    pw->kind |= PW_KIND_HEAD;
    // 14.
    if (fd->nodepos != nullptr && !colli::String_InitString(face, fd, true, false)) eprintf("*** hair make error ***\n");
    // 15.
    const int id = face_anim(fd);
    // 0 is a valid number. PW_RESOBJ tells that res_obj holds one.
    if (id >= 0) {
        pw->res_obj = id;
        pw->flag |= PW_RESOBJ;
    }
    if (ply_id == 408) face_anim(b);
    // 16.
    if (cur_maph == 3 || cur_maph == 5) {
        pw->flag |= PW_FACE_ANM;
        pw_change_anm2face(pw);
    } else {
        pw_change_face(pw, 0);
    }
    // 17.
    MdlSwapTexture(def, b->mdl_near, bchr);
    // The swap has to follow create_mdl, which binds the set's textures under their own names and
    // would otherwise cover it.
    if (b->mdl_far) MdlSwapTexture(def, b->mdl_far, bchr);
    return pw;
}

_PWORK* pw_aloc_id(_PWORK* pw, int ply_id, int side, u8 flags) {
    const PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(ply_id, side);
    // An id missing from the side's list gives null, the same answer as a used-up pool.
    if (def == nullptr) return nullptr;
    return pw_aloc_id(def, pw, ply_id, side, flags);
}

namespace {
// Holds the texture files of models without a display record, which have no texres to keep them
// in.
std::vector<nw4r::g3d::ResFileData*> g_sceneFiles;  // in the order they were kept
}  // namespace

void pchr_keep_resfile(nw4r::g3d::ResFile f) {
    if (f.p != nullptr) g_sceneFiles.push_back(f.p);
}

void pchr_release_resfiles() {
    // Call this only when the models that sample these files are gone. Clearing the list
    // afterwards keeps a second call from releasing a file twice.
    for (nw4r::g3d::ResFileData* d : g_sceneFiles) nw4r::g3d::ResFile(d).Release();
    g_sceneFiles.clear();
}
