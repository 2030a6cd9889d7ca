// A display record's scene models: making them, placing them, finding their nodes.
#pragma once
#include "platform/types.h"

struct _PDISP;

void klvCreateMdl(_PDISP* d, void* resMdl, void* farResMdl, bool expand);
void klvUpdateMdl(_PDISP* d);
void klvNodeCalPos(_PDISP* d, const char* node, const float* offset, float* out, float yaw);
int klvGetNodeID(_PDISP* d, const char* node);
