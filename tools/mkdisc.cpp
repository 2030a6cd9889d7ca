// mkdisc: assembles the sample disc: the five archives and the load cache files. Each archive's
// files are named, one per line in label order, in SRC/<ARCHIVE>.list (paths relative to SRC;
// a line ending in " raw" is stored as it is, one ending in " stored" is packed as literal runs only
// (data that does not shrink, unpacked at copying speed), every other file packed; "gen:NAME" is a file made at
// build time in the --gen DIR; "@N" leaves the labels before N empty, so the next file is file N;
// "NAME A..B" is the files NAME with A, A + 1, ..., B put in for its one number conversion, one
// label each; tools/lib/disc_list.h). A listed source "NAME.cut.csv" becomes a texture-cut table
// and "NAME.lo.csv" a layout file (tools/lib/layout_source.h).
// SRC/fixed_ids.txt lists the ids the game names itself; the disc's own ranges (tools/lib/disc_ids.h)
// must stay clear of them and of each other, or nothing is built.
// The load cache gets an entry for every block id the game's loaders open; those blocks hold only
// the end record, so their reads go to the disc until a recording replaces them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "platform/endian.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/disc_list.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/layout_source.h"
#include "tools/lib/tool_io.h"

static bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A readable cut-table or layout source becomes the file the game loads; any other file is taken
// as it is. False with the reason (file and line) in *err.
static bool convertSource(const std::string& path, std::vector<u8>& data, std::string* err) {
    const bool cut = endsWith(path, ".cut.csv"), layout = endsWith(path, ".lo.csv");
    if (!cut && !layout) return true;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    try {
        const CsvTable t = csvParse(std::string(data.begin(), data.end()), name);
        data = cut ? texCutFile(texCutRows(t)) : layoutFile(layoutRows(t));
    } catch (const CsvError& e) {
        *err = e.what();
        return false;
    }
    return true;
}

static void usage(FILE* f) {
    std::fprintf(f, "usage: mkdisc OUTDIR [--src DIR] [--gen DIR]   build the sample disc in OUTDIR\n");
}

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    std::string out = argc >= 2 ? argv[1] : "", src, gen;
    bool ok = argc >= 2 && argc % 2 == 0;
    for (int i = 2; ok && i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--src")) src = argv[i + 1];
        else if (!std::strcmp(argv[i], "--gen")) gen = argv[i + 1];
        else ok = false;
    }
    if (!ok) {
        usage(stderr);
        return 2;
    }
    if (!src.empty()) {
        const std::string table = src + "/fixed_ids.txt";
        std::vector<u8> text;
        DiscFixedIds fixed;
        std::string err;
        if (!toolReadFile(table, text)) {
            std::fprintf(stderr, "mkdisc: cannot read %s\n", table.c_str());
            return 1;
        }
        if (!discFixedIdsParse(std::string(text.begin(), text.end()), fixed, &err) ||
            !discIdsCheck(discOwnIds(), fixed, &err)) {
            std::fprintf(stderr, "mkdisc: %s: %s\n", table.c_str(), err.c_str());
            return 1;
        }
    }
    mkdir(out.c_str(), 0755);
    for (int a = 0; a < KLV_DISC_ARC_COUNT; a++) {
        std::vector<std::vector<u8>> files;
        const std::string list = src + "/" + klv_disc_arc_name[a] + ".list";
        std::vector<u8> text;
        std::vector<DiscListItem> items;
        std::string lerr;
        if (!src.empty() && toolReadFile(list, text) &&
            !discListRead(std::string(text.begin(), text.end()), list, items, &lerr)) {
            std::fprintf(stderr, "mkdisc: %s\n", lerr.c_str());
            return 1;
        }
        for (const DiscListItem& it : items) {
            if (it.name.empty()) {
                files.emplace_back();  // a label "@N" left empty
                continue;
            }
            std::vector<u8> data;
            bool made = it.name.compare(0, 4, "gen:") == 0 && !gen.empty();
            std::string path = made ? gen + "/" + it.name.substr(4) : src + "/" + it.name;
            if (!toolReadFile(path, data)) {
                std::fprintf(stderr, "mkdisc: cannot read %s (listed in %s)\n", it.name.c_str(), list.c_str());
                return 1;
            }
            std::string cerr;
            if (!made && !convertSource(path, data, &cerr)) {
                std::fprintf(stderr, "mkdisc: %s (listed in %s)\n", cerr.c_str(), list.c_str());
                return 1;
            }
            files.push_back(it.raw ? data : it.stored ? klvPackStored(data.data(), data.size()) : klvPack(data.data(), data.size()));
        }
        std::vector<u8> arc;
        std::string err;
        if (!arcBuild(files, arc, &err)) {
            std::fprintf(stderr, "mkdisc: %s: %s\n", klv_disc_arc_name[a], err.c_str());
            return 1;
        }
        if (!toolWriteFile(out + "/" + klv_disc_arc_name[a], arc)) {
            std::fprintf(stderr, "mkdisc: cannot write %s\n", klv_disc_arc_name[a]);
            return 1;
        }
    }
    // Load cache: every id points at one block holding only the end record.
    const int E = KLV_DISC_MCB_ENTRIES;
    std::vector<u8> table(size_t(klvMcbCalTblSz(E)), 0);
    std::vector<u8> blocks(12, 0);
    put_le32(blocks.data(), KLV_MCB_END);
    int i = 0;
    for (u32 id : klv_disc_mcb_ids) {
        put_le32(&table[12 * i], id);
        put_le32(&table[12 * i + 4], 0);
        put_le32(&table[12 * i + 8], u32(blocks.size()));
        i++;
    }
    for (int k = 0; k < KLV_DISC_ARC_COUNT; k++) put_le32(&table[12 * E - 4 - 4 * k], klv_disc_arc_stamp[k]);
    if (!toolWriteFile(out + "/mcb0.bln", table) || !toolWriteFile(out + "/mcb1.bln", blocks)) {
        std::fprintf(stderr, "mkdisc: cannot write the load cache files\n");
        return 1;
    }
    return 0;
}
