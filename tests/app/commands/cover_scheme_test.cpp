#include "app/commands/cover_scheme.h"

#include "tests/app/commands/cover_scheme_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using app::CoverResponse;
namespace fs = std::filesystem;

TEST_F(CoverSchemeTest, ServesStoredPicturesByNameAndRefusesTheRest) {
  const std::string key100(100, 'k');
  const std::string key101(101, 'k');
  const std::string gif = "GIF87a" + std::string(10, 'g');
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "png";
  const std::string webp = "RIFF1234WEBPdata";
  struct Row {
    std::string stored_as;  // empty: nothing stored
    std::string bytes;
    std::string path;
    CoverResponse expected;
  };
  const std::vector<Row> rows = {
      {std::string(kName), kJpeg, "/abc-0123456789abcdef", served("image/jpeg", kJpeg)},
      {std::string(kName), kJpeg, "//abc-0123456789abcdef", served("image/jpeg", kJpeg)},
      {std::string(kName), kJpeg, "///abc-0123456789abcdef", served("image/jpeg", kJpeg)},
      {"abc-0123456789ABCDEF", kJpeg, "/abc-0123456789ABCDEF", app::cover_refused()},
      {"", "", "/abc-0123456789abcdef", app::cover_refused()},
      {"", "", "/", app::cover_refused()},
      {"", "", "", app::cover_refused()},
      {std::string(kName), kJpeg, "/abc-0123456789abcdef/", app::cover_refused()},
      {std::string(kName), kJpeg, "/abc-0123456789abcde", app::cover_refused()},
      {key100 + "-0123456789abcdef", kJpeg, "/" + key100 + "-0123456789abcdef",
       served("image/jpeg", kJpeg)},
      {key101 + "-0123456789abcdef", kJpeg, "/" + key101 + "-0123456789abcdef",
       app::cover_refused()},
      {"my-post-0123456789abcdef", kJpeg, "/my-post-0123456789abcdef", served("image/jpeg", kJpeg)},
      {"my--post-0123456789abcdef", kJpeg, "/my--post-0123456789abcdef", app::cover_refused()},
      {"-0123456789abcdef", kJpeg, "/-0123456789abcdef", app::cover_refused()},
      {"a%2e-0123456789abcdef", kJpeg, "/a%2e-0123456789abcdef", app::cover_refused()},
      {std::string(kName), gif, "/abc-0123456789abcdef", served("image/gif", gif)},
      {std::string(kName), "GIF87", "/abc-0123456789abcdef", app::cover_refused()},
      {std::string(kName), png, "/abc-0123456789abcdef", served("image/png", png)},
      {std::string(kName), webp, "/abc-0123456789abcdef", served("image/webp", webp)},
      {std::string(kName), "RIFF1234WEBQdata", "/abc-0123456789abcdef", app::cover_refused()},
      {std::string(kName), "plain text", "/abc-0123456789abcdef", app::cover_refused()},
      {std::string(kName), "", "/abc-0123456789abcdef", app::cover_refused()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    fs::remove_all(covers());
    if (!row.stored_as.empty())
      store(row.stored_as, row.bytes);
    EXPECT_EQ(serve(row.path), row.expected);
  }
  // Neither a refusal nor a served cover is logged.
  (void)f.new_log_lines();
  EXPECT_EQ(serve("/nothing"), app::cover_refused());
  EXPECT_TRUE(f.new_log_lines().empty());
}

TEST_F(CoverSchemeTest, ServesAFileOfThreeMebibytesButNotOneByteMore) {
  std::string largest = kJpeg + std::string(3'145'728 - kJpeg.size(), 'x');
  store(kName, largest);
  EXPECT_EQ(serve("/abc-0123456789abcdef"), served("image/jpeg", largest));
  largest.push_back('x');
  store(kName, largest);
  EXPECT_EQ(serve("/abc-0123456789abcdef"), app::cover_refused());
}

TEST_F(CoverSchemeTest, AReadPastTenSecondsIsRefused) {
  store(kName, kJpeg);
  auto r = f.rt.start(app::serve_cover_request("/abc-0123456789abcdef", f.shared()));
  f.rt.drain();
  f.rt.advance(9s);
  EXPECT_FALSE(r->done());
  f.rt.advance(1s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, app::cover_refused());
}

TEST_F(CoverSchemeTest, BeforeTheCoordinatorExistsTheAnswerHasNoHeaders) {
  auto r = f.rt.start(app::serve_cover_request("/abc-0123456789abcdef", nullptr));
  f.rt.drain();
  EXPECT_EQ(r->value, (CoverResponse{404, {}, {}}));
}

TEST_F(CoverSchemeTest, TheHandlerReturnsAtOnceAndTheTaskAnswersOnce) {
  store(kName, kJpeg);
  std::vector<CoverResponse> answers;
  app::serve_cover(f.rt.io.get_executor(), "/abc-0123456789abcdef", f.shared(),
                   [&](CoverResponse r) { answers.push_back(std::move(r)); });
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(f.rt.pool.submitted(), 0u);
  f.rt.drain();
  f.rt.pool.run_all();
  f.rt.drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], served("image/jpeg", kJpeg));
}

TEST_F(CoverSchemeTest, AFaultOfTheCoverTaskIsLoggedUnderItsName) {
  store(kName, kJpeg);
  app::serve_cover(f.rt.io.get_executor(), "/abc-0123456789abcdef", f.shared(),
                   [](CoverResponse) { throw std::runtime_error("the window is gone"); });
  f.rt.drain();
  f.rt.pool.run_all();
  f.rt.drain();
  EXPECT_TRUE(f.logged("news cover: ended by a fault: the window is gone"));
}

TEST(CoverRequestPath, ThePathAloneWithEscapesKept) {
  const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"cover://localhost/abc-0123456789abcdef", "/abc-0123456789abcdef"},
      {"cover://localhost/abc-0123456789abcdef?size=2", "/abc-0123456789abcdef"},
      {"cover://localhost/abc-0123456789abcdef#top", "/abc-0123456789abcdef"},
      {"cover://localhost//abc", "//abc"},
      {"cover://localhost/a%2Fb", "/a%2Fb"},
      {"cover://localhost", "/"},
      {"cover://localhost?x", "/"},
      {"http://cover.localhost/abc", "/abc"},
      {"cover:abc", "abc"},
  };
  for (const auto& [uri, path] : rows)
    EXPECT_EQ(app::cover_request_path(uri), path) << uri;
}

}  // namespace
}  // namespace kovra::test
