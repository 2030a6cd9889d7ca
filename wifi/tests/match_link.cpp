// The match connection and the lock-step inside one console, its peer played by crafted packets:
// packet bytes and dispatch, split transfers, the send queues, the match commands, key data, the
// game hash, the handshake, adjusts and the desync check; hostile packets dropped with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/cx/cx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace {

constexpr u32 SYNC_CHECK = 0x200, SYNC_OFF = 0x800, HASH_HOLD = 0x1000000, WAS_RESET = 0x10000000;

struct Packet {
    u8 kind;
    s16 command, sub;
    std::vector<u8> data;
};

std::vector<u8> packet(u8 kind, s16 command, s16 sub, const void* data, s32 length) {
    wifi::RECV_DATA_HEADER h{};
    h.kind = kind;
    h.aid = 0xFF;
    h.command = command;
    h.sub = sub;
    h.length = length;
    h.checksum = wifi::PacketChecksum(h, data, length);
    std::vector<u8> out(reinterpret_cast<u8*>(&h), reinterpret_cast<u8*>(&h) + 12);
    if (length > 0) out.insert(out.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + length);
    return out;
}

// The pieces of a split transfer of `msg` as a sender makes them.
std::vector<std::vector<u8>> split_pieces(s16 cmd, const std::vector<u8>& msg) {
    wifi::RECV_DATA_HEADER inner{};
    inner.kind = wifi::KIND_RELIABLE;
    inner.aid = 0xFF;
    inner.command = cmd;
    inner.length = s32(msg.size());
    std::vector<std::vector<u8>> out(size_t(wifi::DivisionCount(inner.length)), std::vector<u8>(wifi::PIECE_DATA));
    for (size_t k = 0; k < out.size(); k++) wifi::DivisionPiece(out[k].data(), inner, msg.data(), int(k));
    return out;
}

std::vector<u8> be12(s32 a, s32 b, s32 c) {
    std::vector<u8> p(12);
    put_be32(p.data(), u32(a)), put_be32(p.data() + 4, u32(b)), put_be32(p.data() + 8, u32(c));
    return p;
}

class Link : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        wiiInitMutex();
        Savedata_InitSavedata();
        app_wk.wifi_flag = 0;
        klvwk.frame_step = 32;
        wifi::CError::Inst()->Clear();
        wifi_create();
        app_wk.wifi_flag |= 0x2;
        m = &gp_wifi->match;
        m->own_aid = 0;
        m->user_info[0].connect = -1;
        m->user_info[1].connect = 1;
        m->hosts = 2;
        maph = cur_maph;
        cur_maph = 3;
        wifi::LOAD_DELAY_FRAME = 5;
    }
    void TearDown() override {
        m->state = 0;
        wifi_release();
        wifi_standin_reset();
        cur_maph = maph;
        app_wk.wifi_flag = 0;
        wifi::CError::Inst()->Clear();
    }
    // Packets queued for AID 1, oldest first; the queue is emptied.
    std::vector<Packet> sent(bool reliable) {
        wifi::SEND_BUFF& q = reliable ? m->send_rel[1] : m->send_unrel[1];
        std::vector<Packet> out;
        for (; q.count > 0; q.count--, q.read = s16((q.read + 1) % wifi::SEND_SLOTS)) {
            const u8* slot = q.slot[q.read];
            for (int at = 0; at < q.size[q.read];) {
                wifi::RECV_DATA_HEADER h;
                std::memcpy(&h, slot + at, 12);
                out.push_back({h.kind, h.command, h.sub, std::vector<u8>(slot + at + 12, slot + at + 12 + s32(h.length))});
                at += 12 + s32(h.length);
            }
        }
        return out;
    }
    std::vector<std::vector<u8>> datagrams(bool reliable) {
        wifi::SEND_BUFF& q = reliable ? m->send_rel[1] : m->send_unrel[1];
        std::vector<std::vector<u8>> out;
        for (; q.count > 0; q.count--, q.read = s16((q.read + 1) % wifi::SEND_SLOTS))
            out.emplace_back(q.slot[q.read], q.slot[q.read] + q.size[q.read]);
        return out;
    }
    void deliver(std::vector<u8> d, u8 from = 1) { wifi::CMatch::recvCallback(from, d.data(), int(d.size()), m); }
    void command(s16 cmd, s16 sub = 0, const std::vector<u8>& data = {}) {
        deliver(packet(wifi::KIND_RELIABLE, cmd, sub, data.data(), s32(data.size())));
    }
    wifi::SYNC_MATCH_INFO& info() { return *wifi::MatchInfo(); }
    wifi::CMatch* m = nullptr;
    s32 maph = 0;
};

TEST(LinkTables, PieceCountsTheAcceptRuleAndThePingAverage) {
    EXPECT_EQ(wifi::DivisionCount(1372), 2);
    EXPECT_EQ(wifi::DivisionCount(1373), 3);
    EXPECT_EQ(wifi::DivisionCount(0), 1);
    EXPECT_EQ(wifi::DivisionCount(63 * 1372), 64);
    struct Case {
        s32 own_rank, own_mode, cand_rank, cand_type;
        bool accept;
    } cases[] = {
        {0, 0, 99999, 0, true},    // rank 0 counts as unranked
        {0, 1, 120000, 0, true},   // both unranked
        {100, 1, 0, 0, false},     // a type-1 player meets no one ranked below (an unranked candidate)
        {100, 1, 50, 0, true},
        {100, 0, 50, 1, false},    // a type-1 candidate seen from below
        {100, 2, 150, 0, true},    // type 2: 50 places away is in
        {100, 2, 151, 0, false},   // 51 is not
        {100, 0, 49, 2, false},
        {100, 0, 50, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wifi::MatchAccept(c.own_rank, c.own_mode, c.cand_rank, c.cand_type), c.accept)
            << c.own_rank << " " << c.own_mode << " " << c.cand_rank << " " << c.cand_type;
    wifi::USER_INFO u{};
    for (int i = 0; i < 10; i++) wifi_rtt_sample(&u, 100);
    EXPECT_EQ(u.rtt_avg, 100);
    EXPECT_EQ(u.rtt_num, 10);
    wifi_rtt_sample(&u, 210);  // 1/11 of the difference
    EXPECT_EQ(u.rtt_avg, 110);
    EXPECT_EQ(u.rtt_num, 10);
}

// A menu message's commands are its own: the team block (menu command 3) travels split like any
// other, while a link message numbered as the split transfer's own is refused inside one.
TEST(LinkTables, AMenuMessageNumberedAsASplitCommandIsUnitedWhole) {
    static wifi::RECV_DATA_DIVISION d;
    for (const u8 kind : {u8(wifi::KIND_MENU), u8(wifi::KIND_RELIABLE)}) {
        SCOPED_TRACE(int(kind));
        d.Clear();
        wifi::RECV_DATA_HEADER inner{}, h{};
        inner.kind = kind, inner.aid = 0xFF, inner.command = wifi::CMD_DIVISION, inner.length = 1400;
        const std::vector<u8> msg(1400, 7);
        std::vector<int> got;
        for (int k = 0; k < wifi::DivisionCount(1400); k++) {
            u8 piece[wifi::PIECE_DATA];
            wifi::DivisionPiece(piece, inner, msg.data(), k);
            got.push_back(d.Unite(h, piece));
        }
        if (kind == wifi::KIND_MENU) EXPECT_EQ(got, (std::vector<int>{0, 0, 1}));
        else EXPECT_EQ(got, (std::vector<int>{-2, -3, -3}));
        EXPECT_EQ(d.mask, kind == wifi::KIND_MENU ? u64(7) : u64(0)) << "no transfer left open";
    }
}

TEST_F(Link, PacketBytesChecksumAndOneDatagramOfThreeDispatches) {
    const u8 data[3] = {1, 2, 3};
    m->SendReliable(103, 2, data, 3);
    const std::vector<std::vector<u8>> d = datagrams(true);
    ASSERT_EQ(d.size(), 1u);
    const std::vector<u8> want = {0x01, 0xF0, 0x7F, 0xFF, 0x00, 0x67, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 1, 2, 3};
    EXPECT_EQ(d[0], want);

    // Three packets back to back, sent by AID 1: each reaches AID 1's record.
    u8 user[76] = {};
    std::strcpy(reinterpret_cast<char*>(user), "PEER");
    put_be16(user + 70, 0x1234);
    const u8 ping[8] = {0, 0, 0, 0, 0, 0, 0, 9};
    std::vector<u8> all = packet(0x7F, 101, 0, user, 76);
    const std::vector<u8> b = packet(0x7F, 103, 300, nullptr, 0), c = packet(0x7E, 0, 9, ping, 8);
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    deliver(all);
    EXPECT_STREQ(m->user_info[1].nickname, "PEER");
    EXPECT_EQ(m->user_info[1].mode, 300);
    EXPECT_EQ(m->user_info[1].keepalive, 320);
    EXPECT_EQ(m->user_info[0].mode, 0);
    EXPECT_EQ(wifi_random_seed(), 0) << "the seed is AID 0's";
    const std::vector<Packet> pong = sent(false);
    ASSERT_EQ(pong.size(), 1u);
    EXPECT_EQ(pong[0].command, 1);
    EXPECT_EQ(pong[0].data, std::vector<u8>(ping, ping + 8));

    // A bad checksum drops its packet only; a length past the datagram ends it.
    std::vector<u8> bad = packet(0x7F, 103, 7, nullptr, 0);
    bad[1] ^= 1;
    bad.insert(bad.end(), b.begin(), b.end());
    m->user_info[1].mode = 0;
    testing::internal::CaptureStderr();
    deliver(bad);
    EXPECT_EQ(m->user_info[1].mode, 300);
    std::vector<u8> longer = packet(0x7F, 103, 5, nullptr, 0);
    put_be32(longer.data() + 8, 100);
    deliver(longer);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("wifi cmd 103 rejected: length 100 outside the datagram"), std::string::npos) << err;
    EXPECT_EQ(m->user_info[1].mode, 300);
}

TEST_F(Link, SplitTransferRoundTripAndAForeignPieceIsDropped) {
    wifi::NETWORK_SETTING& own = *NetworkSetting();
    std::memset(&own, 0, sizeof own);
    own.flags = 0x2 | 0x1;
    own.delay = 7;
    own.pad[2] = 1;
    send_mysetting();
    const std::vector<std::vector<u8>> d = datagrams(true);
    ASSERT_EQ(d.size(), 3u) << "1,956 bytes: the descriptor piece and two more";
    for (const std::vector<u8>& g : d) EXPECT_EQ(g.size(), 1408u);
    // Delivered as from the peer: merged into its block.
    for (const std::vector<u8>& g : d) deliver(g);
    EXPECT_EQ(s32(wifi::MatchUserInfo(1)->setting.flags), 3);
    EXPECT_EQ(s16(wifi::MatchUserInfo(1)->setting.delay), 7);
    EXPECT_EQ(wifi::MatchUserInfo(1)->setting.pad[2], 1);

    // Pieces of another command while a transfer runs are refused and leave it as it was.
    wifi::RECV_DATA_DIVISION& div = m->division[1];
    div.Clear();
    auto piece = [](s16 n, s16 k, s16 cmd, s32 len) {
        std::vector<u8> p(wifi::PIECE_DATA);
        put_be16(p.data(), u16(n)), put_be16(p.data() + 2, u16(k)), put_be16(p.data() + 4, u16(cmd));
        wifi::RECV_DATA_HEADER inner{};
        inner.kind = 0x7F;
        inner.command = cmd;
        inner.length = len;
        if (k == 0) std::memcpy(p.data() + 24, &inner, 12);
        return p;
    };
    wifi::RECV_DATA_HEADER h{};
    h.aid = 1;
    EXPECT_EQ(div.Unite(h, piece(2, 0, 203, 100).data()), 0);
    EXPECT_EQ(div.Unite(h, piece(2, 1, 1013, 100).data()), -1);
    EXPECT_EQ(div.mask, 1u);
    EXPECT_EQ(div.Unite(h, piece(65, 1, 203, 100).data()), -1) << "count outside 1-64";
    EXPECT_EQ(div.Unite(h, piece(2, 2, 203, 100).data()), -1) << "index not below the count";
    EXPECT_EQ(div.Unite(h, piece(2, 1, 203, 100).data()), 1);
    div.Clear();
    EXPECT_EQ(div.Unite(h, piece(2, 0, 203, 2000).data()), -1) << "a length the count cannot carry";
}

TEST_F(Link, AFullReliableQueueRaisesAnOnlineErrorAndKeepsItsSlots) {
    std::vector<u8> big(1000, 0xAB);
    for (int i = 0; i < 64; i++) m->SendReliable(1009, 0, big.data(), 1000);
    EXPECT_EQ(m->send_rel[1].count, 64);
    EXPECT_FALSE(wifi::CError::Inst()->IsError());
    m->SendReliable(1009, 1, big.data(), 1000);
    EXPECT_EQ(m->send_rel[1].count, 64);
    EXPECT_TRUE(wifi::CError::Inst()->IsError());
    EXPECT_EQ(s16(get_be16(m->send_rel[1].slot[m->send_rel[1].read] + 6)), 0) << "the oldest slot stays";
    // Small packets share a slot.
    m->send_rel[1].Clear();
    for (int i = 0; i < 3; i++) m->SendReliable(103, s16(i), nullptr, 0);
    EXPECT_EQ(m->send_rel[1].count, 1);
    EXPECT_EQ(m->send_rel[1].size[m->send_rel[1].read], 36);
}

TEST_F(Link, UserModesAndTheSettingsMerge) {
    m->user_info[1].connect = 0;
    EXPECT_EQ(check_user_mode(2, -1), 1) << "nobody selected";
    EXPECT_EQ(check_user_mode(2, -2), 0) << "the own record is checked";
    m->user_info[1].connect = 1;
    m->user_info[1].mode = 1005;
    EXPECT_EQ(check_user_mode_result(1000, 1), 1);
    EXPECT_EQ(check_user_mode_result(1006, 1), 0);
    EXPECT_EQ(check_user_mode_result(999, 1), 0);
    send_user_mode(300);
    EXPECT_EQ(m->user_info[0].mode, 300);
    const std::vector<Packet> p = sent(true);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].command, 103);
    EXPECT_EQ(p[0].sub, 300);

    const s32 teams = app_wk.team_info_num;
    app_wk.team_info_num = 21;
    wifi::NETWORK_SETTING s{};
    s.flags = 0x2;
    s.delay = 9;
    s.stadium = 4;
    s.pad[0] = 1;
    command(203, 0, std::vector<u8>(reinterpret_cast<u8*>(&s), reinterpret_cast<u8*>(&s) + sizeof s));
    wifi::NETWORK_SETTING& got = wifi::MatchUserInfo(1)->setting;
    EXPECT_EQ(s32(got.flags), 2);
    EXPECT_EQ(s16(got.delay), 9);
    EXPECT_EQ(s16(got.stadium), 0) << "only the delay";
    EXPECT_EQ(got.pad[0], 0);
    EXPECT_EQ(check_setting(1), 0);
    s.flags = 0xD;
    s.delay = 3;
    s.team_id = 2;
    command(203, 0, std::vector<u8>(reinterpret_cast<u8*>(&s), reinterpret_cast<u8*>(&s) + sizeof s));
    EXPECT_EQ(s32(got.flags), 0xF);
    EXPECT_EQ(s16(got.delay), 9);
    EXPECT_EQ(s16(got.stadium), 4);
    EXPECT_EQ(got.pad[0], 1);
    EXPECT_EQ(s32(got.team_id), 2);
    EXPECT_EQ(check_setting(1), 1);
    app_wk.team_info_num = teams;
}

TEST_F(Link, HostileCommandsAreDroppedWithOneLineEach) {
    info().phase = 9;
    const auto before = [&] {
        std::vector<u8> v(reinterpret_cast<u8*>(&info()), reinterpret_cast<u8*>(&info()) + sizeof info());
        v.insert(v.end(), reinterpret_cast<u8*>(m->user_info), reinterpret_cast<u8*>(m->user_info) + sizeof m->user_info);
        return v;
    };
    wifi::SEND_RESET_PLAYER rp{};
    rp.member = 11;
    u8 user[76];
    std::memset(user, 'A', sizeof user);
    wifi::NETWORK_SETTING delay0{}, stadium22{}, noteam{}, badrim{};
    delay0.flags = 2, delay0.delay = 0;
    stadium22.flags = 8, stadium22.stadium = 22;
    noteam.flags = 4, noteam.team_id = 1000;
    badrim.flags = 4, badrim.team_id = 0;
    auto bytes = [](const void* p, size_t n) { return std::vector<u8>(static_cast<const u8*>(p), static_cast<const u8*>(p) + n); };
    std::vector<u8> piece(wifi::PIECE_DATA);
    put_be16(piece.data(), 2), put_be16(piece.data() + 2, 64);
    // A split message that is itself the first piece of a split transfer of the same shape: whole,
    // it would be handed back to the reassembly as a whole message again, without end.
    const std::vector<std::vector<u8>> nested = split_pieces(wifi::CMD_PIECE, split_pieces(wifi::CMD_PIECE, piece)[0]);
    ASSERT_EQ(nested.size(), 3u);
    // A first piece whose message claims 0x7FFFFFFF bytes: its piece count may not be worked out
    // before the length is found too long.
    std::vector<u8> huge(wifi::PIECE_DATA);
    {
        wifi::RECV_DATA_HEADER inner{};
        inner.kind = wifi::KIND_RELIABLE;
        inner.command = wifi::CMD_SETTING;
        inner.length = 0x7FFFFFFF;
        put_be16(huge.data(), 2);
        put_be16(huge.data() + 4, u16(wifi::CMD_SETTING));
        std::memcpy(huge.data() + 24, &inner, sizeof inner);
    }
    auto be32 = [](s32 v) {
        std::vector<u8> p(4);
        put_be32(p.data(), u32(v));
        return p;
    };
    struct Case {
        s16 command, sub;
        std::vector<u8> data;
        const char* line;
        std::vector<std::vector<u8>> more = {};  // packets of the same command that follow
    } cases[] = {
        {4, 0, piece, "wifi cmd 4 rejected: piece outside the transfer"},
        {4, 0, nested[0], "wifi cmd 4 rejected: split message inside a split message", {nested[1], nested[2]}},
        {4, 0, split_pieces(wifi::CMD_DIVISION, std::vector<u8>(16))[0],
         "wifi cmd 4 rejected: split message inside a split message", {split_pieces(wifi::CMD_DIVISION, std::vector<u8>(16))[1]}},
        {4, 0, std::vector<u8>(100), "wifi cmd 4 rejected: wrong payload size"},
        {4, 0, huge, "wifi cmd 4 rejected: piece outside the transfer"},
        {1009, 0x7FFF, be32(0x7FFFFFFF), "wifi cmd 1009 rejected: adjust frame out of reach"},
        {1009, 0, be32(0), "wifi cmd 1009 rejected: adjust frame out of reach"},
        {1009, -5, be32(-5), "wifi cmd 1009 rejected: adjust frame out of reach"},
        {1011, 0, {}, "wifi cmd 1011 rejected: wrong payload size"},
        {1007, 0, be12(5, 0, 1), "wifi cmd 1007 rejected: outside phase 2"},
        {1008, 0, be12(5, 0, 0), "wifi cmd 1008 rejected: outside phase 7"},
        {101, 0, bytes(user, 76), "wifi cmd 101 rejected: nickname without NUL"},
        {101, 0, bytes(user, 75), "wifi cmd 101 rejected: wrong payload size"},
        {203, 0, bytes(&delay0, sizeof delay0), "wifi cmd 203 rejected: input delay outside 1-20"},
        {203, 0, bytes(&stadium22, sizeof stadium22), "wifi cmd 203 rejected: stadium outside 0-21"},
        {203, 0, bytes(&noteam, sizeof noteam), "wifi cmd 203 rejected: no such team"},
        {203, 0, bytes(&badrim, sizeof badrim), "wifi cmd 203 rejected: team record fails its check"},
        {1001, 0, std::vector<u8>(799), "wifi cmd 1001 rejected: wrong payload size"},
        {1002, 4, std::vector<u8>(8), "wifi cmd 1002 rejected: pad count outside 0-3"},
        {1002, 0, std::vector<u8>(8, 0x30), "wifi cmd 1002 rejected: CXUncompress error!!!"},
        {1015, -1, {}, "wifi cmd 1015 rejected: count below 0"},
        {2, 0, bytes(user, 8), "wifi cmd 2 rejected: text without NUL"},
    };
    info().phase = 9;
    for (Case& c : cases) {
        // A second apart on the platform's clock: each reason is said at once, not counted.
        OSSleepMilliseconds(1001);
        const std::vector<u8> was = before();
        testing::internal::CaptureStderr();
        command(c.command, c.sub, c.data);
        for (const std::vector<u8>& d : c.more) command(c.command, c.sub, d);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string(c.line) + "\n") << c.command;
        EXPECT_EQ(before(), was) << c.line;
        EXPECT_EQ(m->division[1].mask, 0u) << c.line << ": no transfer left open";
    }
    // The link plays on: a settings transfer after them is whole and taken.
    wifi::NETWORK_SETTING delay7{};
    delay7.flags = 2, delay7.delay = 7;
    for (const std::vector<u8>& d : split_pieces(wifi::CMD_SETTING, bytes(&delay7, sizeof delay7)))
        command(wifi::CMD_PIECE, 0, d);
    EXPECT_EQ(s16(wifi::MatchUserInfo(1)->setting.delay), 7);
    // 1011 with member 11 while a reset waits for it.
    info().phase = 14;
    OSSleepMilliseconds(1001);
    testing::internal::CaptureStderr();
    command(1011, 0, bytes(&rp, sizeof rp));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wifi cmd 1011 rejected: team above 1 or member above 10\n");
    for (u8 got : info().reset.player_got) EXPECT_EQ(got, 0);
    // Lock-step commands outside the match program are dropped silently.
    cur_maph = 2;
    info().phase = 2;
    testing::internal::CaptureStderr();
    command(1007, 0, be12(5, 0, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(info().phase, 2);
}

// A partner sending random datagrams without end: each reason is said at once, then once a second
// with the count of those it stood for, not a line each.
TEST_F(Link, RandomDatagramsAreSaidOnceASecondWithTheirCount) {
    info().phase = 9;
    OSSleepMilliseconds(1001);
    wifi_rejects_say();
    u32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, u8(seed >> 16); };
    constexpr int kDatagrams = 2000;
    testing::internal::CaptureStderr();
    for (int i = 0; i < kDatagrams; i++) {
        std::vector<u8> d(size_t(12 + next() % 200));
        for (u8& b : d) b = next();
        deliver(d);
    }
    const std::string flood = testing::internal::GetCapturedStderr();
    OSSleepMilliseconds(1001);
    testing::internal::CaptureStderr();
    wifi_rejects_say();
    const std::string counts = testing::internal::GetCapturedStderr();
    auto lines = [](const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); };
    EXPECT_GE(lines(flood), 1);
    EXPECT_LE(lines(flood), 3) << flood;  // one per reason: checksum, length, a known command's size
    u64 said = u64(lines(flood));
    for (size_t at = counts.find("wifi cmds rejected "); at != std::string::npos; at = counts.find("wifi cmds rejected ", at + 1)) {
        unsigned n = 0;
        EXPECT_EQ(std::sscanf(counts.c_str() + at, "wifi cmds rejected %u more times:", &n), 1);
        said += n;
    }
    EXPECT_GE(said, u64(kDatagrams)) << counts;
    EXPECT_GE(lines(counts), 1);
    EXPECT_LE(lines(counts), lines(flood)) << counts;
}

// A console at own frame 100 (relative 100), delay 5.
TEST_F(Link, KeyDataWindowTheExecutedSlotAndPadding) {
    info().phase = 9;
    wifi::MATCH_USER_INFO& o = *wifi::MatchUserInfo(0);
    wifi::MATCH_USER_INFO& p = *wifi::MatchUserInfo(1);
    o.frame = 100;
    o.slot = 100 % 60;
    auto entries = [](s32 newest) {
        std::vector<u8> e(800);
        for (int i = 0; i < 20; i++) put_be32(e.data() + 40 * i + 4, u32(newest - i)), e[40 * i + 8] = u8(newest - i);
        return e;
    };
    struct Case {
        s32 newest;
        bool taken;
    } cases[] = {{95, true}, {94, false}, {154, true}, {155, false}};
    for (const Case& c : cases) {
        p.frame = -1;
        for (wifi::KEY_FRAME& k : p.ring) k.valid = 0;
        command(1001, 0, entries(c.newest));
        EXPECT_EQ(p.frame == c.newest, c.taken) << c.newest;
    }
    // Newest 97 reaches back past the executed slot (relative 95): nothing older is written.
    for (wifi::KEY_FRAME& k : p.ring) k.valid = 0;
    command(1001, 0, entries(97));
    EXPECT_TRUE(p.ring[95 % 60].valid);
    EXPECT_EQ(p.ring[95 % 60].pad[0].kind, 95);
    EXPECT_FALSE(p.ring[94 % 60].valid);
    EXPECT_FALSE(p.ring[98 % 60].valid);
    // The peer's entries 95 and 96 are there: the frame may run.
    EXPECT_EQ(__check_sync_key_data_top(), 1);
    p.ring[96 % 60].valid = 0;
    EXPECT_EQ(__check_sync_key_data_top(), 0);
    m->hosts = 1;
    EXPECT_EQ(__check_sync_key_data_top(), 1) << "a console left alone never waits";
    m->hosts = 2;

    // 161 compressed bytes go with 3 pad bytes.
    std::vector<u8> raw(800);
    int lit = 0;
    for (; lit < 800; lit++) {
        for (int i = 0; i < 800; i++) raw[size_t(i)] = i < lit ? u8(i * 7 + 1) : 0;
        u8 out[804];
        if (CXCompressRL(raw.data(), 800, out) == 161) break;
    }
    ASSERT_LT(lit, 800);
    for (int i = 0; i < 20; i++) std::memcpy(&o.ring[(o.slot - i + 60) % 60], raw.data() + 40 * i, 40);
    send_sync_frame();
    const std::vector<Packet> k = sent(false);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].command, 1002);
    EXPECT_EQ(k[0].sub, 3);
    EXPECT_EQ(k[0].data.size(), 164u);
    // Delivered back as the peer's (its newest frame relative 100): decoded into the ring.
    for (wifi::KEY_FRAME& e : p.ring) e.valid = 0;
    const s32 newest = s32(get_be32(raw.data() + 4));
    info().peer_top_frame = newest - 100;
    command(1002, 3, k[0].data);
    EXPECT_TRUE(p.ring[100 % 60].valid);
    EXPECT_EQ(s32(p.ring[100 % 60].frame), newest);
}

TEST_F(Link, ControllingUsersOfEitherConsoleHashAlike) {
    app_wk.wifi_flag |= SYNC_OFF;  // every frame executes
    for (int g = 0; g < 22; g++) {
        _PWORK* p = get_pw(u8(g));
        p->team = u8(g / 11);
        p->team_no = u8(g % 11);
        p->side = 9;
        p->pos[0] = f32(g);
        p->user = u8(g < 4 ? g : 8);
    }
    const int here = create_game_hash();
    for (int g = 0; g < 4; g++) get_pw(u8(g))->user = u8(g + 4);
    EXPECT_EQ(create_game_hash(), here);
    get_pw(3)->pos[1] = 1.0f;
    EXPECT_NE(create_game_hash(), here);
    for (int g = 0; g < 22; g++) std::memset(get_pw(u8(g)), 0, sizeof(_PWORK));
}

// A cross-fade runs at the rate its blend had when it began: a held frame that left the rate at 0
// would freeze the rest of the fade on this console alone.
TEST_F(Link, ASyncPauseGivesEachBlendItsRateBack) {
    _PANM pool[2] = {};
    _PANM* const kept = panm;
    const int kept_num = panm_num;
    panm = pool, panm_num = 2;
    pool[0].use = 1;
    pool[0].blend = nw4r::g3d::AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, nw4r::g3d::ResMdl(), 1);
    ASSERT_NE(pool[0].blend, nullptr);
    pool[0].blend->SetUpdateRate(0.5f);
    set_sync_pause(true);
    EXPECT_EQ(pool[0].blend->GetUpdateRate(), 0.0f);
    set_sync_pause(true);  // still held: the rate kept is not the held 0
    set_sync_pause(false);
    EXPECT_EQ(pool[0].blend->GetUpdateRate(), 0.5f);
    EXPECT_EQ(app_wk.wifi_flag & 0x400u, 0u);
    pool[0].blend->Destroy();
    panm = kept, panm_num = kept_num;
}

// The menus' handshakes over user modes: the result's pages count on from 1000 and stop at 1100,
// the partner has turned past the own page or sits on the last; with no partner left nothing waits.
TEST_F(Link, TheMenusHandshakesFollowTheUserModes) {
    struct Case {
        s16 own, sent, peer;
        int next;
    } pages[] = {
        {0, 1000, 1000, 0},     // the first page: sends 1000; a partner on it is not past it
        {1000, 1001, 1001, 0},  // own 1001 once sent: the partner on 1001 is not past it either
        {1004, 1005, 1006, 1},
        {1099, 1100, 1100, 1},  // the last page is reached by both
        {1100, -1, 1100, 1},    // on the last page nothing more is sent
        {1100, -1, 1050, 0},
        {5, 1000, 1100, 1},
    };
    for (const Case& c : pages) {
        m->user_info[0].mode = c.own;
        sent(true);
        wifi_func_get_result_next();
        const std::vector<Packet> p = sent(true);
        if (c.sent < 0) {
            EXPECT_TRUE(p.empty()) << c.own;
        } else {
            ASSERT_EQ(p.size(), 1u) << c.own;
            EXPECT_EQ(p[0].command, wifi::CMD_USER_MODE);
            EXPECT_EQ(p[0].sub, c.sent);
        }
        m->user_info[1].mode = c.peer;
        EXPECT_EQ(wifi_func_get_is_result_next(), c.next) << c.own << " " << c.peer;
    }
    m->user_info[0].mode = 2;
    m->user_info[1].mode = 1100;
    EXPECT_EQ(wifi_func_get_is_result_next(), 0) << "own mode outside the pages";
    EXPECT_EQ(wifi_func_get_is_result_finish(), 0);
    command(wifi::CMD_USER_MODE, 2);
    EXPECT_EQ(wifi_func_get_is_result_finish(), 1);
    command(wifi::CMD_USER_STATUS, 5);
    EXPECT_EQ(m->user_info[1].status, 5) << "the partner's status byte";
    command(wifi::CMD_RESERVE, 0, {'h', 'i', 0});
    EXPECT_EQ(m->user_info[1].mode, 2) << "a reserve text changes nothing";
    EXPECT_EQ(wifi_func_get_is_match_start(), 1);
    // Standby counts the own record as well as the partner's.
    m->user_info[0].mode = 0;
    command(wifi::CMD_USER_MODE, 300);
    EXPECT_EQ(wifi_func_get_match_standby(), 0);
    wifi_func_send_match_standby();
    EXPECT_EQ(wifi_func_get_match_standby(), 1);
    // The partner gone: nothing is awaited of it.
    m->user_info[1].connect = 0;
    m->user_info[1].mode = 0;
    EXPECT_EQ(wifi_func_get_is_result_finish(), 1);
    EXPECT_EQ(wifi_func_get_is_match_start(), 1);
    m->user_info[1].connect = 1;
}

// Ranks by side: the own side's is the own user's, the other the partner's, cut to 16 bits.
TEST_F(Link, EachSidesRankIsItsUsers) {
    MySideInit();
    const int own = wifi_func_get_match_side();
    m->user_info[0].rank = 120;
    m->user_info[1].rank = 70000;
    EXPECT_EQ(wifi_func_get_rank(own), 120);
    EXPECT_EQ(wifi_func_get_rank(own ^ 1), s16(70000));
}

// The partner leaves from its pause menu: its 1100 ends this console's match by letting the clock
// run out, the lock-step check off and the link stopped.
TEST_F(Link, APartnersLeaveFromThePauseEndsTheMatchByTheDropout) {
    app_wk.wifi_flag |= SYNC_CHECK;
    match_mgr.dropout = 0;
    command(wifi::CMD_DROPOUT);
    EXPECT_EQ(match_mgr.dropout, 1);
    EXPECT_EQ(app_wk.wifi_flag & SYNC_CHECK, 0u);
    EXPECT_NE(app_wk.wifi_flag & SYNC_OFF, 0u);
    match_mgr.dropout = 0;
}

TEST_F(Link, HandshakeAdjustRefusalAndTheSuspendedCheck) {
    // Home console: the request at frame 1, the answer {G, 0, 1} at frame 11: h = 5.
    app_wk.wifi_flag |= SYNC_CHECK;
    info().phase = 1;
    wifi::MatchUserInfo(0)->frame = 1;
    exec_sync_frame();
    std::vector<Packet> p = sent(true);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].command, 1006);
    EXPECT_EQ(s32(get_be32(p[0].data.data())), 1);
    while (wifi::MatchUserInfo(0)->frame < 11) exec_sync_frame();
    command(1007, 0, be12(500, 0, 1));
    EXPECT_EQ(info().phase, 4);
    EXPECT_EQ(info().peer_top_frame, 495);
    p = sent(true);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].command, 1008);
    EXPECT_EQ(s32(get_be32(p[0].data.data() + 4)), 495);

    // A refusal brings a new request with a new top frame.
    info().phase = 2;
    command(1007, 0, be12(500, 1, 1));
    EXPECT_EQ(info().phase, 3);
    exec_sync_frame();
    exec_sync_frame();
    p = sent(true);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].command, 1006);
    EXPECT_EQ(info().top_frame, wifi::MatchUserInfo(0)->frame - 1);

    // Adjusts proposed at relative 40 (here) and 43 (the peer) meet at 45.
    info().phase = 9;
    info().frame_state = 9;
    info().top_frame = 0;
    info().adjust_queue[0] = info().adjust_queue[1] = 0;
    wifi::MatchUserInfo(0)->frame = 40;
    wifi::MatchUserInfo(0)->slot = 40;
    set_sync_adjust(2);
    EXPECT_EQ(info().adjust_frame, 42);
    EXPECT_EQ(info().phase, 10);
    u8 at[4];
    put_be32(at, 45);
    command(1009, 45, std::vector<u8>(at, at + 4));
    for (int i = 0; i < 20 && info().phase != 9; i++) exec_sync_frame();
    EXPECT_EQ(info().phase, 9);
    EXPECT_EQ(sync_count(), 45);
    // Key data the partner sent before its own adjust ended (newest relative 44) may hold entries
    // it has written anew since, and is dropped; from the adjust frame on it is taken.
    wifi::MATCH_USER_INFO& partner = *wifi::MatchUserInfo(1);
    std::vector<u8> keys(800);
    for (s32 newest : {44, 45}) {
        for (int i = 0; i < 20; i++) put_be32(keys.data() + 40 * i + 4, u32(info().peer_top_frame + newest - i));
        partner.frame = -1;
        command(1001, 0, keys);
        EXPECT_EQ(partner.frame == info().peer_top_frame + newest, newest == 45) << newest;
    }
    for (wifi::KEY_FRAME& k : partner.ring) k.valid = 0;

    // No adjust while a reset runs.
    info().phase = 13;
    info().adjust_frame = 0;
    set_sync_adjust(2);
    EXPECT_EQ(info().phase, 13);
    EXPECT_EQ(info().adjust_frame, 0);

    // Differing hashes at the executed slot: a desync, unless the check is suspended.
    sent(true);
    info().phase = 9;
    wifi::MATCH_USER_INFO& o = *wifi::MatchUserInfo(0);
    wifi::MATCH_USER_INFO& q = *wifi::MatchUserInfo(1);
    info().peer_top_frame = 1000;
    const int e = (o.slot - 5 + 60) % 60;
    o.ring[e] = wifi::KEY_FRAME{1, 0, 1, 7, o.frame - 5, {}};
    q.ring[e] = wifi::KEY_FRAME{1, 0, 1, 8, 1000 + o.frame - 5, {}};
    for (u32 off : {HASH_HOLD, SYNC_OFF}) {  // suspended, or the partner gone for good
        app_wk.wifi_flag |= off;
        exec_sync_frame();
        EXPECT_EQ(info().phase, 9) << off;
        EXPECT_NE(app_wk.wifi_flag & SYNC_CHECK, 0u) << off;
        app_wk.wifi_flag &= ~off;
    }
    o.ring[(o.slot - 5 + 60) % 60] = o.ring[e];
    q.ring[(o.slot - 5 + 60) % 60] = wifi::KEY_FRAME{1, 0, 1, 8, 1000 + s32(o.ring[e].frame), {}};
    exec_sync_frame();
    EXPECT_EQ(info().phase, 12);
    EXPECT_EQ(app_wk.wifi_flag & SYNC_CHECK, 0u);
    p = sent(true);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].command, 1010);
    const u32 found = app_wk.wifi_flag & (SYNC_CHECK | HASH_HOLD | WAS_RESET);
    EXPECT_EQ(found, HASH_HOLD | WAS_RESET);

    // The partner's 1010 marks this console as the finder marked itself: a restart after the reset
    // starts the players' animations afresh on both or on neither.
    info().phase = 10;
    info().next_phase = -1;
    app_wk.wifi_flag = (app_wk.wifi_flag & ~(HASH_HOLD | WAS_RESET)) | SYNC_CHECK;
    command(1010);
    EXPECT_EQ(info().next_phase, 12);
    EXPECT_EQ(app_wk.wifi_flag & (SYNC_CHECK | HASH_HOLD | WAS_RESET), found);
}

}  // namespace
