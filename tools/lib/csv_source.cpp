// Comma-separated table sources.
#include "tools/lib/csv_source.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "tools/lib/tool_io.h"

// Reads comma-separated text into rows whose cells are fetched by column name, and reports bad
// input by throwing CsvError with the file and line. csvRead() loads a file and hands it to
// csvParse(), which splits the lines, takes the first meaningful one as the header and requires
// the same number of cells in later rows. Callers then use text() and num() on a row, and
// csvUnique() to refuse repeated keys. Number syntax and empty cells are checked only when a field
// is fetched.
void CsvRow::fail(const std::string& why) const {
    throw CsvError(file + " line " + std::to_string(line) + ": " + why);
}

// Finds the column by a linear search of the header. The same index is valid in cells because
// csvParse() refuses rows of another length. No return follows the last fail(), since it throws.
const std::string& CsvRow::text(const std::string& field, bool allowEmpty) const {
    for (size_t i = 0; i < header->size(); i++) {
        if ((*header)[i] != field) continue;
        if (!allowEmpty && cells[i].empty()) fail("missing field \"" + field + "\"");
        return cells[i];
    }
    fail("missing field \"" + field + "\" (no such column)");
}

// An empty cell is refused by text() before conversion. Base 0 means 0x10 reads as 16 and 010 as
// 8.
long long CsvRow::num(const std::string& field, long long lo, long long hi) const {
    const std::string& s = text(field);
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || end == s.c_str() || *end != 0) fail("field \"" + field + "\" is not a number: \"" + s + "\"");
    if (v < lo || v > hi)
        fail("field \"" + field + "\" out of range " + std::to_string(lo) + ".." + std::to_string(hi) + ": " + s);
    return v;
}

namespace {

// Splits one line; false on an unterminated quote or text after a closing quote.
bool split(const std::string& l, std::vector<std::string>& out) {
    // Spaces around a cell are dropped, but those inside quotes are kept. The line a, "x ""y""" ,
    // gives three cells: a, then x "y", then an empty one after the last comma.
    out.clear();
    size_t i = 0;
    for (;;) {
        std::string cell;
        while (i < l.size() && l[i] == ' ') i++;
        if (i < l.size() && l[i] == '"') {
            for (i++;; i++) {
                if (i >= l.size()) return false;
                if (l[i] == '"') {
                    // A doubled quote stands for one quote character; a single one closes the
                    // cell.
                    if (i + 1 < l.size() && l[i + 1] == '"') {
                        cell += '"';
                        i++;
                        continue;
                    }
                    i++;
                    break;
                }
                cell += l[i];
            }
            while (i < l.size() && l[i] == ' ') i++;
            if (i < l.size() && l[i] != ',') return false;
        } else {
            while (i < l.size() && l[i] != ',') cell += l[i++];
            while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        }
        out.push_back(cell);
        if (i >= l.size()) return true;
        i++;  // the comma
    }
}

}  // namespace

CsvTable csvParse(const std::string& text, const std::string& file) {
    CsvTable t;
    t.file = file;
    size_t at = 0;
    int line = 0;
    bool haveHeader = false;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string l = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        // Blank and comment lines are counted too, so messages give the line number seen in an
        // editor.
        line++;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        size_t first = l.find_first_not_of(" \t");
        // Only a '#' that begins the line makes a comment; later ones are cell text. A first cell
        // starting with '#' therefore has to be quoted.
        if (first == std::string::npos || l[first] == '#') continue;
        std::vector<std::string> cells;
        if (!split(l, cells)) throw CsvError(file + " line " + std::to_string(line) + ": unterminated or misplaced quote");
        if (!haveHeader) {
            std::set<std::string> seen;
            // Names must be unique because text() stops at the first match.
            for (const std::string& c : cells)
                if (c.empty() || !seen.insert(c).second)
                    throw CsvError(file + " line " + std::to_string(line) + ": header field \"" + c + "\" empty or named twice");
            t.header = cells;
            haveHeader = true;
            continue;
        }
        CsvRow r;
        r.file = file;
        r.line = line;
        r.cells = std::move(cells);
        if (r.cells.size() != t.header.size())
            throw CsvError(file + " line " + std::to_string(line) + ": " + std::to_string(r.cells.size()) +
                           " fields where the header has " + std::to_string(t.header.size()));
        t.rows.push_back(std::move(r));
    }
    if (!haveHeader) throw CsvError(file + ": no header row");
    // The rows share ownership of one header copy, so a row copied out of the table can still look
    // up its fields after the table is gone.
    auto shared = std::make_shared<const std::vector<std::string>>(t.header);
    for (CsvRow& r : t.rows) r.header = shared;
    return t;
}

CsvTable csvRead(const std::string& path) {
    std::vector<u8> bytes;
    // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path becomes
    // the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!toolReadFile(path, bytes)) throw CsvError(name + ": cannot read " + path);
    return csvParse(std::string(bytes.begin(), bytes.end()), name);
}

void csvUnique(const CsvTable& t, const std::vector<std::string>& fields) {
    std::set<std::vector<std::string>> seen;
    for (const CsvRow& r : t.rows) {
        std::vector<std::string> key;
        // Keys are compared as text, so 1 and 0x1 count as different. An empty or unknown key
        // field throws here.
        for (const std::string& f : fields) key.push_back(r.text(f));
        if (!seen.insert(key).second) {
            std::string k;
            for (size_t i = 0; i < key.size(); i++) k += (i ? "," : "") + fields[i] + "=" + key[i];
            // The error names the later of the two rows, with a key such as group=3,rank=1.
            r.fail("duplicate id " + k);
        }
    }
}
