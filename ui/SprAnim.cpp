// Interface-kit services the application core calls: placeholders until the menu kit is built.
#include "ui/SprAnim.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include <initializer_list>

std::vector<std::string>& ui_call_log() {
    static std::vector<std::string> log;
    return log;
}

namespace {
constexpr size_t UI_LOG_KEEP = 256;

void ui_record(const char* name, std::initializer_list<long> args = {}) {
    std::vector<std::string>& log = ui_call_log();
    if (log.size() >= UI_LOG_KEEP) log.erase(log.begin(), log.begin() + UI_LOG_KEEP / 2);
    std::string line = name;
    for (long a : args) line += " " + std::to_string(a);
    log.push_back(line);
}
}  // namespace


int HelpBar_IsDisp() { return 0; }  // placeholder: no help bar shown
void MENU_TP_DATA::Initialize() {}

// The help bar is not drawn yet: its calls are recorded.
void HelpBar_Term() { ui_record("HelpBar_Term"); }
void HelpBar_Start(int help_id) { ui_record("HelpBar_Start", {help_id}); }
void HelpBar_SetOT(int layer) { ui_record("HelpBar_SetOT", {layer}); }
int HelpBar_SetTextID(int id) {
    ui_record("HelpBar_SetTextID", {id});
    return 0;
}
void HelpBar_Exec() { ui_record("HelpBar_Exec"); }
void HelpBar_Draw() { ui_record("HelpBar_Draw"); }
void HelpBar_Stop() { ui_record("HelpBar_Stop"); }
