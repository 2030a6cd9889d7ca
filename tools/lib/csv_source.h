// Table sources of the data tools: comma-separated text with a header row of field names. Lines
// starting with '#' and blank lines are skipped; a field may be quoted ("a, b" with "" for a quote).
// Every refusal names the file and the line of the row.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A refused source: what() reads "FILE line N: why".
struct CsvError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CsvRow {
    std::string file;
    int line = 0;
    std::shared_ptr<const std::vector<std::string>> header;
    std::vector<std::string> cells;

    [[noreturn]] void fail(const std::string& why) const;
    // The cell of a field; refused when the header has no such field or the cell is empty
    // (unless empty is allowed).
    const std::string& text(const std::string& field, bool allowEmpty = false) const;
    // A whole number (decimal, -decimal or 0x hex) within lo..hi.
    long long num(const std::string& field, long long lo, long long hi) const;
};

struct CsvTable {
    std::string file;
    std::vector<std::string> header;
    std::vector<CsvRow> rows;
};

// Parses the text of `file` (a name for messages). Refuses a row whose cell count differs from the
// header's, a header naming a field twice, unterminated quotes and a table without a header.
CsvTable csvParse(const std::string& text, const std::string& file);
// Reads and parses a file; the messages name it by its file name without the folder.
CsvTable csvRead(const std::string& path);
// Refuses a second row with the same value of `field` (several fields form one key).
void csvUnique(const CsvTable& t, const std::vector<std::string>& fields);
