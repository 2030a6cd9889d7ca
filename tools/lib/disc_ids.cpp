/*
 * Lists the id ranges the disc picks for itself, reads the text table of fixed ids, and reports
 * the first clash it finds. The parser gathers ranges by kind, sorts them and refuses overlaps,
 * which gives firstIn the ascending, disjoint ranges its binary search relies on. The check then
 * looks up each own range with firstIn and compares it with the own ranges before it. The per-kind
 * arrays are indexed by DiscIdKind, so their entries must stay in the enum's order.
 */
#include "tools/lib/disc_ids.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The parser matches a line's first word against these names and uses the index as the kind. A new
// kind needs its entry at the same place here and in kIdMax; one left out at the end would be a
// null pointer here and a limit of 0 there.
const char* const kKindNames[int(DiscIdKind::Count)] = {"label", "name", "texlist", "model", "lc", "mess", "prm", "save"};

// Ids a kind can take at all: file labels to 49999, user-record bytes within a user slot
// (0x68548 bytes), the rest to 32 bits.
constexpr s64 kIdMax[int(DiscIdKind::Count)] = {49999, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x68547};

// The first character must be a digit, which refuses the signs and leading blanks strtoll would
// accept. v is written only on success.
bool parse_id(const std::string& s, s64 max, s64& v) {
    if (s.empty() || s.size() > 12 || !(s[0] >= '0' && s[0] <= '9')) return false;
    char* end = nullptr;
    errno = 0;
    // Base 16 needs the 0x prefix and something after it; all else is decimal, so "010" is 10, not
    // octal 8. A bare "0x" is read as decimal, stops at the x and is refused.
    const long long x = std::strtoll(s.c_str(), &end, s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10);
    if (errno || *end != '\0' || x < 0 || x > max) return false;
    v = x;
    return true;
}

}  // namespace

const char* discIdKindName(DiscIdKind k) {
    // The "?" lets discIdsCheck print a range whose kind is itself out of bounds.
    return int(k) >= 0 && k < DiscIdKind::Count ? kKindNames[int(k)] : "?";
}

const std::vector<DiscIdRange>& discOwnIds() {
    using K = DiscIdKind;
    // Built on the first call and shared by later ones. Both bounds are inclusive, and the text is
    // printed in the clash messages. Ranges built from constants move with them: with
    // DISC_WAZA_TEMPLATES at 4 the tracks take 5011-5014, and a fifth template would reach 5015,
    // the armed track's label, which discIdsCheck would refuse.
    static const std::vector<DiscIdRange> own = {
        {K::Label, 1, 25, "the model archive's registry files (models, octree, animations, texture sets, maps)"},
        {K::Label, 101, 106, "the effect projects and their textures"},
        {K::Label, 201, 234, "the goal cut-scenes' scene files"},
        {K::Label, 40131, 40132, "the goal-scene list (container 40131)"},
        {K::Label, DISC_FACE_LABEL + 1, DISC_FACE_LABEL + 411, "player faces"},
        {K::Label, DISC_EMBLEM_LABEL + 1, DISC_EMBLEM_LABEL + 57, "team emblems (the emblem table's teams)"},
        {K::Label, DISC_EMBLEM_LL_LABEL + 1, DISC_EMBLEM_LL_LABEL + 57, "large team emblems"},
        {K::Label, DISC_KIT_HOME_LABEL + 1, DISC_KIT_HOME_LABEL + 94, "home kit pictures"},
        {K::Label, DISC_KIT_AWAY_LABEL + 1, DISC_KIT_AWAY_LABEL + 94, "away kit pictures"},
        {K::Label, DISC_BALLTAIL_LABEL, DISC_BALLTAIL_LABEL, "the ball trail's textures"},
        {K::Label, DISC_OPT_TEX_LABEL, DISC_OPT_TEX_LABEL + 8, "option textures"},
        {K::Label, DISC_COMMENTATOR_A_LABEL, DISC_BROADCAST_A_LABEL + 2, "commentator and broadcast overlay bars"},
        {K::Label, DISC_COMMENTATOR_B_LABEL, DISC_BROADCAST_B_LABEL + 3, "commentator and broadcast overlay bars"},
        {K::Label, DISC_TEAM_LOCKED_LABEL, DISC_TEAM_LOCKED_LABEL, "locked team picture"},
        {K::Label, DISC_TEAM_FACES_LABEL + 1, DISC_TEAM_FACES_LABEL + 24, "team face sheets"},
        {K::Label, DISC_WAZA_SCENE_LABEL, DISC_WAZA_SCENE_LABEL + DISC_WAZA_TEMPLATES - 1, "special-move scene files"},
        {K::Label, DISC_WAZA_TRACK_LABEL, DISC_WAZA_TRACK_LABEL + DISC_WAZA_TEMPLATES - 1, "special-move sound-animation tracks"},
        {K::Label, DISC_WAZA_ARMED_TRACK_LABEL, DISC_WAZA_ARMED_TRACK_LABEL, "the armed spirit shots' track"},
        {K::Label, DISC_WAZA_FAIL_LABEL, DISC_WAZA_FAIL_LABEL, "a special move's failure track"},
        {K::Label, DISC_WAZA_EFFECT_LABEL, DISC_WAZA_EFFECT_LABEL + 1, "a special move's effect project and textures"},
        {K::Label, DISC_WAZA_LAYOUT_LABEL, DISC_WAZA_LAYOUT_LABEL + 2, "special-move layout archives"},
        {K::Label, 6001, 6188, "the teams' own field kits"},
        {K::Label, 33640, 33640, "the keeper move selection's base panel (sprite set 1451)"},
        {K::Label, 33674, 33674, "the keeper avatar's mashing prompt (sprite set 1484)"},
        {K::Label, 35101, 35101, "the saving indicator's panel animation (sprite set 598)"},
        {K::Label, 33535, 33535, "the telops' captions below id 500 (sprite set 1343)"},
        {K::Label, 33624, 33624, "the cut-ins' battle overlay (sprite set 1434)"},
        {K::Name, 2720, 2723, "after-scene effect names"},
        {K::Name, DISC_TEAM_NAME_ENTRY + 1, DISC_TEAM_NAME_ENTRY + 94, "team names"},
        {K::Name, DISC_PLAYER_NAME_ENTRY, DISC_PLAYER_NAME_ENTRY + 411, "player names"},
        {K::TexList, 1, 1, "the now-loading sprite set"},
        {K::TexList, DISC_TEXLIST_KIT + 1, DISC_TEXLIST_KIT + 94, "team kits"},
        {K::Model, 1001, 1008, "player faces"},
        {K::Model, 1101, 1136, "player bodies"},
        {K::Model, 1201, 1298, "player bodies in the teams' own kits"},
        {K::Message, 1146, 1156, "formation descriptions"},
        {K::Message, 2536, 2538, "the online match's dialogs"},
        {K::GameParam, 2900, 2904, "the shoot-out's reaction camera and field of view"},
        {K::GameParam, 2905, 2910, "growth"},
        {K::GameParam, 2911, 2912, "the two-side team setting's online time limits"},
        {K::GameParam, 3200, 3493, "the teams' own kits' body models"},
    };
    return own;
}

s64 DiscFixedIds::firstIn(DiscIdKind k, s64 first, s64 last) const {
    // k is used as an index without a test, so the caller must pass a valid kind.
    const auto& r = ranges[int(k)];
    // The first range that ends at or after `first`.
    auto it = std::lower_bound(r.begin(), r.end(), first, [](const std::pair<s64, s64>& a, s64 v) { return a.second < v; });
    // With ranges 10-20 and 30-40, asking for 21..29 finds 30-40, which starts past 29, so the
    // answer is -1. Parsed ids are not negative, so -1 cannot be mistaken for one.
    if (it == r.end() || it->first > last) return -1;
    // Asking for 15..35 finds 10-20 and gives 15, as the range began before the question; asking
    // for 22..35 gives 30.
    return std::max(it->first, first);
}

bool discFixedIdsParse(const std::string& text, DiscFixedIds& out, std::string* err) {
    // Filled here and moved to out at the very end, so a refused table leaves out as it was.
    DiscFixedIds t;
    // Every range with the line that listed it, to name both lines of an id listed twice.
    std::vector<std::pair<std::pair<s64, s64>, int>> seen[int(DiscIdKind::Count)];
    int line = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        // A last line without a newline still counts; at then passes the end of the text and the
        // loop stops.
        if (nl == std::string::npos) nl = text.size();
        std::string l = text.substr(at, nl - at);
        at = nl + 1;
        line++;
        auto fail = [&](const std::string& why) {
            if (err) *err = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (size_t h = l.find('#'); h != std::string::npos) l.resize(h);
        std::vector<std::string> words;
        for (size_t i = 0; i < l.size();) {
            while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == '\r')) i++;
            size_t j = i;
            while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != '\r') j++;
            // j equals i only when trailing blanks ran to the end of the line.
            if (j > i) words.push_back(l.substr(i, j - i));
            i = j;
        }
        if (words.empty()) continue;
        int k = 0;
        while (k < int(DiscIdKind::Count) && words[0] != kKindNames[k]) k++;
        if (k == int(DiscIdKind::Count)) return fail("unknown kind \"" + words[0] + "\"");
        if (words.size() == 1) return fail("no ids after \"" + words[0] + "\"");
        for (size_t w = 1; w < words.size(); w++) {
            const std::string& s = words[w];
            const size_t dash = s.find('-');
            s64 a = 0, b = 0;
            // Without a dash, find gives npos and substr takes the whole word, so single ids and
            // ranges share this path. "5-" and "-5" both leave an empty half, which parse_id
            // refuses.
            if (!parse_id(s.substr(0, dash), kIdMax[k], a) ||
                (dash != std::string::npos && !parse_id(s.substr(dash + 1), kIdMax[k], b)))
                return fail("\"" + s + "\" is not an id or a range A-B");
            if (dash == std::string::npos) b = a;
            if (b < a) return fail("range \"" + s + "\" runs backwards");
            seen[k].push_back({{a, b}, line});
        }
    }
    for (int k = 0; k < int(DiscIdKind::Count); k++) {
        auto& s = seen[k];
        std::sort(s.begin(), s.end());
        for (size_t i = 0; i < s.size(); i++) {
            // Sorted by first id, and with all earlier ranges known to be disjoint, the previous
            // range has the highest end so far, so one comparison is enough. 10-20 and 15-30 are
            // refused at 15; 10-20 and 21-30 only touch and stay two ranges.
            if (i > 0 && s[i].first.first <= s[i - 1].first.second) {
                if (err)
                    *err = std::string(kKindNames[k]) + " " + std::to_string(s[i].first.first) + " is listed twice (lines " +
                           std::to_string(std::min(s[i - 1].second, s[i].second)) + " and " +
                           std::to_string(std::max(s[i - 1].second, s[i].second)) + ")";
                return false;
            }
            t.ranges[k].push_back(s[i].first);
        }
    }
    out = std::move(t);
    return true;
}

bool discIdsCheck(const std::vector<DiscIdRange>& own, const DiscFixedIds& fixed, std::string* err) {
    auto say = [&](const DiscIdRange& r) {
        return std::string(discIdKindName(r.kind)) + "s " + std::to_string(r.first) + "-" + std::to_string(r.last) + " (" +
               r.what + ")";
    };
    for (size_t i = 0; i < own.size(); i++) {
        const DiscIdRange& r = own[i];
        // Must come before firstIn, which indexes an array by the kind.
        if (r.kind < DiscIdKind::Label || r.kind >= DiscIdKind::Count || r.last < r.first) {
            if (err) *err = "malformed range " + say(r);
            return false;
        }
        // Id 0 is a valid hit, hence >= 0.
        if (s64 v = fixed.firstIn(r.kind, r.first, r.last); v >= 0) {
            if (err) *err = say(r) + " take " + discIdKindName(r.kind) + " " + std::to_string(v) + ", which the game names itself";
            return false;
        }
        // Looking only at earlier ranges compares each pair once.
        for (size_t j = 0; j < i; j++) {
            const DiscIdRange& o = own[j];
            // Ids of different kinds never clash: label 1001 and model 1001 may both be taken. The
            // bounds are inclusive, so 1-5 and 5-9 share 5, and the larger of the two firsts is
            // the lowest shared id.
            if (o.kind == r.kind && o.first <= r.last && r.first <= o.last) {
                if (err)
                    *err = say(o) + " and " + say(r) + " share " + discIdKindName(r.kind) + " " +
                           std::to_string(std::max(o.first, r.first));
                return false;
            }
        }
    }
    return true;
}
