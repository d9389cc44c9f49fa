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

std::optional<std::string> decoded_text(std::string_view base64) {
  const auto bytes = decode_base64_strict(base64);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

bool ed25519_valid(std::span<const unsigned char> message, std::span<const unsigned char> signature,
                   const std::array<unsigned char, 32>& public_key) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
      &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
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
  if (!raw || raw->size() != 2 + 8 + 32 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return std::nullopt;
  }
  MinisignKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
  return key;
}

std::expected<std::string, std::string> verify_minisign(std::span<const unsigned char> data,
                                                        std::string_view base64_of_signature_file,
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
  if (!signature || signature->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    return malformed;
  }
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool plain = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !plain) {
    return std::unexpected(std::string("the update signature uses an unknown algorithm"));
  }
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2)) {
    return std::unexpected(std::string("the update was signed with another key"));
  }
  const std::span<const unsigned char> over_data(signature->data() + 10, 64);

  std::optional<std::array<unsigned char, 64>> digest;
  std::span<const unsigned char> message = data;
  if (prehashed) {
    digest = blake2b512(data);
    if (!digest) {
      return std::unexpected(std::string("the update package could not be hashed"));
    }
    message = *digest;
  }
  if (!ed25519_valid(message, over_data, key.public_key)) {
    return std::unexpected(std::string("the update package does not match its signature"));
  }

  const std::string_view comment = lines[2].substr(kTrusted.size());
  std::vector<unsigned char> bound(over_data.begin(), over_data.end());
  bound.insert(bound.end(), comment.begin(), comment.end());
  if (!ed25519_valid(bound, *global, key.public_key)) {
    return std::unexpected(std::string("the update signature's trusted comment is not signed"));
  }
  return std::string(comment);
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kToken = "version:";
  std::size_t at = 0;
  while (at < trusted_comment.size()) {
    const auto start = trusted_comment.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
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
