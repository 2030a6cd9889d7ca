// The disc tool's archive lists: one file per line in label order (see tools/mkdisc.cpp).
#pragma once
#include <string>
#include <vector>

struct DiscListItem {
    std::string name;  // the listed path ("gen:NAME" for a file made at build time)
    bool raw = false;     // stored as it is
    bool stored = false;  // packed as literal runs only
};

// Reads a list: items[i] is label i + 1; a label "@N" leaves empty gets an empty name. A numbered
// run "NAME A..B" becomes B - A + 1 items; its NAME holds exactly one number conversion, '%' with
// an optional '0' flag and a width up to 2 digits, then d, u or x, and no other '%'. False with
// "LIST: \"LINE\" ..." in *err for a line it cannot use.
bool discListRead(const std::string& text, const std::string& listName, std::vector<DiscListItem>& items,
                  std::string* err);

// NAME of a numbered run with n put in; false when NAME is not one.
bool discRunName(const std::string& pattern, long n, std::string& out);
