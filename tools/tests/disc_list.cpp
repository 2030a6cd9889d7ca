// The disc tool's archive lists: labels, skips, stored and raw files, and numbered runs, whose name
// takes exactly one number conversion and nothing a format could do besides.
#include "tools/lib/disc_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> names(const std::vector<DiscListItem>& items) {
    std::vector<std::string> v;
    for (const DiscListItem& i : items) v.push_back(i.name);
    return v;
}

TEST(DiscList, LinesGiveLabelsInOrder) {
    std::vector<DiscListItem> items;
    std::string err;
    ASSERT_TRUE(discListRead("# comment\n\na.bin\n@4\nb.bin raw\nc.bin stored\nt%02d.tex 8..10\nu%x 10..11\nv%3u 5..5\n",
                             "X.list", items, &err))
        << err;
    EXPECT_EQ(names(items), (std::vector<std::string>{"a.bin", "", "", "b.bin", "c.bin", "t08.tex", "t09.tex", "t10.tex",
                                                      "ua", "ub", "v  5"}));
    EXPECT_TRUE(items[3].raw);
    EXPECT_FALSE(items[3].stored);
    EXPECT_TRUE(items[4].stored);
    EXPECT_FALSE(items[0].raw || items[0].stored);
}

// Each refused with the line named; none reaches a format (the first once crashed the tool, the
// second wrote memory).
TEST(DiscList, LinesItCannotUseAreRefused) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"x%sd 1..1", "is not a numbered run"},
        {"a%n%d 1..2", "is not a numbered run"},
        {"a%n 1..2", "is not a numbered run"},
        {"a%d%d 1..2", "is not a numbered run"},
        {"a%%d 1..2", "is not a numbered run"},
        {"a%1$d 1..2", "is not a numbered run"},
        {"a%.300d 1..2", "is not a numbered run"},
        {"a%999d 1..2", "is not a numbered run"},
        {"a%ld 1..2", "is not a numbered run"},
        {"a%-5d 1..2", "is not a numbered run"},
        {"a%d 1..", "cannot read"},  // no run: a plain name, read later as a file
        {"a.bin 3..9", "is not a numbered run"},
        {"a%d 5..4", "is not a numbered run"},
        {"a%d -1..4", "is not a numbered run"},
        {"a%d 0..99999", "is not a numbered run"},
        {"a.bin\n@1", "is not a later label"},
        {"@0", "is not a later label"},
        {"@99999", "is not a later label"},
        {"@8187\na.bin\nb.bin", "runs past the last label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<DiscListItem> items;
        std::string err;
        const bool ok = discListRead(c.text, "X.list", items, &err);
        if (std::string(c.why) == "cannot read") {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find("X.list: \""), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
}

}  // namespace
