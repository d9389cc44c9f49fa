/*
 * Unpacks base64-wrapped minisign key and signature files into fixed-size fields and checks both
 * Ed25519 signatures through OpenSSL. Two paths end in the same final check: verify_minisign takes
 * the whole data and either algorithm, while MinisignCheck hashes the data in pieces and takes
 * only the prehashed kind. Both read the signature file first, so a malformed file or another
 * key's id is refused before data is hashed. With MinisignCheck the order is begin, update for
 * each piece, then finish once.
 */
#include "core/crypto/minisign.h"

#include "core/encoding/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kovra::core {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of a small text file; a final line break is optional, "\r\n" counts as one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Ends when the text is used up, so a final line break adds no empty line: "a\nb\n" and "a\nb"
  // both give two lines, while "a\n\n" gives "a" and an empty one. The callers' exact line counts
  // depend on this.
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The views that lines_of returns point into this string, so callers keep it in a local for as
// long as they use the lines.
std::optional<std::string> decoded_text(std::string_view base64) {
  const auto bytes = decode_base64_strict(base64);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// False covers each failure alike: a key that OpenSSL rejects, a failed allocation, or a signature
// that does not match.
bool ed25519_valid(std::span<const unsigned char> message, std::span<const unsigned char> signature,
                   const std::array<unsigned char, 32>& public_key) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
      &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest type has to be null and the message goes in whole
  // through the one-shot EVP_DigestVerify.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  // A failure can be 0 or a negative number, so only an exact 1 counts as valid.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::optional<std::array<unsigned char, 64>> blake2b512(std::span<const unsigned char> data) {
  std::array<unsigned char, 64> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1 ||
      size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace

std::optional<MinisignKey> parse_minisign_key(std::string_view base64_of_key_file) {
  const auto file = decoded_text(base64_of_key_file);
  if (!file) {
    return std::nullopt;
  }
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return std::nullopt;
  }
  const auto raw = decode_base64_strict(lines[1]);
  // 2 algorithm bytes, 8 of key id and 32 of key make 42. The size is tested first, which keeps
  // the reads of bytes 0 and 1 and the copies below in range.
  if (!raw || raw->size() != 2 + 8 + 32 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return std::nullopt;
  }
  MinisignKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
  return key;
}

namespace {

// A signature file read and matched to the key, before any data is looked at.
struct ReadSignature {
  // Decides which message check_signed is given: the digest when true, the data itself when false.
  bool prehashed = false;
  std::array<unsigned char, 64> over_data{};
  std::array<unsigned char, 64> global{};
  // The trusted comment without its prefix; nothing vouches for it until check_signed has checked
  // `global`.
  std::string comment;
};

std::expected<ReadSignature, std::string> read_signature(std::string_view base64_of_signature_file,
                                                         const MinisignKey& key) {
  const auto malformed = std::unexpected(std::string("the update signature is malformed"));
  const auto file = decoded_text(base64_of_signature_file);
  if (!file) {
    return malformed;
  }
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return malformed;
  }
  const auto signature = decode_base64_strict(lines[1]);
  const auto global = decode_base64_strict(lines[3]);
  // The second line must decode to 2 + 8 + 64 = 74 bytes, the fourth to a bare 64-byte signature
  // with no algorithm or key id in front.
  if (!signature || signature->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    return malformed;
  }
  ReadSignature read;
  read.prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool plain = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!read.prehashed && !plain) {
    return std::unexpected(std::string("the update signature uses an unknown algorithm"));
  }
  // The id is not proof of origin; comparing it gives a wrong key its own failure text, and the
  // proof comes from check_signed.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2)) {
    return std::unexpected(std::string("the update was signed with another key"));
  }
  std::copy_n(signature->begin() + 10, 64, read.over_data.begin());
  std::copy_n(global->begin(), 64, read.global.begin());
  // Copied, because `lines` points into `file`, which is gone when this function returns.
  read.comment = std::string(lines[2].substr(kTrusted.size()));
  return read;
}

// The signature over the message (the data, or its digest) and then the one over the signature
// and the trusted comment.
std::expected<std::string, std::string> check_signed(const ReadSignature& read,
                                                     std::span<const unsigned char> message,
                                                     const MinisignKey& key) {
  if (!ed25519_valid(message, read.over_data, key.public_key)) {
    return std::unexpected(std::string("the update package does not match its signature"));
  }
  // The global signature covers the 64 raw signature bytes followed directly by the comment,
  // without its prefix or line break: a 10-byte comment makes a 74-byte message. Any other layout
  // would fail on genuine files.
  std::vector<unsigned char> bound(read.over_data.begin(), read.over_data.end());
  bound.insert(bound.end(), read.comment.begin(), read.comment.end());
  if (!ed25519_valid(bound, read.global, key.public_key)) {
    return std::unexpected(std::string("the update signature's trusted comment is not signed"));
  }
  return read.comment;
}

}  // namespace

std::expected<std::string, std::string> verify_minisign(std::span<const unsigned char> data,
                                                        std::string_view base64_of_signature_file,
                                                        const MinisignKey& key) {
  const auto read = read_signature(base64_of_signature_file, key);
  if (!read) {
    return std::unexpected(read.error());
  }
  // In the plain kind the data itself is the signed message, so no digest is made.
  if (!read->prehashed) {
    return check_signed(*read, data, key);
  }
  const auto digest = blake2b512(data);
  if (!digest) {
    return std::unexpected(std::string("the update package could not be hashed"));
  }
  return check_signed(*read, *digest, key);
}

// What has to last from begin to finish. It sits behind a pointer so that the header needs no
// OpenSSL types.
struct MinisignCheck::State {
  MinisignKey key;
  ReadSignature signature;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free};
  // update returns nothing, so it records a failure here and finish reports it.
  bool digest_failed = false;
};

std::expected<MinisignCheck, std::string> MinisignCheck::begin(
    std::string_view base64_of_signature_file, const MinisignKey& key) {
  auto read = read_signature(base64_of_signature_file, key);
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  if (!read->prehashed) {
    return std::unexpected(std::string(kLegacySignatureText));
  }
  auto state = std::make_unique<State>();
  state->key = key;
  state->signature = std::move(*read);
  // The member initialiser may have left a null context, so the pointer is tested before it is
  // used.
  if (!state->digest || EVP_DigestInit_ex(state->digest.get(), EVP_blake2b512(), nullptr) != 1) {
    return std::unexpected(std::string("the update package could not be hashed"));
  }
  return MinisignCheck(std::move(state));
}

MinisignCheck::MinisignCheck(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from check has no state left, so update and finish must not be called on it.
MinisignCheck::MinisignCheck(MinisignCheck&&) noexcept = default;
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
MinisignCheck::~MinisignCheck() = default;

void MinisignCheck::update(std::span<const unsigned char> piece) {
  if (EVP_DigestUpdate(state_->digest.get(), piece.data(), piece.size()) != 1) {
    state_->digest_failed = true;
  }
}

// Finalising closes the digest context, so this is called once, after the last update.
std::expected<std::string, std::string> MinisignCheck::finish() {
  std::array<unsigned char, 64> digest{};
  unsigned int size = 0;
  if (state_->digest_failed ||
      EVP_DigestFinal_ex(state_->digest.get(), digest.data(), &size) != 1 ||
      size != digest.size()) {
    return std::unexpected(std::string("the update package could not be hashed"));
  }
  return check_signed(state_->signature, digest, state_->key);
}

// The first token with a value wins: "timestamp:1 version:1.2.3" gives "1.2.3", while a bare
// "version:" is passed over and the search goes on. The form of the version is not checked, and
// the comment is proven only if it came from verify_minisign or finish.
std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kToken = "version:";
  std::size_t at = 0;
  while (at < trusted_comment.size()) {
    const auto start = trusted_comment.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
    // For the last token find_first_of gives npos; min turns that into the end of the text, which
    // also ends the loop.
    const auto end = std::min(trusted_comment.find_first_of(" \t", start), trusted_comment.size());
    const auto token = trusted_comment.substr(start, end - start);
    if (token.starts_with(kToken) && token.size() > kToken.size()) {
      return std::string(token.substr(kToken.size()));
    }
    at = end;
  }
  return std::nullopt;
}

}  // namespace kovra::core
