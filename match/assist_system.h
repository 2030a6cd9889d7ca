// Manager and coach assist system: what the match manager calls of it.
#pragma once

void AS_Init(int kind, bool keep);
void AS_GoScene();
void AS_ComeScene();
void AS_Disp(bool on_pitch);
