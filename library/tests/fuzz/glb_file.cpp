// 3D resource files (.glb): the reader over the bytes, then what it accepted used as the game uses
// it: every model built, every animation kind bound to it and sampled at frames in and out of
// range, the model updated and drawn (into a small viewport), and the scene animations applied
// to a scene root.
#include <string>

#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

namespace {

constexpr u32 kMaxEach = 4;  // objects of one kind tried per model

void drawFrame(ScnRoot* root) {
    root->UpdateFrame();
    root->CalcWorld();
    root->CalcView();
    root->GatherDrawScnObj();
    root->ZSort();
    root->CalcMaterial();
    root->DrawOpa();
    root->DrawXlu();
}

template <class Obj, class Res>
void bindAll(MEMAllocator* al, ResFile f, ScnMdl* m, u32 n, Res (ResFile::*get)(int) const, AnmObj** out, u32* num) {
    for (u32 i = 0; i < n && i < kMaxEach; i++) {
        Obj* o = Obj::Construct(al, nullptr, (f.*get)((int)i), m->GetResMdl());
        if (!o) continue;
        m->SetAnmObj(o, ANMOBJTYPE_NOT_SPECIFIED);
        out[(*num)++] = o;
    }
}

// The model is drawn under the file's first scene animation, if it has one.
void useModel(MEMAllocator* al, ResFile f, ResMdl mdl, ScnRoot* root, AnmScnRes* scn) {
    ScnMdl* m = ScnMdl::Construct(al, nullptr, mdl, 0x180, 1);
    if (!m) return;
    AnmObj* objs[5 * kMaxEach];
    u32 num = 0;
    for (u32 i = 0; i < f.GetResAnmChrNumEntries() && i < kMaxEach; i++) {
        AnmObjChrRes* o = AnmObjChrRes::Construct(al, nullptr, f.GetResAnmChr((int)i), mdl, false);
        if (!o) continue;
        m->SetAnmObj(o, ANMOBJTYPE_CHR);
        objs[num++] = o;
    }
    bindAll<AnmObjVisRes>(al, f, m, f.GetResAnmVisNumEntries(), &ResFile::GetResAnmVis, objs, &num);
    bindAll<AnmObjMatClrRes>(al, f, m, f.GetResAnmClrNumEntries(), &ResFile::GetResAnmClr, objs, &num);
    bindAll<AnmObjTexPatRes>(al, f, m, f.GetResAnmTexPatNumEntries(), &ResFile::GetResAnmTexPat, objs, &num);
    bindAll<AnmObjTexSrtRes>(al, f, m, f.GetResAnmTexSrtNumEntries(), &ResFile::GetResAnmTexSrt, objs, &num);
    // the file's first texture bound in place of each of its textures
    if (f.GetResTexNumEntries() > 0)
        for (u32 i = 0; i < f.GetResTexNumEntries(); i++) m->ForceBindTex(f.GetResTexName((int)i), f.GetResTex(f.GetResTexName(0)));
    root->PushBack(m);
    root->SetAnmScn(scn);
    for (f32 fr : {-1.0f, 0.0f, 0.5f, 7.25f, 1e6f}) {
        for (u32 i = 0; i < num; i++) objs[i]->SetFrame(fr);
        if (scn) scn->SetFrame(fr);
        drawFrame(root);
        for (u32 id = 0; id < mdl.GetResNodeNumEntries(); id++) m->IsNodeVisible(id);
    }
    root->RemoveAnmScn();
    root->Remove(m);
    for (u32 i = 0; i < num; i++) m->RemoveAnmObj(objs[i]), objs[i]->Destroy();
    m->Destroy();
}

void useScnAnims(MEMAllocator* al, ResFile f, ScnRoot* root) {
    for (u32 i = 0; i < f.GetResAnmScnNumEntries() && i < kMaxEach; i++) {
        AnmScnRes* a = AnmScnRes::Construct(al, nullptr, f.GetResAnmScn((int)i));
        if (!a || !a->Bind(a->GetResAnm())) continue;
        root->SetAnmScn(a);
        for (f32 fr : {-1.0f, 0.0f, 3.5f, 1e6f}) {
            a->SetFrame(fr);
            drawFrame(root);
        }
        a->SetPlayPolicy(PlayPolicy_Loop);
        a->SetFrame(1e6f);
        root->UpdateFrame();
        root->RemoveAnmScn();
        a->Destroy();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool grp = klvInitGrp() != 0 || true;
    (void)grp;
    // The reader is given the file as the loaders give it: a heap block, poisoned past the data.
    fuzz::ArenaBlock glb(data, size);
    std::string err;
    ResFileData* d = ResFile::Parse(glb.data(), glb.size(), "fuzz.glb", &err);
    if (!d) return 0;
    ResFile f(d);
    // Pictures decode at their first use, where one that does not decode stops the game: each is
    // used once here, so that a refused one refuses the input before anything is drawn.
    for (u32 i = 0; i < f.GetResTexNumEntries(); i++) {
        void* image = nullptr;
        u16 w = 0, h = 0;
        GXTexFmt fmt;
        GXBool mipmap;
        if (!fuzz::run([&] { f.GetResTex(f.GetResTexName((int)i)).GetTexObjParam(&image, &w, &h, &fmt, &mipmap); })) {
            f.Release();
            return 0;
        }
    }
    MEMAllocator* al = klvGetAllocator(0);
    // A scene of its own per input, so that one input's animations leave nothing to the next.
    ScnRoot* root = ScnRoot::Construct(al, nullptr, 8, 16, 8, 8);
    if (!root) std::abort();
    Camera cam = root->GetCamera(0);
    cam.SetViewport(0, 0, 16, 16);
    cam.SetScissor(0, 0, 16, 16);
    LightSet* ls = root->GetLightSetting().GetLightSetPtr(0);
    ls->SelectLightObj(0, 0);
    ls->SelectAmbLightObj(0);
    root->GetLightSetting().GetLightObjArray()[0].Enable();
    AnmScnRes* scn = AnmScnRes::Construct(al, nullptr, f.GetResAnmScn(0));
    for (u32 i = 0; i < f.GetResMdlNumEntries() && i < kMaxEach; i++) useModel(al, f, f.GetResMdl((int)i), root, scn);
    if (scn) scn->Destroy();
    useScnAnims(al, f, root);
    root->Destroy();
    f.Release();
    return 0;
}
