/*
 * Checks how Steam's list of known accounts is read and how the current account is chosen from it.
 * The first test parses text and reads the users directly; the others write loginusers.vdf into a
 * temporary Steam folder and call list_steam_accounts. That call gives an error for a damaged
 * file, an empty value when there is no account, or the account with its avatar as a data URL.
 */
#include "platform/steam/steam_accounts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// The eight-byte PNG signature followed by text that is no image: the signature is enough here, as
// the picture is not decoded.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

TEST(LoginUsersTest, KeysMustBeSteamNumbers) {
  // Two of the four keys are dropped, one for its letter and one for its minus sign. The last user
  // is kept although its fields are unusable: a block as name gives none, "01" is not "1", and a
  // timestamp of "x" becomes 0.
  auto file = parse_vdf(R"("users" {
    "+76561197960287930" { "PersonaName" "  Ann  " "mostrecent" "1" "timestamp" "+42" }
    "7656119796028793a" { "personaname" "skip" }
    "-5" { "personaname" "skip" }
    "76561197960287931" { "personaname" { } "mostrecent" "01" "timestamp" "x" }
  })");
  ASSERT_TRUE(file);
  const auto users = read_login_users(*file);
  ASSERT_EQ(users.size(), 2U);
  EXPECT_EQ(users[0].steam_id, 76561197960287930U);
  EXPECT_EQ(users[0].persona_name, "Ann");
  EXPECT_TRUE(users[0].most_recent);
  EXPECT_EQ(users[0].timestamp, 42U);
  EXPECT_EQ(users[1], (core::LoginUser{76561197960287931U, std::nullopt, false, 0}));
}

class SteamAccountsTest : public ::testing::Test {
 protected:
  fs::path steam() const { return dir / "steam"; }
  void users(std::string_view body) { write_file(steam() / "config/loginusers.vdf", body); }
  TempDir dir;
  FakeOs os;
};

TEST_F(SteamAccountsTest, ChosenAccountWithItsAvatar) {
  users(R"("users" { "76561197960287930" { "personaname" "Ann" "mostrecent" "1" } })");
  write_file(steam() / "config/avatarcache/76561197960287930.png", kPng);
  auto account = list_steam_accounts(*os.services(), steam());
  // The result has two layers, an error or an optional account, and both must hold before the
  // account is read.
  ASSERT_TRUE(account && *account);
  EXPECT_EQ((*account)->id, "76561197960287930");
  EXPECT_EQ((*account)->name, "Ann");
  ASSERT_TRUE((*account)->avatar);
  EXPECT_TRUE((*account)->avatar->starts_with("data:image/png;base64,"));
  EXPECT_FALSE((*account)->verified);
}

TEST_F(SteamAccountsTest, AvatarSizeLimitAndPathFromTheParsedId) {
  users(R"("users" { "+076561197960287930" { "mostrecent" "1" } })");
  // The id is written again from its number: no "+" and no leading zero reach the file name.
  write_file(steam() / "config/avatarcache/+076561197960287930.png", kPng);
  // The one avatar file so far bears the raw key as its name, so finding no avatar shows that this
  // name was not used.
  auto account = list_steam_accounts(*os.services(), steam());
  ASSERT_TRUE(account && *account);
  EXPECT_EQ((*account)->id, "76561197960287930");
  EXPECT_FALSE((*account)->avatar);

  const fs::path avatar = steam() / "config/avatarcache/76561197960287930.png";
  // kPng has 12 bytes, so 131060 more reach 131072, the largest size accepted; one byte more and
  // the avatar is left out while the account remains.
  write_file(avatar, kPng + std::string(131072 - kPng.size(), 'x'));
  EXPECT_TRUE((*list_steam_accounts(*os.services(), steam()))->avatar);
  write_file(avatar, kPng + std::string(131073 - kPng.size(), 'x'));
  EXPECT_FALSE((*list_steam_accounts(*os.services(), steam()))->avatar);
}

TEST_F(SteamAccountsTest, MissingEmptyAndDamagedFiles) {
  // A missing file is no error but an empty answer, and so is a file without a "users" block.
  auto missing = list_steam_accounts(*os.services(), steam());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  users(R"("other" { })");
  EXPECT_FALSE(*list_steam_accounts(*os.services(), steam()));
  // The braces are left open, so parsing fails and the error names the file.
  users(R"("users" { "76561197960287930" { )");
  auto damaged = list_steam_accounts(*os.services(), steam());
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().starts_with("loginusers.vdf: the file is damaged: "))
      << damaged.error();
}

}  // namespace
}  // namespace kovra::platform
