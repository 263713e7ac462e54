// What the result panel shows, drawn independently of the program: the texts
// and places of the computation's lines are literals here, and the panel's
// pixels are drawn by the harness with plain GDI (RenderPanel: white, the
// system's message font, black on white), none of it through the program's
// canvas, layout or number code. Only the font face and size come from the
// system, as they do for the program.
#pragma once

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "harness.h"

namespace e2e {

inline constexpr char kHeading[] = "Tvoje BMI skóre je ";
inline constexpr char kRequestFirst[] = "Musíš označiť jednu z možností: muž, žena";
inline constexpr char kRequestSecond[] = "a vyplniť polia: meno, váha, výška.";

inline Picture ResultPanel(const std::string& score, const std::string& advice) {
  return RenderPanel({{10, 5, kHeading}, {115, 5, score}, {10, 25, advice}});
}

// A computation that failed after its heading.
inline Picture HeadingPanel() { return RenderPanel({{10, 5, kHeading}}); }

inline Picture RequestPanel() { return RenderPanel({{10, 5, kRequestFirst}, {10, 25, kRequestSecond}}); }

inline Picture WhitePanel() { return RenderPanel({}); }

// The separators of the locales the tests run under, as UTF-8 literals: what
// the program must take from each (the locale's value in its ANSI code page,
// one byte, as the character it stands for). The program inherits this
// test's locale: under Wine a process takes it from the Unix environment of
// the session (LC_ALL, else LANG), which a Windows parent cannot change for
// its child. Wine gives the C and POSIX locales, and no setting at all, the
// locale English (United States).
struct LocaleSeparators {
  const char* locale;  // the language and territory of LC_ALL or LANG
  const char* decimal;
  const char* thousands;
};

inline constexpr LocaleSeparators kLocaleSeparators[] = {
    {"sk_SK", ",", "\u00A0"},
    {"en_US", ".", ","},
    {"C", ".", ","},
    {"POSIX", ".", ","},
};

// The entry for this run's locale; a locale without one fails the test that
// asks, as its expectations would be guesses.
inline const LocaleSeparators& RunLocaleSeparators() {
  const char* all = std::getenv("LC_ALL");
  const char* lang = std::getenv("LANG");
  std::string name = all && *all ? all : lang && *lang ? lang : "C";
  name = name.substr(0, name.find_first_of(".@"));
  for (const LocaleSeparators& entry : kLocaleSeparators) {
    if (name == entry.locale) return entry;
  }
  ADD_FAILURE() << "no separators are known here for the locale \"" << name << "\"; add them to kLocaleSeparators";
  return kLocaleSeparators[std::size(kLocaleSeparators) - 1];
}

// The score as the program must write it in this run's locale.
inline std::string Score(std::string_view dotted) {
  std::string score(dotted);
  if (const auto point = score.find('.'); point != std::string::npos)
    score.replace(point, 1, RunLocaleSeparators().decimal);
  return score;
}

}  // namespace e2e
