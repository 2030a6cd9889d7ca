// The 22 match characters: created from both side lists on the sample disc's face and humanoid
// models, put on their kick-off positions and drawn once from the side of the pitch (the picture
// is written to $CHARA_SHOT when it is set).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/file_res.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/player.h"
#include "platform/addr.h"
#include "platform/gx/gx_host.h"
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

    // One frame from the side of the pitch: every player's shirt where its chest projects.
    for (int i = 2; i < 24; i++) pd_update_pos(&pwk[i]);
    ScnRoot* root = klvGetScnRoot();
    ScnMdl* pitch = ScnMdl::Construct(klvGetAllocator(0), nullptr, m.pitchFile.GetResMdl(0), 0, 1);
    klvwk.cam_fov = 30, klvwk.cam_near = 1.0f, klvwk.cam_far = 400.0f;
    const f32 eye[3] = {-80, 0, 34}, trg[3] = {0, 0, 0};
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
    std::vector<u8> xfb(GXHostXfbSize(640, 456)), rgb(640 * 456 * 3);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(xfb.data(), GX_TRUE);
    GXDrawDone();
    GXHostXfbToRGB(xfb.data(), 640, 456, rgb.data());
    Camera cam = root->GetCurrentCamera();
    int shirts = 0, seen = 0;
    for (int i = 2; i < 24; i++) {
        const f32* p = pwk[i].pos;
        Vec s;
        cam.Project(&s, Vec{p[1], 1.3f, p[0]});
        if (s.x < 4 || s.x >= 636 || s.y < 4 || s.y >= 452) continue;  // the view's edges
        seen++;
        bool blue = false;  // the kit's blue, not the grass, within 3 pixels of the chest
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) {
                const int x = (int)s.x + dx, y = (int)s.y + dy;
                if (x < 0 || x >= 640 || y < 0 || y >= 456) continue;
                const u8* c = &rgb[3 * (size_t(y) * 640 + size_t(x))];
                blue |= c[2] > c[0] + 40 && c[2] > c[1] + 20;
            }
        shirts += blue;
    }
    EXPECT_GE(seen, 18);
    EXPECT_EQ(shirts, seen);
    if (const char* out = std::getenv("CHARA_SHOT")) {
        texfmt::Image img;
        img.w = 640, img.h = 456;
        img.argb.resize(640 * 456);
        for (size_t k = 0; k < img.argb.size(); k++)
            img.argb[k] = 0xFF000000u | u32(rgb[3 * k]) << 16 | u32(rgb[3 * k + 1]) << 8 | rgb[3 * k + 2];
        std::string err;
        EXPECT_TRUE(texfmt::writePng(out, img, &err)) << err;
    }
    klvSceneFrameBegin();
    pitch->Destroy();
}
