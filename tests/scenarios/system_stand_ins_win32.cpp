#include <windows.h>

#include <tlhelp32.h>

#include "platform/base/win32/handle.h"
#include "tests/scenarios/system_stand_ins.h"
#include "tests/support/temp_dir.h"

#include <fmt/format.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>

namespace kovra::test::scenario {

namespace {

using platform::Handle;

// The stand-in program (tests/programs/stand_in_win32.cpp) at `file`, doing what `script` says.
void place_stand_in(const std::filesystem::path& file, std::string_view script) {
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file(KOVRA_STAND_IN, file,
                             std::filesystem::copy_options::overwrite_existing);
  if (!script.empty())
    write_file(file.wstring() + L".script", script);
}

std::wstring folded(std::wstring text) {
  for (auto& c : text)
    c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// The full path of the program a process runs; none when it cannot be asked.
std::optional<std::filesystem::path> program_of(DWORD pid) {
  const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process)
    return std::nullopt;
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (::QueryFullProcessImageNameW(process.get(), 0, path.data(), &length) == FALSE)
    return std::nullopt;
  path.resize(length);
  return std::filesystem::path(path);
}

// Windows' paths ignore letter case.
bool below(const std::filesystem::path& path, const std::filesystem::path& root) {
  const auto rel = std::filesystem::path(folded(path.lexically_normal().wstring()))
                       .lexically_relative(folded(root.lexically_normal().wstring()));
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

void place_waiting_program(const std::filesystem::path& file) {
  place_stand_in(file, "");
}

void write_game_executable(const std::filesystem::path& game_dir,
                           std::string_view version_resource) {
  // The launcher finds the version anywhere in the file: after the program's own bytes it still
  // runs.
  write_file(game_dir / "DayZ_x64.exe", whole_file(KOVRA_STAND_IN) + std::string(version_resource));
}

void write_game_starter(const std::filesystem::path& game_dir, SteamPeer::Game behaviour,
                        const std::filesystem::path& reports) {
  place_stand_in(game_dir / "DayZ_BE.exe", "start DayZ_x64.exe\n");
  std::string game;
  switch (behaviour) {
    case SteamPeer::Game::StaysUp:
      game = "sleep 300\n";
      break;
    case SteamPeer::Game::ExitsEarly:
      game = "sleep 1\n";
      break;
    case SteamPeer::Game::Crashes:
      // An access violation's code, as a crashed process ends with.
      game = fmt::format("sleep 1\nreport {}\nexit 3221225477\n", reports.string());
      break;
  }
  write_file(game_dir.wstring() + L"\\DayZ_x64.exe.script", game);
}

void end_games_in(const std::filesystem::path& game_dir) {
  const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot)
    return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more != FALSE;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (folded(entry.szExeFile) != L"dayz_x64.exe")
      continue;
    const auto program = program_of(entry.th32ProcessID);
    if (!program || !below(*program, game_dir))
      continue;
    const Handle process(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (process)
      ::TerminateProcess(process.get(), 1);
  }
}

bool process_inside(std::uint32_t pid, const std::filesystem::path& root) {
  const auto program = program_of(pid);
  return program && below(*program, root);
}

}  // namespace kovra::test::scenario
