#include "tests/faults/screen_reading.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/outside/screen_reader.h"
#include "tests/outside/waiting.h"

namespace faults {

namespace {

constexpr DWORD kPollMs = 5;

// The names of the window's accessible children, top to bottom, as its
// layout gives them; the last, the result panel's, depends on what it shows.
// The window's children a screen reader reads before the panel (the
// photograph is decoration, not read).
const char* const kTreeNames[] = {"BMI kalkulačka", "Tvoje meno:", "Tvoje meno:", "Váha v kg", "Váha v kg", "muž",
                                  "Výška v cm",     "Výška v cm",  "žena",        "vypočítaj", "nové",      "koniec"};

Reading ReadTree(HWND form) {
  using outside::HresultText;
  Reading reading;
  HRESULT result = S_OK;
  const outside::AccessibleElement root = outside::ClientObject(form, &result);
  if (!root) {
    reading.problem = "AccessibleObjectFromWindow: " + HresultText(result);
    return reading;
  }
  const std::vector<outside::AccessibleElement> children = outside::Children(root, &result);
  if (FAILED(result)) reading.problem = "the tree's children: " + HresultText(result);
  HWND panel = nullptr;
  for (std::size_t i = 0; i < children.size(); ++i) {
    HRESULT named = S_OK;
    const std::string name = children[i].Name(&named);
    if (FAILED(named) && reading.problem.empty())
      reading.problem = "the name of child " + std::to_string(i + 1) + ": " + HresultText(named);
    reading.names.push_back(FAILED(named) ? "(no name)" : name);
    if (i + 1 == children.size() && children[i].Id() == CHILDID_SELF) panel = children[i].Window();
  }
  // Without a window of its own (the form draws it when the window could
  // not be made) the panel has no UI Automation element of its own either.
  reading.panelWindow = panel != nullptr;
  if (!panel) return reading;
  std::string failure;
  const outside::Variant name = outside::UiaProperty(panel, outside::kUiaNamePropertyId, &failure);
  if (const auto text = name.Text()) {
    reading.panelUia = *text;
  } else if (reading.problem.empty()) {
    reading.problem = "the panel's name through UI Automation: " + (failure.empty() ? "no text" : failure);
  }
  return reading;
}

}  // namespace

std::optional<Reading> ReadAsScreenReader(HWND form, DWORD timeoutMs) {
  struct Shared {
    std::atomic<bool> done{false};
    Reading reading;
  };
  auto shared = std::make_shared<Shared>();
  std::thread reader([form, shared] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    shared->reading = ReadTree(form);
    if (SUCCEEDED(com)) CoUninitialize();
    shared->done = true;
  });
  if (!outside::WaitUntil([&] { return shared->done.load(); }, timeoutMs, kPollMs)) {
    reader.detach();  // it ends with the program's process
    return std::nullopt;
  }
  reader.join();
  return shared->reading;
}

std::string Misread(const Reading& reading, const std::string* panelText) {
  if (!reading.problem.empty()) return reading.problem;
  if (reading.names.size() != std::size(kTreeNames) + 1) {
    return std::to_string(reading.names.size()) + " children, the window reads " +
           std::to_string(std::size(kTreeNames) + 1);
  }
  for (std::size_t i = 0; i < std::size(kTreeNames); ++i) {
    if (reading.names[i] != kTreeNames[i]) {
      return "child " + std::to_string(i + 1) + " named \"" + reading.names[i] + "\", laid out as \"" + kTreeNames[i] +
             "\"";
    }
  }
  if (reading.panelWindow && reading.names.back() != reading.panelUia) {
    return "the panel is \"" + reading.names.back() + "\" to Active Accessibility, \"" + reading.panelUia +
           "\" to UI Automation";
  }
  if (panelText && reading.names.back() != *panelText) {
    return "the panel reads \"" + reading.names.back() + "\", it shows \"" + *panelText + "\"";
  }
  return "";
}

}  // namespace faults
