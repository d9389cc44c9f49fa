#include "app/win32/start_failure.h"

#include "platform/base/win32/utf16.h"
#include "platform/storage/log.h"
#include "platform/storage/stored_records.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace kovra::app {

namespace {

struct ProblemWords {
  std::string_view no_runtime;
  std::string_view broken_install;
};

// Each text names the runtime as Microsoft does and ends with its address.
ProblemWords words(core::Language language) {
  switch (language) {
    case core::Language::Ru:
      return {
          "Для окна KOVRA нужна среда Microsoft Edge WebView2 Runtime, а на этом компьютере она "
          "не установлена.\n\nСкачайте WebView2 Runtime у Microsoft, установите её и запустите "
          "KOVRA снова:",
          "KOVRA не может открыть окно: установка программы повреждена или неполна (не работает "
          "её загрузчик WebView2).\n\nУстановите KOVRA заново. Если это не поможет, установите "
          "Microsoft Edge WebView2 Runtime:"};
    case core::Language::Uk:
      return {
          "Для вікна KOVRA потрібне середовище Microsoft Edge WebView2 Runtime, але на цьому "
          "комп'ютері його не встановлено.\n\nЗавантажте WebView2 Runtime від Microsoft, "
          "встановіть його та запустіть KOVRA знову:",
          "KOVRA не може відкрити вікно: встановлення програми пошкоджене або неповне (не працює "
          "її завантажувач WebView2).\n\nВстановіть KOVRA заново. Якщо це не допоможе, "
          "встановіть Microsoft Edge WebView2 Runtime:"};
    case core::Language::Pl:
      return {
          "Do wyświetlenia okna KOVRA potrzebuje środowiska Microsoft Edge WebView2 Runtime, "
          "które nie jest zainstalowane na tym komputerze.\n\nPobierz WebView2 Runtime od "
          "firmy Microsoft, zainstaluj je i uruchom KOVRA ponownie:",
          "KOVRA nie może otworzyć okna: instalacja programu jest uszkodzona lub niepełna (jego "
          "moduł ładujący WebView2 nie działa).\n\nZainstaluj KOVRA ponownie. Jeśli to nie "
          "pomoże, zainstaluj Microsoft Edge WebView2 Runtime:"};
    case core::Language::Cs:
      return {
          "KOVRA potřebuje ke svému oknu prostředí Microsoft Edge WebView2 Runtime, které na "
          "tomto počítači není nainstalováno.\n\nStáhněte si WebView2 Runtime od společnosti "
          "Microsoft, nainstalujte jej a spusťte KOVRA znovu:",
          "KOVRA nemůže otevřít okno: instalace programu je poškozená nebo neúplná (jeho "
          "zavaděč WebView2 nefunguje).\n\nNainstalujte KOVRA znovu. Pokud to nepomůže, "
          "nainstalujte Microsoft Edge WebView2 Runtime:"};
    case core::Language::De:
      return {
          "KOVRA braucht für sein Fenster die Microsoft Edge WebView2 Runtime, die auf diesem "
          "Computer nicht installiert ist.\n\nLaden Sie die WebView2 Runtime von Microsoft "
          "herunter, installieren Sie sie und starten Sie KOVRA erneut:",
          "KOVRA kann sein Fenster nicht öffnen: Die Installation des Programms ist beschädigt "
          "oder unvollständig (sein WebView2-Lader funktioniert nicht).\n\nInstallieren Sie "
          "KOVRA erneut. Hilft das nicht, installieren Sie die Microsoft Edge WebView2 Runtime:"};
    case core::Language::En:
      break;
  }
  return {
      "KOVRA needs the Microsoft Edge WebView2 Runtime for its window, and it is not "
      "installed on this computer.\n\nDownload the WebView2 Runtime from Microsoft, install "
      "it and start KOVRA again:",
      "KOVRA cannot open its window: the program's installation is damaged or incomplete "
      "(its WebView2 loader does not work).\n\nInstall KOVRA again. If that does not help, "
      "install the Microsoft Edge WebView2 Runtime:"};
}

}  // namespace

MessageBoxText start_problem_box(StartProblem problem, core::Language language) {
  const ProblemWords w = words(language);
  const std::string_view text =
      problem == StartProblem::NoRuntime ? w.no_runtime : w.broken_install;
  return {.caption = "KOVRA", .text = fmt::format("{}\n{}", text, kWebView2RuntimeAddress)};
}

core::Language box_language(std::optional<core::Language> chosen, LANGID ui_language) {
  if (chosen)
    return *chosen;
  switch (PRIMARYLANGID(ui_language)) {
    case LANG_RUSSIAN:
      return core::Language::Ru;
    case LANG_UKRAINIAN:
      return core::Language::Uk;
    case LANG_POLISH:
      return core::Language::Pl;
    case LANG_CZECH:
      return core::Language::Cs;
    case LANG_GERMAN:
      return core::Language::De;
    default:
      return core::Language::En;
  }
}

std::optional<core::Language> chosen_language(
    const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir)
    return std::nullopt;
  return platform::read_settings(*data_dir).language;
}

void show_start_problem(const MessageBoxText& box, std::chrono::milliseconds limit) {
  wchar_t file[MAX_PATH] = {};
  if (::GetEnvironmentVariableW(kMessageBoxFileVariable, file, MAX_PATH) > 0) {
    std::ofstream out(std::filesystem::path(file), std::ios::binary);
    out << box.caption << '\n' << box.text;
    return;
  }
  // The box runs on a thread of its own, so that the wait for it has an end: where nobody can
  // answer it, the box never closes. The thread is left behind; the process ends with it.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::thread([caption = platform::to_utf16(box.caption), text = platform::to_utf16(box.text),
               closed] {
    ::MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    closed->set_value();
  }).detach();
  done.wait_for(limit);
}

void log_start_line(const std::filesystem::path& data_dir, std::string_view message) {
  const auto logs = data_dir / "logs";
  std::error_code ignored;
  std::filesystem::create_directories(logs, ignored);
  // A line the file cannot take is lost: the box still tells the player.
  (void)platform::append_log_line(
      logs / platform::kLogFileName,
      platform::stamped_log_line(std::chrono::system_clock::now(), message),
      platform::kLogRotateLimit);
}

}  // namespace kovra::app
