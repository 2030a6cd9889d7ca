// The 22 match characters: created from both side lists on the sample disc's face and humanoid
// models and put on their kick-off positions; then the same from the sample disc's own master data
// and registries (faces, kits, extra parts, the players' animation set), drawn from the side of the
// pitch: the whole pitch to $CHARA_SHOT, the players round the centre circle to $CHARA_SHOT_CLOSE and
// one player from close by to $CHARA_SHOT_ONE, each when it is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <algorithm>
#include <sstream>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "library/klv_anm.h"
#include "library/klvScnMdl.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/player.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/gx/gx_host.h"
#include "tools/lib/anim_table.h"
#include "tools/lib/model_build.h"
#include "tools/lib/png_io.h"

using namespace nw4r::g3d;

namespace {
constexpr int FACE = 1001, BODY = 1101;

// Kick-off rows of position codes 0..10 (hundredths, the home side's own end at -y).
const s32 kPos[11][2] = {{0, -3600},   {-2200, -2400}, {-800, -2700}, {800, -2700}, {2200, -2400}, {-2000, -1000},
                         {-700, -1200}, {700, -1200},  {2000, -1000}, {-600, -300}, {600, -300}};

struct Match {
    std::vector<u8> body, face, pitch, entries, prec, gparam, pos;
    std::vector<char> names;
    std::vector<PCHRDT> mdl;
    std::vector<ANMDT> anm;
    std::vector<PLAYER_DEF> side[2];
    ResFile pitchFile;

    Match() {
        g3dtest::startScene();
        pdsp_reset();
        pwk_clr();
        std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        for (const mdlb::File& f : mdlb::parseModelText(ss.str())) {
            if (f.name == "humanoid.glb") body = mdlb::writeGlb(f);
            if (f.name == "face.glb") face = mdlb::writeGlb(f);
            if (f.name == "pitch.glb") pitch = mdlb::writeGlb(f);
        }
        pitchFile = ResFile::Open(pitch.data(), u32(pitch.size()), "pitch.glb");
        mdl.assign(3906, PCHRDT{});
        for (int id : {FACE, BODY}) {
            std::vector<u8>& f = id == FACE ? face : body;
            mdl[id].data = klvAddr(f.data());
            mdl[id].size = u32(f.size());
            mdl[id].flags = MDLF_LOADED;
            mdl[id].radius = 0.4f, mdl[id].height = 1.8f;
            for (int k = 0; k < 3; k++) mdl[id].disp_size[k] = 1.0f;
        }
        mdl[BODY].anm = 1;
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = 3906;
        const char* nm[] = {"idle", "run", "kick"};
        names.reserve(32);
        entries.assign(36 * 3, 0);
        for (int i = 0; i < 3; i++) {
            const u32 at = u32(names.size());
            names.insert(names.end(), nm[i], nm[i] + std::strlen(nm[i]) + 1);
            put_be32(&entries[36 * i], klvAddr(names.data() + at));
            put_be32(&entries[36 * i + 12], u32(-1));
        }
        anm.assign(2, ANMDT{});
        anm[1].data[0] = klvAddr(body.data());
        anm[1].entry = klvAddr(entries.data());
        anm[1].entry_num = 3;
        anm[1].size = u32(body.size());
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 2;
        pos.assign(28 * 11, 0);
        for (int p = 0; p < 11; p++) put_be32(&pos[28 * p], u32(kPos[p][0])), put_be32(&pos[28 * p + 4], u32(kPos[p][1]));
        app_wk.pos_tbl = pos.data(), app_wk.pos_num = 11;
        prec.assign(96 * 12, 0);
        app_wk.prec96_tbl = prec.data(), app_wk.prec96_num = 12;
        gparam.assign(4 * 2100, 0);
        app_wk.game_param = gparam.data();
        app_wk.gparam_tbl_num[0] = 2100;
        for (int s = 0; s < 2; s++) {
            side[s].assign(SIDE_LIST_LEN, PLAYER_DEF{});
            for (int i = 0; i < 11; i++) {
                PLAYER_DEF& p = side[s][size_t(i)];
                p.ply_id = 1 + i + 11 * s;
                p.face_mdl[0] = p.face_mdl[1] = p.face_mdl[2] = FACE;
                p.body_mdl = BODY;
                p.scale = p.scale2 = 1000;
                p.skin_col = 0xFFFFFF;
                p.position = (i + 3 * s) % 11;  // side 1's positions are not its order
                p.serial = (s ? 100 : 82) + i;
                p.prec_no = i;
                p.element = i % 4;
                if (i == 9) p.flags = PLYDEF_KEYMAN;
            }
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(side[s].data());
        }
    }
    ~Match() {
        for (_PWORK& p : pwk) pw_free(&p);
        pwk_clr();
        pitchFile.Release();
        app_wk.mdl_tbl = app_wk.anmdt_tbl = app_wk.pos_tbl = app_wk.prec96_tbl = nullptr;
        app_wk.game_param = nullptr;
        app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
    }
};
// One frame of the 22 from the side of the pitch into rgb (640 x 456); the camera it used.
Camera DrawSide(ResFile pitchFile, std::vector<u8>* out, const f32 (&eye)[3] = {-80, 0, 34}, s32 fov = 30,
                const f32 (&trg)[3] = {0, 0, 0}) {
    for (int i = 2; i < 24; i++) pd_update_pos(&pwk[i]);
    ScnRoot* root = klvGetScnRoot();
    ScnMdl* pitch = ScnMdl::Construct(klvGetAllocator(0), nullptr, pitchFile.GetResMdl(0), 0, 1);
    klvwk.cam_fov = fov, klvwk.cam_near = 1.0f, klvwk.cam_far = 400.0f;
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = trg[k];
    klvwk.light_dir[0] = 1, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2;
    klvCalNormal(klvwk.light_dir);
    klvwk.light_col = 0xFFFFFF, klvwk.ambient_col = 0x606060;
    klvwk.mode &= ~0x10;
    klvCalCamMat();
    klvSceneFrameBegin();
    root->PushBack(pitch);
    for (int i = 2; i < 24; i++) {
        _PDISP* b = pw_get_pdisp(&pwk[i]);
        klvUpdateMdl(pwk[i].disp);
        klvUpdateMdl(b);
        root->PushBack(b->mdlx);
    }
    root->UpdateFrame();
    root->CalcWorld();
    root->CalcMaterial();
    root->CalcView();
    root->GatherDrawScnObj();
    root->ZSort();
    GXSetCopyClear(GXColor{0x70, 0x90, 0xC0, 0}, GX_MAX_Z24);
    GXSetViewport(0, 0, 640, 456, 0, 1);
    root->DrawOpa();
    root->DrawXlu();
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    std::vector<u8>& rgb = *out;
    rgb.assign(640 * 456 * 3, 0);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(xfb.data(), GX_TRUE);
    GXDrawDone();
    GXHostXfbToRGB(xfb.data(), 640, 456, rgb.data());
    Camera cam = root->GetCurrentCamera();
    klvSceneFrameBegin();
    pitch->Destroy();
    return cam;
}

// Whether a pixel within 3 of a screen point passes the test.
template <class F> bool Near(const std::vector<u8>& rgb, Vec s, F test) {
    bool hit = false;
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) {
            const int x = (int)s.x + dx, y = (int)s.y + dy;
            if (x < 0 || x >= 640 || y < 0 || y >= 456) continue;
            hit |= test(&rgb[3 * (size_t(y) * 640 + size_t(x))]);
        }
    return hit;
}

// The texture a model's named material draws ("" when there is no such material).
const char* MatTex(KlvScnMdl* m, const char* mat) {
    ResMat r = m->GetResMdl().GetResMat(mat);
    return r.IsValid() ? m->GetMatTexName(r.GetID()) : "";
}

// Nodes of the strings in use on a display record.
int StringNodes(const _PDISP* d) {
    int n = 0;
    for (const colli::_StringWork& s : colli::StringWorkBuff)
        if (s.flags != 0 && s.disp == d) n += s.nodeCount;
    return n;
}

void WriteShot(const std::vector<u8>& rgb, const char* var = "CHARA_SHOT") {
    const char* out = std::getenv(var);
    if (out == nullptr) return;
    texfmt::Image img;
    img.w = 640, img.h = 456;
    img.argb.resize(640 * 456);
    for (size_t k = 0; k < img.argb.size(); k++)
        img.argb[k] = 0xFF000000u | u32(rgb[3 * k]) << 16 | u32(rgb[3 * k + 1]) << 8 | rgb[3 * k + 2];
    std::string err;
    EXPECT_TRUE(texfmt::writePng(out, img, &err)) << err;
}
}  // namespace

TEST(EntryTeam, BothSidesOnTheirKickOffPositions) {
    Match m;
    EntryTeam(5, 1);
    EntryTeam(7, 0);
    for (int s = 0; s < 2; s++) {
        for (int i = 0; i < 11; i++) {
            SCOPED_TRACE(testing::Message() << "side " << s << " member " << i);
            _PWORK* pw = &pwk[2 + 11 * s + i];
            const PLAYER_DEF& d = m.side[s][size_t(i)];
            ASSERT_EQ(pw->pchr, FACE);
            EXPECT_EQ(pw->ply_id, d.ply_id);
            EXPECT_EQ(pw->sub_id, (s ? 100 : 82) + i);
            EXPECT_EQ(pw->side, s);
            EXPECT_EQ(pw->member, i);
            EXPECT_EQ(pw->team_id, s ? 7 : 5);
            EXPECT_EQ(pw->kind & (PW_KIND_PLAYER | PW_KIND_HEAD | PW_KIND_SIDE0),
                      PW_KIND_PLAYER | PW_KIND_HEAD | (s ? 0 : PW_KIND_SIDE0));
            EXPECT_EQ(pw->field_pos, d.position);
            EXPECT_EQ(pw->field_pos_def, d.position);
            EXPECT_EQ(pw->mparam, (void*)match_setting.team[s].player[i].param_base);
            EXPECT_EQ(pw->prec96, m.prec.data() + 96 * i);
            EXPECT_EQ(pw->def_style, i % 4);
            EXPECT_EQ((pw->flag & PW_KEYMAN) != 0, i == 9);
        }
    }
    EXPECT_EQ(pwk[24].pchr, 0);
    // the own-end flag: facing -pi/2 at (x, y); without it +pi/2 at the negation
    DisposeTeam(1, 1);
    DisposeTeam(0, 0);
    for (int s = 0; s < 2; s++)
        for (int i = 0; i < 11; i++) {
            _PWORK* pw = &pwk[2 + 11 * s + i];
            const s32* p = kPos[pw->field_pos];
            const f32 sign = s ? -1.0f : 1.0f;
            EXPECT_FLOAT_EQ(pw->dir, s ? 1.5707963f : -1.5707963f);
            EXPECT_FLOAT_EQ(pw->pos[0], sign * (f32)p[0] / 100.0f);
            EXPECT_FLOAT_EQ(pw->pos[1], sign * (f32)p[1] / 100.0f);
            EXPECT_EQ(pw->pos[2], 0.0f);
        }

    std::vector<u8> rgb;
    Camera cam = DrawSide(m.pitchFile, &rgb);
    int shirts = 0, seen = 0;
    for (int i = 2; i < 24; i++) {
        const f32* p = pwk[i].pos;
        Vec sc;
        cam.Project(&sc, Vec{p[1], 1.3f, p[0]});
        if (sc.x < 4 || sc.x >= 636 || sc.y < 4 || sc.y >= 452) continue;  // the view's edges
        seen++;
        shirts += Near(rgb, sc, [](const u8* c) { return c[2] > c[0] + 40 && c[2] > c[1] + 20; });  // the kit's blue
    }
    EXPECT_GE(seen, 18);
    EXPECT_EQ(shirts, seen);
}


// The sample disc's own data: the master data gives every player a face of the sample faces and a
// body by kit (a keeper's also by body type), the registries give the models their texture sets and the bodies the
// players' animation set, so the match's 22 characters come out distinct and animated.
TEST(EntryTeam, SampleDiscPlayersWithTheirFacesKitsAndAnimations) {
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    if (klvsys.scn_root == nullptr) {
        ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
    }
    MatchSetting_Init();
    cur_maph = 3;
    // The match's own loading: both sides' pictures, the players' animation sets, faces and bodies.
    EXPECT_GT(MDLRegistMatch(), 0);
    EXPECT_TRUE(ANMGet(1)->flags & RESF_LOADED);
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < 11; k++) {
            const PLAYER_DEF& d = PlyDefSideList(s)[k];
            EXPECT_TRUE(MDLIsRegist(d.face_mdl[0])) << "side " << s << " member " << k;
            EXPECT_TRUE(MDLIsRegist(d.body_mdl)) << "side " << s << " member " << k;
        }
    pdsp_reset();
    pwk_clr();
    EntryTeam(match_setting.team[0].team_id, 1);
    EntryTeam(match_setting.team[1].team_id, 0);
    DisposeTeam(1, 1);
    DisposeTeam(0, 0);

    std::vector<AnimRow> rows = animTableRows(csvRead(GAME_SOURCE_DIR "/data/models/anims.csv"));
    int last = 0, loop = 0;
    for (const AnimRow& a : rows) {
        last = std::max(last, a.no);
        if (a.loop && loop == 0) loop = a.no;
    }
    std::vector<bool> in_table(size_t(last + 1), false);
    for (const AnimRow& a : rows) in_table[size_t(a.no)] = true;
    std::set<int> faces, bodies;
    for (int s = 0; s < 2; s++) {
        const int u = match_setting.team[s].uniform;
        for (int k = 0; k < 11; k++) {
            SCOPED_TRACE(testing::Message() << "side " << s << " member " << k);
            const PLAYER_DEF& d = PlyDefSideList(s)[k];
            _PWORK* pw = &pwk[2 + 11 * s + k];
            ASSERT_GT(pw->pchr, 0);
            const int keeper = d.position == 0 ? 1 : 0;
            EXPECT_EQ(pw->pchr, 1001 + d.ply_id % 8) << "the player's own sample face";
            // keepers wear the shared kits by body type, field players their team's own kit
            const int team = match_setting.team[s].team_id;
            const int kit = 2 * (team - 1) + u;  // model 1201 + kit, file 6001 + kit
            EXPECT_EQ(d.body_mdl, keeper ? 1101 + 3 * (6 * u + keeper) + d.body_type : 1201 + kit) << "body by kit";
            EXPECT_EQ(TEXGet(MDLGet(d.body_mdl)->texset)->label[0], keeper ? 19 + 2 * u + keeper : 6001 + kit)
                << "the kit's textures";
            EXPECT_EQ(TEXGet(MDLGet(pw->pchr)->texset)->label[0], 11 + d.ply_id % 8) << "the face's textures";
            faces.insert(pw->pchr);
            bodies.insert(d.body_mdl);
            // the shirt's number from the kit's texture file, the face raised by its offset, the hair
            // string from the face's node-position table
            char num[8];
            std::snprintf(num, sizeof num, "num%02d", int(d.number));
            EXPECT_STREQ(MatTex(pw_get_pdisp(pw)->mdl, "number"), num);
            Vec t;
            pw->disp->mdl->GetResMdl().GetResNode(0).GetTranslate(&t);
            EXPECT_FLOAT_EQ(t.y, pw->pchr >= 1005 ? 0.015f : 0.0f) << "face " << pw->pchr;
            EXPECT_EQ(pw->disp->string_num, 1);
            EXPECT_EQ(StringNodes(pw->disp), 3) << "the hair string's three bones";
            // every model of the player has the fall-off curves (a curve at frame 0 is black)
            for (KlvScnMdl* m : {pw->disp->mdl_near, pw->disp->mdl_far, pw_get_pdisp(pw)->mdl_near, pw_get_pdisp(pw)->mdl_far}) {
                if (m == nullptr) continue;
                m->PlayFalloff(pchr_name(2694), false);
                EXPECT_EQ(m->GetFalloffState(), KlvScnMdl::FO_CURVE);
            }
            EXPECT_EQ(pw_get_pdisp(pw)->mdl->GetParent(), pw->disp->mdl) << "the body shows the face's colour";
            // the players' animation set: one object per number of the table, none elsewhere
            _PANM* a = pw_get_pdisp(pw)->anm;
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(a->anm_num, last + 1);
            for (int n = 0; n <= last; n++)
                ASSERT_EQ(a->blend->GetChild(n) != nullptr, in_table[size_t(n)]) << "number " << n;
            for (const AnimRow& r : rows) {
                ASSERT_EQ(a->frames[r.no], (f32)r.frames) << "number " << r.no;
                f32 c[4];
                ASSERT_EQ(pw_get_nodepos(pw, r.no, c), r.contact ? 1 : 0) << "number " << r.no;
                if (!r.contact) continue;
                EXPECT_EQ(c[0], (f32)r.contact_frame) << r.no;
                EXPECT_FLOAT_EQ(c[1], (f32)r.angle) << r.no;
                EXPECT_FLOAT_EQ(c[2], (f32)r.reach) << r.no;
                EXPECT_FLOAT_EQ(c[3], (f32)r.height) << r.no;
            }
        }
    }
    EXPECT_GE(faces.size(), 6u);
    EXPECT_GE(bodies.size(), 4u) << "home and away, field players and keepers";

    // A sample player given number 7 wears "num07" of his kit's texture file in place of "num00".
    {
        PLAYER_DEF d7 = PlyDefSideList(1)[4];
        d7.number = 7;
        _PWORK* p7 = pw_aloc_id(&d7, &pwk[30], d7.ply_id, 1, 1);
        ASSERT_NE(p7, nullptr);
        for (KlvScnMdl* m : {pw_get_pdisp(p7)->mdl_near, pw_get_pdisp(p7)->mdl_far}) {
            if (m) {
                EXPECT_STREQ(MatTex(m, "number"), "num07");
            }
        }
        EXPECT_STREQ(MatTex(pw_get_pdisp(p7)->mdl, "shirt"), "shirt") << "the kit's shirt, bound by its own name";
        pw_free(p7);
    }

    // The fall-off curves named 2690-2697 are on the disc: each plays on the face record's models
    // and rises from black; the body takes the face's colour as its parent.
    {
        _PWORK* p = &pwk[3];
        for (int n = 2690; n <= 2697; n++) {
            SCOPED_TRACE(pchr_name(n));
            Falloff_Play(p, pchr_name(n), true);
            KlvScnMdl* face = p->disp->mdl;
            EXPECT_EQ(face->GetFalloffState(), KlvScnMdl::FO_CURVE | KlvScnMdl::FO_LOOP);
            face->UpdateFalloff(0.25f);  // 7.5 of the curve's 30 frames
            const f32* c = face->GetFalloffColor();
            EXPECT_GT(c[0] + c[1] + c[2], 60.0f);
        }
        Falloff_Set(p, 0, 0.0f);
        Falloff_Play(p, "no such curve", true);
        EXPECT_EQ(p->disp->mdl->GetFalloffState(), KlvScnMdl::FO_FADE) << "an unknown name changes nothing";
        p->disp->mdl->UpdateFalloff(1.0f / 60.0f);
        EXPECT_EQ(p->disp->mdl->GetFalloffColor()[0], 0.0f) << "no fall-off again";
    }

    // A player with an extra part (191: part 3893 at the cape node) finds it and its lists on the disc.
    EXPECT_GT(CHRRegist(0, 191), 0);
    PLAYER_DEF d191 = *GetPlayerDefMaster(191);
    d191.body_mdl = PlyDefSideList(0)[1].body_mdl;  // a body the match loaded
    MDLRegist(d191.face_mdl[0]);
    _PWORK* caped = pw_aloc_id(&d191, &pwk[30], 191, 0, 1);
    ASSERT_NE(caped, nullptr);
    _PDISP* part = caped->disp->next->extra;
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->mdl->GetResMdl().GetResNode("cape").IsValid());
    // the face's cloth definition hangs four chains of five from the part's mant_0-3
    const colli::ClothWork* cloth = nullptr;
    for (const colli::ClothWork& c : colli::ClothWorkBuff)
        if (c.flags != 0 && c.disp == part) cloth = &c;
    ASSERT_NE(cloth, nullptr) << "the cape's cloth";
    EXPECT_EQ(cloth->chainCount, 4);
    EXPECT_EQ(cloth->chainLength, 5);
    EXPECT_EQ(caped->disp->mdl->GetMantIdx(), 2);
    EXPECT_EQ(part->mdl_ext, 1) << "the part's entry of the character table";
    part->mdl->PlayFalloff(pchr_name(2697), true);
    EXPECT_EQ(part->mdl->GetFalloffState(), KlvScnMdl::FO_CURVE | KlvScnMdl::FO_LOOP) << "the part's fall-off curves";
    pw_free(caped);
    for (const colli::ClothWork& c : colli::ClothWorkBuff) EXPECT_FALSE(c.flags != 0 && c.disp == part);

    // A kick's clip swings the right leg through the ball on its contact frame.
    _PWORK* pw = &pwk[5];
    _PANM* a = pw_get_pdisp(pw)->anm;
    ResMdl mdl = pw_get_pdisp(pw)->mdl->GetResMdl();
    const u32 leg = mdl.GetResNode("leg_r").GetID();
    for (const AnimRow& r : rows) {
        if (!r.contact) continue;
        AnmObjChrRes* o = a->blend->GetChild(r.no);
        ChrAnmResult r0, r1;
        o->SetFrame(0);
        ASSERT_TRUE(o->GetResult(&r0, leg));
        o->SetFrame((f32)r.contact_frame);
        ASSERT_TRUE(o->GetResult(&r1, leg));
        EXPECT_NE(std::memcmp(&r0, &r1, sizeof r0), 0) << "number " << r.no;
        o->SetFrame(0);
    }

    // Everyone runs, a few frames apart; the whole pitch from high on one side ($CHARA_SHOT), then
    // the players round the centre circle from close by ($CHARA_SHOT_CLOSE) show each side's kit
    // where the chest projects.
    klvwk.frame_step = 32, klvwk.frames_f = 1.0f;
    for (int i = 2; i < 24; i++) {
        pw_ini_anm(&pwk[i], loop, 0);
        _PANM* b = pw_get_pdisp(&pwk[i])->anm;
        for (int f = 0; f < 10; f++) klvAnmExec(b);  // the change's fade is over
        EXPECT_EQ(b->blend->GetWeight(loop), 1.0f);
        b->blend->GetChild(loop)->SetFrame((f32)(7 * i % 40));
    }
    std::vector<u8> pitchGlb;
    {
        std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        for (const mdlb::File& f : mdlb::parseModelText(ss.str()))
            if (f.name == "pitch.glb") pitchGlb = mdlb::writeGlb(f);
    }
    ResFile pitchFile = ResFile::Open(pitchGlb.data(), u32(pitchGlb.size()), "pitch.glb");
    std::vector<u8> rgb;
    DrawSide(pitchFile, &rgb, {-90, 0, 70}, 45);
    WriteShot(rgb);
    Camera cam = DrawSide(pitchFile, &rgb, {-26, 0, 8}, 55);
    WriteShot(rgb, "CHARA_SHOT_CLOSE");
    // home: red shirts, yellow keeper; away: blue shirts, green keeper
    const auto red = [](const u8* c) { return c[0] > c[1] + 40 && c[0] > c[2] + 40; };
    const auto yellow = [](const u8* c) { return c[0] > c[2] + 60 && c[1] > c[2] + 60; };
    const auto blue = [](const u8* c) { return c[2] > c[0] + 40 && c[2] > c[1] + 20; };
    const auto green = [](const u8* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; };
    int seen = 0, kits = 0, sides = 0;
    for (int i = 2; i < 24; i++) {
        const int s = i >= 13 ? 1 : 0, u = match_setting.team[s].uniform;
        const bool keeper = pwk[i].field_pos == 0;
        const f32* p = pwk[i].pos;
        Vec foot, head;
        cam.Project(&foot, Vec{p[1], 0.0f, p[0]});
        cam.Project(&head, Vec{p[1], 1.8f, p[0]});
        if (foot.y - head.y < 16.0f || head.x < 4 || head.x >= 636 || head.y < 4 || foot.y >= 452) continue;  // the near ones
        seen++;
        // the shirt somewhere on the trunk (the arms swing across it)
        bool ok = false;
        for (f32 z = 1.0f; z <= 1.5f; z += 0.1f) {
            Vec sc;
            cam.Project(&sc, Vec{p[1], z, p[0]});
            ok |= u == 0 ? (keeper ? Near(rgb, sc, yellow) : Near(rgb, sc, red))
                         : (keeper ? Near(rgb, sc, green) : Near(rgb, sc, blue));
        }
        EXPECT_TRUE(ok) << "slot " << i;
        kits += ok;
        sides |= 1 << s;
    }
    EXPECT_GE(seen, 4);
    EXPECT_EQ(sides, 3);
    EXPECT_EQ(kits, seen);
    if (std::getenv("CHARA_SHOT_ONE")) {  // after the checks: it moves the camera
        const f32* p = pwk[12].pos;
        // from behind him, a little to the side: his number on the back of the shirt
        const f32 d = pwk[12].dir + 3.1415927f + 0.5f;
        DrawSide(pitchFile, &rgb, {p[0] + 3.5f * std::cos(d), p[1] + 3.5f * std::sin(d), 1.6f}, 40, {p[0], p[1], 1.1f});
        WriteShot(rgb, "CHARA_SHOT_ONE");
    }
    pitchFile.Release();
}

namespace {

// The teams of the sample table: every id with a name.
std::vector<int> table_teams() {
    std::vector<int> t;
    for (int id = 1; id < app_wk.team_info_num; id++)
        if (MatchSetting_GetDefTeamNameID(id) >= 1) t.push_back(id);
    return t;
}

}  // namespace

// Every team the table lists loads into a match with the load cache required, as the game runs:
// a team with players of its own (1 to 24) as itself, every other one as the id of a club that
// carries its emblem or kit (a side of its own players under that id), in either kit. The option
// models of each kit come from the team's own block, which the disc's cache must know or the match
// stops.
TEST(EntryTeam, EveryTeamOfTheTableLoadsIntoAMatchInEitherKit) {
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    if (klvsys.scn_root == nullptr) {
        ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
    }
    const std::vector<int> teams = table_teams();
    ASSERT_GE(teams.size(), 66u) << "the sample table's teams";
    EXPECT_LT(klvMcbGetSize(0x20000u + 200u), 0) << "the disc's own index is read: an id past the teams is not there";
    int own = 0, lent = 0;
    const u16 mode = klvwk.mode;
    klvwk.mode |= KLV_MODE_MCB_REQUIRED;
    for (int t : teams)
        for (u8 kit : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << "team " << t << " kit " << int(kit));
            MatchSetting_Init();
            cur_maph = 3;
            if (t <= TEAM_FILE_NUM && app_wk.team_def_tbl[t] != nullptr) {
                MatchSetting_SetTeamID(0, t);
                MatchSetting_EntryPlayerForMatch(0, t, 0);
                own++;
            } else {
                // a club's own players under the id it carries
                match_setting.team[0].team_id = match_setting.team[0].base_team_id = s8(t);
                match_setting.team[0].saved_team = 1;
                lent++;
            }
            match_setting.team[0].uniform = kit;
            if (klvMcbGetSize((kit ? 0x20100u : 0x20000u) + u32(t)) < 0) {
                ADD_FAILURE() << "the kit's block is not on the disc: the match would stop";
                continue;
            }
            EXPECT_GT(MDLRegistMatch(), 0);
            const PLAYER_DEF* list = PlyDefSideList(0);
            ASSERT_NE(list, nullptr);
            for (int k = 0; k < 11; k++) {
                EXPECT_TRUE(MDLIsRegist(list[k].face_mdl[0])) << "member " << k;
                EXPECT_TRUE(MDLIsRegist(list[k].body_mdl)) << "member " << k;
            }
        }
    klvwk.mode = mode;
    EXPECT_EQ(own, 2 * 24);
    EXPECT_EQ(lent, 2 * (int(teams.size()) - 24));
}

// Every team at every parameter level a rally or a room match enters it with (0 to 4), against
// another team: once the match has loaded, a player whose fusion or special-move scene lets his
// own head go (as a fusion does) takes no other player's head or body with it, so every other
// player's next scene finds his models.
TEST(EntryTeam, EveryTeamAtEveryLevelKeepsTheOtherPlayersModelsWhenOneLetsHisHeadGo) {
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    if (klvsys.scn_root == nullptr) {
        ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
    }
    for (int t = 1; t <= TEAM_FILE_NUM; t++)
        for (int level = 0; level <= 4; level++) {
            SCOPED_TRACE(testing::Message() << "team " << t << " level " << level);
            MatchSetting_Init();
            cur_maph = 3;
            const int other = t % TEAM_FILE_NUM + 1;
            MatchSetting_SetTeamID(0, other);
            MatchSetting_EntryPlayerForMatch(0, other, 0);
            MatchSetting_SetTeamID(1, t);
            MatchSetting_EntryPlayerForMatch(1, t, level);
            ASSERT_GT(MDLRegistMatch(), 0);
            for (int s = 0; s < 2; s++)
                for (int i = 0; i < 11; i++) {
                    PLAYER_DEF& p = PlyDefSideList(s)[i];
                    WAZReleaseMDL(&p, p.face_mdl[0]);
                    for (int s2 = 0; s2 < 2; s2++)
                        for (int j = 0; j < 11; j++) {
                            const PLAYER_DEF& q = PlyDefSideList(s2)[j];
                            if (&q == &p) continue;
                            EXPECT_TRUE(MDLIsRegist(q.face_mdl[0]))
                                << "player " << q.ply_id << "'s head " << q.face_mdl[0] << " went with player " << p.ply_id << "'s";
                            EXPECT_TRUE(MDLIsRegist(q.body_mdl)) << "player " << q.ply_id;
                        }
                    MDLRegistMatch();
                }
        }
}
