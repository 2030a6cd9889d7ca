// Replaced when the room's child menus land (each by its own owner): a stand-in for every child
// menu but the team's. It shows its name over the room and goes back to the room on OK or Cancel.
#include "app/mess.h"
#include "app/nc6uty.h"
#include "clubroom/clubroom.h"

void NSClubroomMenu::ClubroomMenuChildStub::init(int layer0, int, int) {
    m_layer = layer0;
    m_inited = 1;
}

void NSClubroomMenu::ClubroomMenuChildStub::regist() {}
void NSClubroomMenu::ClubroomMenuChildStub::registAsync() {}

int NSClubroomMenu::ClubroomMenuChildStub::exec(UtilityKit::CModeSwitch& sw, bool) {
    sw.update();
    // the first frame's press opened the menu
    if (sw.lCount == 0) return 0;
    return IsButtonPushed_OK(0) || IsButtonPushed_Cancel(0) ? 1 : 0;
}

void NSClubroomMenu::ClubroomMenuChildStub::draw() { disp_zenCX_ot(m_name, 200, 100, 3900); }

void NSClubroomMenu::ClubroomMenuChildStub::term() { m_inited = 0; }
