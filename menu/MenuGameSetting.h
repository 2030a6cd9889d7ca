// The match rules screen of the exhibition chain in its least form: it reports "decided" as soon
// as it runs.
#pragma once

struct _stMenuWork;
void MenuGameSetting_TaskStart(_stMenuWork* work);
// A logic step that pops itself on its first run and reports "decided" to the exhibition chain;
// the least-form screens of the chain share it.
void MenuGameSetting_PushDecided(_stMenuWork* work);
