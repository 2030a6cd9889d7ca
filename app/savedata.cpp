// Save data: placeholders until the save image and save task are built.
#include "app/savedata.h"

SAVEDATA_USR_HEAD g_Savedata_Usr;  // placeholder for the user's working record

int Savetask_IsExecSave() { return 0; }
void Savetask_StartAutosave() {}
int Savedata_IsAutosaveExec() { return 0; }
void Savedata_ExecAutosave() {}
void Savedata_ReqAutosave() {}
void Savedata_ChangePlayerCondition() {}
int Padmemtask_IsAccess() { return 0; }
