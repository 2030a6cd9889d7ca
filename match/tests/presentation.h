// The match fixture with what the voice, slow-motion, cut-in and assist suites add: a character
// list (272 a variant of character 1), the three voice channels in a chosen state, players' ids
// set by hand, and the cut-in component (nothing loaded) that the cut-in starts fill.
#pragma once

#include <vector>

#include "library/wii_sound.h"
#include "match/Result.h"
#include "match/match_gui.h"
#include "match/tests/cutin_probe.h"
#include "match/tests/match_info.h"
#include "platform/endian.h"

namespace prtest {

// Voice channel states as klvVcePlayChk reports them.
enum Ch { IDLE, LOADING, PLAYING };

class PresentationTest : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        mitest::MatchInfoTest::SetUp();
        // Character 1 has the variant 272.
        const s32 rows[][6] = {{10001, 1, 272, 0, 0, 0}};
        chara.assign(sizeof rows, 0);
        for (size_t r = 0; r < 1; r++)
            for (size_t k = 0; k < 6; k++) put_be32(&chara[24 * r + 4 * k], u32(rows[r][k]));
        app_wk.chara_list[0] = chara.data();
        app_wk.chara_list_num[0] = 1;
        channels(IDLE, IDLE, IDLE);
        replay_vce_log = REPLAY_VCE_LOG{};
        replay_se_log = REPLAY_SE_LOG{};
        cutin.start();
    }
    void TearDown() override {
        cutin.stop();
        app_wk.chara_list[0] = nullptr;
        app_wk.chara_list_num[0] = 0;
        channels(IDLE, IDLE, IDLE);
        mitest::MatchInfoTest::TearDown();
    }
    static void channels(Ch a, Ch b, Ch c) {
        const Ch s[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            VCE::METHOD& v = g_Snd.vce[k];
            v.state = s[k] == IDLE ? -1 : s[k] == LOADING ? 0 : 1;
            v.playing = s[k] == PLAYING ? 1 : 0;
        }
    }
    // Gives global player g the id (on the pitch and in his side's definition list).
    void id(int g, int ply_id) {
        pl(g)->ply_id = s16(ply_id);
        defs[g / 11][size_t(g % 11)].ply_id = ply_id;
    }
    PLAYER_DEF& def(int g) { return defs[g / 11][size_t(g % 11)]; }
    std::vector<u8> chara;
    // The cut-ins the suites start.
    cutintest::CutinProbe cutin;
};

}  // namespace prtest
