// Resource files that are not what they should be: refused with a message naming the file,
// never read past their buffers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"

using namespace nw4r::g3d;

namespace {

// The names and counts here are what the tests below expect: "arm" has keys and "root" has none,
// there is no texture, and the skinned box adds a node of its own. A change here means going
// through those expectations.
const char* kTwo =
    "file two.glb\n"
    "model two\n"
    "node root - 0 0 0\n"
    "node arm root 0 1 0\n"
    "mat m color 1 0 0 1\n"
    "box root m 1 1 1\n"
    "box arm m 0.2 1 0.2 skin\n"
    "anim wave 10 loop\n"
    "key arm rot 0 0 0 0\n"
    "key arm rot 10 0 0 90\n";

// A .glb split into its JSON and binary chunks, and put together again.
struct Glb {
    std::string json;
    std::vector<unsigned char> bin;
    // Little-endian, as GLB stores its lengths. The top byte is widened to u32 before the shift,
    // so a byte of 0x80 or more does not land in the sign bit of an int.
    static u32 rd(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24; }
    // The JSON length is at 12 and its text at 20; the binary chunk's 8-byte header follows the
    // text, so its data starts at 28 + jl. Nothing is bounds-checked here, so g must be a whole
    // image from the builder and not one of the cut ones.
    explicit Glb(const std::vector<unsigned char>& g) {
        const u32 jl = rd(&g[12]);
        json.assign((const char*)&g[20], jl);
        const u32 bl = rd(&g[20 + jl]);
        bin.assign(g.begin() + 28 + jl, g.begin() + 28 + jl + bl);
    }
    std::vector<unsigned char> image() const {
        // An edit can leave the JSON at any length, so a copy is padded with spaces, which JSON
        // ignores, to a multiple of 4: 61 bytes become 64. The binary chunk is not padded, because
        // the tests change its bytes in place and its length stays as it was read.
        std::string j = json;
        while (j.size() % 4) j += ' ';
        std::vector<unsigned char> o;
        auto w = [&](u32 v) { for (int i = 0; i < 4; i++) o.push_back((unsigned char)(v >> (8 * i))); };
        // The total counts the 12-byte file header and 8 bytes of header for each chunk: 64 bytes
        // of JSON and 100 of binary give 192. It has to be worked out after the padding.
        w(0x46546C67), w(2), w((u32)(12 + 8 + j.size() + 8 + bin.size()));
        w((u32)j.size()), w(0x4E4F534A);
        o.insert(o.end(), j.begin(), j.end());
        w((u32)bin.size()), w(0x004E4942);
        o.insert(o.end(), bin.begin(), bin.end());
        return o;
    }
    void replace(const std::string& from, const std::string& to) {
        // Changes the first occurrence only. When the text is missing, the assertion marks the
        // test as failed but returns from this method alone, so the caller goes on with the JSON
        // unchanged.
        size_t at = json.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        json.replace(at, from.size(), to);
    }
};

// Returns the reader's message, or an empty string when the file was accepted, in which case it is
// released again at once.
std::string parse(const std::vector<unsigned char>& img) {
    // A heap copy of exactly the image's length, so that a read past it is caught.
    std::vector<unsigned char> exact(img);
    std::string err;
    // An empty image is passed as a null pointer with length 0, which is the first cut the
    // truncation sweep tries.
    ResFileData* d = ResFile::Parse(exact.empty() ? nullptr : exact.data(), (u32)exact.size(), "test.glb", &err);
    if (d) {
        ResFile(d).Release();
        return "";
    }
    return err;
}

TEST(G3dRes, GoodFileReads) {
    std::vector<unsigned char> img;
    ResFile f = g3dtest::build(kTwo, &img);
    ASSERT_TRUE(f.IsValid());
    ResMdl m = f.GetResMdl("two");
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m.GetResNodeNumEntries(), 3u);  // the skeleton and the skinned mesh's own node
    EXPECT_EQ(m.GetResNode("two_skin").GetID(), 2u);
    EXPECT_EQ(m.GetResNode("arm").GetParentID(), 0);
    // Two boxes of six faces, two triangles a face: 2 x 6 x 2 = 24.
    EXPECT_EQ(m.GetNumTriangles(), 24u);
    ResAnmChr a = f.GetResAnmChr("wave");
    EXPECT_EQ(a.GetNumFrame(), 10.0f);
    EXPECT_EQ(a.GetAnmPolicy(), ANM_POLICY_LOOP);
    // A node without keys gives -1, not an index to an empty entry.
    EXPECT_EQ(a.GetNodeAnmIndex("root"), -1);
    f.Release();
}

TEST(G3dRes, BrokenFilesAreRefusedWithTheirName) {
    std::vector<unsigned char> img;
    g3dtest::build(kTwo, &img).Release();
    // Every truncation and a sweep of corrupted bytes: refused or read, never past the buffer.
    for (size_t n = 0; n < img.size(); n += (n < 64 ? 1 : 37)) {
        // The step is 1 up to length 64, which covers the file header and the start of the JSON
        // chunk byte by byte, then 37: 64, 101, 138. The full length is not reached, so each cut
        // has to be refused.
        std::vector<unsigned char> cut(img.begin(), img.begin() + n);
        std::string e = parse(cut);
        EXPECT_NE(e.find("test.glb"), std::string::npos) << "length " << n;
    }
    for (size_t i = 0; i < img.size(); i += 13) {
        std::vector<unsigned char> bad = img;
        // A flipped byte may still leave a readable file, so the result is not looked at; what
        // counts is that parse returns. As 13 is 1 more than a multiple of 4, the sweep moves
        // through all four byte positions of the 32-bit fields.
        bad[i] ^= 0xA5;
        parse(bad);
    }
    // An empty says means that the outcome is not checked, only that the reader comes back.
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"\"byteLength\":", "\"byteLength\":9999", "outside"},
        {"\"count\":", "\"count\":99999", "outside"},
        {"\"byteOffset\":", "\"byteOffset\":100000", "outside"},
        {"\"uri\"", "\"uriX\"", ""},
        {"\"mesh\":", "\"mesh\":77", "missing mesh"},
        {"\"policy\":\"loop\"", "\"policy\":\"sometimes\"", "policy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Glb g(img);
        // A case whose text the built JSON does not contain is passed over without a failure.
        if (g.json.find(c.from) == std::string::npos) continue;
        std::string to = c.to;
        if (to.find("9999") != std::string::npos || to.find("100000") != std::string::npos) {
            // replace the number that follows
            size_t at = g.json.find(c.from) + std::strlen(c.from);
            // The old number is taken out with its key, so that "byteLength":120 becomes
            // "byteLength":9999. A plain replacement would leave the old digits behind and give
            // 9999120.
            size_t end = g.json.find_first_not_of("0123456789", at);
            g.json.replace(at - std::strlen(c.from), end - at + std::strlen(c.from), to);
        } else {
            // Here digits after the match do stay: "mesh":0 turns into "mesh":770, which is still
            // a mesh the file does not have.
            g.replace(c.from, to);
        }
        std::string e = parse(g.image());
        if (*c.says) {
            EXPECT_NE(e.find("test.glb"), std::string::npos) << e;
            EXPECT_NE(e.find(c.says), std::string::npos) << e;
        }
    }
    // A buffer that points at another file is not read.
    Glb g(img);
    // The uri goes in as the first member of the first buffer. Any message will do, since the
    // wording is not compared.
    g.replace("\"buffers\":[{", "\"buffers\":[{\"uri\":\"/etc/passwd\",");
    EXPECT_NE(parse(g.image()), "");
}

TEST(G3dRes, MissingNamesStopNamingFileAndName) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kTwo);
    // EXPECT_EXIT runs its statement in a child process and matches the pattern against what that
    // process wrote to stderr. The exit with code 70 therefore leaves f usable in this process for
    // the checks that follow.
    EXPECT_EXIT(f.MustGetResMdl("three"), ::testing::ExitedWithCode(70), "two.glb.*three");
    EXPECT_EXIT(f.MustGetResAnmChr("dance"), ::testing::ExitedWithCode(70), "two.glb.*dance");
    ScnMdl* m = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
    ScnMdlExpand* x = ScnMdlExpand::Construct(klvGetAllocator(0), nullptr, m, 2);
    ScnProc* p = ScnProc::Construct(klvGetAllocator(0), nullptr, nullptr, false, false, 0);
    EXPECT_TRUE(x->PushBack("arm", p));
    EXPECT_EXIT(x->PushBack("leg", p), ::testing::ExitedWithCode(70), "two.glb.*leg");
    std::string err;
    // The bytes after the text are zero-filled by the initialiser, so the buffer is long enough
    // for a GLB header but does not start like one.
    const unsigned char junk[32] = {'n', 'o', 't', ' ', 'g', 'l', 'T', 'F'};
    EXPECT_EQ(ResFile::Parse(junk, sizeof junk, "junk.glb", &err), nullptr);
    EXPECT_NE(err.find("junk.glb"), std::string::npos);
    // The same bytes through the other entry: Parse hands back null and a message, while Open ends
    // the process.
    EXPECT_EXIT(ResFile::Open(junk, sizeof junk, "junk.glb"), ::testing::ExitedWithCode(70), "junk.glb");
    x->Destroy();
    p->Destroy();
    m->Destroy();
    f.Release();
}


// The extras' animations as FORMAT.md writes them, by hand (not through the model builder).
std::vector<unsigned char> withRootExtras(const std::vector<unsigned char>& img, const std::string& extras) {
    Glb g(img);
    // Relies on the builder writing "accessors" as the root object's first key. If that order
    // changes, replace reports the missing text here.
    g.replace("{\"accessors\"", "{\"extras\":" + extras + ",\"accessors\"");
    return g.image();
}

TEST(G3dRes, HandWrittenExtrasAnimations) {
    std::vector<unsigned char> img;
    g3dtest::build(kTwo, &img).Release();
    // Each key is a list that starts with its frame, followed by the value or values:
    // [8,80,40,0,255] is frame 8 with red 80, green 40, blue 0 and alpha 255.
    const std::string extras =
        "{\"anim\":[{\"name\":\"blink\",\"frames\":8,\"policy\":\"loop\","
        "\"visanm\":{\"arm\":[[0,1],[4,0]]},"
        "\"matclr\":{\"m\":{\"konst3\":[[0,0,0,0,255],[8,80,40,0,255]]}}}],"
        "\"scene_anim\":[{\"name\":\"s\",\"cameras\":[{\"ref\":3,\"mode\":\"rot\",\"rot\":[[0,0,90,0]]}],"
        "\"fog\":[{\"ref\":1,\"type\":\"exp\",\"start\":[[0,5],[10,15]]}]}]}";
    std::vector<unsigned char> good = withRootExtras(img, extras);
    std::string err;
    ResFile f(ResFile::Parse(good.data(), (u32)good.size(), "test.glb", &err));
    ASSERT_TRUE(f.IsValid()) << err;
    ResAnmVis v = f.GetResAnmVis("blink");
    ASSERT_TRUE(v.IsValid());
    EXPECT_EQ(v.GetNumFrame(), 8.0f);
    EXPECT_EQ(v.GetAnmPolicy(), ANM_POLICY_LOOP);
    const int arm = v.GetNodeAnmIndex("arm");
    ASSERT_GE(arm, 0);
    // Visibility steps and does not blend: the key at frame 0 holds through 3.9 and the key at
    // frame 4 takes over exactly on 4.0.
    EXPECT_TRUE(v.GetAnmResult(arm, 3.9f));
    EXPECT_FALSE(v.GetAnmResult(arm, 4.0f));
    EXPECT_EQ(v.GetNodeAnmIndex("root"), -1);
    ResAnmClr c = f.GetResAnmClr("blink");
    GXColor out[MATCLR_TARGET_NUM];
    // The result is a mask of the targets that have keys, here konst3 alone. Frame 4 is half-way
    // from 0 to 8, so red is 80 / 2 = 40 and green 40 / 2 = 20.
    EXPECT_EQ(c.GetAnmResult(out, c.GetMatAnmIndex("m"), 4.0f), 1u << MATCLR_K3);
    EXPECT_EQ(out[MATCLR_K3].r, 40);
    EXPECT_EQ(out[MATCLR_K3].g, 20);
    EXPECT_EQ(out[MATCLR_K3].a, 255);
    EXPECT_FALSE(f.GetResAnmTexPat("blink").IsValid());
    EXPECT_EQ(f.GetResAnmChrNumEntries(), 1u);  // the node animation "wave" only
    ResAnmScn s = f.GetResAnmScn("s");
    EXPECT_EQ(s.GetNumFrame(), 10.0f);  // the last key's frame
    CameraAnmResult cr{};
    // Looked up by the "ref" number and not by position in the list: the only camera entry has ref
    // 3, so asking for 0 finds nothing.
    EXPECT_FALSE(s.GetCameraResult(&cr, 0, 0.0f));
    ASSERT_TRUE(s.GetCameraResult(&cr, 3, 0.0f));
    EXPECT_EQ(cr.flags, 0u);
    EXPECT_EQ(cr.rot.y, 90.0f);
    // The 2.0 given for end is there to show that a value without keys is not written. Start has
    // keys 5 at frame 0 and 15 at frame 10, so frame 5 gives 10.
    FogAnmResult fr{0, 1.0f, 2.0f, {}};
    ASSERT_TRUE(s.GetFogResult(&fr, 1, 5.0f));
    EXPECT_EQ(fr.type, (u32)GX_FOG_PERSP_EXP);
    EXPECT_EQ(fr.start, 10.0f);
    EXPECT_EQ(fr.end, 2.0f);  // no keys: left as it was
    f.Release();

    // Each entry breaks one rule, and its message must name both the file and the fault. In the
    // first, the key frames go from 4 back to 0; in the second, a visibility key has one number
    // too many.
    struct Case {
        const char* extras;
        const char* says;
    } cases[] = {
        {"{\"anim\":[{\"name\":\"a\",\"visanm\":{\"arm\":[[4,1],[0,0]]}}]}", "backwards"},
        {"{\"anim\":[{\"name\":\"a\",\"visanm\":{\"arm\":[[0,1,2]]}}]}", "a key must be"},
        {"{\"anim\":[{\"name\":\"a\",\"visanm\":{\"arm\":5}}]}", "1 to 4096 keys"},
        {"{\"anim\":[{\"name\":\"a\",\"visanm\":{\"arm\":[[0,1]]},\"frames\":0}]}", "has no frames"},
        {"{\"anim\":[{\"name\":\"a\",\"matclr\":{\"m\":{\"shine\":[[0,1,1,1,1]]}}}]}", "unknown target 'shine'"},
        {"{\"anim\":[{\"name\":\"a\",\"texpat\":{\"m\":[[0,0]]}}]}", "missing texture"},
        {"{\"anim\":[{\"name\":\"a\",\"visanm\":{\"arm\":[[0,1],[3,0]]},\"policy\":\"twice\"}]}", "policy"},
        {"{\"scene_anim\":[{\"name\":\"s\",\"cameras\":[{\"ref\":40}]}]}", "ref out of range"},
        {"{\"scene_anim\":[{\"name\":\"s\",\"fog\":[{\"type\":\"thick\"}]}]}", "unknown fog type"},
        {"{\"scene_anim\":{\"name\":\"s\"}}", "scene_anim must be a list"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extras);
        const std::string e = parse(withRootExtras(img, k.extras));
        EXPECT_NE(e.find("test.glb"), std::string::npos) << e;
        EXPECT_NE(e.find(k.says), std::string::npos) << e;
    }
    // A texture whose picture is not a PNG.
    std::vector<unsigned char> tex;
    g3dtest::build("file t.glb\ntex a 2 2 9 9 9 255\nmodel t\nnode n - 0 0 0\nmat m tex a\nquad n m 1 0 1\n", &tex).Release();
    Glb t(tex);
    const unsigned char sig[4] = {0x89, 'P', 'N', 'G'};
    auto at = std::search(t.bin.begin(), t.bin.end(), sig, sig + 4);
    ASSERT_NE(at, t.bin.end());
    // Turns the P of the signature into a Q in place. No length changes, so the container still
    // reads and the picture is what gets refused.
    at[1] = 'Q';
    EXPECT_NE(parse(t.image()).find("not a PNG picture"), std::string::npos);
    // A material naming a texture the file does not have.
    Glb g(img);
    // kTwo has no textures at all, so index 3 points at nothing.
    g.replace("\"pbrMetallicRoughness\":{", "\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":3},");
    EXPECT_NE(parse(g.image()).find("missing texture"), std::string::npos);
}

// A picture's header is checked when the file is read; its pixels are decoded when the texture is
// first used, and a picture that does not decode then stops the game as a broken file, naming the
// file and the picture, as it would have at reading.
TEST(G3dRes, PicturesAreCheckedOnReadingAndDecodedOnFirstUse) {
    // In this style the child of a death test runs the test program again from its start up to the
    // statement that should exit, instead of going on from a fork. The steps before it must
    // therefore give the same result on each run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<unsigned char> img;
    g3dtest::build("file t.glb\ntex a 2 2 9 9 9 255\nmodel t\nnode n - 0 0 0\nmat m tex a\nquad n m 1 0 1\n", &img).Release();
    const Glb glb(img);
    const unsigned char sig[4] = {0x89, 'P', 'N', 'G'};
    // Kept as an offset and not an iterator, because each case works on a fresh Glb of its own,
    // where the picture sits at the same place.
    const size_t png = size_t(std::search(glb.bin.begin(), glb.bin.end(), sig, sig + 4) - glb.bin.begin());
    ASSERT_LT(png, glb.bin.size());
    auto put32 = [](unsigned char* p, u32 v) {
        // PNG stores its numbers high byte first, the reverse of the GLB lengths written by
        // image().
        for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (24 - 8 * i));
    };
    // The IHDR chunk: its data at +16 (width, height, depth, colour type, ...), its CRC at +29.
    auto header = [&](Glb& g, size_t at, u8 v, bool keepCrc) {
        unsigned char* p = &g.bin[png];
        p[16 + at] = v;
        // With keepCrc the checksum is made to match again, over the 4 bytes of chunk type and 13
        // of data that end just before it. Otherwise the reader could refuse the header for its
        // CRC and the changed field would go untested.
        if (keepCrc) put32(p + 29, (u32)crc32(0, p + 12, 17));
    };
    struct Case {
        const char* what;
        std::function<void(Glb&)> change;
        const char* says;  // at reading; "" when the file reads
        bool broken;       // the file reads, and the picture's first use stops the game
    } cases[] = {
        {"sound", [](Glb&) {}, "", false},
        {"CRC of the header", [&](Glb& g) { header(g, 0, 1, false); }, "is not a PNG picture", false},
        {"colour type 5", [&](Glb& g) { header(g, 9, 5, true); }, "is not a PNG picture", false},
        {"bit depth 3", [&](Glb& g) { header(g, 8, 3, true); }, "is not a PNG picture", false},
        {"width 0", [&](Glb& g) { header(g, 3, 0, true); }, "is not a PNG picture", false},
        {"interlace method 2", [&](Glb& g) { header(g, 12, 2, true); }, "is not a PNG picture", false},
        {"width 1025", [&](Glb& g) { header(g, 2, 4, true), header(g, 3, 1, true); }, "is larger than 1024 on a side", false},
        {"pixel data", [&](Glb& g) {
             const unsigned char idat[4] = {'I', 'D', 'A', 'T'};
             auto at = std::search(g.bin.begin() + long(png), g.bin.end(), idat, idat + 4);
             ASSERT_NE(at, g.bin.end());
             // The chunk's data starts at at[4] with the two-byte zlib header, so this flips the
             // first byte of the compressed stream. The header chunk is untouched, which is why
             // the file still reads.
             at[6] ^= 0xFF;
         }, "", true},
        {"pixel data cut", [&](Glb& g) {
             // The picture's bytes end half-way through its pixel data (its buffer view shortened).
             const unsigned char idat[4] = {'I', 'D', 'A', 'T'}, iend[4] = {'I', 'E', 'N', 'D'};
             auto at = std::search(g.bin.begin() + long(png), g.bin.end(), idat, idat + 4);
             auto end = std::search(g.bin.begin() + long(png), g.bin.end(), iend, iend + 4);
             ASSERT_NE(end, g.bin.end());
             // The end is the IEND type plus 8 bytes, 4 of type and 4 of CRC. With IDAT right
             // after the header chunk and 20 bytes long, IEND's type is at 69 and whole is 77.
             const size_t whole = size_t(end - g.bin.begin()) + 8 - png;
             const u32 len = u32(at[-4]) << 24 | u32(at[-3]) << 16 | u32(at[-2]) << 8 | at[-1];
             // Up to the start of the pixel data, plus half of it: with the type at 37 and len 20,
             // 37 + 4 + 10 = 51 bytes are kept.
             const size_t keep = size_t(at - g.bin.begin()) + 4 + len / 2 - png;
             const std::string from = "\"byteLength\":" + std::to_string(whole);
             // The character after the number is part of the search, so that a length of 77 does
             // not match the start of 770.
             size_t view = g.json.find(from + "}");
             if (view == std::string::npos) view = g.json.find(from + ",");
             ASSERT_NE(view, std::string::npos) << g.json;
             // Only the view gets shorter. The bytes stay in the binary chunk, so the buffer's own
             // length remains true.
             g.json.replace(view, from.size(), "\"byteLength\":" + std::to_string(keep));
         }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Glb g(img);
        c.change(g);
        const std::vector<unsigned char> bytes = g.image();
        std::string err;
        ResFile f(ResFile::Parse(bytes.data(), (u32)bytes.size(), "test.glb", &err));
        if (*c.says) {
            EXPECT_FALSE(f.IsValid());
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            continue;
        }
        ASSERT_TRUE(f.IsValid()) << err;
        void* texels = nullptr;
        u16 w = 0, h = 0;
        if (c.broken) {
            // The exit happens in the child process, so f is still held here and has to be
            // released before the next case.
            EXPECT_EXIT(f.GetResTex("a").GetTexObjParam(&texels, &w, &h, nullptr, nullptr),
                        ::testing::ExitedWithCode(70), "resource file broken: test.glb: image 'a' is a broken PNG picture");
            f.Release();
            continue;
        }
        EXPECT_TRUE(f.GetResTex("a").GetTexObjParam(&texels, &w, &h, nullptr, nullptr));
        {
            // One 4 x 4 tile: the 2 x 2 picture's AR pairs, then its GB pairs; the rest 0.
            const u8* t = static_cast<const u8*>(texels);
            EXPECT_EQ(w, 2);
            EXPECT_EQ(h, 2);
            // These are the top-left 2 x 2 texels of a tile with four to a row. For i = 5, alpha
            // and red are at 10 and 11, green and blue at 42 and 43.
            for (int i : {0, 1, 4, 5}) {
                EXPECT_EQ(t[2 * i], 255);
                EXPECT_EQ(t[2 * i + 1], 9);
                EXPECT_EQ(t[32 + 2 * i], 9);
                EXPECT_EQ(t[32 + 2 * i + 1], 9);
            }
            // Texel 2 is in the first row but to the right of the picture, so its alpha is 0 and
            // not 255.
            EXPECT_EQ(t[2 * 2], 0);
        }
        f.Release();
    }
}

}  // namespace
