// The one scene of the run: the scene root with its default light, and objects entered into it.
#pragma once
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"

int klvCreateScene(u32 maxChildren, u32 maxScnObj, u32 numLightObj, u32 numLightSet);
// The default light set-up; light 0 and the ambient light take the klvwk light (the frame loop
// goes on taking it unless the application lights the scene itself).
void klvSceneLightInit();
// The library's own light into klvwk: white, its direction and a grey ambient (start-up's defaults).
void klvLightDefault();
void klvScenePushBack(void* scnObj);
nw4r::g3d::ScnRoot* klvGetScnRoot();

// klvLoop3 step 2: the children removed, the light and fog set from klvwk.
void klvSceneFrameBegin();
