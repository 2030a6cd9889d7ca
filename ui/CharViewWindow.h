// The character view window: a small animated panel with a player's name, the user's team name and
// the emblem of a team, cut from an emblem atlas.
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

struct stCharViewWindow {
    enum { ANM_OPEN = 0, ANM_SHOWN = 1, ANM_CLOSE = 2 };

    UtilityKit::CSpriteAnimCtrl* ctrl;
    s32 teamId;
    s32 playerId;
    s32 loadNow;
    s32 ot;
    s32 texPage[2];
    UtilityKit::CCallBackSpriteAnim* callback;

    void init(int ot, int loadNow);
    void asyncRegistLoad();
    void asyncPreExec();
    void reset(int playerId, int teamId);
    void exec();
    void draw();
    void setClose();
    bool isCloseEnd() const;
    void term();

    static int cbCharView_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w);
    static int cbTeamView_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w);
    static int cbTeamEmblem_Window(UtilityKit::stSpriteAnimCbPack* pack, stCharViewWindow* w);
};
