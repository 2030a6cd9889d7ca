// Ball control services the application core calls.
#pragma once

int bctrl_attach_exec();
void bctrl_mapchg_init();
