/*
 * Takes pictures of the screen, draws the result panel with GDI, and compares and saves such
 * pictures. Captured and drawn pictures both go through a DibSurface, whose Read gives them one
 * pixel form, so that SamePicture can compare them value by value. RenderPanel is RenderPanelAt at
 * the screen's own resolution. When two pictures differ, SamePicture names files after the running
 * test and writes both with SaveBmp; SavePng is a separate way out, through the Windows imaging
 * component. Failures of the system calls checked here go through Fail or FailWin32.
 */
#include "tests/e2e/pictures.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/e2e/program.h"
#include "tests/e2e/resolution.h"
#include "tests/outside/failure.h"
#include "tests/outside/texts.h"
#include "tests/support/test_surface.h"

namespace e2e {

using outside::Fail;
using outside::FailWin32;

namespace {

// The screen's DC, to copy from.
struct ScreenDc {
  // Got when the struct is created and given back by the destructor, so the DC is also released
  // when a failure leaves the scope early.
  HDC dc = GetDC(nullptr);
  ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

// A top-down 32-bit DIB selected into a memory DC, to draw on or copy the
// screen to, and read as a picture.
class DibSurface {
 public:
  // The surface is already made when this body runs, by its initialiser below, so the body only
  // has to check it.
  DibSurface(int surfaceWidth, int surfaceHeight) : width(surfaceWidth), height(surfaceHeight) {
    if (!surface) FailWin32("CreateDIBSection");
  }

  HDC Dc() const { return surface.Dc(); }

  // The pixels are copied out, so the picture stays valid after the surface is gone.
  Picture Read() const {
    Picture picture{width, height, {}};
    const std::uint32_t* source = surface.Bits();
    picture.pixels.assign(source, source + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // GDI gives no meaning to the top byte of a 32-bit RGB pixel. Clearing it keeps the form
    // 0x00RRGGBB, without which equal colours could compare as different.
    for (auto& pixel : picture.pixels) pixel &= 0x00FFFFFFu;
    return picture;
  }

 private:
  // The order of these members matters: they are initialised as declared, and the surface takes
  // its size from width and height.
  int width;
  int height;
  testing_support::TestSurface surface{width, height};
};

// The running test as part of a file name. Parameterised tests have slashes in their names, so
// "Sizes/Panel.Shows/0" becomes "Sizes_Panel.Shows_0". Outside a running test there is no test
// info, and the name is "no-test".
std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return name;
}

// At least six digits, so a pixel reads as RRGGBB with its leading zeros: 0xFF gives "0000FF". A
// failed HRESULT has its top bit set and takes eight.
std::string Hex(std::uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// The right and bottom edges of the area are exclusive, as usual for a RECT, so the size is the
// plain difference. An empty or inverted area fails before any surface is made.
Picture CaptureScreen(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) Fail("CaptureScreen: empty area");
  ScreenDc screen;
  DibSurface surface(width, height);
  // CAPTUREBLT takes in layered windows lying over the area, which a plain SRCCOPY may leave out.
  if (!BitBlt(surface.Dc(), 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY | CAPTUREBLT)) {
    FailWin32("BitBlt from the screen");
  }
  return surface.Read();
}

Picture RenderPanel(const std::vector<PanelText>& texts) { return RenderPanelAt(texts, ScreenDpi()); }

Picture RenderPanelAt(const std::vector<PanelText>& texts, int dpi) {
  // Both edges are scaled and then subtracted, rather than the size alone: the width is scaled 312
  // minus scaled 16, not scaled 296. Any rounding then falls on the edges, as it does for a
  // rectangle laid out by its corners.
  const int width = AtDpi(kPanelLeft + kPanelWidth, dpi) - AtDpi(kPanelLeft, dpi);
  const int height = AtDpi(kPanelTop + kPanelHeight, dpi) - AtDpi(kPanelTop, dpi);
  DibSurface surface(width, height);
  const HDC dc = surface.Dc();
  RECT all{0, 0, width, height};
  // The bitmap has to be filled first, as the texts paint only their own cells.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  const LOGFONTW description = MessageFontAt(dpi);
  const HFONT font = CreateFontIndirectW(&description);
  if (!font) FailWin32("CreateFontIndirectW");
  const HGDIOBJ previousFont = SelectObject(dc, font);
  // In opaque mode each text also fills its cell with the background colour, so a later text
  // covers an earlier one where they overlap. The order of the texts therefore counts.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  for (const auto& text : texts) {
    const std::wstring wide = outside::Widen(text.text);
    // The length is in UTF-16 units, taken after widening; the UTF-8 byte count would be too large
    // for accented letters.
    TextOutW(dc, AtDpi(text.x, dpi), AtDpi(text.y, dpi), wide.c_str(), static_cast<int>(wide.size()));
  }
  // The font must be out of the DC before it is deleted, as GDI objects are not to be deleted
  // while selected.
  SelectObject(dc, previousFont);
  DeleteObject(font);
  return surface.Read();
}

// Writes both headers and then the pixels just as they lie in memory. Rows of 32-bit pixels always
// end on a four-byte boundary, so they need no padding.
void SaveBmp(const Picture& picture, const std::filesystem::path& path) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  // A negative height marks the rows as top-down, the order Picture keeps; a positive one would
  // show the picture upside down.
  header.biHeight = -picture.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const DWORD dataSize = static_cast<DWORD>(picture.pixels.size() * 4);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels follow the two headers, 14 and 40 bytes, at offset 54. A panel of 296 x 55 has
  // 65120 bytes of pixels and gives a file size of 65174.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + dataSize;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(picture.pixels.data()), static_cast<std::streamsize>(dataSize));
  // A stream that failed to open or to write stays failed, so one check serves for the opening and
  // the three writes.
  if (!out) Fail("cannot write " + path.string());
}

void SavePng(const Picture& picture, const std::filesystem::path& path) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for COM already initialised on this thread, counts as success and needs its own
  // CoUninitialize. A failure, as when the thread is in another apartment mode, must not be
  // balanced by one.
  const bool uninitialize = SUCCEEDED(com);
  // All four start as null, so the handler below can tell which were obtained before a step
  // failed.
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  auto check = [](HRESULT result, const char* what) {
    if (FAILED(result)) {
      Fail(std::string("WIC: ") + what + " failed (" + Hex(static_cast<std::uint32_t>(result)) + ")");
    }
  };
  try {
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "CoCreateInstance");
    check(factory->CreateStream(&stream), "CreateStream");
    check(stream->InitializeFromFilename(path.wstring().c_str(), GENERIC_WRITE), "InitializeFromFilename");
    check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "CreateEncoder");
    check(encoder->Initialize(stream, WICBitmapEncoderNoCache), "Initialize");
    check(encoder->CreateNewFrame(&frame, nullptr), "CreateNewFrame");
    check(frame->Initialize(nullptr), "frame Initialize");
    check(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)), "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    check(frame->SetPixelFormat(&format), "SetPixelFormat");
    // SetPixelFormat may succeed and yet put another format in the variable, the nearest one the
    // encoder supports. The rows built below would not fit that format.
    if (format != GUID_WICPixelFormat24bppBGR) Fail("WIC: the PNG encoder refuses 24-bit BGR");
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    std::vector<BYTE> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height));
    // Repacks each pixel from four bytes to three, blue first: 0x123456 becomes 56, 34, 12. Rows
    // follow each other without padding, so pixel i starts at byte i * 3.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      rows[i * 3 + 0] = static_cast<BYTE>(picture.pixels[i] & 0xFF);
      rows[i * 3 + 1] = static_cast<BYTE>((picture.pixels[i] >> 8) & 0xFF);
      rows[i * 3 + 2] = static_cast<BYTE>((picture.pixels[i] >> 16) & 0xFF);
    }
    check(frame->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(rows.size()), rows.data()),
          "WritePixels");
    // The frame has to be committed before the encoder, which then completes the file.
    check(frame->Commit(), "frame Commit");
    check(encoder->Commit(), "Commit");
  } catch (...) {
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    // COM may be shut down only after the last interface is released, here as on the way out
    // without an error.
    if (uninitialize) CoUninitialize();
    throw;
  }
  frame->Release();
  encoder->Release();
  stream->Release();
  factory->Release();
  if (uninitialize) CoUninitialize();
}

::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, const std::string& what) {
  std::ostringstream difference;
  // Sizes are compared first because At does no range check: reading both pictures with the same x
  // and y needs equal dimensions.
  if (actual.width != expected.width || actual.height != expected.height) {
    difference << "size " << actual.width << " x " << actual.height << ", expected " << expected.width << " x "
               << expected.height;
  } else {
    int count = 0;
    for (int y = 0; y < actual.height; ++y) {
      for (int x = 0; x < actual.width; ++x) {
        if (actual.At(x, y) != expected.At(x, y)) {
          if (count == 0) {
            difference << "first difference at x " << x << ", y " << y << ": " << Hex(actual.At(x, y)) << ", expected "
                       << Hex(expected.At(x, y));
          }
          ++count;
        }
      }
    }
    // Equal pictures return here, so files are written only for a difference.
    if (count == 0) return ::testing::AssertionSuccess();
    difference << "; " << count << " pixels differ";
  }
  // `what` goes into the file name as it is, without the replacement done for the test's name, so
  // it should hold only characters a file name allows.
  const std::string base = CurrentTestName() + "-" + what;
  const auto actualPath = OutputDirectory() / (base + "-actual.bmp");
  const auto expectedPath = OutputDirectory() / (base + "-expected.bmp");
  SaveBmp(actual, actualPath);
  SaveBmp(expected, expectedPath);
  return ::testing::AssertionFailure() << what << ": " << difference.str() << "\n  seen:     " << actualPath.string()
                                       << "\n  expected: " << expectedPath.string();
}

}  // namespace e2e
