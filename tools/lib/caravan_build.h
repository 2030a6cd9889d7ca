// A caravan map's readable source (data/caravan/*.txt) and the map container it makes. One
// statement a line; '#' starts a comment:
//   row T0 T1 ... T9      one row of the grid, top (row 0) first, ten cells: "." nothing, "S" the
//                         start (1000), "W" a waypoint (1001), a number an event record; a cell may
//                         end in "!G" (the goal) and/or "!A" (the background's anchor)
//   path X Y DIR LEN      a straight road of LEN steps from cell (X, Y) in direction DIR (0-7:
//                         east, south-east, south, south-west, west, north-west, north, north-east),
//                         marked in every cell it passes and at both ends
//   oneway X Y DIR LEN    the same without the mark of the far end
//   event KIND W1 ...     the next event record (record 0 is the unused one): kind and up to 19 words
//   road KEY DIR TYPE A B C BIT       a road condition
//   target TYPE W1 ... W6             a guidance target or camera record
//   appear CELL NEED ...              a character revealed once the cells NEED ... are cleared
// Refused: rows other than ten of ten cells, roads leaving the grid, cells naming an event outside
// the table, road directions outside 0-7, records with more words than their kind holds.
#pragma once
#include <string>
#include <vector>

#include "tools/lib/container.h"

// The map container's five sections (events, road conditions, grid, targets, appearing
// characters), terminators added; false with "line N: ..." in *err.
bool caravanParseMap(const std::string& src, std::vector<DcSection>& out, std::string* err);

// The item games' prize table (container 40127, one section of {group, item, rank} records), from
// statements "prize GROUP ITEM RANK". The draws read a group as one run of records and ask for every
// rank, so a group split by another or lacking one of ranks 1-3 is refused.
bool caravanParseItems(const std::string& src, std::vector<DcSection>& out, std::string* err);
