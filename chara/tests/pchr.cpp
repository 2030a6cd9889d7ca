// Character works and pools, the pitch-area update, player models, animation changes, partial
// blends and face frames.
#include <cmath>
#include <string>
#include <vector>

#include "chara/tests/chara_testing.h"
#include "colli/OctTree.h"
#include "library/wii_memory.h"
#include "tools/lib/octree_build.h"

using namespace nw4r::g3d;
using charatest::World;

namespace {
_PWORK* Player(World& w, int member = 0, int id = 5, _PWORK* pw = nullptr) {
    w.Player(0, member, id);
    return pw_aloc_id(&w.side[0][size_t(member)], pw, id, 0, 1);
}
}  // namespace

TEST(Pools, FullPoolsSerialsAndDirections) {
    World w;
    // every work in use: a free-work request finds none; a given work is taken over
    for (_PWORK& p : pwk) p.pchr = 1;
    EXPECT_EQ(pw_aloc(nullptr, charatest::BODY, 0), nullptr);
    pwk[5].ply_id = 77;
    _PWORK* given = pw_aloc(&pwk[5], charatest::BODY, 0);
    EXPECT_EQ(given, &pwk[5]);
    EXPECT_EQ(given->ply_id, 0);
    EXPECT_EQ(given->sub_id, -1);
    // slot 95 is never updated by the frame hooks, so the free-work scan leaves it
    for (_PWORK& p : pwk) p.pchr = 1;
    pwk[95].pchr = 0;
    EXPECT_EQ(pw_aloc(nullptr, charatest::BODY, 0), nullptr);
    pwk_clr();
    // the serial skips 0
    pw_guid = 0xFFFFFFFFu;
    _PWORK* a = pw_aloc(nullptr, charatest::BODY, 0);
    _PWORK* b = pw_aloc(nullptr, charatest::BODY, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->guid, 0xFFFFFFFFu);
    EXPECT_EQ(b->guid, 1u);
    pw_set_dir(a, 2);
    EXPECT_FLOAT_EQ(a->dir, 3.14159265f / 2.0f);
    // node-scale slots: an inactive one has no scale and is not changed
    EXPECT_EQ(get_node_scale(3), nullptr);
    pchr_node_set_scale(3, 2, 2, 2);
    EXPECT_EQ(get_node_scale(3), nullptr);
    gCBNodeScale[3].active = 1;
    pchr_node_set_scale(3, 2, 3, 4);
    ASSERT_NE(get_node_scale(3), nullptr);
    EXPECT_EQ(get_node_scale(3)[1], 3.0f);
}

TEST(Pools, FreeGivesEveryRecordBack) {
    World w;
    const int d0 = charatest::pdsp_used(), a0 = charatest::panm_used();
    _PWORK* pw = Player(w);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(charatest::pdsp_used(), d0 + 2);
    EXPECT_EQ(charatest::panm_used(), a0 + 2);
    pw_free(pw);
    EXPECT_EQ(pw->pchr, 0);
    EXPECT_EQ(charatest::pdsp_used(), d0);
    EXPECT_EQ(charatest::panm_used(), a0);
    // a free work is left alone
    pw_free(pw);
    EXPECT_EQ(charatest::pdsp_used(), d0);
    // the display pool running out after the face: what was taken is given back, and null
    for (int i = 0; i < pdsp_num; i++) pdsp[i].use = 1;
    const int spare = pdsp_num - 1;  // room for the face only
    pdsp[spare].use = 0;
    EXPECT_EQ(Player(w), nullptr);
    EXPECT_EQ(pdsp[spare].use, 0);
    for (int i = 0; i < pdsp_num; i++) pdsp[i].use = 0;
}

// Pitch-area bits: floor tiles 2 m long along y with one attribute bit each, no floor elsewhere.
TEST(PitchArea, FloorBitsHalvesAndNoFloor) {
    World w;
    const u32 attrs[] = {0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0x04000000u, 0};
    std::vector<octb::Tri> t;
    for (int k = 0; k < 6; k++) {
        // library (x, y) is the collision frame's (-x, z)
        const float y0 = 2.0f * k - 2.0f, y1 = y0 + 2.0f;
        t.push_back({{{-1, 0, y0}, {-1, 0, y1}, {1, 0, y0}}, attrs[k]});
        t.push_back({{{1, 0, y0}, {-1, 0, y1}, {1, 0, y1}}, attrs[k]});
    }
    octb::Options o;
    o.depth = 2;
    const std::vector<uint8_t> blk = octb::buildOctree(t, o);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    ASSERT_EQ(colli::OctTree_Init(p, u32(blk.size())), 1);
    app_wk.colli_blk = p;
    _PWORK* pw = pw_aloc(nullptr, charatest::BODY, 0);
    ASSERT_NE(pw, nullptr);
    struct Case {
        const char* what;
        u16 kind;
        f32 x, y, mx;
        u16 area;  // bits 0x0FF0 and 0x8
        f32 xAfter;
    } cases[] = {
        {"bit 31", PW_KIND_PLAYER, 0.5f, -1.0f, 0, PW_AREA_ATTR_NEG | PW_AREA_YPLUS | PW_AREA_XMINUS, 0.5f},
        {"bit 30, side 1 at y >= 0", PW_KIND_PLAYER, 0.5f, 1.0f, 0, PW_AREA_ATTR30, 0.5f},
        {"bit 29", PW_KIND_PLAYER, -0.5f, 3.0f, 0, PW_AREA_ATTR29, -0.5f},
        {"bit 28, side 0", PW_KIND_SIDE0 | PW_KIND_PLAYER, 0.5f, 5.0f, 0, PW_AREA_ATTR28 | PW_AREA_YPLUS | PW_AREA_XPLUS, 0.5f},
        {"bit 26, area kind", PW_KIND_AREA, -0.5f, 7.0f, 0, PW_AREA_ATTR26 | PW_AREA_YPLUS | PW_AREA_XMINUS, -0.5f},
        {"no floor: the move is taken back", PW_KIND_PLAYER, 3.0f, 1.0f, 2.5f, PW_AREA_NOFLOOR, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw->kind = c.kind;
        pw->area = 0x3004;  // bits of the collision and action code are kept
        pw->pos[0] = c.x, pw->pos[1] = c.y, pw->pos[2] = 0.0f;
        pw->mvec[0] = c.mx, pw->mvec[1] = 0.5f, pw->mvec[2] = 0.0f;
        pw_update_pos(pw);
        EXPECT_EQ(pw->area & 0x0FF8, c.area);
        EXPECT_EQ(pw->area & 0xF004, 0x3004);
        EXPECT_FLOAT_EQ(pw->pos[0], c.xAfter);
        if (c.area & PW_AREA_NOFLOOR) {
            EXPECT_FLOAT_EQ(pw->pos[1], c.y - 0.5f);
        }
        EXPECT_FLOAT_EQ(pw_get_pdisp(pw)->pos[0], pw->pos[0]);
    }
    app_wk.colli_blk = nullptr;
}

TEST(PlayerModel, FaceBodySkinAndCandidates) {
    World w;
    _PWORK* pw = Player(w);
    ASSERT_NE(pw, nullptr);
    _PDISP* face = pw->disp;
    _PDISP* body = face->next;
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(pw->kind & PW_KIND_HEAD);
    EXPECT_EQ(pw_get_pdisp(pw), body);
    EXPECT_EQ(pw->pchr, charatest::FACE_A);
    EXPECT_EQ(face->node, body->mdl->GetResMdl().GetResNode("head").GetID());
    EXPECT_EQ(body->mdlx->GetChild(0), face->mdl);
    EXPECT_EQ(body->mdl->GetParent(), face->mdl);
    EXPECT_EQ(pw->face_no, 1);
    EXPECT_TRUE(pw->flag & PW_RESOBJ);
    EXPECT_TRUE(IsMDLBind_rtsa(face->mdl));
    // the number 7 in place of the texture ending "00"; the first named texture of the definition
    // in place of the character's second table name
    auto texOf = [&](_PWORK* p, const char* mat) {
        KlvScnMdl* m = pw_get_pdisp(p)->mdl;
        return std::string(m->GetMatTexName(m->GetResMdl().GetResMat(mat).GetID()));
    };
    EXPECT_EQ(texOf(pw, "back"), "num07");
    EXPECT_EQ(texOf(pw, "badge"), "crest");
    // (0, 0xFFFFFF) keeps the model's own skin colours; another colour sets them
    EXPECT_FALSE(body->mdl->IsEnableSkinColor());
    PLAYER_DEF& tan = w.Player(0, 1, 6);
    tan.skin_col = 0xC08060;
    tan.number = 0;
    std::strcpy(tan.swap_tex[0], "crest_b");
    _PWORK* pw2 = pw_aloc_id(&tan, nullptr, 6, 0, 1);
    ASSERT_NE(pw2, nullptr);
    EXPECT_TRUE(pw_get_pdisp(pw2)->mdl->IsEnableSkinColor());
    EXPECT_EQ(texOf(pw2, "back"), "num00");
    EXPECT_EQ(texOf(pw2, "badge"), "crest_b");
    // an unregistered first face uses the second
    PLAYER_DEF& alt = w.Player(0, 2, 7);
    alt.face_mdl[0] = charatest::FACE_UNREG;
    EXPECT_EQ(get_regist_facemdl(&alt), charatest::FACE_C);
    _PWORK* pw3 = pw_aloc_id(&alt, nullptr, 7, 0, 1);
    ASSERT_NE(pw3, nullptr);
    EXPECT_EQ(pw3->pchr, charatest::FACE_C);
}

// Player 191 wears part 3893 at the cape node with cape index 2; the alternative costume takes
// 3892 without cloth and leaves the index.
TEST(PlayerModel, ExtraPartAtTheCapeNode) {
    World w;
    for (int alt = 0; alt < 2; alt++) {
        SCOPED_TRACE(alt ? "alternative costume" : "costume");
        PLAYER_DEF& d = w.Player(0, alt, 191);
        _PWORK* pw = pw_aloc_id(&d, nullptr, 191, 0, alt ? 0x09 : 0x01);
        ASSERT_NE(pw, nullptr);
        _PDISP* body = pw->disp->next;
        _PDISP* part = body->extra;
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->next, body);
        EXPECT_EQ(body->mdlx->Size(), 2u);
        EXPECT_EQ(body->mdlx->GetChild(1), part->mdl);
        EXPECT_EQ(body->mdlx->GetChildNode(1), body->mdl->GetResMdl().GetResNode("mant").GetID());
        EXPECT_EQ(part->mdl->GetResMdl().GetResNode("cape").IsValid(), true);
        EXPECT_EQ(part->cloth != nullptr, alt == 0);
        EXPECT_EQ(pw->disp->mdl->GetMantIdx(), alt ? -1 : 2);
        const int before = charatest::pdsp_used();
        pw_free(pw);
        EXPECT_EQ(charatest::pdsp_used(), before - 3);  // face, body and the part
    }
}

// The two costume joins. The part model samples "mavik_mant_base" and "sorvald_mant"; its texture set
// holds the replacements. Mavik (a member of character list 10013) takes its replacement and cape
// index from his master team, Sorvald (player 193 of team 86) from his side; the alternative parts
// 3891 and 3902 get no cloth and no cape index.
TEST(PlayerModel, CostumeJoins) {
    World w;
    std::vector<u8> part, partTex, alt;
    g3dtest::build("file part.glb\nmodel part\nnode cape - 0 0 0\n"
                   "tex mavik_mant_base 4 4 9 9 9 255\ntex sorvald_mant 4 4 8 8 8 255\n"
                   "mat m color 1 1 1 1 tex mavik_mant_base\nmat s color 1 1 1 1 tex sorvald_mant\n"
                   "box cape m 0.4 0.8 0.02\nbox cape s 0.4 0.8 0.02 at 0 0 0.1\n",
                   &part);
    alt = part;  // the alternative parts: the same model in a file of their own
    g3dtest::build("file mant.glb\nmodel t\nnode n - 0 0 0\n"
                   "tex mavik_mant 4 4 255 0 0 255\ntex mavik_mant_b 4 4 0 0 255 255\n"
                   "tex sorvald_mant_awey 4 4 0 255 0 255\nmat a color 1 1 1 1 tex mavik_mant\nbox n a 1 1 1\n",
                   &partTex);
    w.tex.resize(3);
    w.tex[2].data[0] = klvAddr(partTex.data());
    w.tex[2].size = u32(partTex.size());
    app_wk.texdt_tbl = reinterpret_cast<u8*>(w.tex.data()), app_wk.texdt_num = 3;
    for (int id : {3890, 3891, 3902, 3903}) {
        PCHRDT& m = w.mdl[size_t(id)];
        std::vector<u8>& f = (id == 3891 || id == 3902) ? alt : part;
        m.data = klvAddr(f.data()), m.size = u32(f.size()), m.flags = MDLF_LOADED, m.texset = 2;
    }
    // resident names 2630-2632, character list 10013 holding player 60, master definitions 60 and 193
    std::vector<std::string> names = {"head", "mant", "mavik_mant", "mavik_mant_base", "mavik_mant_b", ""};
    std::vector<be<u32>> nameTbl(2633, be<u32>{});
    for (be<u32>& n : nameTbl) n = klvAddr(names[5].c_str());
    for (int k = 0; k < 5; k++) nameTbl[size_t(2628 + k)] = klvAddr(names[size_t(k)].c_str());
    std::vector<be<s32>> lists(6 * 14);
    lists[6 * 13] = 10013, lists[6 * 13 + 1] = 60;
    std::vector<PLAYER_DEF> master(200);
    master[60].ply_id = 60, master[193].ply_id = 193, master[193].team_id = 86;
    app_wk.name_tbl = nameTbl.data(), app_wk.name_num = 2633;
    app_wk.chara_list[0] = reinterpret_cast<const u8*>(lists.data()), app_wk.chara_list_num[0] = 14;
    app_wk.plydef_tbl = reinterpret_cast<u8*>(master.data()), app_wk.plydef_num = 200;

    struct Case {
        const char* what;
        int ply, master_team, side;
        u8 flags;
        int part;
        const char* mat;  // the part's material that is replaced
        const char* tex;  // what it shows afterwards
        int cape;
        bool cloth;
    };
    const Case cases[] = {
        {"Mavik, team 1", 60, 1, 0, 0x01, 3890, "m", "mavik_mant", 1, true},
        {"Mavik, team 33", 60, 33, 0, 0x01, 3890, "m", "mavik_mant_b", 0, true},
        {"Mavik, another team", 60, 5, 0, 0x01, 3890, "m", "mavik_mant_base", 0, true},
        {"Mavik, alternative, team 4", 60, 4, 0, 0x09, 3891, "m", "mavik_mant", -1, false},
        {"Sorvald, side 0", 193, 86, 0, 0x01, 3903, "s", "sorvald_mant", 6, true},
        {"Sorvald, side 1", 193, 86, 1, 0x01, 3903, "s", "sorvald_mant_awey", 7, true},
        {"Sorvald, alternative, side 1", 193, 86, 1, 0x09, 3902, "s", "sorvald_mant_awey", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        master[60].team_id = c.master_team;
        PLAYER_DEF& d = w.Player(c.side, 0, c.ply);
        d.team_id = c.ply == 193 ? 86 : 1;
        _PWORK* pw = pw_aloc_id(&d, nullptr, c.ply, c.side, c.flags);
        ASSERT_NE(pw, nullptr);
        _PDISP* body = pw->disp->next;
        _PDISP* x = body->extra;
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->mdlfile, klvPtr<void>(w.mdl[size_t(c.part)].data)) << "the part's own file";
        EXPECT_EQ(x->next, body);
        ASSERT_EQ(body->mdlx->Size(), 2u);
        EXPECT_EQ(body->mdlx->GetChild(1), x->mdl);
        EXPECT_EQ(body->mdlx->GetChildNode(1), body->mdl->GetResMdl().GetResNode("mant").GetID());
        EXPECT_EQ(x->mdl->GetParent(), pw->disp->mdl);
        const u32 mat = x->mdl->GetResMdl().GetResMat(c.mat).GetID();
        EXPECT_STREQ(x->mdl->GetMatTexName(mat), c.tex);
        EXPECT_EQ(pw->disp->mdl->GetMantIdx(), c.cape);
        EXPECT_EQ(x->cloth != nullptr, c.cloth);
        const int before = charatest::pdsp_used();
        pw_free(pw);
        EXPECT_EQ(charatest::pdsp_used(), before - 3);
    }
    // the other team's Sorvald, and a player of no list, wear nothing
    PLAYER_DEF& other = w.Player(0, 0, 193);
    other.team_id = 5;
    _PWORK* pw = pw_aloc_id(&other, nullptr, 193, 0, 1);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->disp->next->extra, nullptr);
    pw_free(pw);
    app_wk.name_tbl = nullptr, app_wk.name_num = 0;
    app_wk.chara_list[0] = nullptr, app_wk.chara_list_num[0] = 0;
    app_wk.plydef_tbl = nullptr, app_wk.plydef_num = 0;
}

// In training the characters it queued hang under the body at its nodes after the costume part; the
// queue is emptied and the records go back to its slots; the player's release frees them.
TEST(PlayerModel, TrainingChildren) {
    World w;
    const s32 maph = cur_maph;
    cur_maph = 5;
    app_wk.tr_child[0] = charatest::CAPE_ALT, app_wk.tr_child[1] = charatest::CAPE;
    app_wk.tr_child_node[0] = "arm_l", app_wk.tr_child_node[1] = "ball";
    const int before = charatest::pdsp_used();
    PLAYER_DEF& d = w.Player(0, 0, 191);  // with his cape
    _PWORK* pw = pw_aloc_id(&d, nullptr, 191, 0, 1);
    ASSERT_NE(pw, nullptr);
    _PDISP* body = pw->disp->next;
    EXPECT_EQ(app_wk.tr_child[0], 0);
    EXPECT_EQ(app_wk.tr_child[1], 0);
    ResMdl mdl = body->mdl->GetResMdl();
    ASSERT_EQ(body->mdlx->Size(), 4u);
    EXPECT_EQ(body->mdlx->GetChild(1), body->extra->mdl);
    const char* nodes[2] = {"arm_l", "ball"};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        _PDISP* c = app_wk.tr_child_disp[k];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(body->mdlx->GetChild(2 + k), c->mdl);
        EXPECT_EQ(body->mdlx->GetChildNode(2 + k), mdl.GetResNode(nodes[k]).GetID());
        EXPECT_EQ(c->mdl->GetParent(), body->mdl);
        EXPECT_EQ(c->next, body);
        EXPECT_EQ(c->scale[0], 1.0f);
    }
    EXPECT_TRUE(pw->flag & PW_FACE_ANM);
    EXPECT_EQ(charatest::pdsp_used(), before + 5);
    pw_free(pw);
    EXPECT_EQ(charatest::pdsp_used(), before);
    // outside training the queue is left for the training
    cur_maph = 3;
    app_wk.tr_child[0] = charatest::CAPE;
    _PWORK* pw2 = pw_aloc_id(&d, nullptr, 191, 0, 1);
    ASSERT_NE(pw2, nullptr);
    EXPECT_EQ(pw2->disp->next->mdlx->Size(), 2u);
    EXPECT_EQ(app_wk.tr_child[0], charatest::CAPE);
    app_wk.tr_child[0] = 0;
    app_wk.tr_child_disp[0] = app_wk.tr_child_disp[1] = nullptr;
    app_wk.tr_child_node[0] = app_wk.tr_child_node[1] = nullptr;
    cur_maph = maph;
}

TEST(Animation, ChangesBlendsAndFaces) {
    World w;
    _PWORK* pw = Player(w);
    ASSERT_NE(pw, nullptr);
    _PANM* a = pw_get_pdisp(pw)->anm;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->blend, nullptr);
    ASSERT_EQ(a->anm_num, charatest::ANM_NUM);
    EXPECT_EQ(a->frames[charatest::ANM_RUN], 20.0f);
    // the current animation again changes nothing, not even the weights
    a->no = charatest::ANM_STAND, a->old_no = charatest::ANM_STAND;
    a->blend->SetWeight(charatest::ANM_STAND, 0.7f);
    pa_set_anm(a, charatest::ANM_STAND);
    EXPECT_EQ(a->blend->GetWeight(charatest::ANM_STAND), 0.7f);
    // a change, then back to the previous one: no and old_no swap with 0x8000
    pw_ini_anm(pw, charatest::ANM_RUN, 0);
    EXPECT_EQ(a->no, charatest::ANM_RUN);
    EXPECT_EQ(a->blend->GetWeight(charatest::ANM_STAND), 0.0f);
    a->old_no = charatest::ANM_WAVE, a->flag = 0;
    pa_set_anm(a, charatest::ANM_WAVE);
    EXPECT_EQ(a->no, charatest::ANM_WAVE);
    EXPECT_EQ(a->old_no, charatest::ANM_RUN);
    EXPECT_TRUE(a->flag & 0x8000);

    // a partial blend releases the main animation below the node until it ends
    ResMdl mdl = pw_get_pdisp(pw)->mdl->GetResMdl();
    const u32 chest = mdl.GetResNode("chest").GetID(), leg = mdl.GetResNode("leg2L").GetID();
    AnmObjChrRes* run = a->blend->GetChild(charatest::ANM_RUN);
    ChrAnmResult r;
    pw_ini_anm(pw, charatest::ANM_STAND, 0);
    pw_mix_anm(pw, charatest::ANM_RUN, charatest::ANM_WAVE, 0, nullptr);  // the wave entry's node "waist"
    EXPECT_TRUE(pw->flag & PW_MIXANM);
    EXPECT_TRUE(a->flag & 0x4000);
    EXPECT_EQ(a->mix_no, charatest::ANM_WAVE);
    EXPECT_FALSE(run->GetResult(&r, chest));
    EXPECT_TRUE(run->GetResult(&r, leg));
    EXPECT_EQ(a->blend->GetWeight(charatest::ANM_WAVE), 1.0f);
    pw_rebind_node(pw);
    EXPECT_FALSE(pw->flag & PW_MIXANM);
    EXPECT_FALSE(a->flag & 0x4000);
    EXPECT_EQ(a->mix_no, -1);
    EXPECT_TRUE(run->GetResult(&r, chest));
    EXPECT_EQ(a->blend->GetWeight(charatest::ANM_WAVE), 0.0f);
    // a ninth blend finds no entry: a plain change, nothing released
    for (PW_MIX& m : pw_mix_tbl) m.serial = 99;
    pw_ini_anm(pw, charatest::ANM_STAND, 0);
    pw_mix_anm(pw, charatest::ANM_RUN, charatest::ANM_WAVE, 0, "waist");
    EXPECT_EQ(a->no, charatest::ANM_RUN);
    EXPECT_FALSE(pw->flag & PW_MIXANM);
    EXPECT_TRUE(run->GetResult(&r, chest));
    std::memset(pw_mix_tbl, 0, sizeof pw_mix_tbl);

    // face frames: 40 shows 42; the body's animation gives its frame without remapping
    auto* srt = static_cast<AnmObjTexSrtRes*>(pw->disp->mdl->GetAnmObj(ANMOBJTYPE_TEXSRT));
    ASSERT_NE(srt, nullptr);
    struct {
        int face;
        f32 shown;
    } faces[] = {{40, 42}, {20, 21}, {50, 53}, {7, 7}};
    for (auto& f : faces) {
        pw_change_face(pw, f.face);
        EXPECT_EQ(srt->GetFrame(), f.shown) << f.face;
        EXPECT_EQ(srt->GetUpdateRate(), 0.0f);
    }
    a->no = charatest::ANM_RUN;
    EXPECT_EQ(pw_change_anm2face(pw), 1);
    EXPECT_EQ(srt->GetFrame(), 20.0f);
    a->no = charatest::ANM_WAVE;  // no face of its own
    EXPECT_EQ(pw_change_anm2face(pw), 0);
    EXPECT_EQ(srt->GetFrame(), 0.0f);

    // binding by index: the count itself is past the end
    ResFile f(static_cast<ResFileData*>(pw_get_pdisp(pw)->resfile));
    EXPECT_EQ(MDLBind_rcha(f, mdl, nullptr, (int)f.GetResAnmChrNumEntries()), -1);
    EXPECT_GE(MDLBind_rcha(f, mdl, nullptr, 0), 0);
    EXPECT_EQ(MDLBind_rcha(f, mdl, nullptr, "nothing"), -1);
    EXPECT_EQ(MDLBind_rtsa(f, mdl, nullptr, 0), -1);  // the body file has no texture-SRT animation
}

// Contact data of an animation from the body's animation set: both key words set, the frame as an
// integer and three floats.
TEST(Animation, ContactDataOfTheBodysSet) {
    World w;
    _PWORK* pw = Player(w);
    ASSERT_NE(pw, nullptr);
    pw->member = 0;
    u8* e = &w.entries[36 * charatest::ANM_RUN];
    put_be32(e + 4, 7);
    put_be32(e + 20, 12);
    const f32 v[3] = {0.5f, 0.8f, 0.25f};
    for (int k = 0; k < 3; k++) {
        u32 b;
        std::memcpy(&b, &v[k], 4);
        put_be32(e + 24 + 4 * k, b);
    }
    f32 out[4];
    ASSERT_EQ(pw_get_nodepos(pw, charatest::ANM_RUN, out), 1);
    EXPECT_EQ(out[0], 12.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[3], 0.25f);
    struct {
        const char* what;
        int index;
        s32 ply_id;
    } none[] = {{"second key word empty", charatest::ANM_STAND, 5},
                {"past the entries", charatest::ANM_NUM, 5},
                {"the list no longer holds the player", charatest::ANM_RUN, 9}};
    for (auto& c : none) {
        w.side[0][0].ply_id = c.ply_id;
        out[2] = 9.0f;
        EXPECT_EQ(pw_get_nodepos(pw, c.index, out), 0) << c.what;
        EXPECT_EQ(out[2], 0.0f) << c.what;
    }
}

// An animation whose contact frame lies at or beyond its end (a kick that would end before it
// touches the ball) is reported when the set is loaded; a contact inside its length is not.
TEST(Animation, ContactBeyondTheEndIsReported) {
    World w;
    const struct {
        int index;
        u32 frame;
    } contact[] = {{charatest::ANM_RUN, 20}, {charatest::ANM_STAND, 12}};  // run is 20 frames long
    for (auto& c : contact) {
        put_be32(&w.entries[36 * c.index + 4], 1);
        put_be32(&w.entries[36 * c.index + 20], c.frame);
    }
    testing::internal::CaptureStdout();
    _PWORK* pw = Player(w);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(pw, nullptr);
    EXPECT_NE(out.find("animation 1 data broken : contact frame 20 not within its 20 frames"), std::string::npos) << out;
    EXPECT_EQ(out.find("animation 0"), std::string::npos) << out;
}

// Character and animation data whose files leave their records stop the game naming them.
TEST(PlayerModelDeathTest, FilesLeavingTheirRecordsAreFatal) {
    World w;
    w.Player(0, 0, 5);
    w.anm[1].size = 100;  // the animation file is longer
    EXPECT_DEATH(pw_aloc_id(&w.side[0][0], nullptr, 5, 0, 1), "animation file 0 data broken");
    w.anm[1].size = u32(w.body.size());
    w.mdl[charatest::FACE_A].size = 64;
    EXPECT_DEATH(pw_aloc(nullptr, charatest::FACE_A, 0), "character 10 data broken");
    w.mdl[charatest::FACE_A].size = u32(w.face.size());
    w.mdl[charatest::FACE_A].flags = 0;
    EXPECT_DEATH(pw_aloc(nullptr, charatest::FACE_A, 0), "NOT REGIST PCHR = 10");
}
