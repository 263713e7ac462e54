// What the result panel shows, drawn independently of the program: the texts
// and places of the computation's lines.
#pragma once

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

// The score as the program writes it: the decimal separator is the user's
// locale's, read the way the program reads it. The program inherits this
// test's locale: under Wine a process takes it from the Unix environment of
// the session, which a Windows parent cannot change for its child.
inline std::string Score(std::string_view dotted) {
  char buffer[4] = {};
  std::string separator = ".";
  if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SDECIMAL, buffer, sizeof buffer) > 0) {
    wchar_t wide = 0;
    MultiByteToWideChar(CP_ACP, 0, buffer, 1, &wide, 1);
    separator = Narrow(std::wstring(1, wide));
  }
  std::string score(dotted);
  if (const auto point = score.find('.'); point != std::string::npos) score.replace(point, 1, separator);
  return score;
}

}  // namespace e2e
