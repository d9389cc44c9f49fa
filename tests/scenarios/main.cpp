#include "tests/scenarios/steam_helper_child.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (const auto code = kovra::test::scenario::run_as_steam_helper(argc, argv))
    return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
