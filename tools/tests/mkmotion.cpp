// The motion pack writer: descriptions that do not fit the pack's fields are refused, and every
// offset it writes lies inside the pack, so the game's loader takes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colli/MotionData.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"
#include "tools/lib/motion_pack.h"

using namespace mkmotion;

namespace {

TEST(MotionPackText, ValuesBeyondTheirFieldsAreRefused) {
    const std::string many_motions = [] {
        std::string s;
        for (int i = 0; i < 65536; i++) s += "motion 0\n";
        return s;
    }();
    const std::string many_joints = [] {
        std::string s = "set\nchannel 0";
        for (int i = 0; i < 65536; i++) s += " 1";
        return s + "\n";
    }();
    const struct {
        std::string text;
        const char* err;
    } cases[] = {
        {"motion 40000\n", "line 1: motion SET is -32768 to 32767"},
        {"set\nchannel 200 0\n", "line 2: channel USER is -128 to 127"},
        {"set\nchannel 1 40000\n", "line 2: channel JOINT is -32768 to 32767"},
        {"set\nchannel 1 0 x\n", "line 2: channel USER JOINT..."},
        {"set\nchannel 1 0\nkey 0 256 0 0 0 1\n", "line 3: key FLAGS is 0 to 255"},
        {many_joints, "line 2: channel has more than 65535 joints"},
        {many_motions, "line 65536: more than 65535 motions"},
    };
    for (const auto& c : cases) {
        MotionPackDesc d;
        bool big;
        std::string err;
        EXPECT_FALSE(ParseMotionPackText(c.text, &d, &big, &err)) << c.err;
        EXPECT_EQ(err, c.err);
    }
}

// A channel without keys ends the pack with empty tables; whatever the joint count puts the end on a
// 32-byte boundary, no offset may equal the pack's size.
TEST(MotionPackWriter, EmptyTablesAtTheEndStayInsideThePack) {
    static const int heaps = klvInitMem();
    ASSERT_EQ(heaps, 1);
    for (int joints = 1; joints <= 16; joints++) {
        SCOPED_TRACE(joints);
        MotionPackDesc d;
        d.jointCount = 1;
        d.motionSets = {0};
        CollisionSet set;
        set.names = {{"body", 0}};
        SphereChannel c;
        c.joints.assign(size_t(joints), 0);
        set.channels.push_back(c);
        d.sets.push_back(set);
        for (bool big : {true, false}) {
            std::vector<u8> bytes = WriteMotionPack(d, big);
            u8* p = static_cast<u8*>(klvMemGet(u32(bytes.size()) + 32, 32, KLV_MEM2));
            std::memcpy(p, bytes.data(), bytes.size());
            colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), u32(bytes.size()));
            EXPECT_EQ(colli::GetCollisionChannel(reinterpret_cast<colli::CMPKHeader*>(p), 0, 0) != nullptr, true);
            klvMemFree(p);
        }
    }
}

}  // namespace
