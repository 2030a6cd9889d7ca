// Model descriptions the builder refuses, with the line named, rather than writing a file the
// game's resource reader would refuse.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lib/model_build.h"
#include "tools/lib/tool_io.h"

namespace {

const std::string kHead =
    "file t.glb\n"
    "tex a 2 2 1 2 3 255\n"
    "model t\n"
    "node n - 0 0 0\n"
    "mat m\n";

TEST(ModelText, RefusedLinesAreNamed) {
    struct Case {
        const char* lines;
        const char* says;
    } cases[] = {
        {"anim a 10\nkey n trans 5 0 0 0\nkey n trans 4 0 0 0\n", "line 8: key frames start at 0 and go forwards"},
        {"anim a 10\nvis n -1 0\n", "line 7: key frames"},
        {"anim a 10\ncolor m mat 3 1 1 1 1\ncolor m mat 2 1 1 1 1\n", "line 8: key frames"},
        {"scene s 10\ncamera 0 aim\nskey camera 0 pos 4 0 0 0\nskey camera 0 pos 1 0 0 0\n", "line 9: key frames"},
        {"anim a 0\n", "line 6: an animation has 1 to 100000 frames"},
        {"scene s 100001\n", "line 6: an animation has 1 to 100000 frames"},
        {"box n m 1 1 1 div 65\n", "line 6: div runs 1-64"},
        {"box n m 1e8 1 1\n", "line 6: numbers run"},
        {"node b n 0 0 0 rot 0 0 \xc3\xa9\n", "line 6: names and numbers are printable ASCII"},
        {"anim a 10\ncolor m shine 0 1 1 1 1\n", "line 7: unknown colour target shine"},
        {"anim a 10\npattern m 0 b\n", "line 7: no texture b"},
        {"scene s 10\nfog 0 thick\n", "line 7: unknown fog type thick"},
        {"scene s 10\nskey light 0 color 0 1 1 1 1\n", "line 7: no light 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        try {
            mdlb::parseModelText(kHead + c.lines);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // 33 cameras in one scene animation; 3 x 6 x 65 x 65 = 76,050 box vertices of one material on
    // one node.
    std::string many = kHead + "scene s 10\n";
    for (int i = 0; i < 33; i++) many += "camera " + std::to_string(i % 32) + " aim\n";
    EXPECT_THROW(mdlb::parseModelText(many), std::runtime_error);
    const std::vector<mdlb::File> big = mdlb::parseModelText(kHead + "box n m 1 1 1 div 64\nbox n m 1 1 1 div 64\nbox n m 1 1 1 div 64\n");
    EXPECT_THROW(mdlb::writeGlb(big.at(0)), std::runtime_error);
}

// The sample player is told front from back (+z is forward): the eyes and mouth stand out of the
// front of his bare-skinned face and hair covers its back; his number shows on the back of the
// shirt only.
TEST(ModelText, SamplePlayerHasAFrontAndABack) {
    std::vector<u8> text;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/models/sample.txt", text));
    const std::vector<mdlb::File> files = mdlb::parseModelText(std::string(text.begin(), text.end()));
    auto model = [&](const char* name) -> const mdlb::Model* {
        for (const mdlb::File& f : files)
            for (const mdlb::Model& m : f.models)
                if (m.name == name) return &m;
        return nullptr;
    };
    auto front = [](const mdlb::Part& p) { return p.at.z + p.size.z / 2; };
    auto back = [](const mdlb::Part& p) { return p.at.z - p.size.z / 2; };
    const mdlb::Model* face = model("face");
    ASSERT_NE(face, nullptr);
    float faceFront = 0, faceBack = 0;
    for (const mdlb::Part& p : face->parts)
        if (face->mats[size_t(p.mat)].name == "face_skin") faceFront = front(p), faceBack = back(p);
    int features = 0, hairBehind = 0;
    for (const mdlb::Part& p : face->parts) {
        const std::string& mat = face->mats[size_t(p.mat)].name;
        if (mat == "face_eye" || mat == "face_mouth") {
            features++;
            EXPECT_GT(front(p), faceFront) << mat << " shows in front";
            EXPECT_GT(back(p), 0.0f) << mat << " not behind";
        }
        if (mat == "face_hair" && back(p) < faceBack && front(p) < 0.0f) hairBehind++;
    }
    EXPECT_EQ(features, 3) << "two eyes and a mouth";
    // every side of the head shows the whole expression sheet: a pattern on it would lie over the
    // face (its eyes and mouth are parts of their own), so the sheet is one skin colour
    for (const mdlb::File& f : files)
        for (const mdlb::Texture& t : f.textures)
            if (f.name == "face.glb" && t.name == "expr") {
                EXPECT_EQ(t.checker, 0) << "squares over the face";
                EXPECT_TRUE(t.rgba.empty()) << "a picture over the face";
                EXPECT_GT(t.color[0], t.color[2]) << "a skin tone";
            }
    EXPECT_GE(hairBehind, 1) << "hair over the back of the head";
    const mdlb::Model* body = model("humanoid");
    ASSERT_NE(body, nullptr);
    float chestFront = 0, chestBack = 0;
    for (const mdlb::Part& p : body->parts)
        if (body->mats[size_t(p.mat)].name == "shirt" && body->nodes[size_t(p.node)].name == "chest")
            chestFront = front(p), chestBack = back(p);
    int numbers = 0;
    for (const mdlb::Part& p : body->parts)
        if (body->mats[size_t(p.mat)].name == "number") {
            numbers++;
            EXPECT_LT(front(p), chestFront) << "hidden in front";
            EXPECT_LT(back(p), chestBack) << "shown behind";
        }
    EXPECT_EQ(numbers, 1);
}

}  // namespace
