// The players' animation table (see anim_table.h).
#include "tools/lib/anim_table.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace {
double real(const CsvRow& r, const std::string& f) {
    const std::string& s = r.text(f);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) r.fail(f + " is not a number: " + s);
    return v;
}
}  // namespace

std::vector<AnimRow> animTableRows(const CsvTable& t) {
    std::vector<AnimRow> out;
    std::set<int> seen;
    for (const CsvRow& r : t.rows) {
        AnimRow a;
        a.no = (int)r.num("no", 1, 255);
        if (!seen.insert(a.no).second) r.fail("animation " + std::to_string(a.no) + " given twice");
        a.name = r.text("name");
        for (char c : a.name)
            if (!std::isalnum((unsigned char)c) && c != '_') r.fail("animation names are letters, digits and _: " + a.name);
        if (a.name.size() > 31) r.fail("animation names are at most 31 characters: " + a.name);
        a.frames = (int)r.num("frames", 1, 600);
        const std::string& play = r.text("play");
        if (play != "loop" && play != "once") r.fail("play must be loop or once: " + play);
        a.loop = play == "loop";
        const char* cf[] = {"contact", "angle", "reach", "height"};
        int given = 0;
        for (const char* f : cf) given += !r.text(f, true).empty();
        if (given != 0 && given != 4) r.fail("contact data must give frame, angle, reach and height");
        if (given == 4) {
            a.contact = true;
            a.contact_frame = (int)r.num("contact", 0, 600);
            if (a.contact_frame >= a.frames)
                r.fail("contact frame " + std::to_string(a.contact_frame) + " is not below the length " + std::to_string(a.frames));
            a.angle = real(r, "angle");
            a.reach = real(r, "reach");
            a.height = real(r, "height");
            if (std::fabs(a.angle) > 6.2832) r.fail("contact angle beyond a turn");
            if (a.reach < 0 || a.height < 0) r.fail("contact reach and height must not be negative");
        }
        out.push_back(a);
    }
    return out;
}

std::string animTableModelText(const std::vector<AnimRow>& rows) {
    std::string s;
    char line[160];
    for (const AnimRow& a : rows) {
        std::snprintf(line, sizeof line, "anim %s %d%s", a.name.c_str(), a.frames, a.loop ? " loop" : "");
        s += line;
        if (a.contact) s += " contact " + std::to_string(a.contact_frame);
        s += "\n";
        std::snprintf(line, sizeof line, "key center trans 0 0 0.95 0\nkey center trans %d 0 0.95 0\n", a.frames);
        s += line;
    }
    return s;
}
