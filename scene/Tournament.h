// Tournament program: the entry menus and the bracket in one program (ids 2, 16 to 2, 20).
#pragma once

namespace MENU_TOURNAMENT {
class CMenuTournament;
}
namespace MENU_TOURNAMENTTABLE {
class CMenuTournamentTable;
}

void mpprg_tournament(int step);
// The running program's screens (null outside it).
MENU_TOURNAMENT::CMenuTournament* Tournament_GetEntry();
MENU_TOURNAMENTTABLE::CMenuTournamentTable* Tournament_GetTable();
