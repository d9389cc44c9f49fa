#pragma once

// The cover scheme's tests over a coordinator of their own: the covers folder, a stored picture
// and a request run with every read let through.

#include "app/commands/cover_scheme.h"
#include "tests/support/coordinator_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kovra::app {
inline void PrintTo(const CoverResponse& r, std::ostream* out) {
  *out << r.status;
  for (const auto& [name, value] : r.headers)
    *out << " [" << name << ": " << value << "]";
  *out << " body " << r.body.size() << " bytes";
}
}  // namespace kovra::app

namespace kovra::test {

inline constexpr std::string_view kName = "abc-0123456789abcdef";
inline const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body";

inline app::CoverResponse served(std::string_view type, std::string body) {
  return {200,
          {{"X-Content-Type-Options", "nosniff"},
           {"Content-Type", std::string(type)},
           {"Cache-Control", "max-age=86400, immutable"},
           {"Access-Control-Allow-Origin", "*"}},
          std::move(body)};
}

class CoverSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override { f.create(); }

  std::filesystem::path covers() const { return f.data_dir() / "state/news/covers"; }
  void store(std::string_view name, const std::string& bytes) const {
    f.write(fmt::format("state/news/covers/{}", name), bytes);
  }

  // Runs the request with every read job let through.
  app::CoverResponse serve(std::string path) {
    auto r = f.rt.start(app::serve_cover_request(std::move(path), f.shared()));
    f.rt.drain();
    f.rt.pool.run_all();
    f.rt.drain();
    return r->value.value_or(app::CoverResponse{0, {}, "no answer"});
  }

  CoordinatorFixture f;
};

}  // namespace kovra::test
