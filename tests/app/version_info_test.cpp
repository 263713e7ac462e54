// The version information of the programs named on the command line, read
// back as Windows shows it in a file's properties: with the system's version
// API, from the file (a 32-bit program is read the same way as a 64-bit one);
// and the Windows versions their manifest declares.
//   version_info_tests PROGRAM.exe...
#include "gui/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_tests.h"

namespace {

// Filled by main before the tests run; the fixture's blocks are matched to it by index.
std::vector<std::filesystem::path> programs;

std::string Narrow(const std::wstring& text) { return std::filesystem::path(text).string(); }

// The programs' version information blocks, read once.
class VersionInfo : public testing::Test {
 protected:
  // Adds one entry for every program, an empty one where reading fails, so that blocks[i] belongs
  // to programs[i]. Skipping a failed program would shift the later blocks to the wrong names.
  static void SetUpTestSuite() {
    for (const auto& program : programs) {
      const std::wstring path = program.wstring();
      DWORD ignored = 0;
      const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
      std::vector<std::uint8_t> block(size);
      // An empty block stands for both failures, no size and no data; ForEachProgram reports it
      // under the program's name.
      if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
      blocks.push_back(std::move(block));
    }
  }

  // Runs `check` on each program's block, under its name.
  template <typename Check>
  void ForEachProgram(Check check) {
    // Without this check an empty list would pass, as the loop would test nothing.
    ASSERT_FALSE(programs.empty()) << "name the programs on the command line";
    for (std::size_t i = 0; i < programs.size(); ++i) {
      SCOPED_TRACE(programs[i].string());
      ASSERT_FALSE(blocks[i].empty()) << "no version information";
      // A fatal assertion inside check returns from check alone, so the loop goes on to the next
      // program. A missing block, asserted in this function, ends the loop.
      check(blocks[i].data());
    }
  }

  // Static because the suite's set-up is static and each test gets a fixture object of its own.
  static std::vector<std::vector<std::uint8_t>> blocks;
};

std::vector<std::vector<std::uint8_t>> VersionInfo::blocks;

// A string value of the Slovak, Unicode string table; nothing when absent.
bool QueryString(void* block, const std::wstring& name, std::wstring& value) {
  void* text = nullptr;
  UINT length = 0;
  // The key joins language 041B and code page 04B0 in hexadecimal; 0x04B0 is 1200, the pair that
  // TranslationIsSlovakUnicode expects.
  const std::wstring key = L"\\StringFileInfo\\041B04B0\\" + name;
  if (!VerQueryValueW(block, key.c_str(), &text, &length) || !text) return false;
  // The query returns a pointer into the block, so the text is copied out. When the string is
  // absent, value keeps what it held.
  value = static_cast<const wchar_t*>(text);
  return true;
}

std::wstring Widen(const std::string& utf8) {
  // The byte count is room enough, since UTF-8 never takes fewer bytes than UTF-16 takes units.
  // The string is then cut to the length written: a two-byte letter such as U+010D leaves one
  // unit.
  std::wstring wide(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

TEST_F(VersionInfo, StringsReadAsWritten) {
  struct Row {
    const wchar_t* name;
    std::wstring expected;
  };
  const std::wstring version = Widen(BMI_PROJECT_VERSION);
  const Row rows[] = {
      {L"FileDescription", L"BMI kalkula\u010Dka"},
      {L"ProductName", L"BMI kalkula\u010Dka"},
      {L"FileVersion", version},
      {L"ProductVersion", version},
      {L"OriginalFilename", L"bmi-kalkulacka.exe"},
      {L"InternalName", L"bmi-kalkulacka"},
      {L"LegalCopyright", L"Copyright \u00A9 2026 the BMI kalkula\u010Dka authors, MIT License"},
  };
  ForEachProgram([&](void* block) {
    for (const Row& row : rows) {
      SCOPED_TRACE(Narrow(row.name));
      std::wstring actual;
      // Not fatal, so one missing string doesn't hide the state of the others; actual is then
      // empty and the comparison below fails too.
      EXPECT_TRUE(QueryString(block, row.name, actual)) << "missing";
      EXPECT_EQ(actual, row.expected) << "read: \"" << Narrow(actual) << "\"";
    }
  });
}

TEST_F(VersionInfo, FixedPartCarriesTheProjectVersion) {
  ForEachProgram([](void* block) {
    void* data = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block, L"\\", &data, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(data);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // Each half packs two 16-bit numbers, the more significant one on top. Version 1.2.3 gives
    // 0x00010002 here and 0x00030000 in the low half, whose last number is expected to be 0.
    const DWORD high = (BMI_PROJECT_VERSION_MAJOR << 16) | BMI_PROJECT_VERSION_MINOR;
    const DWORD low = BMI_PROJECT_VERSION_PATCH << 16;
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    // The mask tells which flag bits are valid, so only those are compared.
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
  });
}

TEST_F(VersionInfo, TranslationIsSlovakUnicode) {
  ForEachProgram([](void* block) {
    void* data = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block, L"\\VarFileInfo\\Translation", &data, &length));
    // The length is in bytes: 4 is exactly one pair of language and code page, so a second
    // translation would fail here.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(data);
    EXPECT_EQ(translation[0], 0x041B);
    EXPECT_EQ(translation[1], 1200);
  });
}

// The Windows versions the program declares in its manifest, by their ids:
// 7, 8, 8.1 and 10 (for 11 as well), and no other.
TEST(Manifest, DeclaresWindows7To11) {
  ASSERT_FALSE(programs.empty()) << "name the programs on the command line";
  for (const auto& program : programs) {
    SCOPED_TRACE(program.string());
    // Loaded as data, the program's code isn't run and its bitness needn't match that of this
    // test.
    const HMODULE file =
        LoadLibraryExW(program.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr) << "error " << GetLastError();
    const HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    // The resource's memory belongs to the loaded module, so the text is copied before
    // FreeLibrary. Its size is passed because resource data needn't end in a null.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(file, found))),
                               SizeofResource(file, found));
    FreeLibrary(file);

    std::vector<std::string> declared;
    const std::string tag = "<supportedOS Id=\"";
    for (auto at = manifest.find(tag); at != std::string::npos; at = manifest.find(tag, at + 1)) {
      // An id is 36 characters and its two braces make 38.
      declared.push_back(manifest.substr(at + tag.size(), 38));
    }
    // Comparing whole lists also fixes order and number: an extra, repeated or reordered id fails.
    EXPECT_EQ(declared, (std::vector<std::string>{
                            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
                        }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // GoogleTest takes its own options out of argv first, so that they aren't mistaken for program
  // paths in the loop below.
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) programs.emplace_back(argv[i]);
  return bmi_tests::RunSelectedTests();
}
