/*
 * Checks which instance names instance_document_path turns into a document path and which it
 * refuses with nullopt.
 */
#include "core/signed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kovra::core {
namespace {

// Letters, digits, hyphen and underscore pass, up to 100 characters; 101 are refused. Refusing
// dots and slashes keeps a name such as .. from leading out of instances/.
TEST(InstanceDocumentPath, KeepsTheInstanceInsideItsFolder) {
  struct Case {
    std::string instance;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"eu-1", "instances/eu-1/world.json"},
      {"EU_1-b", "instances/EU_1-b/world.json"},
      {std::string(100, 'a'), "instances/" + std::string(100, 'a') + "/world.json"},
      {std::string(101, 'a'), std::nullopt},
      {"", std::nullopt},
      {"eu/1", std::nullopt},
      {"..", std::nullopt},
      {"eu.1", std::nullopt},
      {"eu 1", std::nullopt},
      {"eu%2F1", std::nullopt},
      {"\xc3\xa9u", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_document_path(c.instance, "world.json"), c.path) << "instance: " << c.instance;
  }
}

}  // namespace
}  // namespace kovra::core
