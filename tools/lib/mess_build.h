// Message tables: a UTF-8 source of numbered messages converted to Shift-JIS (CP932), checked
// against the font, and written as a data container of string-address tables.
//
// Source text, one line each:
//   ; comment                      (blank lines too are skipped)
//   @table                         starts the next table (the first one starts by itself)
//   N: text                        message N of the current table; numbers ascend, gaps are empty
// In the text "\n" is a line break and "\\" a backslash; everything else, '#' codes included,
// is taken as it stands.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

using MessTables = std::vector<std::vector<std::string>>;

// Parses the source into tables of UTF-8 messages; false with "line N: ..." in *err.
bool messParse(const std::string& src, MessTables& out, std::string* err);

// One text from UTF-8 to Shift-JIS (CP932), as the tables are converted; false when a character has
// no Shift-JIS code. Other tools' texts shown by the game's text renderer go through it too.
bool messToSjis(const std::string& utf8, std::string& sjis);

// Converts every message to Shift-JIS and checks that the font can draw each character; false with
// "table T message N: ..." in *err for the first message that cannot be converted or drawn.
bool messConvert(const MessTables& utf8, const std::vector<u8>& font, MessTables& sjis, std::string* err);

// The container: sections 0 .. T-1 hold the big-endian string addresses of each table (count =
// messages), sections T .. 2T-1 the zero-terminated strings.
std::vector<u8> messTableFile(const MessTables& sjis, std::string* err);
