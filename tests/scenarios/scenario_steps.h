#pragma once

// Small pieces the scenario tables share: a step built without designated initialisers, and a
// command that must answer null.

#include "tests/scenarios/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::test::scenario {

// Two servers on this machine; nothing answers their queries.
constexpr std::string_view kTwoQuietServers =
    R"([{"id":"eu-1","name":"Europe 1","host":"127.0.0.1","port":2302,"query_port":9},)"
    R"({"id":"eu-2","name":"Europe 2","host":"127.0.0.1","port":2402,"query_port":9}])"
    "\n";

using Keys = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// One row of a scenario's table: what is done, then what must be seen.
inline Step step(std::string what, std::function<void(Harness&)> act, Keys keys,
                 Texts log_lines = {}, Texts files = {}, Texts absent_files = {}) {
  Step s;
  s.what = std::move(what);
  s.act = std::move(act);
  s.keys = std::move(keys);
  s.log_lines = std::move(log_lines);
  s.files = std::move(files);
  s.absent_files = std::move(absent_files);
  return s;
}

inline void expect_null_answer(Harness& h, std::string_view name, std::string_view args = "{}") {
  const auto answer = h.call(name, args);
  EXPECT_TRUE(answer.ok) << name << " " << args << ": " << answer.json;
  EXPECT_EQ(answer.json, "null") << name << " " << args;
}

}  // namespace kovra::test::scenario
