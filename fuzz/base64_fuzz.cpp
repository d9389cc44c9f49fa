// Feeds arbitrary bytes to the strict base64 decoder, and encodes them. What encodes decodes back
// to the same bytes, and OpenSSL's block coder agrees both ways. A text the decoder accepts is the
// encoding of what it decodes to, except for the spare bits of the last character, which the
// decoder ignores on purpose.

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/base64.h"
#include "fuzz/fuzz_support.h"

namespace {

using kovra::fuzz::check;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// `text` with the spare bits of its last data character cleared: 4 bits before "==", 2 before "=".
std::string without_spare_bits(std::string text) {
  if (text.size() < 4 || text.back() != '=')
    return text;
  const bool two = text[text.size() - 2] == '=';
  const std::size_t at = text.size() - (two ? 3 : 2);
  const std::size_t value = kAlphabet.find(text[at]);
  check(value != std::string_view::npos);
  text[at] = kAlphabet[value & (two ? 0x30u : 0x3cu)];
  return text;
}

std::string openssl_encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string encoded = kovra::core::encode_base64(text);
  check(encoded == openssl_encode(text));
  if (!text.empty()) {
    const auto back = kovra::core::decode_base64_strict(encoded);
    check(back.has_value() &&
          std::string_view(reinterpret_cast<const char*>(back->data()), back->size()) == text);
  }

  if (const auto decoded = kovra::core::decode_base64_strict(text)) {
    const std::string_view bytes(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    check(kovra::core::encode_base64(bytes) == without_spare_bits(std::string(text)));
    // OpenSSL decodes whole groups, padding included as zero bytes.
    std::vector<unsigned char> reference(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(reference.data(), data, static_cast<int>(size));
    check(n == static_cast<int>(reference.size()) && reference.size() - decoded->size() <= 2 &&
          std::equal(decoded->begin(), decoded->end(), reference.begin()));
  }
  return 0;
}
