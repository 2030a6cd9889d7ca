// The shop entries of container 40109 as the boot reads them: 28-byte records written byte by byte
// here, so the tools' writer and the reader cannot agree on a wrong layout; entries without a price
// are left out in order, and entries naming no item record or reaching past the block stop the boot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/master.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/container.h"

namespace {

constexpr u32 kPool = 0x40000;

// An item entry: item 3, default icon, the record's texts, 150 points, 99 owned at most, listed
// always (type 7), on sale with save flag 4.
const u8 kItem[28] = {0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x96, 0x00, 0x63, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04};
// A uniform entry: team 43, icon 54, texts 7935 and 70000, 1500 points, one owned at most, listed
// with uniform 25 opened, on sale by its own opened flag (-1).
const u8 kUniform[28] = {0x00, 0x01, 0x00, 0x2B, 0x00, 0x36, 0x12, 0x34, 0x00, 0x00, 0x1E, 0xFF, 0x00, 0x01,
                         0x11, 0x70, 0x05, 0xDC, 0x00, 0x01, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0xFF, 0xFF};
// An item entry priced 0 and one priced -5 (0xFFFB).
const u8 kFree[28] = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x63, 0, 0, 0, 0, 0, 0, 0, 0};
const u8 kOwed[28] = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x00, 0x63, 0, 0, 0, 0, 0, 0, 0, 0};

// Container 40109: section 0 four 12-byte item records, section 1 the given entries, 2-7 empty.
std::vector<DcSection> container(const std::vector<const u8*>& entries) {
    std::vector<DcSection> s(8);
    s[0].data.assign(12 * 4, 0);
    s[0].count = 4;
    for (const u8* e : entries) s[1].data.insert(s[1].data.end(), e, e + 28);
    s[1].count = u32(entries.size());
    return s;
}

class ShopTable : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OSInit();
        ASSERT_EQ(klvInitMem(), 1);
        fuzz::startWorkPool(kPool);
    }
    void boot(const std::vector<DcSection>& s, u32 cut = 0) {
        std::string err;
        std::vector<u8> b = dcBuild(s, &err);
        ASSERT_FALSE(b.empty()) << err;
        b.resize(b.size() - cut);
        blk = std::make_unique<fuzz::ArenaBlock>(b.data(), b.size());
        DCReloc(blk->data(), blk->size(), 40109);
        MasterContainerSet(40109, blk->data(), blk->size());
    }
    const SHOP_ENTRY& entry(int i) const { return reinterpret_cast<const SHOP_ENTRY*>(app_wk.shop_sec[1])[i]; }
    std::unique_ptr<fuzz::ArenaBlock> blk;
};

TEST_F(ShopTable, EntriesReadFieldByFieldAndUnpricedOnesAreLeftOutInOrder) {
    boot(container({kFree, kItem, kOwed, kUniform, kFree}));
    EXPECT_EQ(app_wk.shop_num[0], 4);
    ASSERT_EQ(app_wk.shop_num[1], 2);
    const SHOP_ENTRY& it = entry(0);
    EXPECT_EQ(it.kind.get(), 0);
    EXPECT_EQ(it.id.get(), 3);
    EXPECT_EQ(it.icon.get(), -1);
    EXPECT_EQ(it.name.get(), 0);
    EXPECT_EQ(it.description.get(), 0);
    EXPECT_EQ(it.price.get(), 150);
    EXPECT_EQ(it.max.get(), 99);
    EXPECT_EQ(it.listType.get(), 7);
    EXPECT_EQ(it.saleType.get(), 1);
    EXPECT_EQ(it.saleValue.get(), 4);
    const SHOP_ENTRY& un = entry(1);
    EXPECT_EQ(un.kind.get(), 1);
    EXPECT_EQ(un.id.get(), 43);
    EXPECT_EQ(un.icon.get(), 54);
    EXPECT_EQ(un.name.get(), 7935);
    EXPECT_EQ(un.description.get(), 70000);
    EXPECT_EQ(un.price.get(), 1500);
    EXPECT_EQ(un.max.get(), 1);
    EXPECT_EQ(un.listType.get(), 0);
    EXPECT_EQ(un.listValue.get(), 25);
    EXPECT_EQ(un.saleType.get(), 0);
    EXPECT_EQ(un.saleValue.get(), -1);
}

TEST_F(ShopTable, AnAllUnpricedTableLeavesAnEmptyShop) {
    boot(container({kFree, kOwed}));
    EXPECT_EQ(app_wk.shop_num[1], 0);
    boot(container({}));
    EXPECT_EQ(app_wk.shop_num[1], 0);
}

TEST_F(ShopTable, EntriesNamingNoItemOrReachingPastTheBlockStopTheBoot) {
    u8 beyond[28], negative[28];
    std::copy(kItem, kItem + 28, beyond);
    beyond[3] = 4;  // the table holds items 0 to 3
    std::copy(kItem, kItem + 28, negative);
    negative[2] = negative[3] = 0xFF;
    EXPECT_DEATH(boot(container({kItem, beyond})), "data container broken : container=40109 shop entry item 4");
    EXPECT_DEATH(boot(container({negative})), "data container broken : container=40109 shop entry item -1");
    // A uniform's id is a team id, not an item: the same bytes with kind 1 pass.
    beyond[1] = 1;
    boot(container({beyond}));
    EXPECT_EQ(app_wk.shop_num[1], 1);
    // The last entry cut short: its section runs past the block (sections 2-7 are empty).
    EXPECT_DEATH(boot(container({kItem, kUniform}), 4), "data container broken : container=40109");
}

}  // namespace
