// Skeletal animation of a display record: cross-fades between animations and root motion.
#pragma once
#include "platform/types.h"

struct _PANM;

extern const char* klv_trans_node_name;  // the root-motion node, "trn"

void klvAnmInit(_PANM* a);
void klvAnmExec(_PANM* a);
void klvAnmExec_PostUpdate(_PANM* a);
