#include "core/steam/mod_files.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace kovra::core {
namespace {

constexpr std::string_view kPbo = ".pbo";
constexpr std::string_view kBisign = ".bisign";

bool is_pbo(std::string_view name) {
  return name.ends_with(kPbo);
}

bool is_signature(std::string_view name) {
  return name.ends_with(kBisign);
}

// A signature of P is named P, ".", anything (possibly empty, possibly with dots), ".bisign".
bool signs(std::string_view signature, std::string_view pbo) {
  return is_signature(signature) && signature.size() > pbo.size() && signature.starts_with(pbo) &&
         signature[pbo.size()] == '.';
}

}  // namespace

std::vector<ModFault> check_mod_folder(const ModFilesScan& scan) {
  if (!scan.present)
    return {ModFault::NoFolder{}};
  if (scan.unreadable)
    return {ModFault::Unreadable{}};

  static const std::vector<std::string> no_files;
  const std::vector<std::string>& files = scan.files ? *scan.files : no_files;
  const bool any_pbo =
      std::any_of(files.begin(), files.end(), [](const std::string& n) { return is_pbo(n); });

  std::vector<ModFault> faults;
  if (!any_pbo) {
    // g++ 12 at -O3, with this file in a batch of files compiled as one, sees a null vector slot in
    // the inlined variant constructor that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
    faults.emplace_back(ModFault::NoAddons{});
#pragma GCC diagnostic pop
  }
  if (!scan.damaged.empty())
    faults.emplace_back(ModFault::Damaged{scan.damaged});

  // A folder without any signature file is a mod that ships unsigned on purpose; only a partly
  // signed set points at missing files.
  const bool any_signature =
      std::any_of(files.begin(), files.end(), [](const std::string& n) { return is_signature(n); });
  if (any_signature && any_pbo) {
    std::uint64_t unsigned_count = 0;
    for (const auto& pbo : files) {
      if (!is_pbo(pbo))
        continue;
      const bool signed_ = std::any_of(files.begin(), files.end(),
                                       [&](const std::string& n) { return signs(n, pbo); });
      if (!signed_)
        ++unsigned_count;
    }
    if (unsigned_count > 0) {
      constexpr std::uint64_t cap = std::numeric_limits<std::uint32_t>::max();
      faults.emplace_back(
          ModFault::Unsigned{static_cast<std::uint32_t>(std::min(unsigned_count, cap))});
    }
  }

  if (scan.manifest_size && *scan.manifest_size != 0 && scan.total_size < *scan.manifest_size) {
    faults.emplace_back(ModFault::Smaller{*scan.manifest_size - scan.total_size});
  }
  return faults;
}

}  // namespace kovra::core
