/*
 * Turns a failure of the launcher's web view into a text in the player's language and shows it in
 * a task dialog. web_view_start_failure classifies the failure, start_problem_box joins that class
 * with one language's words, and show_start_problem runs the dialog on a second thread while the
 * calling thread goes on handling its messages. The two threads share a ShownBox, owned by both,
 * and the box's window handle, kept in an atomic. Environment variables can send the box's text,
 * or the address it would open, to a file instead. Choosing the language and writing a log line
 * are separate steps for the caller.
 */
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

// One language's texts, filled by position from the lists in words(). All sixteen members have the
// same type, so two swapped texts still compile and show the wrong words, and a text left out
// shifts the later ones and leaves `close` empty. The views stay valid because they point at
// string literals, which live as long as the program.
struct ProblemWords {
  // The whole text where no runtime is installed; its address follows.
  std::string_view no_runtime;
  // How a box about the making of the window opens: as the program starts, and where the window
  // had been open and could not be made again. A cause follows after ": ", or else `other`.
  std::string_view cannot_open;
  // Takes the place of `cannot_open` before the same causes, so it must read on into ": " or "
  // (error" and ends without a full stop.
  std::string_view not_made_again;
  // The causes. Those of the runtime end where its address follows; the others have "{}" where
  // the folder goes.
  std::string_view runtime_gone;
  // Has no "{}", although it goes through the same formatting with the folder as the texts below:
  // fmt ignores an argument that no placeholder uses.
  std::string_view broken_install;
  // This text and the next three take the folder at one "{}". A second plain "{}" would find no
  // argument, and fmt would throw while the box is being built, since these texts are not checked
  // at compile time.
  std::string_view not_writable;
  std::string_view in_use;
  std::string_view disk_full;
  std::string_view disk_full_or_kept_runtimes;
  // Right after the opening, with "{}" where the error goes.
  std::string_view other;
  // A page that failed again and again: how, then what to do.
  std::string_view processes_kept_ending;
  std::string_view page_kept_hanging;
  std::string_view ended_or_hung;
  // Follows each of the three texts above after an empty line, so it has to make sense after all
  // of them.
  std::string_view kept_failing_advice;
  // The buttons.
  std::string_view download;
  // Goes into each box, unlike `download`, which start_problem_box copies only for the problems
  // whose text ends with the runtime's address.
  std::string_view close;
};

// The runtime's texts name it as Microsoft does and end with its address; the others say what
// to do about the folder or the error they name.
ProblemWords words(core::Language language) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point at a
  // language added without its texts.
  switch (language) {
    case core::Language::Ru:
      return {
          "Для окна KOVRA нужна среда Microsoft Edge WebView2 Runtime, а на этом компьютере она "
          "не установлена.\n\nСкачайте WebView2 Runtime у Microsoft, установите её и запустите "
          "KOVRA снова:",
          "KOVRA не может открыть окно",
          "KOVRA закрыла своё окно, которое перестало работать и которое не удалось создать "
          "заново",
          "среда Microsoft Edge WebView2 Runtime больше не установлена на этом компьютере.\n\n"
          "Скачайте WebView2 Runtime у Microsoft, установите её и запустите KOVRA снова:",
          "установка программы повреждена или неполна (не работает её загрузчик WebView2).\n\n"
          "Установите KOVRA заново. Если это не поможет, установите Microsoft Edge WebView2 "
          "Runtime:",
          "Windows не даёт записывать в папку, где окно хранит свои данные:\n\n{}\n\nПроверьте, "
          "что папка не только для чтения и что антивирус разрешает KOVRA запись в неё, затем "
          "запустите KOVRA снова.",
          "папку, где окно хранит свои данные, уже использует другая программа с другими "
          "настройками:\n\n{}\n\nЗакройте все окна KOVRA (если KOVRA осталась в диспетчере "
          "задач, завершите её) или перезагрузите компьютер, затем запустите KOVRA снова.",
          "диск заполнен. Окно хранит свои данные в папке:\n\n{}\n\nОсвободите место на этом "
          "диске и запустите KOVRA снова.",
          "Windows сообщает, что диск заполнен. Окно хранит свои данные в папке:\n\n{}\n\nЛибо "
          "на этом диске не осталось места, либо WebView2 хранит слишком много старых версий "
          "своей среды (он удаляет их, только когда ими больше не пользуется ни одна "
          "программа).\n\nОсвободите место на этом диске и перезагрузите компьютер (тогда "
          "WebView2 удалит старые версии), затем запустите KOVRA снова.",
          " (ошибка {}).\n\nЗапустите KOVRA снова. Если ошибка повторяется, перезагрузите "
          "компьютер и сообщите эту ошибку поддержке сообщества.",
          "KOVRA закрыла своё окно: страница в нём раз за разом падала (процессы WebView2 "
          "завершались снова и снова).",
          "KOVRA закрыла своё окно: страница в нём раз за разом переставала отвечать, и ни её "
          "повторная загрузка, ни новый запуск WebView2 не помогли.",
          "KOVRA закрыла своё окно: страница в нём раз за разом падала (каждый раз либо "
          "завершался процесс WebView2, либо страница переставала отвечать и не "
          "восстанавливалась).",
          "Запустите KOVRA снова. Если это повторится, перезагрузите компьютер и проверьте, что "
          "антивирус не блокирует процессы Microsoft Edge WebView2 (msedgewebview2.exe); если не "
          "поможет, сообщите об этом поддержке сообщества.",
          "Открыть страницу загрузки",
          "Закрыть"};
    case core::Language::Uk:
      return {
          "Для вікна KOVRA потрібне середовище Microsoft Edge WebView2 Runtime, але на цьому "
          "комп'ютері його не встановлено.\n\nЗавантажте WebView2 Runtime від Microsoft, "
          "встановіть його та запустіть KOVRA знову:",
          "KOVRA не може відкрити вікно",
          "KOVRA закрила своє вікно, яке перестало працювати і яке не вдалося створити заново",
          "середовище Microsoft Edge WebView2 Runtime більше не встановлене на цьому "
          "комп'ютері.\n\nЗавантажте WebView2 Runtime від Microsoft, встановіть його та "
          "запустіть KOVRA знову:",
          "встановлення програми пошкоджене або неповне (не працює її завантажувач WebView2).\n\n"
          "Встановіть KOVRA заново. Якщо це не допоможе, встановіть Microsoft Edge WebView2 "
          "Runtime:",
          "Windows не дозволяє записувати в папку, де вікно зберігає свої дані:\n\n{}\n\n"
          "Переконайтеся, що папка не лише для читання і що антивірус дозволяє KOVRA записувати "
          "в неї, потім запустіть KOVRA знову.",
          "папку, де вікно зберігає свої дані, вже використовує інша програма з іншими "
          "налаштуваннями:\n\n{}\n\nЗакрийте всі вікна KOVRA (якщо KOVRA лишилася в диспетчері "
          "завдань, завершіть її) або перезавантажте комп'ютер, потім запустіть KOVRA знову.",
          "диск заповнений. Вікно зберігає свої дані в папці:\n\n{}\n\nЗвільніть місце на цьому "
          "диску та запустіть KOVRA знову.",
          "Windows повідомляє, що диск заповнений. Вікно зберігає свої дані в папці:\n\n{}\n\n"
          "Або на цьому диску не лишилося місця, або WebView2 зберігає забагато старих версій "
          "свого середовища (він видаляє їх, лише коли ними більше не користується жодна "
          "програма).\n\nЗвільніть місце на цьому диску та перезавантажте комп'ютер (тоді "
          "WebView2 видалить старі версії), потім запустіть KOVRA знову.",
          " (помилка {}).\n\nЗапустіть KOVRA знову. Якщо помилка повторюється, перезавантажте "
          "комп'ютер і повідомте цю помилку підтримці спільноти.",
          "KOVRA закрила своє вікно: сторінка в ньому раз у раз збоїла (процеси WebView2 "
          "завершувалися знову і знову).",
          "KOVRA закрила своє вікно: сторінка в ньому раз у раз переставала відповідати, і ні її "
          "повторне завантаження, ні новий запуск WebView2 не допомогли.",
          "KOVRA закрила своє вікно: сторінка в ньому раз у раз збоїла (щоразу або завершувався "
          "процес WebView2, або сторінка переставала відповідати й не відновлювалася).",
          "Запустіть KOVRA знову. Якщо це повториться, перезавантажте комп'ютер і перевірте, що "
          "антивірус не блокує процеси Microsoft Edge WebView2 (msedgewebview2.exe); якщо не "
          "допоможе, повідомте про це підтримку спільноти.",
          "Відкрити сторінку завантаження",
          "Закрити"};
    case core::Language::Pl:
      return {
          "Do wyświetlenia okna KOVRA potrzebuje środowiska Microsoft Edge WebView2 Runtime, "
          "które nie jest zainstalowane na tym komputerze.\n\nPobierz WebView2 Runtime od "
          "firmy Microsoft, zainstaluj je i uruchom KOVRA ponownie:",
          "KOVRA nie może otworzyć okna",
          "KOVRA zamknęła swoje okno, które przestało działać i którego nie udało się utworzyć "
          "ponownie",
          "środowisko Microsoft Edge WebView2 Runtime nie jest już zainstalowane na tym "
          "komputerze.\n\nPobierz WebView2 Runtime od firmy Microsoft, zainstaluj je i uruchom "
          "KOVRA ponownie:",
          "instalacja programu jest uszkodzona lub niepełna (jego moduł ładujący WebView2 nie "
          "działa).\n\nZainstaluj KOVRA ponownie. Jeśli to nie pomoże, zainstaluj Microsoft Edge "
          "WebView2 Runtime:",
          "Windows nie pozwala na zapis w folderze, w którym okno przechowuje swoje dane:\n\n{}"
          "\n\nSprawdź, czy folder nie jest tylko do odczytu i czy program antywirusowy pozwala "
          "KOVRA na zapis w nim, a następnie uruchom KOVRA ponownie.",
          "folder, w którym okno przechowuje swoje dane, jest już używany przez inny program z "
          "innymi ustawieniami:\n\n{}\n\nZamknij wszystkie okna KOVRA (jeśli KOVRA wciąż jest w "
          "Menedżerze zadań, zakończ ją) lub uruchom komputer ponownie, a następnie uruchom "
          "KOVRA ponownie.",
          "dysk jest pełny. Okno przechowuje swoje dane w folderze:\n\n{}\n\nZwolnij miejsce na "
          "tym dysku i uruchom KOVRA ponownie.",
          "Windows zgłasza, że dysk jest pełny. Okno przechowuje swoje dane w folderze:\n\n{}\n\n"
          "Albo na tym dysku nie ma już miejsca, albo WebView2 przechowuje zbyt wiele starych "
          "wersji swojego środowiska (usuwa je dopiero wtedy, gdy żaden program już ich nie "
          "używa).\n\nZwolnij miejsce na tym dysku i uruchom ponownie komputer (wtedy WebView2 "
          "usunie stare wersje), a następnie uruchom KOVRA ponownie.",
          " (błąd {}).\n\nUruchom KOVRA ponownie. Jeśli błąd się powtarza, uruchom ponownie "
          "komputer i zgłoś ten błąd pomocy technicznej społeczności.",
          "KOVRA zamknęła swoje okno: strona w nim raz po raz przestawała działać (procesy "
          "WebView2 kończyły się raz za razem).",
          "KOVRA zamknęła swoje okno: strona w nim raz po raz przestawała odpowiadać i nie "
          "pomogło ani jej ponowne załadowanie, ani ponowne uruchomienie WebView2.",
          "KOVRA zamknęła swoje okno: strona w nim raz po raz przestawała działać (za każdym "
          "razem albo kończył się proces WebView2, albo strona przestawała odpowiadać i już nie "
          "wracała do działania).",
          "Uruchom KOVRA ponownie. Jeśli to się powtórzy, uruchom ponownie komputer i sprawdź, "
          "czy program antywirusowy nie blokuje procesów Microsoft Edge WebView2 "
          "(msedgewebview2.exe); jeśli to nie pomoże, zgłoś to pomocy technicznej społeczności.",
          "Otwórz stronę pobierania",
          "Zamknij"};
    case core::Language::Cs:
      return {
          "KOVRA potřebuje ke svému oknu prostředí Microsoft Edge WebView2 Runtime, které na "
          "tomto počítači není nainstalováno.\n\nStáhněte si WebView2 Runtime od společnosti "
          "Microsoft, nainstalujte jej a spusťte KOVRA znovu:",
          "KOVRA nemůže otevřít okno",
          "KOVRA zavřela své okno, které přestalo fungovat a které se nepodařilo vytvořit znovu",
          "prostředí Microsoft Edge WebView2 Runtime už na tomto počítači není nainstalováno.\n\n"
          "Stáhněte si WebView2 Runtime od společnosti Microsoft, nainstalujte jej a spusťte "
          "KOVRA znovu:",
          "instalace programu je poškozená nebo neúplná (jeho zavaděč WebView2 nefunguje).\n\n"
          "Nainstalujte KOVRA znovu. Pokud to nepomůže, nainstalujte Microsoft Edge WebView2 "
          "Runtime:",
          "Windows nedovolí zapisovat do složky, ve které okno uchovává svá data:\n\n{}\n\n"
          "Zkontrolujte, že složka není jen pro čtení a že antivirus dovoluje KOVRA do ní "
          "zapisovat, a spusťte KOVRA znovu.",
          "složku, ve které okno uchovává svá data, už používá jiný program s jiným nastavením:"
          "\n\n{}\n\nZavřete všechna okna KOVRA (pokud KOVRA zůstala ve Správci úloh, ukončete "
          "ji) nebo restartujte počítač, a spusťte KOVRA znovu.",
          "disk je plný. Okno uchovává svá data ve složce:\n\n{}\n\nUvolněte místo na tomto disku "
          "a spusťte KOVRA znovu.",
          "Windows hlásí, že disk je plný. Okno uchovává svá data ve složce:\n\n{}\n\nBuď na "
          "tomto disku už není místo, nebo WebView2 uchovává příliš mnoho starých verzí svého "
          "prostředí (odstraní je, až když je už žádný program nepoužívá).\n\nUvolněte místo na "
          "tomto disku a restartujte počítač (WebView2 pak staré verze odstraní), a spusťte "
          "KOVRA znovu.",
          " (chyba {}).\n\nSpusťte KOVRA znovu. Pokud se chyba opakuje, restartujte počítač a "
          "nahlaste tuto chybu podpoře komunity.",
          "KOVRA zavřela své okno: stránka v něm opakovaně selhávala (procesy WebView2 se znovu "
          "a znovu ukončovaly).",
          "KOVRA zavřela své okno: stránka v něm opakovaně přestávala odpovídat a nepomohlo ani "
          "její nové načtení, ani nové spuštění WebView2.",
          "KOVRA zavřela své okno: stránka v něm opakovaně selhávala (pokaždé se buď ukončil "
          "proces WebView2, nebo stránka přestala odpovídat a už se nevzpamatovala).",
          "Spusťte KOVRA znovu. Pokud se to zopakuje, restartujte počítač a zkontrolujte, že "
          "antivirus neblokuje procesy Microsoft Edge WebView2 (msedgewebview2.exe); pokud to "
          "nepomůže, nahlaste to podpoře komunity.",
          "Otevřít stránku ke stažení",
          "Zavřít"};
    case core::Language::De:
      // The German causes begin with a capital because each is a full sentence after the colon. In
      // the other languages they go on in lower case, except where they begin with the name
      // Windows.
      return {
          "KOVRA braucht für sein Fenster die Microsoft Edge WebView2 Runtime, die auf diesem "
          "Computer nicht installiert ist.\n\nLaden Sie die WebView2 Runtime von Microsoft "
          "herunter, installieren Sie sie und starten Sie KOVRA erneut:",
          "KOVRA kann sein Fenster nicht öffnen",
          "KOVRA hat sein Fenster geschlossen, das nicht mehr funktionierte und sich nicht neu "
          "erstellen ließ",
          "Die Microsoft Edge WebView2 Runtime ist auf diesem Computer nicht mehr installiert.\n\n"
          "Laden Sie die WebView2 Runtime von Microsoft herunter, installieren Sie sie und "
          "starten Sie KOVRA erneut:",
          "Die Installation des Programms ist beschädigt oder unvollständig (sein WebView2-Lader "
          "funktioniert nicht).\n\nInstallieren Sie KOVRA erneut. Hilft das nicht, installieren "
          "Sie die Microsoft Edge WebView2 Runtime:",
          "Windows lässt es nicht in den Ordner schreiben, in dem das Fenster seine Daten "
          "ablegt:\n\n{}\n\nPrüfen Sie, dass der Ordner nicht schreibgeschützt ist und Ihr "
          "Virenschutz KOVRA dort schreiben lässt, und starten Sie KOVRA erneut.",
          "Ein anderes Programm verwendet den Ordner, in dem das Fenster seine Daten ablegt, mit "
          "anderen Einstellungen:\n\n{}\n\nSchließen Sie alle Fenster von KOVRA (beenden Sie "
          "KOVRA im Task-Manager, falls es dort noch läuft) oder starten Sie den Computer neu, "
          "und starten Sie KOVRA dann erneut.",
          "Der Datenträger ist voll. Das Fenster legt seine Daten in diesem Ordner ab:\n\n{}\n\n"
          "Schaffen Sie Platz auf diesem Datenträger und starten Sie KOVRA erneut.",
          "Windows meldet, dass der Datenträger voll ist. Das Fenster legt seine Daten in diesem "
          "Ordner ab:\n\n{}\n\nEntweder ist auf diesem Datenträger kein Platz mehr, oder WebView2 "
          "hält zu viele alte Versionen seiner Runtime vor (es entfernt sie erst, wenn kein "
          "Programm sie mehr verwendet).\n\nSchaffen Sie Platz auf diesem Datenträger und "
          "starten Sie den Computer neu (dann entfernt WebView2 die alten Versionen), und "
          "starten Sie KOVRA dann erneut.",
          " (Fehler {}).\n\nStarten Sie KOVRA erneut. Tritt der Fehler wieder auf, starten Sie "
          "den Computer neu und melden Sie diesen Fehler dem Support der Community.",
          "KOVRA hat sein Fenster geschlossen: Die Seite darin ist immer wieder ausgefallen (die "
          "Prozesse von WebView2 wurden wiederholt beendet).",
          "KOVRA hat sein Fenster geschlossen: Die Seite darin hat immer wieder nicht mehr "
          "reagiert, und weder ein erneutes Laden noch ein Neustart von WebView2 hat sie "
          "zurückgebracht.",
          "KOVRA hat sein Fenster geschlossen: Die Seite darin ist immer wieder ausgefallen "
          "(jedes Mal wurde entweder ein Prozess von WebView2 beendet, oder die Seite reagierte "
          "nicht mehr und kam nicht wieder).",
          "Starten Sie KOVRA erneut. Passiert es wieder, starten Sie den Computer neu und prüfen "
          "Sie, dass Ihr Virenschutz die Prozesse der Microsoft Edge WebView2 "
          "(msedgewebview2.exe) nicht blockiert; hilft das nicht, melden Sie es dem Support der "
          "Community.",
          "Downloadseite öffnen",
          "Schließen"};
    // English leaves the switch for the list after it. A value outside the enumerators ends up
    // there too, so each path returns a full set of words.
    case core::Language::En:
      break;
  }
  return {
      "KOVRA needs the Microsoft Edge WebView2 Runtime for its window, and it is not "
      "installed on this computer.\n\nDownload the WebView2 Runtime from Microsoft, install "
      "it and start KOVRA again:",
      "KOVRA cannot open its window",
      "KOVRA closed its window, which stopped working and could not be made again",
      "the Microsoft Edge WebView2 Runtime is no longer installed on this computer.\n\nDownload "
      "the WebView2 Runtime from Microsoft, install it and start KOVRA again:",
      "the program's installation is damaged or incomplete (its WebView2 loader does not "
      "work).\n\nInstall KOVRA again. If that does not help, install the Microsoft Edge WebView2 "
      "Runtime:",
      "Windows does not let it write to the folder where the window keeps its data:\n\n{}\n\n"
      "Make sure the folder is not read-only and that your antivirus lets KOVRA write to it, "
      "then start KOVRA again.",
      "another program is using the folder where the window keeps its data, with other "
      "settings:\n\n{}\n\nClose every window of KOVRA (end KOVRA in the Task Manager if it is "
      "still there) or restart the computer, then start KOVRA again.",
      "the disk is full. The window keeps its data in the folder:\n\n{}\n\nFree some space on "
      "this disk, then start KOVRA again.",
      "Windows says that the disk is full. The window keeps its data in the folder:\n\n{}\n\n"
      "Either that disk has no room left, or WebView2 keeps too many old versions of its "
      "runtime (it removes them only once no program uses them any more).\n\nFree some space on "
      "this disk and restart the computer (which lets WebView2 remove its old versions), then "
      "start KOVRA again.",
      " (error {}).\n\nStart KOVRA again. If the error comes back, restart the computer and tell "
      "the community's support this error.",
      "KOVRA closed its window: the page in it kept failing (the processes of WebView2 ended "
      "again and again).",
      "KOVRA closed its window: the page in it stopped responding again and again, and neither "
      "loading it again nor starting WebView2 anew brought it back.",
      "KOVRA closed its window: the page in it kept failing (each time, either a process of "
      "WebView2 ended or the page stopped responding and did not come back).",
      "Start KOVRA again. If it happens again, restart the computer and make sure that your "
      "antivirus does not block the processes of the Microsoft Edge WebView2 "
      "(msedgewebview2.exe); if that does not help, tell the community's support.",
      "Open the download page",
      "Close"};
}

// ERROR_DISK_FULL has its own box.
bool is_disk_full(HRESULT result) {
  // HRESULT_FROM_WIN32 puts 0x8007 before the 16-bit code: ERROR_HANDLE_DISK_FULL, 39, becomes
  // 0x80070027. STG_E_MEDIUMFULL is 0x80030070 and shares its low half with ERROR_DISK_FULL, 112
  // or 0x80070070, so the whole value has to be compared to keep the two apart.
  return result == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) || result == STG_E_MEDIUMFULL;
}

// What failed again and again in a window that was open: a process that ended is never claimed
// where only the page stopped answering.
StartProblem running_problem(const RunningFailures& failures) {
  // A hang decides first, and the process flag then picks between the mixed text and the one for a
  // page that only hung.
  if (failures.page_hung)
    return failures.process_ended ? StartProblem::ProcessesEndedOrPageHung
                                  : StartProblem::PageKeptHanging;
  // Reached whenever no hang was noted, whatever `process_ended` says.
  return StartProblem::ProcessesKeptEnding;
}

// What a view that could not be made is told as, by its code.
StartFailure making_failure(const WebHostFailure& failure) {
  // Exact codes are tested first and what is left becomes Other. The folder is passed on only for
  // the problems whose text has a place for it, and the code only for Other, whose text shows it.
  const HRESULT result = failure.result;
  // The runtime's loader answers "file not found" where no runtime is installed: one removed
  // since the check.
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return {.problem = StartProblem::NoRuntime, .folder = {}, .error = {}};
  // The Win32 code ERROR_ACCESS_DENIED, 5, becomes the same value, 0x80070005, so this one test
  // covers both spellings.
  if (result == E_ACCESSDENIED)
    return {.problem = StartProblem::FolderNotWritable, .folder = failure.folder, .error = {}};
  // What WebView2 answers where a browser process of another program holds the profile.
  if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE))
    return {.problem = StartProblem::ProfileInUse, .folder = failure.folder, .error = {}};
  // Kept out of is_disk_full because this code gets the longer text, which also names old runtime
  // versions as a possible cause. It has to be tested before Other, or the player would see only a
  // number.
  if (result == HRESULT_FROM_WIN32(ERROR_DISK_FULL))
    return {.problem = StartProblem::DiskFullOrKeptRuntimes, .folder = failure.folder, .error = {}};
  if (is_disk_full(result))
    return {.problem = StartProblem::DiskFull, .folder = failure.folder, .error = {}};
  // HRESULT is signed and failure codes are negative. The cast lets fmt print the bits, so E_FAIL
  // reads 0x80004005 instead of a minus sign and a magnitude nobody could look up.
  return {.problem = StartProblem::Other,
          .folder = {},
          .error = fmt::format("0x{:08X}", static_cast<std::uint32_t>(result))};
}

// Gives the variable's value, or nothing where it is unset, empty or too long for the buffer.
// Callers therefore cannot tell an empty variable from a missing one, and treat both as not set.
std::optional<std::wstring> test_variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD size = ::GetEnvironmentVariableW(name, value, MAX_PATH);
  // On success the size leaves out the terminator, so the longest value that fits the 260
  // characters is 259. For a longer one the call returns the size it needs, terminator included: a
  // value of 260 characters gives 261, and the buffer must not be read.
  if (size == 0 || size >= MAX_PATH)
    return std::nullopt;
  return std::wstring(value, size);
}

// Reads a whole, non-negative count of milliseconds. "250" gives 250 ms; "250ms", "-1", "+5" and a
// number too large for 64 bits give nothing, and show_start_problem then uses its caller's limit.
std::optional<std::chrono::milliseconds> test_limit() {
  const auto text = test_variable(kMessageBoxLimitVariable);
  if (!text)
    return std::nullopt;
  const std::string digits = platform::to_utf8(*text);
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // from_chars stops at the first character it cannot use and still reports success, so comparing
  // `end` is what turns down "250ms", where it stops two characters early. Overflow comes back in
  // `error`, and a minus sign is parsed, hence the test for a negative count.
  if (error != std::errc() || end != digits.data() + digits.size() || count < 0)
    return std::nullopt;
  return std::chrono::milliseconds(count);
}

// Kept clear of the small ids of the standard buttons, such as IDCANCEL, 2, and IDCLOSE, 8, so
// that box_event can tell this click from the ones that close the box.
constexpr int kDownloadButton = 100;

// The box while it is open, for a second start to bring forward.
std::atomic<HWND> open_box{nullptr};

// Through the shell, as a link the player clicked: the one fixed address, never a text from
// elsewhere.
void open_download_page(HWND box) {
  // With this variable set, the shell is not called. The address is appended instead, so each
  // click on the button leaves one more line in the file.
  if (auto file = test_variable(kOpenedAddressFileVariable)) {
    std::ofstream out(std::filesystem::path(*file), std::ios::binary | std::ios::app);
    out << kWebView2RuntimeAddress << '\n';
    return;
  }
  // `box` goes to the shell as the parent of whatever the shell itself may show, such as an error
  // message. The call's result is not read: the address stands in the box's text in any case.
  const std::wstring address = platform::to_utf16(kWebView2RuntimeAddress);
  platform::without_own_variables(
      [&] { ::ShellExecuteW(box, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL); });
}

// The dialog calls this on the thread that shows it. For a button click the answer decides what
// happens next: S_OK lets the dialog close, S_FALSE keeps it open.
HRESULT CALLBACK box_event(HWND box, UINT event, WPARAM wparam, LPARAM, LONG_PTR) {
  switch (event) {
    case TDN_CREATED:
      // Published as soon as the window exists. Until then bring_start_problem_forward finds null
      // and does nothing.
      open_box.store(box);
      ::SetForegroundWindow(box);
      break;
    case TDN_DESTROYED:
      // Cleared while the window goes away, since Windows may later give the same handle value to
      // another window, which must not be pulled forward in the box's place.
      open_box.store(nullptr);
      break;
    case TDN_BUTTON_CLICKED:
      // The close button, and Escape or the title bar's button, which arrive as IDCANCEL, do not
      // match here and go on to S_OK, which closes the box.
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

// Blocks until the box has closed, with the dialog's own message loop running on the calling
// thread. ShownBox::run calls it on the second thread; show_start_problem calls it directly where
// the event could not be made.
void show_box(const MessageBoxText& box) {
  // The dialog's configuration only points at these strings and at `buttons`, so all of them have
  // to stay alive and unchanged until TaskDialogIndirect returns.
  const std::wstring caption = platform::to_utf16(box.caption);
  const std::wstring text = platform::to_utf16(box.text);
  const std::wstring download = platform::to_utf16(box.download);
  const std::wstring close = platform::to_utf16(box.close);
  std::vector<TASKDIALOG_BUTTON> buttons;
  // An empty label means that the problem has no address to open: the box then has the close
  // button alone.
  if (!download.empty())
    buttons.push_back({.nButtonID = kDownloadButton, .pszButtonText = download.c_str()});
  buttons.push_back({.nButtonID = IDCLOSE, .pszButtonText = close.c_str()});
  // Zeroed, so that what is not set below is absent. In particular there is no owner window, and
  // so the dialog does not disable a window of the thread that waits for it.
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  // Escape and the title bar's button close it too.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  // The button that Enter presses: the download where there is one, otherwise the close button.
  // The close button is added in both cases, so `buttons` is not empty here and front() is valid.
  config.nDefaultButton = buttons.front().nButtonID;
  config.pfCallback = &box_event;
  (void)::TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

// The box on its own thread, and the event it sets when it has closed.
struct ShownBox {
  // The event is manual-reset and starts unset. Once set it stays set, so a box that closes before
  // the other thread begins to wait is still noticed. Where CreateEventW fails, `closed` tests as
  // false, which show_start_problem checks before it starts a thread.
  explicit ShownBox(MessageBoxText shown)
      : box(std::move(shown)), closed(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  // The whole work of the box's thread. The event is set last, after COM has been left, because
  // the waiting thread may return as soon as it sees it.
  void run() const {
    // The shell may open the address through COM objects of its extensions.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    show_box(box);
    // Each successful CoInitializeEx needs its CoUninitialize, also where it answered S_FALSE for
    // a thread that already had COM. After a failure there must be none. The box is shown in both
    // cases.
    if (SUCCEEDED(com))
      ::CoUninitialize();
    ::SetEvent(closed.get());
  }

  // A copy of its own, because the box's thread may still be reading it after show_start_problem
  // has returned to its caller.
  MessageBoxText box;
  platform::Handle closed;
};

// Handles this thread's messages until the box has closed, or the bound has passed.
void wait_for_box(HANDLE closed, std::optional<std::chrono::milliseconds> bound) {
  // The end is fixed once, before the loop. If each wait were given the whole bound instead, every
  // arriving message would start the time afresh. The steady clock also keeps a change of the
  // system time from moving the end. No bound means no end.
  const auto end = bound ? std::optional(std::chrono::steady_clock::now() + *bound) : std::nullopt;
  for (;;) {
    // Only the time still left is waited for, and it is rounded up: with 0.4 ms to go the wait is
    // asked for 1 ms, where rounding down would make it 0 and end it early.
    const DWORD timeout = end ? platform::wait_bound(std::chrono::ceil<std::chrono::milliseconds>(
                                    *end - std::chrono::steady_clock::now()))
                              : INFINITE;
    // With one handle, WAIT_OBJECT_0 + 1 means that messages are waiting. Each other result ends
    // the function: the event was set, the time has passed, or the wait failed.
    // MWMO_INPUTAVAILABLE also reports messages that an earlier look at the queue had already
    // seen; without it they could lie there until something new arrives.
    if (::MsgWaitForMultipleObjectsEx(1, &closed, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
        WAIT_OBJECT_0 + 1)
      return;
    MSG message;
    // Empties the queue before the next wait. The null window takes in messages of all windows of
    // this thread, and those sent to the thread itself. The event and the end are looked at again
    // only once the queue is empty.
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

// Takes one of two ways. In the Running stage only the record of repeated failures counts; in the
// other stages the error code decides, through making_failure.
StartFailure web_view_start_failure(const WebHostFailure& failure) {
  // Whatever its last failure's code, the window had been open.
  if (failure.stage == WebHostStage::Running)
    return {.problem = running_problem(failure.running),
            .folder = {},
            .error = {},
            .window_was_open = true};
  StartFailure told = making_failure(failure);
  // making_failure looks at the code alone and does not set this. start_problem_box needs it for
  // the opening, and for choosing between the two texts about a missing runtime.
  told.window_was_open = failure.window_was_open;
  return told;
}

// Only composes the box and shows nothing, so the same result can go to the dialog or to a file.
// The parts of `w` are views; they become strings of the box's own where they are stored.
MessageBoxText start_problem_box(const StartFailure& failure, core::Language language) {
  const ProblemWords w = words(language);
  const std::string folder = platform::path_text(failure.folder);
  // A window that had been open is not one that cannot open: it could not be made again.
  const std::string_view opening = failure.window_was_open ? w.not_made_again : w.cannot_open;
  // The folder is put into the body first, and the result enters the outer text as an argument, so
  // braces in a folder's name are not read as placeholders. fmt::runtime is needed because the
  // body is chosen at run time. For DiskFull in English this gives "KOVRA cannot open its window:
  // the disk is full. The window keeps its data in the folder:" and then the folder.
  const auto cause = [&](std::string_view body) {
    return fmt::format("{}: {}", opening, fmt::format(fmt::runtime(body), folder));
  };
  // These texts already say that the window was closed, so the opening is not put before them.
  const auto kept_failing = [&](std::string_view how) {
    return fmt::format("{}\n\n{}", how, w.kept_failing_advice);
  };
  std::string text;
  // The boxes that name the runtime's address also open it.
  std::string download;
  switch (failure.problem) {
    case StartProblem::NoRuntime:
      // `no_runtime` is a whole text and gets no opening. Where the window had been open, the
      // opening with `not_made_again` and the cause `runtime_gone` take its place. The address
      // follows on a line of its own in both.
      text = fmt::format(
          "{}\n{}", failure.window_was_open ? cause(w.runtime_gone) : std::string(w.no_runtime),
          kWebView2RuntimeAddress);
      download = w.download;
      break;
    case StartProblem::BrokenInstall:
      text = fmt::format("{}\n{}", cause(w.broken_install), kWebView2RuntimeAddress);
      download = w.download;
      break;
    case StartProblem::FolderNotWritable:
      text = cause(w.not_writable);
      break;
    case StartProblem::ProfileInUse:
      text = cause(w.in_use);
      break;
    case StartProblem::DiskFull:
      text = cause(w.disk_full);
      break;
    case StartProblem::DiskFullOrKeptRuntimes:
      text = cause(w.disk_full_or_kept_runtimes);
      break;
    case StartProblem::ProcessesKeptEnding:
      text = kept_failing(w.processes_kept_ending);
      break;
    case StartProblem::PageKeptHanging:
      text = kept_failing(w.page_kept_hanging);
      break;
    case StartProblem::ProcessesEndedOrPageHung:
      text = kept_failing(w.ended_or_hung);
      break;
    case StartProblem::Other:
      // Joined without ": ", because the text brings its own bracket. With the error 0x80004005
      // the English box begins "KOVRA cannot open its window (error 0x80004005)."
      text = fmt::format("{}{}", opening, fmt::format(fmt::runtime(w.other), failure.error));
      break;
  }
  return {.caption = "KOVRA",
          .text = std::move(text),
          .download = std::move(download),
          .close = std::string(w.close)};
}

// The player's own choice goes before the system's language, which is looked at only where no
// choice is given.
core::Language box_language(std::optional<core::Language> chosen, LANGID ui_language) {
  if (chosen)
    return *chosen;
  // PRIMARYLANGID keeps the low ten bits, which drops the region: 0x0407 for Germany and 0x0C07
  // for Austria both give 0x07, LANG_GERMAN. A language without texts here gets English.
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

// Gives the choice in the form box_language takes it: an empty result lets the system's language
// decide. Without a data folder no settings are read.
std::optional<core::Language> chosen_language(
    const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir)
    return std::nullopt;
  return platform::read_settings(*data_dir).language;
}

// The box as plain lines: the caption, the text, then one line for each button in square brackets,
// in the dialog's order. The download line also carries the address, so the file shows what the
// button would open. No line break follows the last line.
std::string message_box_file_text(const MessageBoxText& box) {
  std::string file = fmt::format("{}\n{}", box.caption, box.text);
  if (!box.download.empty())
    file += fmt::format("\n[{}] {}", box.download, kWebView2RuntimeAddress);
  return file + fmt::format("\n[{}]", box.close);
}

// Tells show_start_problem whether it may wait without an end. A failed query counts as no, so
// that doubt leads to a wait with a bound and not to a process that never ends.
bool someone_can_answer() {
  USEROBJECTFLAGS flags{};
  // The window station of a service lacks WSF_VISIBLE: a box there is drawn where nobody sees it.
  // The handle GetProcessWindowStation returns is not the caller's to close, unlike the desktop's
  // below.
  if (::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  nullptr) == FALSE ||
      (flags.dwFlags & WSF_VISIBLE) == 0)
    return false;
  // A visible station is not enough. The call fails where this process may not open the desktop
  // that has the input at the moment, as with the secure desktop. Success is all that is asked, so
  // the handle is closed at once.
  HDESK input = ::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (input == nullptr)
    return false;
  ::CloseDesktop(input);
  return true;
}

void show_start_problem(const MessageBoxText& box, std::chrono::milliseconds limit) {
  // The file stands in for the dialog: no thread is started and nothing is waited for. It is
  // opened without appending, which empties it first, so it holds the last box only.
  if (auto file = test_variable(kMessageBoxFileVariable)) {
    std::ofstream(std::filesystem::path(*file), std::ios::binary) << message_box_file_text(box);
    return;
  }
  // Where someone can answer there is no bound, and neither the variable nor `limit` plays a part.
  // Otherwise a valid variable goes before `limit`: with "250" set and a limit of 30000 ms, the
  // wait lasts at most 250 ms.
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
  // The lambda holds a share of its own in `shown`. When the wait gives up and this function
  // returns, the box's thread still has its text and an open event to set.
  platform::start_detached_thread([shown] { shown->run(); });
  wait_for_box(shown->closed.get(), bound);
}

// Does nothing where no box is open: before the dialog has been created, after it has closed, and
// where the text went to a file, the handle is null. The window may belong to another thread,
// which SetForegroundWindow accepts.
void bring_start_problem_forward() {
  // The box cannot be minimised: in front is all it needs.
  if (HWND box = open_box.load(); box != nullptr)
    ::SetForegroundWindow(box);
}

// Makes the log folder itself, so it does not depend on an earlier start having made it. The time
// in the line comes from the system clock at the moment of the call.
void log_start_line(const std::filesystem::path& data_dir, std::string_view message) {
  const auto logs = data_dir / "logs";
  std::error_code ignored;
  // This overload reports through the error code instead of throwing for a file system error, and
  // a folder that already exists is no error. The code is not read: the append below is tried
  // either way.
  std::filesystem::create_directories(logs, ignored);
  // A line the file cannot take is lost: the box still tells the player.
  (void)platform::append_log_line(
      logs / platform::kLogFileName,
      platform::stamped_log_line(std::chrono::system_clock::now(), message),
      platform::kLogRotateLimit);
}

}  // namespace kovra::app
