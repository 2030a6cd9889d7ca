// Match information: the direction test; the rest are placeholders until match information is
// built (nothing is counted, no button is remembered, no point is paid).
#include "match/matchinfo.h"

#include "chara/pchr.h"
#include "match/MatchSetting.h"

MATCH_INFO match_info;

bool MI_chkSide(u8 team, u32 k, float a, float b) {
    if (match_info.dir_sign[team & 1][k & 3] < 0.0f) return a < b;
    return a > b;
}

// Placeholder: only the constant direction signs and the restart values the manager reads.
void MI_init() {
    static const f32 sign[2][4] = {{1.0f, -1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f, 1.0f}};
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 4; k++) match_info.dir_sign[t][k] = sign[t][k];
}
void MI_restart() {}
void MI_ctrl() {}
void MI_ctrl3() {}
void MI_changeSide() {}
void MI_handPlayerInfo() {}
void MI_handTeamInfo() {}
void MI_iniGkStamina() {}
void MI_addVelkorPoint(_PWORK*, int) {}
void MI_useVelkorPoint(_PWORK*, int) {}
void MI_setInformation(MI_STATE, u8, u8, u8, u8, bool, bool) {}
bool MI_chkButton(int action, u8 user) { return user < 8 && action >= 0 && action < 36 && match_info.button[user][action] != 0; }
void MI_clearButton(int action, u8 user) {
    if (user < 8 && action >= 0 && action < 36) match_info.button[user][action] = 0;
}
bool MI_chkCorvTime(_PWORK*) { return false; }
s32 MI_getVelkorPoint(u8) { return 0; }

_PWORK* get_gk_pw(u8 team) {
    for (int i = 0; i < 11; i++) {
        _PWORK* p = get_pw(u8(team * 11 + i));
        if (p->field_pos == 0) return p;
    }
    return nullptr;
}
