// The tension gauges: each side's bar, rise and fall indicators, full-gauge animation and the
// button icon of the side's first controller.
#pragma once

namespace GUI_TG {
// Boot-time creation (from match_gui_init).
void Init();
// Every match (re)start (from match_gui_start).
void Start();
void Exec();
void Draw();
}  // namespace GUI_TG
