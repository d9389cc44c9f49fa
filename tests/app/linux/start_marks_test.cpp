/*
 * Checks the text line made for one start mark and the conversion of the page's JSON timeline into
 * marks. The page gives an origin in Unix milliseconds and offsets from it, while a mark holds
 * whole Unix nanoseconds. Malformed entries drop out one by one, but an unusable origin or list
 * yields no marks at all.
 */
#include "app/linux/start_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::app {
namespace {

TEST(StartMarks, ALineIsTheUnixNanosecondsAndTheName) {
  EXPECT_EQ(start_mark_line({.unix_ns = 1797445875737388682, .name = "program-start"}),
            "1797445875737388682 program-start\n");
}

TEST(StartMarks, ThePageTimelineBecomesMarksAfterItsOrigin) {
  struct Case {
    const char* what;
    std::string json;
    std::vector<StartMark> marks;
  };
  // For domInteractive, 1797445882060.5 ms plus 9783.25 ms is 1797445891843.75 ms, or
  // 1797445891843750000 ns. The paint mark ends in a single nanosecond, which a sum held in a
  // double would lose: at this size neighbouring doubles of milliseconds lie about 0.00024 apart.
  const std::vector<Case> cases = {
      {"marks in the timeline's order, the origin first",
       R"({"origin":1797445882060.5,"marks":[["domInteractive",9783.25],["script",10550],)"
       R"(["first-contentful-paint",12107.000001]]})",
       {{1797445882060500000, "page:navigation-start"},
        {1797445891843750000, "page:domInteractive"},
        {1797445892610500000, "page:script"},
        {1797445894167500001, "page:first-contentful-paint"}}},
      {"an origin in whole milliseconds",
       R"({"origin":1797445882060,"marks":[["home",0.5]]})",
       {{1797445882060000000, "page:navigation-start"}, {1797445882060500000, "page:home"}}},
      {"entries of another shape and names that would break a line are left out",
       R"({"origin":1000,"marks":[["home"],["a b",1],["",1],[7,1],["x\n",1],["ok",null],)"
       R"({"name":"home"},["home",2,3],["fine",1]]})",
       {{1000000000, "page:navigation-start"}, {1001000000, "page:fine"}}},
      {"no marks at all", R"({"origin":1000,"marks":[]})", {{1000000000, "page:navigation-start"}}},
      {"no origin", R"({"marks":[["home",1]]})", {}},
      {"an origin that is no number", R"({"origin":"1000","marks":[["home",1]]})", {}},
      {"marks that are no list", R"({"origin":1000,"marks":{"home":1}})", {}},
      {"not an object", R"([1000,[["home",1]]])", {}},
      {"not JSON", "page failed", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_start_marks(c.json), c.marks) << c.what;
}

}  // namespace
}  // namespace kovra::app
