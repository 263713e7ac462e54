// The layout reader on any text, for a form of class TForm1 with the main
// window's handlers.
//
// Properties: the reader gives either a layout or a LayoutError; the error
// names a line of the text (1 to the number of lines; 0 only for a text with
// no line at all) and its message starts with "line N: ". A layout is of the
// class asked for, its controls have distinct names, each stands on an
// "object" line of the text, in increasing order, and every handler it names
// is one the form has, bound to the kind of control that offers the event.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "gui/layout_error.h"
#include "gui/layout_reader.h"

namespace {

using fuzz::Require;

const std::set<std::string, std::less<>> kHandlers = {"Button1Click", "Button2Click", "Button3Click", "Edit1Change",
                                                      "FormCreate"};

bool IsHandler(std::string_view name) { return kHandlers.find(name) != kHandlers.end(); }

// The lines as the reader counts them: a final line break ends the last line
// rather than starting another.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    lines.push_back(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  }
  return lines;
}

void Check(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  const std::string subject = "layout '" + fuzz::Visible(text.substr(0, 400)) + "'";
  gui::FormLayout form;
  try {
    form = gui::ReadLayout(text, "TForm1", IsHandler);
  } catch (const gui::LayoutError& error) {
    const int line = error.Line();
    const int count = static_cast<int>(lines.size());
    Require(count == 0 ? line == 0 : line >= 1 && line <= count,
            subject + ": '" + fuzz::Visible(error.what()) + "' for a text of " + std::to_string(count) + " lines");
    const std::string message = error.what();
    const std::string start = "line " + std::to_string(line) + ": ";
    Require(message.rfind(start, 0) == 0 && message.size() > start.size(),
            subject + ": message '" + fuzz::Visible(message) + "'");
    return;
  }

  Require(form.ClassName == "TForm1", subject + ": a layout of class '" + fuzz::Visible(form.ClassName) + "'");
  Require(form.OnCreate.empty() || IsHandler(form.OnCreate), subject + ": OnCreate '" + form.OnCreate + "'");
  std::set<std::string> names;
  int previous = 0;
  for (const gui::ControlLayout& control : form.Controls) {
    Require(names.insert(control.Name).second, subject + ": two controls named '" + control.Name + "'");
    Require(control.Line > previous && control.Line <= static_cast<int>(lines.size()),
            subject + ": control '" + control.Name + "' on line " + std::to_string(control.Line));
    previous = control.Line;
    std::string_view header = lines[static_cast<std::size_t>(control.Line - 1)];
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t' || header.front() == '\r')) {
      header.remove_prefix(1);
    }
    Require(header.rfind("object ", 0) == 0 && header.find(control.Name) != std::string_view::npos,
            subject + ": control '" + control.Name + "' stands on '" + fuzz::Visible(header) + "'");
    Require(control.OnClick.empty() || (control.Kind == gui::ControlKind::Button && IsHandler(control.OnClick)),
            subject + ": OnClick '" + control.OnClick + "' on control '" + control.Name + "'");
    Require(control.OnChange.empty() || (control.Kind == gui::ControlKind::Edit && IsHandler(control.OnChange)),
            subject + ": OnChange '" + control.OnChange + "' on control '" + control.Name + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
