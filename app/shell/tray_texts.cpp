/*
 * Picks the tray menu's two labels for a language; the views point at string literals and so stay
 * valid for the whole run.
 */
#include "app/shell/tray_texts.h"

namespace kovra::app {

TrayTexts tray_texts(core::Language language) {
  switch (language) {
    case core::Language::Ru:
      return {"Открыть лаунчер", "Выйти"};
    case core::Language::En:
      return {"Open launcher", "Quit"};
    case core::Language::Uk:
      return {"Відкрити лаунчер", "Вийти"};
    case core::Language::Pl:
      return {"Otwórz launcher", "Zakończ"};
    case core::Language::Cs:
      return {"Otevřít launcher", "Ukončit"};
    case core::Language::De:
      return {"Launcher öffnen", "Beenden"};
  }
  // Reached only by a value outside the listed languages, which gets the English texts.
  return {"Open launcher", "Quit"};
}

}  // namespace kovra::app
