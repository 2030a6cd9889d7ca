// Cut-table and layout sources: rows checked field by field, then handed to the record writers.
#include "tools/lib/layout_source.h"

#include <algorithm>
#include <string>

namespace {

// Turns parsed CSV tables into vectors of cut and layout records. Both public functions check the
// column names first, then convert row by row, and last compare the row count with the caller's
// minimum. A failure throws instead of returning, so a caller never receives a partial table. The
// limits here are the ranges handed to num; they keep the later casts to u16 and u32 from losing
// bits.
constexpr long long kS16Min = -32768, kS16Max = 32767, kU32Max = 0xFFFFFFFFll;

// Every column is one the table knows, and the required ones are there.
void checkHeader(const CsvTable& t, const std::vector<std::string>& required, const std::vector<std::string>& optional) {
    for (const std::string& h : t.header)
        if (std::find(required.begin(), required.end(), h) == required.end() &&
            std::find(optional.begin(), optional.end(), h) == optional.end())
            throw CsvError(t.file + ": unknown column \"" + h + "\"");
    for (const std::string& r : required)
        if (std::find(t.header.begin(), t.header.end(), r) == t.header.end())
            throw CsvError(t.file + ": no column \"" + r + "\"");
}

// Rows run 0, 1, 2, ...: a missing or repeated row is a slip in the source, never an empty record.
void checkIndex(const CsvRow& r, const char* field, size_t due) {
    const long long n = r.num(field, 0, 65535);
    // The number due is the count of records already built: with two in place the next row must
    // say 2, so a repeated 1 and a skipped-to 3 both stop here.
    if (size_t(n) != due)
        r.fail(std::string(field) + " " + std::to_string(n) + " where " + field + " " + std::to_string(due) + " is due");
}

void checkCount(const CsvTable& t, size_t n, int minRows, const char* what) {
    // A minRows of 0, the default, switches the test off; a table longer than the minimum passes.
    if (minRows > 0 && n < size_t(minRows))
        throw CsvError(t.file + ": " + std::to_string(n) + " " + what + " where the game reads " + std::to_string(minRows));
}

}  // namespace

std::vector<TexCutRec> texCutRows(const CsvTable& t, int minRows) {
    checkHeader(t, {"cut", "u", "v", "w", "h", "kind", "col"}, {});
    std::vector<TexCutRec> out;
    for (const CsvRow& r : t.rows) {
        checkIndex(r, "cut", out.size());
        TexCutRec c{};
        c.u = u16(r.num("u", 0, kS16Max));
        c.v = u16(r.num("v", 0, kS16Max));
        // Unlike u and v, the size may be negative; the cast keeps the 16-bit two's complement
        // pattern, so -16 is stored as 0xFFF0.
        c.w = u16(r.num("w", kS16Min, kS16Max));
        c.h = u16(r.num("h", kS16Min, kS16Max));
        c.kind = u16(r.num("kind", 0, kS16Max));
        c.col = u32(r.num("col", 0, kU32Max));
        out.push_back(c);
    }
    checkCount(t, out.size(), minRows, "cuts");
    return out;
}

std::vector<LayoutRec> layoutRows(const CsvTable& t, int minRows) {
    const std::vector<std::string> opt = {"f0", "f1", "f2"};
    checkHeader(t, {"row", "x", "y", "w", "h", "u", "v", "dw", "dh", "kind", "col"}, opt);
    std::vector<LayoutRec> out;
    for (const CsvRow& r : t.rows) {
        checkIndex(r, "row", out.size());
        LayoutRec c{};
        // A column missing from the header leaves its word at the 0 set by LayoutRec{}; one that
        // is present is read in every row.
        for (int i = 0; i < 3; i++)
            if (std::find(t.header.begin(), t.header.end(), opt[i]) != t.header.end())
                c.f[i] = u16(r.num(opt[i], kS16Min, kS16Max));
        c.f[3] = u16(r.num("x", kS16Min, kS16Max));
        c.f[4] = u16(r.num("y", kS16Min, kS16Max));
        c.f[5] = u16(r.num("w", 0, kS16Max));
        c.f[6] = u16(r.num("h", 0, kS16Max));
        c.f[7] = u16(r.num("u", 0, kS16Max));
        c.f[8] = u16(r.num("v", 0, kS16Max));
        c.f[9] = u16(r.num("dw", kS16Min, kS16Max));
        c.f[10] = u16(r.num("dh", kS16Min, kS16Max));
        c.f[11] = u16(r.num("kind", 0, kS16Max));
        c.col = u32(r.num("col", 0, kU32Max));
        out.push_back(c);
    }
    checkCount(t, out.size(), minRows, "rows");
    return out;
}
