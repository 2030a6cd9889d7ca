// The calendar: four season buttons over the room; a new season, once confirmed, goes to the
// event manager and the room reloads for it.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

class cPopup;

namespace ClubroomMenuSelCalendarData {
extern const s32 SSList[3];
extern const s32 ItemSSList[3];
// Season pictures by room type (seasons 0-3), and the title.
extern const s32 SeasonTextureList[2][4];
constexpr s32 TitleTexture = 30459;
constexpr s32 FrameTexList = 123;
}  // namespace ClubroomMenuSelCalendarData

// The season textures' and the title's pages (-1 none).
struct RoomMenuSelCalendarWork {
    s16 season[4];
    s16 title;
};
extern RoomMenuSelCalendarWork g_RoomMenuSelCalendarWork;

class ClubroomMenuSelCalendar;

namespace ClubroomMenuSelCalendarCB {
int CallbackNULL(UtilityKit::stSpriteAnimCbPack* p);
int CallbackSetPos(UtilityKit::stSpriteAnimCbPack* p);
int CallbackSeason(UtilityKit::stSpriteAnimCbPack* p);
extern UtilityKit::SpriteAnimCbFunc Callback[3];
}  // namespace ClubroomMenuSelCalendarCB

class ClubroomMenuSelCalendar {
public:
    enum { MODE_IDLE, MODE_OPEN, MODE_CLOSE, MODE_CHOOSE, MODE_DECIDED, MODE_CONFIRM, MODE_APPLY };
    struct stItem {
        UtilityKit::CSpriteAnimCtrl ctrl;
        CSprAnim* spp = nullptr;
        UtilityKit::CCallBackSpriteAnim* cb = nullptr;
        s16 index = 0;
        s16 current = 0;
    };

    void init(int layer);
    void regist();
    void registAsync();
    void exec();
    void draw();
    void term();
    void _OpenInit();
    void reqMode(int mode, int value = 0) { m_switch.lNextMode = mode, m_switch.lNextParam = value; }
    int mode() const { return m_switch.lMode; }
    bool idle() const { return m_switch.lMode == MODE_IDLE && m_switch.lNextMode < 0; }

    CSprAnim* m_frame = nullptr;
    UtilityKit::CCallBackSpriteAnim* m_frameCb = nullptr;
    cPopup* m_popup = nullptr;
    UtilityKit::CModeSwitch m_switch;
    s16 m_layer = 3858;
    s16 m_cursor = -1;
    s16 m_unchanged = 1;
    s32 m_rect[4][4] = {};
    stItem m_item[4];

private:
    void modeChoose(bool first);
    void setCursor(int c);
    void mapPages();
};
