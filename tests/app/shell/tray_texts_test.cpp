/*
 * Compares both tray labels with their exact wording for six languages, so a changed text or two
 * swapped rows fails here. A new language needs its own row in this table to be covered.
 */
#include "app/shell/tray_texts.h"

#include <gtest/gtest.h>

namespace kovra::app {
namespace {

TEST(TrayTexts, OneRowForEachLanguage) {
  struct Case {
    core::Language language;
    std::string_view open;
    std::string_view quit;
  };
  for (const auto& c : {
           Case{core::Language::Ru, "Открыть лаунчер", "Выйти"},
           Case{core::Language::En, "Open launcher", "Quit"},
           Case{core::Language::Uk, "Відкрити лаунчер", "Вийти"},
           Case{core::Language::Pl, "Otwórz launcher", "Zakończ"},
           Case{core::Language::Cs, "Otevřít launcher", "Ukončit"},
           Case{core::Language::De, "Launcher öffnen", "Beenden"},
       }) {
    const TrayTexts texts = tray_texts(c.language);
    // Prints the language's number on failure, as the message has no name for it.
    EXPECT_EQ(texts.open, c.open) << static_cast<int>(c.language);
    EXPECT_EQ(texts.quit, c.quit) << static_cast<int>(c.language);
  }
}

}  // namespace
}  // namespace kovra::app
