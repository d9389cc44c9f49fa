#include "platform/steam/workshop_details.h"

#include <gtest/gtest.h>

#include "tests/support/fake_os_services.h"

namespace kovra::platform {
namespace {

using test::FakeOs;

TEST(WorkshopDetails, ArgumentsInExactOrder) {
  const std::vector<std::string> ids = {"11", "22", "33"};
  const std::vector<std::string> want = {"-sf",
                                         "--max-time",
                                         "4",
                                         "-d",
                                         "itemcount=3",
                                         "-d",
                                         "publishedfileids[0]=11",
                                         "-d",
                                         "publishedfileids[1]=22",
                                         "-d",
                                         "publishedfileids[2]=33",
                                         std::string(kWorkshopDetailsAddress)};
  EXPECT_EQ(workshop_details_arguments(ids), want);
}

TEST(WorkshopDetails, OnlyWorkshopIdsReachTheRequest) {
  const std::vector<std::string> ids = {"11", "1&itemcount=99", "", "22"};
  const auto args = workshop_details_arguments(ids);
  EXPECT_EQ(args[4], "itemcount=2");
  EXPECT_EQ(args[8], "publishedfileids[1]=22");
  EXPECT_EQ(args.size(), 10u);
}

TEST(WorkshopDetails, RunsCurlFromTheSystemFolderAndReadsTheAnswer) {
  FakeOs os;
  os.programs->on_run = [](const Command&) -> std::optional<ToolRun> {
    return ToolRun{0, R"({"response":{"result":1,"resultcount":4,"publishedfiledetails":[
      {"publishedfileid":"11","result":1,"hcontent_file":"555","time_updated":1700000000},
      {"publishedfileid":22,"result":1,"hcontent_file":777},
      {"publishedfileid":"33","result":9},
      {"publishedfileid":-4,"result":1},
      {"publishedfileid":"44","result":1,"time_updated":"1700000000"},
      "not an object",
      {"publishedfileid":"11","result":1,"hcontent_file":"556"}
    ]}})"};
  };
  const std::vector<std::string> ids = {"11", "22", "33", "44"};
  auto map = fetch_workshop_details(*os.services(), ids);
  ASSERT_TRUE(map);
  const WorkshopDetailsMap want = {
      {"11", {std::nullopt, "556"}},
      {"22", {std::nullopt, "777"}},
      {"44", {std::nullopt, std::nullopt}},
  };
  EXPECT_EQ(*map, want);
  ASSERT_EQ(os.programs->runs().size(), 1u);
  EXPECT_EQ(os.programs->runs()[0].program, std::filesystem::path("/fake/system/curl.exe"));
}

TEST(WorkshopDetails, FailuresGiveNone) {
  const std::vector<std::optional<ToolRun>> runs = {
      std::nullopt,
      ToolRun{22, R"({"response":{"publishedfiledetails":[]}})"},
      ToolRun{0, ""},
      ToolRun{0, "{\"response\":{}}"},
      ToolRun{0, "{\"other\":{}}"},
      ToolRun{0, R"({"response":{"publishedfiledetails":{}}})"},
      ToolRun{0, R"({"response":{"publishedfiledetails":[]}} trailing)"},
  };
  for (const auto& run : runs) {
    FakeOs os;
    os.programs->on_run = [&](const Command&) { return run; };
    const std::vector<std::string> ids = {"11"};
    EXPECT_FALSE(fetch_workshop_details(*os.services(), ids)) << (run ? run->output : "none");
  }
}

TEST(WorkshopDetails, NoIdsStartsNothing) {
  FakeOs os;
  EXPECT_EQ(fetch_workshop_details(*os.services(), {}), WorkshopDetailsMap{});
  const std::vector<std::string> bad = {"x"};
  EXPECT_EQ(fetch_workshop_details(*os.services(), bad), WorkshopDetailsMap{});
  EXPECT_TRUE(os.programs->runs().empty());
}

}  // namespace
}  // namespace kovra::platform
