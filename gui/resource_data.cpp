/*
 * Finds a resource in the running executable and returns a view straight onto its loaded bytes, so
 * there is nothing to free.
 */
#include "resource_data.h"

#include <string>

#include "errors.h"
#include "text.h"

namespace gui {

std::string_view FindResourceData(std::string_view name, const wchar_t* type) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const std::wstring wideName = Widen(name);
  const HRSRC info = FindResourceW(module, wideName.c_str(), type);
  // Only a failed lookup gives the empty view; later failures throw.
  if (!info) return {};
  const HGLOBAL loaded = Check(LoadResource(module, info), "LoadResource");
  const void* data = Check(LockResource(loaded), "LockResource");
  return {static_cast<const char*>(data), SizeofResource(module, info)};
}

}  // namespace gui
