// Manager and coach assist system: what the match manager calls of it.
#pragma once

void AS_Init(int kind, bool keep);
void AS_GoScene();
void AS_ComeScene();
void AS_Disp(bool on_pitch);
void AS_Restart();
void AS_Ctrl(bool play);
// The coach tactic of a team (of screen side t when t_is_side); 0 none.
int AS_getTactics(unsigned char t, bool t_is_side);
void AS_playVoice(int side, int voice, bool steal, bool keep);
// The coach's marked spot of a team while its move order runs (copied to out); false otherwise.
bool AS_chkPoint(unsigned char team, float* out);
// Placeholder state until the assist system is built: the tactic AS_getTactics reports per team.
extern int as_stub_tactics[2];
