// Named nodes of the mini-games' models, in the game library's frame.
#pragma once
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"

struct _PWORK;

// The world place of a node of a character's model, moved by `local` (the node's own frame, the 3D
// library's axes; null for none). A node the model lacks stops with the framework's fatal message.
void trNodeWorld(_PWORK* pw, const char* name, const f32* local, f32* out);
// A node of a model's resource (its rest pose is what the games move); fatal when missing.
nw4r::g3d::ResNode trResNode(_PWORK* pw, const char* name);
