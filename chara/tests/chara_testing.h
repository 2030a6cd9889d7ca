// A small character world for the character tests: a body with the humanoid's nodes and three
// animations, a face with an expression animation, their registry records and a side list.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/tests/g3d_testing.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace charatest {

// The tests rely on these names and offsets. The chest rests at 0.95 + 0.1 + 0.3 = 1.35, the
// height the node-scale test doubles, and the materials back and badge sample num00 and crest, the
// two textures that can be swapped.
inline const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node root - 0 0 0\n"
    "node center root 0 0.95 0\n"
    "node waist center 0 0.1 0\n"
    "node chest waist 0 0.3 0\n"
    "node head chest 0 0.3 0\n"
    "node mant chest 0 0.1 -0.1\n"
    "node mark chest 0 0.1 0.12\n"
    "node arm_l chest 0.2 0.1 0\n"
    "node leg2L center 0.1 -0.45 0\n"
    "node foot1L leg2L 0 -0.45 0\n"
    "node leg2R center -0.1 -0.45 0\n"
    "node foot1R leg2R 0 -0.45 0\n"
    "node ball foot1R 0 0 0.15\n"
    "mat skin color 1 1 1 1 tev color0\n"
    "mat nail color 1 1 1 1 tev color1\n"
    "mat shirt color 0.2 0.3 0.9 1\n"
    "tex num00 4 4 255 255 255 255\n"
    "tex crest 4 4 255 0 0 255\n"
    "mat back color 1 1 1 1 tex num00\n"
    "mat badge color 1 1 1 1 tex crest\n"
    "box chest shirt 0.4 0.3 0.2 skin\n"
    "box chest back 0.3 0.2 0.02 at 0 0 -0.11 skin\n"
    "box chest badge 0.05 0.05 0.02 at 0.1 0.05 0.11 skin\n"
    "box mark shirt 0.1 0.1 0.02\n"
    "box arm_l skin 0.1 0.3 0.1 skin\n"
    "box leg2L shirt 0.15 0.4 0.15 skin\n"
    "box leg2R nail 0.15 0.4 0.15 skin\n"
    "anim stand 30 loop\n"
    "key chest rot 0 0 0 0\n"
    "key chest rot 30 0 0 0\n"
    "key leg2L rot 0 0 0 0\n"
    "anim run 20 loop\n"
    "key leg2L rot 0 30 0 0\n"
    "key leg2L rot 20 -30 0 0\n"
    "key chest rot 0 10 0 0\n"
    "key chest rot 20 10 0 0\n"
    "anim wave 20 loop\n"
    "key chest rot 0 0 0 40\n"
    "key chest rot 20 0 0 40\n";

// The srt keys give the file its one texture animation, which is what face_anim looks for when a
// player is built.
inline const char* kFace =
    "file face.glb\n"
    "model face\n"
    "node face - 0 0 0\n"
    "tex eyes 8 8 255 255 255 255 checker 2 0 0 0 255\n"
    "mat facemat color 1 1 1 1 tex eyes\n"
    "box face facemat 0.2 0.25 0.2 at 0 0.12 0\n"
    "anim face 60\n"
    "srt facemat 0 1 1 0 0 0\n"
    "srt facemat 60 1 1 0 0.6 0\n";

// The body's texture set: the numbers and a second crest.
inline const char* kKit =
    "file kit.glb\n"
    "model kit\n"
    "node n - 0 0 0\n"
    "tex num00 4 4 255 255 255 255\n"
    "tex num07 4 4 0 0 0 255\n"
    "tex crest_b 4 4 0 255 0 255\n"
    "mat m color 1 1 1 1 tex num07\n"
    "mat c color 1 1 1 1 tex crest_b\n"
    "mat z color 1 1 1 1 tex num00\n"
    "box n m 1 1 1\n"
    "box n c 1 1 1\n"
    "box n z 1 1 1\n";

inline const char* kCape =
    "file cape.glb\n"
    "model cape\n"
    "node cape - 0 0 0\n"
    "mat cloth color 0.8 0.1 0.1 1\n"
    "box cape cloth 0.4 0.8 0.02 at 0 -0.4 0\n";

// Character ids of the fixture.
enum { FACE_A = 10, FACE_UNREG = 11, FACE_C = 12, BODY = 20, CAPE = 3893, CAPE_ALT = 3892, MDL_NUM = 3906 };
// Entries of animation set 1: stand (face 5), run (face 20), wave (partial below "waist").
enum { ANM_STAND = 0, ANM_RUN = 1, ANM_WAVE = 2, ANM_NUM = 3 };

// app_wk is pointed at these vectors, so a World must outlive every work built from it, must not
// be copied, and only one can exist at a time. Its destructor ends that use.
struct World {
    std::vector<u8> body, face, kit, cape;  // model files, the body's texture file
    std::vector<PD_CLOTH_ROW> cloth;     // a cloth definition of FACE_A (no chains)
    std::vector<be<u32>> cloth_pair;
    const PD_CLOTH_ROW* cloth_rows[1] = {};
    std::vector<TEXDT> tex;
    std::vector<be<u32>> texnames;       // texture-name table: 1 "num00", 2 "crest"
    std::vector<PCHRDT> mdl;
    std::vector<ANMDT> anm;
    std::vector<u8> entries;             // 36-byte animation entries
    std::vector<char> names;             // entry names
    std::vector<PLAYER_DEF> side[2];

    // The scene and the pools are reset before any file is built, so works left by an earlier test
    // cannot reach into the new tables.
    World() {
        g3dtest::startScene();
        pdsp_reset();
        pwk_clr();
        g3dtest::build(kBody, &body);
        g3dtest::build(kFace, &face);
        g3dtest::build(kKit, &kit);
        g3dtest::build(kCape, &cape);
        mdl.assign(MDL_NUM, PCHRDT{});
        // Registers a file by the address of its bytes, so the file must already be built and its
        // vector must not change afterwards.
        auto reg = [&](int id, std::vector<u8>& file, bool loaded) {
            PCHRDT& m = mdl[size_t(id)];
            m.data = klvAddr(file.data());
            m.size = u32(file.size());
            m.flags = loaded ? MDLF_LOADED : 0u;
            m.radius = 0.4f;
            m.height = 1.8f;
            for (int k = 0; k < 3; k++) m.disp_size[k] = 1.0f;
        };
        reg(FACE_A, face, true);
        // Same bytes as FACE_A but without MDLF_LOADED, which leaves a character that has data and
        // still does not count as loaded.
        reg(FACE_UNREG, face, false);
        reg(FACE_C, face, true);
        reg(BODY, body, true);
        reg(CAPE, cape, true);
        reg(CAPE_ALT, cape, true);
        cloth.assign(1, PD_CLOTH_ROW{});
        cloth_pair.assign(2, be<u32>{});
        // One pair of id and row address. cloth_def compares the id and then takes the row from
        // cloth_rows at the same index, so FACE_A is the only face with cloth.
        cloth_pair[0] = u32(FACE_A);
        cloth_pair[1] = klvAddr(cloth.data());
        cloth_rows[0] = cloth.data();
        app_wk.cloth_pair = cloth_pair.data(), app_wk.cloth_pair_num = 1, app_wk.cloth_rows = cloth_rows;
        // The sets and texture names are numbered from 1, since 0 means none: animation set 1,
        // texture set 1, "num00" for the number and "crest" for the first named texture.
        mdl[BODY].anm = 1;
        mdl[BODY].texset = 1;
        mdl[BODY].num_tex = 1;
        mdl[BODY].swap_tex[0] = 2;
        tex.assign(2, TEXDT{});
        tex[1].data[0] = klvAddr(kit.data());
        tex[1].size = u32(kit.size());
        app_wk.texdt_tbl = reinterpret_cast<u8*>(tex.data()), app_wk.texdt_num = 2;
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = MDL_NUM;
        // animation set 1: the body file, three entries
        const char* nm[] = {"stand", "run", "wave", "waist", "num00", "crest"};
        u32 at[6];
        names.reserve(64);
        for (int i = 0; i < 6; i++) {
            // Offsets are noted while the vector grows and turned into addresses only after the
            // loop. The six names with their terminators take 33 bytes, so "run" starts at 6 and
            // "wave" at 10.
            at[i] = u32(names.size());
            names.insert(names.end(), nm[i], nm[i] + std::strlen(nm[i]) + 1);
        }
        entries.assign(36 * ANM_NUM, 0);
        const s32 face_of[ANM_NUM] = {5, 20, -1};
        for (int i = 0; i < ANM_NUM; i++) {
            // Entries are written as build_anims reads them: name address at 0 and node name at 8.
            // The word at 4 stays 0, so no contact frame is checked.
            put_be32(&entries[36 * i], klvAddr(names.data() + at[i]));
            if (i == ANM_WAVE) put_be32(&entries[36 * i + 8], klvAddr(names.data() + at[3]));
            // The wave's -1 is stored as 0xFFFFFFFF.
            put_be32(&entries[36 * i + 12], u32(face_of[i]));
        }
        texnames.assign(3, be<u32>{});
        texnames[1] = klvAddr(names.data() + at[4]);
        texnames[2] = klvAddr(names.data() + at[5]);
        app_wk.texname_tbl = texnames.data();
        app_wk.texname_num = 3;
        anm.assign(2, ANMDT{});
        // The animations are read from the same bytes as the body model, so the size given here
        // must be the body file's, or glb_size rejects it.
        anm[1].data[0] = klvAddr(body.data());
        anm[1].entry = klvAddr(entries.data());
        anm[1].entry_num = ANM_NUM;
        anm[1].size = u32(body.size());
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 2;
        for (int s = 0; s < 2; s++) {
            // The lists start zeroed at full length, so an entry has no usable face or body until
            // Player fills it.
            side[s].assign(SIDE_LIST_LEN, PLAYER_DEF{});
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(side[s].data());
        }
    }
    ~World() {
        // The works are freed while the tables still stand. Only then are the pointers cleared,
        // before the vectors they point into are destroyed.
        for (_PWORK& p : pwk) pw_free(&p);
        pwk_clr();
        app_wk.mdl_tbl = app_wk.anmdt_tbl = app_wk.texdt_tbl = nullptr;
        app_wk.mdl_num = app_wk.anmdt_num = app_wk.texdt_num = 0;
        app_wk.texname_tbl = nullptr;
        app_wk.texname_num = 0;
        app_wk.cloth_pair = nullptr;
        app_wk.cloth_pair_num = 0;
        app_wk.cloth_rows = nullptr;
        app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
    }
    // A side-list player with the fixture's faces and body.
    PLAYER_DEF& Player(int s, int member, int id) {
        // The returned reference is the list entry itself, so a test can change fields before
        // building. The member must be below SIDE_LIST_LEN.
        PLAYER_DEF& p = side[s][size_t(member)];
        p.ply_id = id;
        p.face_mdl[0] = FACE_A, p.face_mdl[1] = FACE_C, p.face_mdl[2] = FACE_C;
        p.body_mdl = BODY;
        // Thousandths, so both scales are 1.0.
        p.scale = 1000, p.scale2 = 1000;
        // This pair is what pw_aloc_id takes as no skin colour, so the body keeps its own.
        p.skin_col2 = 0, p.skin_col = 0xFFFFFF;
        // Number 7 turns "num00" into "num07", which the kit file contains.
        p.number = 7;
        return p;
    }
};

inline int pdsp_used() {
    // Compare this count before and after a build to see whether the display records taken were
    // all given back.
    int n = 0;
    for (int i = 0; i < pdsp_num; i++) n += pdsp[i].use != 0;
    return n;
}
inline int panm_used() {
    int n = 0;
    for (int i = 0; i < panm_num; i++) n += panm[i].use != 0;
    return n;
}

}  // namespace charatest
