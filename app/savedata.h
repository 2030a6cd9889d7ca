// Save data: the calls the application core makes.
#pragma once
#include "platform/types.h"

struct SAVEDATA_USR_HEAD {
    u32 flag;
    s8 rally_result;
    u32 rally_flag;
};
extern SAVEDATA_USR_HEAD g_Savedata_Usr;

int Savetask_IsExecSave();
void Savetask_StartAutosave();
int Savedata_IsAutosaveExec();
void Savedata_ExecAutosave();
void Savedata_ReqAutosave();
void Savedata_ChangePlayerCondition();
int Padmemtask_IsAccess();
