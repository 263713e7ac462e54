// The root of every failure of the program and the plain types that the core
// and the GUI layer share. It depends on the standard library alone, so both
// layers, and the tests of either, take it as it is.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace base {

// Every failure the program raises is one of these; the application's
// failure report shows its message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string text) : messageText(std::move(text)) {}

  // UTF-8.
  const std::string& Message() const noexcept { return messageText; }
  const char* what() const noexcept override { return messageText.c_str(); }

 private:
  std::string messageText;
};

// An operation that the object cannot carry out in its state, such as
// drawing on a canvas that cannot be made.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// 00BBGGRR: red in the low byte, a plain RGB colour.
using TGraphicsColor = std::int32_t;

inline constexpr TGraphicsColor clBlack = 0x000000;
inline constexpr TGraphicsColor clMaroon = 0x000080;
inline constexpr TGraphicsColor clRed = 0x0000FF;
inline constexpr TGraphicsColor clWhite = 0xFFFFFF;

// Right and Bottom are exclusive.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

}  // namespace base
