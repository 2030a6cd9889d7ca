// A received team as the peer sent it (short inputs padded with zeros): the checks and the team
// block's reader take any bytes, and what is read keeps the name ended and the local bytes home.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "match/MatchSetting.h"
#include "wifi/wifi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<u8> payload(RIVAL_SIDE_SIZE, 0);
    std::memcpy(payload.data(), data, size < payload.size() ? size : payload.size());
    RivalSide_Check(payload.data());
    static MATCH_SETTING_TEAM team;
    static PLAYER_DEF form;
    team.player[3].corv_def[0] = &form;
    TeamBlock_Read(payload.data(), &team);
    if (team.team_name[MS_TEAM_NAME_LEN - 1] != 0 || team.player[3].corv_def[0] != &form) std::abort();
    return 0;
}
