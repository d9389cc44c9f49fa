/*
 * Checks minisign verification along two routes: verify_minisign with the whole package in memory,
 * and MinisignCheck fed in pieces. Both take a key read by parse_minisign_key and return the
 * signed trusted comment or an error text, and signed_version then picks the version out of that
 * comment. Most signatures come from MinisignSigner, whose parts can be spoiled one at a time; the
 * last test uses the real command line program, so the signer and the reader cannot merely agree
 * with each other.
 */
#include "core/crypto/minisign.h"

#include "core/encoding/base64.h"
#include "tests/core/crypto/minisign_signer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

using testing::MinisignSigner;

// A view, not a copy: the string must outlive the span. A temporary passed here lasts until the
// end of the full expression.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The check of MinisignCheck, with the data fed five bytes at a time.
std::expected<std::string, std::string> verify_in_pieces(const std::string& data,
                                                         const std::string& signature_file,
                                                         const MinisignKey& key) {
  // begin takes the signature file before any data and may already refuse it; its error is handed
  // on unchanged, so both routes can be compared directly.
  auto check = MinisignCheck::begin(signature_file, key);
  if (!check)
    return std::unexpected(check.error());
  // The last piece is cut to what is left: the 16 bytes of "the new launcher" go in as 5, 5, 5 and
  // 1. Empty data causes no update at all.
  for (std::size_t at = 0; at < data.size(); at += 5)
    check->update(bytes(data).subspan(at, std::min<std::size_t>(5, data.size() - at)));
  return check->finish();
}

TEST(Minisign, GoodSignaturesOfBothAlgorithmsGiveTheirTrustedComment) {
  const MinisignSigner signer;
  const auto key = parse_minisign_key(signer.key_text());
  ASSERT_TRUE(key.has_value());
  const std::string package = "the new launcher";
  for (const bool prehashed : {true, false}) {
    SCOPED_TRACE(prehashed ? "ED" : "Ed");
    const auto checked = verify_minisign(
        bytes(package), signer.sign_file(package, "timestamp:1\tversion:0.2.0", prehashed), *key);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(*checked, "timestamp:1\tversion:0.2.0");
    EXPECT_EQ(signed_version(*checked), "0.2.0");
    // In pieces only the prehashed algorithm can be checked: the other signs the whole at once.
    EXPECT_EQ(
        verify_in_pieces(package,
                         signer.sign_file(package, "timestamp:1\tversion:0.2.0", prehashed), *key),
        prehashed ? checked : std::unexpected(std::string(kLegacySignatureText)));
  }
}

TEST(Minisign, EveryDamagedPartIsRefused) {
  const MinisignSigner signer;
  const auto key = *parse_minisign_key(signer.key_text());
  const std::string package = "the new launcher";
  // spoil runs after signing and may change the signature parts, the package, or both; failure is
  // the exact error text expected.
  struct Row {
    std::string name;
    std::function<void(MinisignSigner::Parts&, std::string&)> spoil;
    std::string failure;
  };
  // A flipped signature byte breaks the global signature too, since that covers it, yet the
  // package error is the one reported. With another key id both signatures still fit the key, so
  // the id itself must be compared. The last row relabels a signature made over the digest as
  // "Ed", so it is checked against the raw package and fails.
  const std::vector<Row> rows = {
      {"flipped package byte", [](auto&, std::string& data) { data[3] ^= 1; },
       "the update package does not match its signature"},
      {"flipped signature byte", [](MinisignSigner::Parts& p, auto&) { p.signature[10] ^= 1; },
       "the update package does not match its signature"},
      {"changed trusted comment",
       [](MinisignSigner::Parts& p, auto&) { p.trusted_comment = "version:9.9.9"; },
       "the update signature's trusted comment is not signed"},
      {"flipped global signature byte", [](MinisignSigner::Parts& p, auto&) { p.global[0] ^= 1; },
       "the update signature's trusted comment is not signed"},
      {"other key id", [](MinisignSigner::Parts& p, auto&) { p.key_id[7] ^= 1; },
       "the update was signed with another key"},
      {"unknown algorithm", [](MinisignSigner::Parts& p, auto&) { p.algorithm = "EC"; },
       "the update signature uses an unknown algorithm"},
      {"plain marked as prehashed", [](MinisignSigner::Parts& p, auto&) { p.algorithm = "Ed"; },
       "the update package does not match its signature"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto parts = signer.sign_parts(package, "version:0.2.0");
    // A fresh copy for each row keeps one row's damage out of the next.
    std::string data = package;
    row.spoil(parts, data);
    const auto checked = verify_minisign(bytes(data), MinisignSigner::file_text(parts), key);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), row.failure);
    // Just the last row carries "Ed", and feeding in pieces refuses that algorithm outright. For
    // the other rows both routes must give the same error.
    EXPECT_EQ(
        verify_in_pieces(data, MinisignSigner::file_text(parts), key),
        parts.algorithm == "Ed" ? std::unexpected(std::string(kLegacySignatureText)) : checked);
  }
}

TEST(Minisign, AnotherKeyWithTheSameIdIsRefused) {
  const MinisignSigner signer;
  const MinisignSigner impostor;  // same default key id, other key
  const std::string package = "x";
  // The ids match, so the refusal has to come from the signature check and not from the id
  // comparison.
  const auto checked = verify_minisign(bytes(package), impostor.sign_file(package, "version:1.0.0"),
                                       *parse_minisign_key(signer.key_text()));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), "the update package does not match its signature");
}

TEST(Minisign, MalformedTextsAreRefused) {
  const MinisignSigner signer;
  const auto key = *parse_minisign_key(signer.key_text());
  const std::string package = "x";
  // The fourth text has all four lines, but AAAA decodes to three bytes, far short of 74 and 64.
  // The fifth has the right sizes and fails on its first line, which lacks the word "untrusted";
  // its tag would read "EE", yet the error is about form, not the algorithm.
  const std::vector<std::string> signatures = {
      "",
      "not base64!",
      encode_base64("untrusted comment: x\n"),
      encode_base64("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n"),
      encode_base64("comment: x\n" + encode_base64(std::string(74, 'E')) +
                    "\ntrusted comment: y\n" + encode_base64(std::string(64, 'g')) + "\n"),
  };
  for (const auto& text : signatures) {
    SCOPED_TRACE(text);
    const auto checked = verify_minisign(bytes(package), text, key);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), "the update signature is malformed");
  }
  // "Ed" with 39 bytes makes 41, one short of a key's 42. The last text has the full 42 but the
  // wrong tag.
  for (const std::string& key_text :
       {std::string(), std::string("RWTTFEA1x"), encode_base64("untrusted comment: k\n"),
        encode_base64("untrusted comment: k\n" + encode_base64("Ed" + std::string(39, 'k')) + "\n"),
        encode_base64("untrusted comment: k\n" + encode_base64("EC" + std::string(40, 'k')) +
                      "\n")}) {
    EXPECT_FALSE(parse_minisign_key(key_text).has_value()) << key_text;
  }
}

TEST(Minisign, SignedVersionIsTheVersionToken) {
  // Tokens may be split by tabs or spaces, and "version:" must start one, which rules out
  // "myversion:". An empty version counts as none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"version:1.2.3", "1.2.3"},
      {"timestamp:1700000000\tfile:kovra\tversion:0.2.0", "0.2.0"},
      {"file:kovra version:0.2.0-rc.1 hashed", "0.2.0-rc.1"},
      {"timestamp:1700000000\tfile:kovra", std::nullopt},
      {"version:", std::nullopt},
      {"myversion:1.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [comment, version] : rows) {
    EXPECT_EQ(signed_version(comment), version) << comment;
  }
}

// The reference: files written by the minisign program itself, in its current and legacy formats.
TEST(Minisign, FilesOfTheMinisignProgramVerify) {
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the minisign program is not installed (scripts/setup installs it)";
  }
  const test::TempDir dir;
  dir.write("package", "the new launcher\n");
  const std::string at = dir.path().string();
  // -W makes a key without a password, so the program does not stop to ask for one. The paths
  // stand in single quotes, so the directory's name must not contain one.
  const std::string keys = "minisign -G -W -f -p '" + at + "/key.pub' -s '" + at + "/key.sec'";
  ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
  // Without a flag the program signs prehashed; -l asks for the legacy format. Both rounds write
  // package.sig, so it is read again inside the loop.
  for (const std::string flag : {"", "-l"}) {
    SCOPED_TRACE(flag.empty() ? "current" : "legacy");
    const std::string sign = "minisign -S " + flag + " -s '" + at + "/key.sec' -m '" + at +
                             "/package' -x '" + at + "/package.sig' -t 'file:kovra version:0.2.0'";
    ASSERT_EQ(std::system((sign + " >/dev/null 2>&1").c_str()), 0);
    // The parser expects the whole key file in base64, the same form key_text gives, so the file's
    // text is encoded first.
    const auto key = parse_minisign_key(encode_base64(dir.read("key.pub")));
    ASSERT_TRUE(key.has_value());
    const std::string package = dir.read("package");
    const auto checked =
        verify_minisign(bytes(package), encode_base64(dir.read("package.sig")), *key);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(signed_version(*checked), "0.2.0");
    // One added space is enough to make the same signature fail.
    const std::string spoiled = package + " ";
    EXPECT_FALSE(verify_minisign(bytes(spoiled), encode_base64(dir.read("package.sig")), *key));
  }
}

}  // namespace
}  // namespace kovra::core
