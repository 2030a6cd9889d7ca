// The training how-to-play window: one game's picture, explanation and controls, opened by its
// owner and closed by the user. One instance behind a module of free functions.
#pragma once
#include "platform/types.h"
#include "ui/SSComponent.h"

struct STRUC_LAYOUT;

namespace MENU_TRAININGTUTORIAL {

class CMenuTrainingTutorial : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuTrainingTutorial();
    ~CMenuTrainingTutorial() override;
    void Load() override;
    void Init() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;

    STRUC_LAYOUT* pLayout = nullptr;
    u32 nLayoutRows = 0;
    long lGame = 0;
    short sTexBase = 158;
    short sThumb[9];
    long lOwnTex[2] = {0, 0};
};

extern CMenuTrainingTutorial* g_pTrainingTutorial;

void TrainingTutorial_Init(short texBase, short layer);
void TrainingTutorial_SetThumbnail(long game, short page);
void TrainingTutorial_Start(long game);
void TrainingTutorial_Exec();
void TrainingTutorial_Draw();
bool TrainingTutorial_IsClosed();
void TrainingTutorial_Term();

}  // namespace MENU_TRAININGTUTORIAL
