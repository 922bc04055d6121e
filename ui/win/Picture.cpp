/*
 * Loads a PNG that is compiled into the program as the resource PNG_<name> and decodes it with the
 * Windows Imaging Component. The decoding runs through a chain of factory, memory stream, decoder,
 * first frame and format converter, and the pixels are copied into a top-down 32-bit DIB section
 * that the picture then owns. Any failed step throws an Exception with a translated message naming
 * the picture. Each COM object is held by a TComPtr, so it is released when its holder leaves
 * scope, on success or on a throw. Draw blends the whole bitmap using its per-pixel alpha, and
 * DrawPart copies a part of it opaquely.
 */
#include "ui/win/Picture.h"

#include <wincodec.h>

#include <string>
#include <utility>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/win/WideText.h"

namespace orv::win {

namespace {

// Releases a COM interface when it goes.
template <class T>
class TComPtr {
 public:
  ~TComPtr() {
    if (p) p->Release();
  }
  // Hands out the slot itself so that a creating call can fill p; use it only on an empty holder,
  // since taking the address does not release what p already holds.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  T* get() const { return p; }
  T* p = nullptr;
};

// cause: in the player's language, its {picture} not yet filled in.
[[noreturn]] void Fail(const wchar_t* name, const std::string& cause) {
  // The wide resource name is narrowed before FillPlaceholders puts it in place of {picture}.
  throw Exception(FillPlaceholders(cause, {{"picture", platform::Narrow(name)}}));
}

// Turns any failing HRESULT into the "cannot be decoded" exception, which keeps each WIC step in
// the constructor to one line.
void Check(HRESULT result, const wchar_t* name) {
  if (FAILED(result))
    Fail(name, Tr("The launcher's picture {picture} cannot be decoded: the program file is damaged, download the "
                  "launcher again"));
}

// Each lookup step passes a null on when it fails, so the single check below covers a missing
// resource, a failed load and a failed lock. No copy is made: the span points into the loaded
// module's resource data.
std::span<const BYTE> ResourceBytes(const wchar_t* name) {
  const std::wstring resource = std::wstring(L"PNG_") + name;
  HRSRC found = FindResourceW(nullptr, resource.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes)
    Fail(name,
         Tr("The launcher's picture {picture} is missing: the program file is damaged, download the launcher again"));
  // found is non-null here, because bytes could only be set when it was.
  return {static_cast<const BYTE*>(bytes), SizeofResource(nullptr, found)};
}

}  // namespace

TPicture::TPicture(const wchar_t* name) {
  const std::span<const BYTE> png = ResourceBytes(name);
  TComPtr<IWICImagingFactory> factory;
  // COM must already be initialised on this thread; if it is not, this call fails and the picture
  // is reported as undecodable.
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)), name);
  TComPtr<IWICStream> stream;
  Check(factory->CreateStream(&stream), name);
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size())), name);
  TComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder), name);
  TComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame), name);
  TComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(&converter), name);
  // Converted to premultiplied BGRA, the layout that AlphaBlend with AC_SRC_ALPHA expects; read as
  // little-endian words, these are the 0xAARRGGBB values that Pixels() gives.
  Check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom),
        name);
  UINT width = 0;
  UINT height = 0;
  Check(converter->GetSize(&width, &height), name);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // With DIB_RGB_COLORS and no DC, the system allocates the pixel memory and returns it in bits;
  // the memory belongs to the bitmap and is freed with it.
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_)
    Fail(name, Tr("The launcher's picture {picture} does not fit in memory: the program file is damaged, download the "
                  "launcher again"));
  pixels_ = static_cast<std::uint32_t*>(bits);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // Rows of 32 bits have no padding, so the stride is width * 4 and the buffer is the whole image:
  // a 100 x 40 picture gives a stride of 400 and 16000 bytes.
  Check(converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits)), name);
}

TPicture::~TPicture() {
  if (bitmap_) DeleteObject(bitmap_);
}

// other is left without a bitmap, so its destructor deletes nothing. Its width and height stay as
// they were, so use Empty() to tell that it holds no picture.
TPicture::TPicture(TPicture&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

// Swaps instead of freeing: this picture's old bitmap moves to other and is deleted when other is
// destroyed.
TPicture& TPicture::operator=(TPicture&& other) noexcept {
  std::swap(bitmap_, other.bitmap_);
  std::swap(pixels_, other.pixels_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  return *this;
}

// Selects the bitmap into a temporary memory DC and blends with constant alpha 255 plus the
// per-pixel alpha, so transparent parts let the target show through. The DC's old bitmap is put
// back before the DC is deleted.
void TPicture::Draw(HDC dc, int x, int y) const {
  if (!bitmap_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

// An opaque copy that ignores alpha and always lands at the target's origin; TSkinWindow paints
// its whole skin this way.
void TPicture::DrawPart(HDC dc, int left, int top, int width, int height) const {
  if (!bitmap_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  BitBlt(dc, 0, 0, width, height, source, left, top, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace orv::win
