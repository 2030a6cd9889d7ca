// The graphics benchmark's match-sized scene, for the benchmarks that measure against it: the sample
// pitch, the stadium shell and 23 skinned humanoids running in a grid, seen from the side of the
// pitch under the library's default light, drawn at 640x456. The library's memory, graphics and
// scene must be set up first.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/klv_calc.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/model_build.h"

namespace benchscene {

// The sample disc's models; the humanoid's boxes split 2 x 2 per face, as a match's detail.
inline std::vector<nw4r::g3d::ResFile> sampleFiles(u32* humanoidTris) {
    static std::vector<std::vector<unsigned char>> glbs;  // the files read from these
    std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text, line;
    bool human = false;
    std::istringstream ls(ss.str());
    while (std::getline(ls, line)) {
        if (line.rfind("file ", 0) == 0) human = line.find("humanoid") != std::string::npos;
        if (human && line.rfind("box ", 0) == 0) line += " div 2";
        text += line + "\n";
    }
    std::vector<nw4r::g3d::ResFile> files;
    for (const mdlb::File& f : mdlb::parseModelText(text)) {
        glbs.push_back(mdlb::writeGlb(f));
        files.push_back(nw4r::g3d::ResFile::Open(glbs.back().data(), u32(glbs.back().size()), f.name.c_str()));
    }
    *humanoidTris = files[0].GetResMdl(0).GetNumTriangles();
    return files;
}

struct HumanoidScene {
    std::vector<nw4r::g3d::ResFile> files;
    std::vector<nw4r::g3d::ScnObj*> objs;
    std::vector<nw4r::g3d::AnmObjChrRes*> anms;
    u32 tris = 0;  // triangles drawn a frame
    std::vector<u8> xfb;

    HumanoidScene() {
        using namespace nw4r::g3d;
        u32 humanTris = 0;
        files = sampleFiles(&humanTris);
        MEMAllocator* al = klvGetAllocator(0);
        ResMdl body = files[0].GetResMdl(0);
        objs.push_back(ScnMdl::Construct(al, nullptr, files[2].GetResMdl(0), 0, 1));  // pitch
        objs.push_back(ScnMdl::Construct(al, nullptr, files[4].GetResMdl(0), 0, 1));  // stadium
        for (int i = 0; i < 23; i++) {
            ScnMdl* m = ScnMdl::Construct(al, nullptr, body, 0, 1);
            AnmObjChrRes* a = AnmObjChrRes::Construct(al, nullptr, files[0].GetResAnmChr("run"), body, false);
            a->SetFrame(f32(i));
            a->SetUpdateRate(0.5f);
            m->SetAnmObj(a, ANMOBJTYPE_CHR);
            Mtx t;
            PSMTXTrans(t, -12.0f + 4.0f * f32(i % 7), 0, -10.0f + 5.0f * f32(i / 7));
            m->SetMtx(ScnObj::MTX_LOCAL, t);
            objs.push_back(m);
            anms.push_back(a);
        }
        tris = files[2].GetResMdl(0).GetNumTriangles() + files[4].GetResMdl(0).GetNumTriangles() + 23 * humanTris;
        klvwk.cam_fov = 30, klvwk.cam_near = 1.0f, klvwk.cam_far = 400.0f;
        const f32 eye[3] = {0, -38, 16}, trg[3] = {0, 0, 0};
        for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = trg[k];
        klvwk.light_dir[0] = 1, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2;
        klvCalNormal(klvwk.light_dir);
        klvwk.light_col = 0xFFFFFF, klvwk.ambient_col = 0x404040;
        klvwk.mode &= ~0x10;
        klvCalCamMat();
        xfb.resize(GXHostXfbSize(640, 456));
        GXSetCopyClear(GXColor{0x70, 0x90, 0xC0, 0}, GX_MAX_Z24);
        GXSetDispCopySrc(0, 0, 640, 456);
        GXSetDispCopyDst(640, 456);
    }

    void frame() {
        nw4r::g3d::ScnRoot* root = klvGetScnRoot();
        klvSceneFrameBegin();
        for (nw4r::g3d::ScnObj* o : objs) root->PushBack(o);
        root->UpdateFrame();
        root->CalcWorld();
        root->CalcView();
        root->GatherDrawScnObj();
        root->ZSort();
        GXSetViewport(0, 0, 640, 456, 0, 1);
        root->DrawOpa();
        root->DrawXlu();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }

    void release() {
        klvSceneFrameBegin();
        for (nw4r::g3d::ScnObj* o : objs) o->Destroy();
        for (nw4r::g3d::AnmObjChrRes* a : anms) a->Destroy();
        for (nw4r::g3d::ResFile& f : files) f.Release();
        objs.clear(), anms.clear(), files.clear();
    }
};

}  // namespace benchscene
