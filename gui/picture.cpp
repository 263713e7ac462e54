/*
 * Turns a JPEG resource into a DIB section through a chain of WIC objects: a stream over the
 * resource bytes, a decoder, its first frame, a converter to 32-bit BGR and, away from 96 DPI, a
 * scaler. Each object takes its input from the one before it, and the pixels land in the bitmap's
 * memory only with CopyPixels at the end. The imaging calls go through CheckImaging, so a step
 * that fails throws and the later ones never run on a missing object.
 */
#include "picture.h"

#include "win32.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "errors.h"
#include "handles.h"
#include "resource_data.h"

namespace gui {

namespace {

// One call of the imaging component, through the acquisition switch.
template <class Call>
void CheckImaging(const char* function, Call&& call) {
  const HRESULT result = acquire::ImagingCall(function, call);
  // The HRESULT itself goes into the exception; success codes other than S_OK, such as S_FALSE,
  // pass.
  if (FAILED(result)) throw Win32Error::FromHResult(function, static_cast<DWORD>(result));
}

}  // namespace

TPicture LoadJpegResource(std::string_view name, const Scale& scale) {
  const std::string_view data = FindResourceData(name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  // A resource of zero bytes gives an empty view too and ends here as not found.
  if (data.empty()) {
    throw Win32Error("FindResourceW", ERROR_RESOURCE_NAME_NOT_FOUND);
  }

  ComRef<IWICImagingFactory> factory;
  CheckImaging("CoCreateInstance(WICImagingFactory)", [&] {
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(factory.Put()));
  });
  ComRef<IWICStream> stream;
  CheckImaging("IWICImagingFactory::CreateStream", [&] { return factory.Get()->CreateStream(stream.Put()); });
  // WIC only reads the buffer, which is the program's read-only resource.
  CheckImaging("IWICStream::InitializeFromMemory", [&] {
    // The stream reads this memory in place instead of copying it, so the bytes must outlive the
    // stream; a resource view does.
    return stream.Get()->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                                              static_cast<DWORD>(data.size()));
  });
  ComRef<IWICBitmapDecoder> decoder;
  CheckImaging("IWICImagingFactory::CreateDecoderFromStream", [&] {
    return factory.Get()->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put());
  });
  ComRef<IWICBitmapFrameDecode> frame;
  CheckImaging("IWICBitmapDecoder::GetFrame", [&] { return decoder.Get()->GetFrame(0, frame.Put()); });
  ComRef<IWICFormatConverter> converter;
  CheckImaging("IWICImagingFactory::CreateFormatConverter",
               [&] { return factory.Get()->CreateFormatConverter(converter.Put()); });
  CheckImaging("IWICFormatConverter::Initialize", [&] {
    // This format has the byte layout of a 32-bit BI_RGB bitmap, blue first and the fourth byte
    // unused, so rows can be copied without rearranging.
    return converter.Get()->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
  });
  UINT width = 0;
  UINT height = 0;
  CheckImaging("IWICFormatConverter::GetSize", [&] { return converter.Get()->GetSize(&width, &height); });
  // At another resolution than 96 DPI the picture is as large as the
  // control's scaled rectangle expects it, so that the rectangle cuts it as
  // at 96. Fant interpolation is the imaging component's smooth mode that
  // every version since Windows Vista has ("WICBitmapInterpolationMode",
  // Microsoft's reference); the high-quality cubic mode comes only with
  // Windows 10.
  IWICBitmapSource* pixels = converter.Get();
  // Declared outside the block because `pixels` is a plain pointer and the scaler must live until
  // CopyPixels.
  ComRef<IWICBitmapScaler> scaler;
  if (scale.dpi != 96) {
    // A width of 250 at 120 DPI becomes (30000 + 48) / 96 = 313. The lower bound of 1 keeps a tiny
    // picture at a low resolution from rounding to an empty one.
    const UINT scaledWidth = static_cast<UINT>(std::max(scale(static_cast<int>(width)), 1));
    const UINT scaledHeight = static_cast<UINT>(std::max(scale(static_cast<int>(height)), 1));
    CheckImaging("IWICImagingFactory::CreateBitmapScaler",
                 [&] { return factory.Get()->CreateBitmapScaler(scaler.Put()); });
    CheckImaging("IWICBitmapScaler::Initialize", [&] {
      return scaler.Get()->Initialize(converter.Get(), scaledWidth, scaledHeight, WICBitmapInterpolationModeFant);
    });
    pixels = scaler.Get();
    width = scaledWidth;
    height = scaledHeight;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // A negative height makes the rows run from the top down, the order in which WIC delivers them;
  // a positive one would show the picture upside down.
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  TPicture picture;
  picture.Image = OwnedBitmap(
      Check(acquire::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), "CreateDIBSection"));
  // Four bytes per pixel keep each row a multiple of four, as a DIB requires, so no padding is
  // needed: 313 pixels give 1252 bytes.
  const UINT stride = width * 4;
  CheckImaging(scaler ? "IWICBitmapScaler::CopyPixels" : "IWICFormatConverter::CopyPixels",
               [&] { return pixels->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)); });
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
  return picture;
}

}  // namespace gui
