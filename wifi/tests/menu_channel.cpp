// The menu channel between the consoles: greetings land in their slot, the opponent's team only
// whole; anything outside a command's range is dropped and leaves what was received.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wifi/wifi.h"
#include "wifi/wifi_match.h"

namespace {

// Hand-made packets go straight into recv_command_menu, and the tests check the globals it leaves
// behind: the greeting slots, or the rival team's block with its renew flag. The helper takes the
// length from the vector and passes null when there is no payload, so a test varies only command,
// sub and data. Those globals outlive a test, so each test resets them before its first packet.
void receive(s16 command, s16 sub, std::vector<u8>* data) {
    wifi::RECV_DATA_HEADER h{};
    h.kind = 0x80;
    h.aid = 1;
    h.command = command;
    h.sub = sub;
    h.length = data ? s32(data->size()) : 0;
    recv_command_menu(&h, data && !data->empty() ? data->data() : nullptr);
}

TEST(MenuChannel, GreetingsLandInTheirSlotAndOutOfRangeOnesAreDropped) {
    struct Case {
        const char* what;
        s16 sub;
        int slot;  // the slot that changes, -1 none
        u8 value;
    };
    // The high byte of sub is the slot and the low byte the greeting: 0x037F is 127 for slot 3,
    // 0x0280 is 128 for slot 2, one too many.
    const Case cases[] = {
        {"slot 0", 0x0005, 0, 5},
        {"slot 3, the highest greeting", 0x037F, 3, 127},
        {"a greeting above 127", 0x0280, -1, 0},
        {"slot 4", 0x0401, -1, 0},
        {"a negative slot", s16(0xFF01), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wifi_func_clear_opponent_greeting();
        receive(MENU_CMD_GREETING, c.sub, nullptr);
        for (int s = 0; s < 4; s++) EXPECT_EQ(g_GreetingWork[s], s == c.slot ? c.value : 0) << s;
    }
    // Another command number is ignored.
    wifi_func_clear_opponent_greeting();
    receive(7, 0x0001, nullptr);
    for (u8 g : g_GreetingWork) EXPECT_EQ(g, 0);
}

TEST(MenuChannel, TheOpponentsTeamIsTakenOnlyWhole) {
    g_RivalSideRenewFlag = 0;
    std::memset(g_RivalSide, 0, RIVAL_SIDE_SIZE);
    std::vector<u8> shortBlock(RIVAL_SIDE_SIZE - 1, 0xAA), longBlock(RIVAL_SIDE_SIZE + 1, 0xBB);
    receive(MENU_CMD_TEAM, 0, &shortBlock);
    receive(MENU_CMD_TEAM, 0, &longBlock);
    receive(MENU_CMD_TEAM, 0, nullptr);
    // Checked once after all three wrong sizes, since any of them being taken would have raised
    // the flag.
    EXPECT_EQ(g_RivalSideRenewFlag, 0);
    EXPECT_EQ(g_RivalSide[0], 0);
    std::vector<u8> block(RIVAL_SIDE_SIZE);
    for (size_t i = 0; i < block.size(); i++) block[i] = u8(i * 7);
    receive(MENU_CMD_TEAM, 0, &block);
    EXPECT_EQ(g_RivalSideRenewFlag, 1);
    EXPECT_EQ(std::memcmp(g_RivalSide, block.data(), RIVAL_SIDE_SIZE), 0);
}

}  // namespace
