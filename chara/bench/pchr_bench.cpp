// The per-frame update of 23 characters (22 players of face and body and the ball) without drawing:
// the pitch-area and floor update against the sample stadium's octree, the animation step, the
// model update and the scene's world matrices, then the root motion. The budget is a quarter of
// the 0.67 ms a match frame may take at 50 times real time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/file_res.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "library/klv_anm.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

using namespace nw4r::g3d;

namespace {

// A one-node, one-box face with one texture and a 60-frame material animation, written in the
// model text format so that no face file has to be read.
const char* kFace =
    "file face.glb\nmodel face\nnode face - 0 0 0\n"
    "tex eyes 8 8 255 255 255 255 checker 2 0 0 0 255\n"
    "mat facemat color 1 1 1 1 tex eyes\nbox face facemat 0.2 0.25 0.2 at 0 0.12 0\n"
    "anim face 60\nsrt facemat 0 1 1 0 0 0\nsrt facemat 60 1 1 0 0.6 0\n";

// Owns every buffer the registries point at. The tables in app_wk and the records in them hold raw
// addresses into these vectors, so none may be resized or destroyed once it is registered.
struct Setup {
    std::vector<u8> body, face, ball, entries;
    std::vector<char> names;
    std::vector<PCHRDT> mdl;
    std::vector<ANMDT> anm;
    std::vector<PLAYER_DEF> side;
    void* octree = nullptr;

    Setup() {
        OSInit();
        klvInitMem();
        klvInitGrp();
        klvCreateScene(256, 512, 8, 8);
        pdsp_reset();
        std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        const std::vector<mdlb::File> files = mdlb::parseModelText(ss.str());
        for (const mdlb::File& f : files) {
            if (f.name == "humanoid.glb") body = mdlb::writeGlb(f);
            if (f.name == "ball.glb") ball = mdlb::writeGlb(f);
        }
        face = mdlb::writeGlb(mdlb::parseModelText(kFace).at(0));
        // the stadium's octree, as mkoctree builds it
        const mdlb::Desc d = mdlb::parseModelDesc(ss.str());
        // This block stays assigned to app_wk.colli_blk for the whole run, because pw_update_pos
        // makes its floor test only when that pointer is set.
        const std::vector<uint8_t> blk = mdlb::buildCollisionOctree(d, d.octrees.at(0), octb::Options{}.depth);
        octree = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
        std::memcpy(octree, blk.data(), blk.size());
        colli::OctTree_Init(octree, u32(blk.size()));
        app_wk.colli_blk = octree;
        // registry: 10 the face, 20 the body with animation set 1, 3889 the ball
        mdl.assign(3890, PCHRDT{});
        // Stores the address of f's bytes, so f must already have its final content. MDLF_LOADED
        // is what pw_aloc checks before it accepts an id, and disp_size becomes the display
        // record's scale, which would be zero without the loop.
        auto reg = [&](int id, std::vector<u8>& f, f32 r, f32 h) {
            mdl[size_t(id)].data = klvAddr(f.data());
            mdl[size_t(id)].size = u32(f.size());
            mdl[size_t(id)].flags = MDLF_LOADED;
            mdl[size_t(id)].radius = r, mdl[size_t(id)].height = h;
            for (int k = 0; k < 3; k++) mdl[size_t(id)].disp_size[k] = 1.0f;
        };
        reg(10, face, 0.4f, 1.8f);
        reg(20, body, 0.4f, 1.8f);
        reg(3889, ball, 0.11f, 0.11f);
        mdl[20].anm = 1;
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = 3890;
        const char* nm[] = {"idle", "run", "kick"};
        // The entries keep addresses into names, so the inserts must not reallocate it. The three
        // names take 5 + 4 + 5 = 14 bytes with their terminators, within the 32 reserved.
        names.reserve(32);
        entries.assign(36 * 3, 0);
        for (int i = 0; i < 3; i++) {
            const u32 at = u32(names.size());
            names.insert(names.end(), nm[i], nm[i] + std::strlen(nm[i]) + 1);
            // Entries are 36 bytes and big-endian: the name's address at +0 and the animation
            // index at +12. The rest stays zero, so pw_get_nodepos finds no contact data in them.
            put_be32(&entries[36 * i], klvAddr(names.data() + at));
            put_be32(&entries[36 * i + 12], u32(i));
        }
        anm.assign(2, ANMDT{});
        // The body file serves as both the model and its animation set.
        anm[1].data[0] = klvAddr(body.data());
        anm[1].entry = klvAddr(entries.data());
        anm[1].entry_num = 3;
        anm[1].size = u32(body.size());
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 2;
        side.assign(SIDE_LIST_LEN, PLAYER_DEF{});
        app_wk.plydef_list[0] = reinterpret_cast<u8*>(side.data());
        for (int i = 0; i < 22; i++) {
            // 22 characters share 11 definitions: i = 2 and i = 13 both use entry 2 with ply_id 3,
            // and the second pass writes the same values again.
            PLAYER_DEF& p = side[size_t(i % 11)];
            p.ply_id = 1 + i % 11;
            p.face_mdl[0] = p.face_mdl[1] = p.face_mdl[2] = 10;
            p.body_mdl = 20;
            p.scale = p.scale2 = 1000;
            p.skin_col = 0xFFFFFF;
            // Players take slots 2 to 23, and the ball takes slot 1 below.
            _PWORK* pw = pw_aloc_id(&p, &pwk[2 + i], p.ply_id, 0, 1);
            // Without this kind, pw_update_pos could skip the pitch-area and floor work that is to
            // be measured.
            pw->kind |= PW_KIND_PLAYER;
            pw_set_pos(pw, -20.0f + 2.0f * (f32)i, -10.0f + (f32)(i % 5), 0.0f);
            // Odd characters run and even ones idle.
            pw_ini_anm(pw, i % 2 ? 1 : 0, 0);
        }
        pw_aloc(&pwk[1], 3889, 0);
    }
};

void BM_CharacterFrame(benchmark::State& st) {
    // Static, because the benchmark library may call this function several times while it settles
    // the iteration count, and the pools must be filled once.
    static Setup s;
    ScnRoot* root = klvGetScnRoot();
    for (auto _ : st) {
        klvSceneFrameBegin();
        for (int i = 1; i < 24; i++) {
            _PWORK* pw = &pwk[i];
            // mvec has to equal the step added to pos, since pw_update_pos subtracts it again when
            // it finds no floor.
            pw->mvec[0] = 0.05f, pw->mvec[1] = 0.02f;
            pw->pos[0] += pw->mvec[0], pw->pos[1] += pw->mvec[1];
            pw_update_pos(pw);
        }
        for (int i = 0; i < panm_num; i++)
            if (panm[i].use) klvAnmExec(&panm[i]);
        for (int i = 0; i < pdsp_num; i++) {
            _PDISP* d = &pdsp[i];
            if (!d->use) continue;
            klvUpdateMdl(d);
            // Records with a next, such as a face joined to its body, are updated but not pushed
            // themselves. The expansion object goes in place of the plain model when there is one.
            if (d->mdl && d->next == nullptr) klvScenePushBack(d->mdlx ? (void*)d->mdlx : (void*)d->mdl);
        }
        root->UpdateFrame();
        root->CalcWorld();
        for (int i = 0; i < panm_num; i++)
            if (panm[i].use) klvAnmExec_PostUpdate(&panm[i]);
        for (int i = 2; i < 24; i++)  // keep them on the pitch
            if (pwk[i].pos[0] > 30.0f) pwk[i].pos[0] -= 60.0f;
    }
    st.counters["chars"] = 23;
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
