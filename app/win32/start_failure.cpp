#include "app/win32/start_failure.h"

#include "platform/base/detached_thread.h"
#include "platform/base/path_text.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/base/win32/wait_bound.h"
#include "platform/os/win32/own_variables.h"
#include "platform/storage/log.h"
#include "platform/storage/stored_records.h"

#include <commctrl.h>
#include <shellapi.h>

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace kovra::app {

namespace {

struct ProblemWords {
  std::string_view no_runtime;
  std::string_view broken_install;
  // Each with "{}" where the folder or the error goes.
  std::string_view not_writable;
  std::string_view in_use;
  std::string_view disk_full;
  std::string_view disk_full_or_kept_runtimes;
  std::string_view page_kept_failing;
  std::string_view other;
  // The buttons.
  std::string_view download;
  std::string_view close;
};

// The runtime's texts name it as Microsoft does and end with its address; the others say what
// to do about the folder or the error they name.
ProblemWords words(core::Language language) {
  switch (language) {
    case core::Language::Ru:
      return {
          "Для окна KOVRA нужна среда Microsoft Edge WebView2 Runtime, а на этом компьютере она "
          "не установлена.\n\nСкачайте WebView2 Runtime у Microsoft, установите её и запустите "
          "KOVRA снова:",
          "KOVRA не может открыть окно: установка программы повреждена или неполна (не работает "
          "её загрузчик WebView2).\n\nУстановите KOVRA заново. Если это не поможет, установите "
          "Microsoft Edge WebView2 Runtime:",
          "KOVRA не может открыть окно: Windows не даёт записывать в папку, где окно хранит свои "
          "данные:\n\n{}\n\nПроверьте, что папка не только для чтения и что антивирус разрешает "
          "KOVRA запись в неё, затем запустите KOVRA снова.",
          "KOVRA не может открыть окно: папку, где окно хранит свои данные, уже использует другая "
          "программа с другими настройками:\n\n{}\n\nЗакройте все окна KOVRA (если KOVRA осталась "
          "в диспетчере задач, завершите её) или перезагрузите компьютер, затем запустите KOVRA "
          "снова.",
          "KOVRA не может открыть окно: диск заполнен. Окно хранит свои данные в папке:\n\n{}\n\n"
          "Освободите место на этом диске и запустите KOVRA снова.",
          "KOVRA не может открыть окно: Windows сообщает, что диск заполнен. Окно хранит свои "
          "данные в папке:\n\n{}\n\nЛибо на этом диске не осталось места, либо WebView2 хранит "
          "слишком много старых версий своей среды (он удаляет их, только когда ими больше не "
          "пользуется ни одна программа).\n\nОсвободите место на этом диске и перезагрузите "
          "компьютер (тогда WebView2 удалит старые версии), затем запустите KOVRA снова.",
          "KOVRA закрыла своё окно: страница в нём раз за разом падала (процессы WebView2 "
          "завершались снова и снова).\n\nЗапустите KOVRA снова. Если это повторится, "
          "перезагрузите компьютер и проверьте, что антивирус не блокирует процессы Microsoft "
          "Edge WebView2 (msedgewebview2.exe); если не поможет, сообщите об этом поддержке "
          "сообщества.",
          "KOVRA не может открыть окно (ошибка {}).\n\nЗапустите KOVRA снова. Если ошибка "
          "повторяется, перезагрузите компьютер и сообщите эту ошибку поддержке сообщества.",
          "Открыть страницу загрузки",
          "Закрыть"};
    case core::Language::Uk:
      return {
          "Для вікна KOVRA потрібне середовище Microsoft Edge WebView2 Runtime, але на цьому "
          "комп'ютері його не встановлено.\n\nЗавантажте WebView2 Runtime від Microsoft, "
          "встановіть його та запустіть KOVRA знову:",
          "KOVRA не може відкрити вікно: встановлення програми пошкоджене або неповне (не працює "
          "її завантажувач WebView2).\n\nВстановіть KOVRA заново. Якщо це не допоможе, "
          "встановіть Microsoft Edge WebView2 Runtime:",
          "KOVRA не може відкрити вікно: Windows не дозволяє записувати в папку, де вікно "
          "зберігає свої дані:\n\n{}\n\nПереконайтеся, що папка не лише для читання і що "
          "антивірус дозволяє KOVRA записувати в неї, потім запустіть KOVRA знову.",
          "KOVRA не може відкрити вікно: папку, де вікно зберігає свої дані, вже використовує "
          "інша програма з іншими налаштуваннями:\n\n{}\n\nЗакрийте всі вікна KOVRA (якщо KOVRA "
          "лишилася в диспетчері завдань, завершіть її) або перезавантажте комп'ютер, потім "
          "запустіть KOVRA знову.",
          "KOVRA не може відкрити вікно: диск заповнений. Вікно зберігає свої дані в папці:\n\n"
          "{}\n\nЗвільніть місце на цьому диску та запустіть KOVRA знову.",
          "KOVRA не може відкрити вікно: Windows повідомляє, що диск заповнений. Вікно зберігає "
          "свої дані в папці:\n\n{}\n\nАбо на цьому диску не лишилося місця, або WebView2 "
          "зберігає забагато старих версій свого середовища (він видаляє їх, лише коли ними "
          "більше не користується жодна програма).\n\nЗвільніть місце на цьому диску та "
          "перезавантажте комп'ютер (тоді WebView2 видалить старі версії), потім запустіть KOVRA "
          "знову.",
          "KOVRA закрила своє вікно: сторінка в ньому раз у раз збоїла (процеси WebView2 "
          "завершувалися знову і знову).\n\nЗапустіть KOVRA знову. Якщо це повториться, "
          "перезавантажте комп'ютер і перевірте, що антивірус не блокує процеси Microsoft Edge "
          "WebView2 (msedgewebview2.exe); якщо не допоможе, повідомте про це підтримку "
          "спільноти.",
          "KOVRA не може відкрити вікно (помилка {}).\n\nЗапустіть KOVRA знову. Якщо помилка "
          "повторюється, перезавантажте комп'ютер і повідомте цю помилку підтримці спільноти.",
          "Відкрити сторінку завантаження",
          "Закрити"};
    case core::Language::Pl:
      return {
          "Do wyświetlenia okna KOVRA potrzebuje środowiska Microsoft Edge WebView2 Runtime, "
          "które nie jest zainstalowane na tym komputerze.\n\nPobierz WebView2 Runtime od "
          "firmy Microsoft, zainstaluj je i uruchom KOVRA ponownie:",
          "KOVRA nie może otworzyć okna: instalacja programu jest uszkodzona lub niepełna (jego "
          "moduł ładujący WebView2 nie działa).\n\nZainstaluj KOVRA ponownie. Jeśli to nie "
          "pomoże, zainstaluj Microsoft Edge WebView2 Runtime:",
          "KOVRA nie może otworzyć okna: Windows nie pozwala na zapis w folderze, w którym okno "
          "przechowuje swoje dane:\n\n{}\n\nSprawdź, czy folder nie jest tylko do odczytu i czy "
          "program antywirusowy pozwala KOVRA na zapis w nim, a następnie uruchom KOVRA ponownie.",
          "KOVRA nie może otworzyć okna: folder, w którym okno przechowuje swoje dane, jest już "
          "używany przez inny program z innymi ustawieniami:\n\n{}\n\nZamknij wszystkie okna "
          "KOVRA (jeśli KOVRA wciąż jest w Menedżerze zadań, zakończ ją) lub uruchom komputer "
          "ponownie, a następnie uruchom KOVRA ponownie.",
          "KOVRA nie może otworzyć okna: dysk jest pełny. Okno przechowuje swoje dane w "
          "folderze:\n\n{}\n\nZwolnij miejsce na tym dysku i uruchom KOVRA ponownie.",
          "KOVRA nie może otworzyć okna: Windows zgłasza, że dysk jest pełny. Okno przechowuje "
          "swoje dane w folderze:\n\n{}\n\nAlbo na tym dysku nie ma już miejsca, albo WebView2 "
          "przechowuje zbyt wiele starych wersji swojego środowiska (usuwa je dopiero wtedy, gdy "
          "żaden program już ich nie używa).\n\nZwolnij miejsce na tym dysku i uruchom ponownie "
          "komputer (wtedy WebView2 usunie stare wersje), a następnie uruchom KOVRA ponownie.",
          "KOVRA zamknęła swoje okno: strona w nim raz po raz przestawała działać (procesy "
          "WebView2 kończyły się raz za razem).\n\nUruchom KOVRA ponownie. Jeśli to się "
          "powtórzy, uruchom ponownie komputer i sprawdź, czy program antywirusowy nie blokuje "
          "procesów Microsoft Edge WebView2 (msedgewebview2.exe); jeśli to nie pomoże, zgłoś to "
          "pomocy technicznej społeczności.",
          "KOVRA nie może otworzyć okna (błąd {}).\n\nUruchom KOVRA ponownie. Jeśli błąd się "
          "powtarza, uruchom ponownie komputer i zgłoś ten błąd pomocy technicznej "
          "społeczności.",
          "Otwórz stronę pobierania",
          "Zamknij"};
    case core::Language::Cs:
      return {
          "KOVRA potřebuje ke svému oknu prostředí Microsoft Edge WebView2 Runtime, které na "
          "tomto počítači není nainstalováno.\n\nStáhněte si WebView2 Runtime od společnosti "
          "Microsoft, nainstalujte jej a spusťte KOVRA znovu:",
          "KOVRA nemůže otevřít okno: instalace programu je poškozená nebo neúplná (jeho "
          "zavaděč WebView2 nefunguje).\n\nNainstalujte KOVRA znovu. Pokud to nepomůže, "
          "nainstalujte Microsoft Edge WebView2 Runtime:",
          "KOVRA nemůže otevřít okno: Windows nedovolí zapisovat do složky, ve které okno "
          "uchovává svá data:\n\n{}\n\nZkontrolujte, že složka není jen pro čtení a že antivirus "
          "dovoluje KOVRA do ní zapisovat, a spusťte KOVRA znovu.",
          "KOVRA nemůže otevřít okno: složku, ve které okno uchovává svá data, už používá jiný "
          "program s jiným nastavením:\n\n{}\n\nZavřete všechna okna KOVRA (pokud KOVRA zůstala "
          "ve Správci úloh, ukončete ji) nebo restartujte počítač, a spusťte KOVRA znovu.",
          "KOVRA nemůže otevřít okno: disk je plný. Okno uchovává svá data ve složce:\n\n{}\n\n"
          "Uvolněte místo na tomto disku a spusťte KOVRA znovu.",
          "KOVRA nemůže otevřít okno: Windows hlásí, že disk je plný. Okno uchovává svá data ve "
          "složce:\n\n{}\n\nBuď na tomto disku už není místo, nebo WebView2 uchovává příliš "
          "mnoho starých verzí svého prostředí (odstraní je, až když je už žádný program "
          "nepoužívá).\n\nUvolněte místo na tomto disku a restartujte počítač (WebView2 pak "
          "staré verze odstraní), a spusťte KOVRA znovu.",
          "KOVRA zavřela své okno: stránka v něm opakovaně selhávala (procesy WebView2 se znovu "
          "a znovu ukončovaly).\n\nSpusťte KOVRA znovu. Pokud se to zopakuje, restartujte "
          "počítač a zkontrolujte, že antivirus neblokuje procesy Microsoft Edge WebView2 "
          "(msedgewebview2.exe); pokud to nepomůže, nahlaste to podpoře komunity.",
          "KOVRA nemůže otevřít okno (chyba {}).\n\nSpusťte KOVRA znovu. Pokud se chyba opakuje, "
          "restartujte počítač a nahlaste tuto chybu podpoře komunity.",
          "Otevřít stránku ke stažení",
          "Zavřít"};
    case core::Language::De:
      return {
          "KOVRA braucht für sein Fenster die Microsoft Edge WebView2 Runtime, die auf diesem "
          "Computer nicht installiert ist.\n\nLaden Sie die WebView2 Runtime von Microsoft "
          "herunter, installieren Sie sie und starten Sie KOVRA erneut:",
          "KOVRA kann sein Fenster nicht öffnen: Die Installation des Programms ist beschädigt "
          "oder unvollständig (sein WebView2-Lader funktioniert nicht).\n\nInstallieren Sie "
          "KOVRA erneut. Hilft das nicht, installieren Sie die Microsoft Edge WebView2 Runtime:",
          "KOVRA kann sein Fenster nicht öffnen: Windows lässt es nicht in den Ordner schreiben, "
          "in dem das Fenster seine Daten ablegt:\n\n{}\n\nPrüfen Sie, dass der Ordner nicht "
          "schreibgeschützt ist und Ihr Virenschutz KOVRA dort schreiben lässt, und starten Sie "
          "KOVRA erneut.",
          "KOVRA kann sein Fenster nicht öffnen: Ein anderes Programm verwendet den Ordner, in "
          "dem das Fenster seine Daten ablegt, mit anderen Einstellungen:\n\n{}\n\nSchließen Sie "
          "alle Fenster von KOVRA (beenden Sie KOVRA im Task-Manager, falls es dort noch läuft) "
          "oder starten Sie den Computer neu, und starten Sie KOVRA dann erneut.",
          "KOVRA kann sein Fenster nicht öffnen: Der Datenträger ist voll. Das Fenster legt "
          "seine Daten in diesem Ordner ab:\n\n{}\n\nSchaffen Sie Platz auf diesem Datenträger "
          "und starten Sie KOVRA erneut.",
          "KOVRA kann sein Fenster nicht öffnen: Windows meldet, dass der Datenträger voll ist. "
          "Das Fenster legt seine Daten in diesem Ordner ab:\n\n{}\n\nEntweder ist auf diesem "
          "Datenträger kein Platz mehr, oder WebView2 hält zu viele alte Versionen seiner Runtime "
          "vor (es entfernt sie erst, wenn kein Programm sie mehr verwendet).\n\nSchaffen Sie "
          "Platz auf diesem Datenträger und starten Sie den Computer neu (dann entfernt WebView2 "
          "die alten Versionen), und starten Sie KOVRA dann erneut.",
          "KOVRA hat sein Fenster geschlossen: Die Seite darin ist immer wieder ausgefallen (die "
          "Prozesse von WebView2 wurden wiederholt beendet).\n\nStarten Sie KOVRA erneut. "
          "Passiert es wieder, starten Sie den Computer neu und prüfen Sie, dass Ihr Virenschutz "
          "die Prozesse der Microsoft Edge WebView2 (msedgewebview2.exe) nicht blockiert; hilft "
          "das nicht, melden Sie es dem Support der Community.",
          "KOVRA kann sein Fenster nicht öffnen (Fehler {}).\n\nStarten Sie KOVRA erneut. Tritt "
          "der Fehler wieder auf, starten Sie den Computer neu und melden Sie diesen Fehler dem "
          "Support der Community.",
          "Downloadseite öffnen",
          "Schließen"};
    case core::Language::En:
      break;
  }
  return {
      "KOVRA needs the Microsoft Edge WebView2 Runtime for its window, and it is not "
      "installed on this computer.\n\nDownload the WebView2 Runtime from Microsoft, install "
      "it and start KOVRA again:",
      "KOVRA cannot open its window: the program's installation is damaged or incomplete "
      "(its WebView2 loader does not work).\n\nInstall KOVRA again. If that does not help, "
      "install the Microsoft Edge WebView2 Runtime:",
      "KOVRA cannot open its window: Windows does not let it write to the folder where the "
      "window keeps its data:\n\n{}\n\nMake sure the folder is not read-only and that your "
      "antivirus lets KOVRA write to it, then start KOVRA again.",
      "KOVRA cannot open its window: another program is using the folder where the window "
      "keeps its data, with other settings:\n\n{}\n\nClose every window of KOVRA (end KOVRA in "
      "the Task Manager if it is still there) or restart the computer, then start KOVRA again.",
      "KOVRA cannot open its window: the disk is full. The window keeps its data in the "
      "folder:\n\n{}\n\nFree some space on this disk, then start KOVRA again.",
      "KOVRA cannot open its window: Windows says that the disk is full. The window keeps its "
      "data in the folder:\n\n{}\n\nEither that disk has no room left, or WebView2 keeps too "
      "many old versions of its runtime (it removes them only once no program uses them any "
      "more).\n\nFree some space on this disk and restart the computer (which lets WebView2 "
      "remove its old versions), then start KOVRA again.",
      "KOVRA closed its window: the page in it kept failing (the processes of WebView2 ended "
      "again and again).\n\nStart KOVRA again. If it happens again, restart the computer and "
      "make sure that your antivirus does not block the processes of the Microsoft Edge WebView2 "
      "(msedgewebview2.exe); if that does not help, tell the community's support.",
      "KOVRA cannot open its window (error {}).\n\nStart KOVRA again. If the error comes back, "
      "restart the computer and tell the community's support this error.",
      "Open the download page",
      "Close"};
}

// ERROR_DISK_FULL has its own box.
bool is_disk_full(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) || result == STG_E_MEDIUMFULL;
}

std::optional<std::wstring> test_variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD size = ::GetEnvironmentVariableW(name, value, MAX_PATH);
  if (size == 0 || size >= MAX_PATH)
    return std::nullopt;
  return std::wstring(value, size);
}

std::optional<std::chrono::milliseconds> test_limit() {
  const auto text = test_variable(kMessageBoxLimitVariable);
  if (!text)
    return std::nullopt;
  const std::string digits = platform::to_utf8(*text);
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size() || count < 0)
    return std::nullopt;
  return std::chrono::milliseconds(count);
}

constexpr int kDownloadButton = 100;

// The box while it is open, for a second start to bring forward.
std::atomic<HWND> open_box{nullptr};

// Through the shell, as a link the player clicked: the one fixed address, never a text from
// elsewhere.
void open_download_page(HWND box) {
  if (auto file = test_variable(kOpenedAddressFileVariable)) {
    std::ofstream out(std::filesystem::path(*file), std::ios::binary | std::ios::app);
    out << kWebView2RuntimeAddress << '\n';
    return;
  }
  const std::wstring address = platform::to_utf16(kWebView2RuntimeAddress);
  platform::without_own_variables(
      [&] { ::ShellExecuteW(box, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL); });
}

HRESULT CALLBACK box_event(HWND box, UINT event, WPARAM wparam, LPARAM, LONG_PTR) {
  switch (event) {
    case TDN_CREATED:
      open_box.store(box);
      ::SetForegroundWindow(box);
      break;
    case TDN_DESTROYED:
      open_box.store(nullptr);
      break;
    case TDN_BUTTON_CLICKED:
      if (wparam == kDownloadButton) {
        open_download_page(box);
        // The box stays, with the address to type where no browser opened.
        return S_FALSE;
      }
      break;
    default:
      break;
  }
  return S_OK;
}

void show_box(const MessageBoxText& box) {
  const std::wstring caption = platform::to_utf16(box.caption);
  const std::wstring text = platform::to_utf16(box.text);
  const std::wstring download = platform::to_utf16(box.download);
  const std::wstring close = platform::to_utf16(box.close);
  std::vector<TASKDIALOG_BUTTON> buttons;
  if (!download.empty())
    buttons.push_back({.nButtonID = kDownloadButton, .pszButtonText = download.c_str()});
  buttons.push_back({.nButtonID = IDCLOSE, .pszButtonText = close.c_str()});
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  // Escape and the title bar's button close it too.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = buttons.front().nButtonID;
  config.pfCallback = &box_event;
  (void)::TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

// The box on its own thread, and the event it sets when it has closed.
struct ShownBox {
  explicit ShownBox(MessageBoxText shown)
      : box(std::move(shown)), closed(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  void run() const {
    // The shell may open the address through COM objects of its extensions.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    show_box(box);
    if (SUCCEEDED(com))
      ::CoUninitialize();
    ::SetEvent(closed.get());
  }

  MessageBoxText box;
  platform::Handle closed;
};

// Handles this thread's messages until the box has closed, or the bound has passed.
void wait_for_box(HANDLE closed, std::optional<std::chrono::milliseconds> bound) {
  const auto end = bound ? std::optional(std::chrono::steady_clock::now() + *bound) : std::nullopt;
  for (;;) {
    const DWORD timeout = end ? platform::wait_bound(std::chrono::ceil<std::chrono::milliseconds>(
                                    *end - std::chrono::steady_clock::now()))
                              : INFINITE;
    if (::MsgWaitForMultipleObjectsEx(1, &closed, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
        WAIT_OBJECT_0 + 1)
      return;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      // A quit the window's loop left behind was for that loop, which has ended.
      if (message.message == WM_QUIT)
        continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

}  // namespace

StartFailure web_view_start_failure(const WebHostFailure& failure) {
  // Whatever its last failure was, the window had been open.
  if (failure.stage == WebHostStage::Running)
    return {.problem = StartProblem::PageKeptFailing, .folder = {}, .error = {}};
  const HRESULT result = failure.result;
  // The runtime's loader answers "file not found" where no runtime is installed: one removed
  // since the check.
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return {.problem = StartProblem::NoRuntime, .folder = {}, .error = {}};
  if (result == E_ACCESSDENIED)
    return {.problem = StartProblem::FolderNotWritable, .folder = failure.folder, .error = {}};
  // What WebView2 answers where a browser process of another program holds the profile.
  if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE))
    return {.problem = StartProblem::ProfileInUse, .folder = failure.folder, .error = {}};
  if (result == HRESULT_FROM_WIN32(ERROR_DISK_FULL))
    return {.problem = StartProblem::DiskFullOrKeptRuntimes, .folder = failure.folder, .error = {}};
  if (is_disk_full(result))
    return {.problem = StartProblem::DiskFull, .folder = failure.folder, .error = {}};
  return {.problem = StartProblem::Other,
          .folder = {},
          .error = fmt::format("0x{:08X}", static_cast<std::uint32_t>(result))};
}

MessageBoxText start_problem_box(const StartFailure& failure, core::Language language) {
  const ProblemWords w = words(language);
  const std::string folder = platform::path_text(failure.folder);
  std::string text;
  // The two boxes that name the runtime's address also open it.
  std::string download;
  switch (failure.problem) {
    case StartProblem::NoRuntime:
      text = fmt::format("{}\n{}", w.no_runtime, kWebView2RuntimeAddress);
      download = w.download;
      break;
    case StartProblem::BrokenInstall:
      text = fmt::format("{}\n{}", w.broken_install, kWebView2RuntimeAddress);
      download = w.download;
      break;
    case StartProblem::FolderNotWritable:
      text = fmt::format(fmt::runtime(w.not_writable), folder);
      break;
    case StartProblem::ProfileInUse:
      text = fmt::format(fmt::runtime(w.in_use), folder);
      break;
    case StartProblem::DiskFull:
      text = fmt::format(fmt::runtime(w.disk_full), folder);
      break;
    case StartProblem::DiskFullOrKeptRuntimes:
      text = fmt::format(fmt::runtime(w.disk_full_or_kept_runtimes), folder);
      break;
    case StartProblem::PageKeptFailing:
      text = std::string(w.page_kept_failing);
      break;
    case StartProblem::Other:
      text = fmt::format(fmt::runtime(w.other), failure.error);
      break;
  }
  return {.caption = "KOVRA",
          .text = std::move(text),
          .download = std::move(download),
          .close = std::string(w.close)};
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

std::string message_box_file_text(const MessageBoxText& box) {
  std::string file = fmt::format("{}\n{}", box.caption, box.text);
  if (!box.download.empty())
    file += fmt::format("\n[{}] {}", box.download, kWebView2RuntimeAddress);
  return file + fmt::format("\n[{}]", box.close);
}

bool someone_can_answer() {
  USEROBJECTFLAGS flags{};
  if (::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  nullptr) == FALSE ||
      (flags.dwFlags & WSF_VISIBLE) == 0)
    return false;
  HDESK input = ::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (input == nullptr)
    return false;
  ::CloseDesktop(input);
  return true;
}

void show_start_problem(const MessageBoxText& box, std::chrono::milliseconds limit) {
  if (auto file = test_variable(kMessageBoxFileVariable)) {
    std::ofstream(std::filesystem::path(*file), std::ios::binary) << message_box_file_text(box);
    return;
  }
  const std::optional<std::chrono::milliseconds> bound =
      someone_can_answer() ? std::nullopt : std::optional(test_limit().value_or(limit));
  // The box runs on a thread of its own, so that this thread goes on handling its messages (a
  // second start's hand-over comes as one) and the wait has an end where nobody can answer: there
  // the box never closes. The thread is left behind then; the process ends with it.
  auto shown = std::make_shared<ShownBox>(box);
  if (!shown->closed) {
    // Without its event the box is still told, on this thread, which its dialog's loop keeps
    // handling messages: only the bound is lost.
    show_box(box);
    return;
  }
  platform::start_detached_thread([shown] { shown->run(); });
  wait_for_box(shown->closed.get(), bound);
}

void bring_start_problem_forward() {
  // The box cannot be minimised: in front is all it needs.
  if (HWND box = open_box.load(); box != nullptr)
    ::SetForegroundWindow(box);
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
