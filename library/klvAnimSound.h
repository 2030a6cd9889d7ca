// Animation sound players of the sound layer: placeholders until the sound layer is built.
#pragma once
#include "platform/types.h"

struct _PANM;

typedef void (*KLV_ANMSND_CB)(long id, const char* label, u32 param, void* user);

void klvAnmCreateSndAnm(_PANM* a, int anm, void* data);
void klvAnmDestroySndAnm(_PANM* a, int anm);
void* klvAnmCreateSndAnm2(void* data, KLV_ANMSND_CB cb, void* user);
void klvAnmDestroySndAnm2(void* player);
void* klvAnmCreateSndAnm3(void* data, KLV_ANMSND_CB cb);
void klvAnmDestroySndAnm3(void* player);
