/*
 * Makes and applies zstd patch-from deltas. MakeDelta compresses the new version in one call, with
 * the old version referenced as a prefix. ApplyDelta first reads the frame header to bound the
 * output size and sets the decoder's window bound. It then feeds the delta in blocks of up to
 * kBlockSize, writing output chunks as they come and checking the running total against the
 * announced size.
 */
#include "support/ZstdDelta.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "i18n/Texts.h"
#include "support/ZstdContext.h"

namespace orv {

namespace {

constexpr std::int32_t kBlockSize = 65536;
// The longest frame header zstd writes.
constexpr std::size_t kFrameHeaderMax = 18;

std::size_t Checked(std::size_t result, const std::string& what) { return zstd::Checked<EDeltaError>(result, what); }

// The window that reaches from the end of the new version back to the
// start of the old one, within what zstd allows.
int WindowLogFor(std::size_t oldSize, std::size_t newSize) {
  // bit_width gives a window at least as large as the larger size: for 1,000,000 bytes it is 20,
  // which is a 1,048,576-byte window.
  const int wanted = static_cast<int>(std::bit_width(std::max<std::size_t>({oldSize, newSize, 1})));
  const ZSTD_bounds bounds = ZSTD_cParam_getBounds(ZSTD_c_windowLog);
  return std::clamp(wanted, bounds.lowerBound, bounds.upperBound);
}

// Reads until buffer holds `wanted` bytes or the input ends.
void Fill(TStream& input, std::vector<char>& buffer, std::size_t wanted) {
  while (buffer.size() < wanted) {
    const std::size_t had = buffer.size();
    buffer.resize(wanted);
    const std::int32_t count = input.Read(buffer.data() + had, static_cast<std::int32_t>(wanted - had));
    // A short or failed read shrinks buffer back to the bytes that came. The loop asks again until
    // wanted is reached or a read returns 0 or less.
    buffer.resize(had + static_cast<std::size_t>(std::max(count, 0)));
    if (count <= 0) return;
  }
}

// The new version's size from the frame header at the start of head.
std::uint64_t ContentSize(const std::vector<char>& head, const TDeltaLimits& limits) {
  const unsigned long long size = ZSTD_getFrameContentSize(head.data(), head.size());
  if (size == ZSTD_CONTENTSIZE_ERROR) throw EDeltaError(Tr("the delta does not begin with a zstd frame"));
  if (size == ZSTD_CONTENTSIZE_UNKNOWN) throw EDeltaError(Tr("the delta does not tell the size of the file it makes"));
  // A negative maxOutput counts as 0, so then only an empty new version passes.
  if (size > static_cast<std::uint64_t>(std::max<std::int64_t>(limits.maxOutput, 0)))
    throw EDeltaError(Tr("the delta makes a file of {size} bytes, more than {limit} allowed",
                         {{"size", std::to_string(size)}, {"limit", std::to_string(limits.maxOutput)}}));
  return size;
}

}  // namespace

std::string MakeDelta(std::span<const std::uint8_t> oldVersion, std::span<const std::uint8_t> newVersion, int level) {
  const zstd::TCompressor context(ZSTD_createCCtx());
  if (!context) throw EDeltaError("cannot start the zstd compressor: out of memory");
  ZSTD_CCtx* const c = context.get();
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, level), "zstd refused the compression level");
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1), "zstd refused long-distance matching");
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, WindowLogFor(oldVersion.size(), newVersion.size())),
          "zstd refused the window size");
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1), "zstd refused the checksum");
  Checked(ZSTD_CCtx_refPrefix(c, oldVersion.data(), oldVersion.size()), "zstd refused the old version");
  // ZSTD_compressBound is the worst-case size for this input, so the single ZSTD_compress2 call
  // cannot run out of room; the string is then cut to the size it reports.
  std::string delta(ZSTD_compressBound(newVersion.size()), '\0');
  delta.resize(Checked(ZSTD_compress2(c, delta.data(), delta.size(), newVersion.data(), newVersion.size()),
                       "the delta cannot be made"));
  return delta;
}

void ApplyDelta(TStream& input, std::span<const std::uint8_t> oldVersion, TStream& output, const TDeltaLimits& limits,
                const std::function<void()>& onStep) {
  std::vector<char> buffer;
  // Up to kFrameHeaderMax bytes are read first, so the size can be judged before the decoder is
  // set up.
  Fill(input, buffer, kFrameHeaderMax);
  const std::uint64_t contentSize = ContentSize(buffer, limits);
  const zstd::TDecompressor context(ZSTD_createDCtx());
  if (!context) throw EDeltaError(Tr("cannot start the zstd decompressor: out of memory"));
  ZSTD_DCtx* const d = context.get();
  Checked(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, zstd::WindowLogWithin(limits.maxWindow)),
          Tr("zstd refused the window bound"));
  Checked(ZSTD_DCtx_refPrefix(d, oldVersion.data(), oldVersion.size()), Tr("zstd refused the old version"));
  std::vector<char> out(ZSTD_DStreamOutSize());
  std::uint64_t written = 0;
  for (bool frameEnded = false; !frameEnded;) {
    // The buffer is empty at the top of each pass but the first. In the first it still holds the
    // header bytes, Fill asks for no more, and those bytes are decoded first.
    Fill(input, buffer, buffer.empty() ? kBlockSize : buffer.size());
    if (buffer.empty())
      throw EDeltaError(Tr("the delta ends early: the download was cut short or the file is damaged"));
    ZSTD_inBuffer in{buffer.data(), buffer.size(), 0};
    bool outputFull = false;
    // A full output chunk may leave more output waiting in the decoder.
    do {
      ZSTD_outBuffer chunk{out.data(), out.size(), 0};
      // ZSTD_decompressStream returns 0 only once the frame has been decoded and flushed whole.
      frameEnded = Checked(ZSTD_decompressStream(d, &chunk, &in), Tr("the delta is damaged or not for this file")) == 0;
      written += chunk.pos;
      // Checked before writing, so no byte past the announced size reaches output.
      if (written > contentSize) throw EDeltaError(Tr("the delta makes more than the size it announces"));
      output.WriteBuffer(out.data(), static_cast<std::int32_t>(chunk.pos));
      outputFull = chunk.pos == chunk.size;
    } while (!frameEnded && (in.pos < in.size || outputFull));
    // Input left unread after the frame ended is the start of another frame.
    if (in.pos < in.size) throw EDeltaError(Tr("the delta holds more than one frame"));
    buffer.clear();
    if (onStep) onStep();
  }
  char more = 0;
  // A byte after the frame, past the last block read, is also a further frame.
  if (input.Read(&more, 1) > 0) throw EDeltaError(Tr("the delta holds more than one frame"));
}

}  // namespace orv
