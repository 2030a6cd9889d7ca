// Player actions: the per-frame action step of a match player.
#pragma once

struct _PWORK;

void TakeAction(_PWORK* p);
