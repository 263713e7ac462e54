// What the fuzz targets share: reading their input, reporting a broken
// property as a finding, and the failures that the number rules declare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bmi/extended.h"
#include "bmi/failures.h"
#include "bmi/number_text.h"
#include "tests/support/failure_kind.h"

namespace fuzz {

// Reads a fuzzer's bytes front to back; past the end every read is empty.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }

  // One character as UTF-8, as long as its lead byte says (a stray byte
  // stands alone); empty at the end.
  std::string Character() {
    if (rest.empty()) return {};
    const auto lead = static_cast<std::uint8_t>(rest.front());
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, rest.size());
    std::string character(rest.substr(0, length));
    rest.remove_prefix(length);
    return character;
  }

  // The text up to the next NUL byte, which is consumed, or all that is left.
  // A window's text never holds a NUL, so it can end a field.
  std::string Text() {
    const std::size_t end = rest.find('\0');
    std::string text(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return text;
  }

  std::string_view Rest() const { return rest; }

 private:
  std::string_view rest;
};

// The text with every byte outside printable ASCII as \xNN, for findings.
inline std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out;
}

// A broken property: says which and stops, so that libFuzzer keeps the input.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool holds, const std::string& what) {
  if (!holds) Finding(what);
}

// Every call leaves the floating-point environment as start-up loaded it, a
// failed one included. Bit 6 of the control word is reserved and reads back
// as 1 on some processors.
inline void RequireEnvironmentKept(std::string_view after) {
  constexpr std::uint16_t kMeaningful = 0x1F3F;
  const std::uint16_t word = bmi::CurrentControlWord();
  if ((word & kMeaningful) != (bmi::kControlWord & kMeaningful)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", word);
    Finding("control word " + std::string(hex) + " after " + std::string(after));
  }
}

// The separator pairs that locales give (one byte of the ANSI code page each,
// as UTF-8): the targets that write numbers choose among them.
inline const bmi::TFormatSettings kLocaleSeparators[] = {
    {".", ","},                   // English
    {",", "\u00A0"},              // Slovak, Czech: no-break space
    {",", "."},                   // German
    {",", " "},                   // a blank
    {".", "\u2019"},              // Swiss: right single quotation mark
    {".", "'"},      {",", ","},  // both the same: the thousands test is skipped
    {".", "."},
};

inline const bmi::TFormatSettings& LocaleSeparators(std::uint8_t choice) {
  constexpr std::size_t kCount = sizeof kLocaleSeparators / sizeof kLocaleSeparators[0];
  return kLocaleSeparators[choice % kCount];
}

using bmi::test_helpers::Failure;
using bmi::test_helpers::FailureName;

struct Outcome {
  Failure failure = Failure::kNone;
  std::string message;
};

// Runs `call` and tells which declared failure it ended in. The message of
// each class is checked here; any other exception escapes and is a finding of
// its own (libFuzzer reports the uncaught exception).
template <typename Call>
Outcome OutcomeOf(Call&& call) {
  Outcome outcome;
  try {
    call();
  } catch (const bmi::EConvertError& e) {
    outcome = {Failure::kConvert, e.Message()};
  } catch (const bmi::EDivByZero& e) {
    outcome = {Failure::kDivByZero, e.Message()};
    Require(outcome.message == "Division by zero", "EDivByZero says '" + outcome.message + "'");
  } catch (const bmi::EInvalidOp& e) {
    outcome = {Failure::kInvalidOp, e.Message()};
    Require(outcome.message == "Invalid floating point operation", "EInvalidOp says '" + outcome.message + "'");
  } catch (const bmi::EOverflow& e) {
    outcome = {Failure::kOverflow, e.Message()};
    Require(outcome.message == "Floating point overflow", "EOverflow says '" + outcome.message + "'");
  }
  return outcome;
}

// The message of the invalid-number failure for a text as it was passed in.
inline std::string InvalidFloatMessage(std::string_view text) {
  return "\"" + std::string(text) + "\" is an invalid float";
}

}  // namespace fuzz
