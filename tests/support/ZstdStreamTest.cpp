// The zstd stream: frames as the zstd encoder makes them decode to their
// bytes; frames beyond the bounds, damaged, cut or trailed by anything are
// refused.
#include <gtest/gtest.h>

#include <zstd.h>

#include <random>
#include <string>
#include <vector>

#include "support/Stream.h"
#include "support/ZstdStream.h"

namespace orv::test {
namespace {

// Half random, half repeated text: something to find matches in.
std::string Content(std::size_t size, unsigned seed) {
  // Blocks of 4096 bytes alternate: even blocks repeat the 20-character phrase and odd blocks are
  // random, so bytes 0 to 4095 are text and bytes 4096 to 8191 are random.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = (i / 4096) % 2 ? static_cast<char>(random()) : "the quick brown fox "[i % 20];
  return bytes;
}

struct TFrameSettings {
  int level = 3;
  bool longDistance = false;
  // When false, the size is not given ahead, and Frame first streams the content with
  // ZSTD_e_continue.
  bool pledged = true;  // the content size in the header
  // When nonzero, windowLog is set as given, for example 28 for a 256 MiB window.
  int windowLog = 0;    // 0: the level's
  bool checksum = true;
};

std::string Frame(const std::string& content, const TFrameSettings& settings = {}) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, settings.level);
  ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, settings.longDistance ? 1 : 0);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, settings.checksum ? 1 : 0);
  if (settings.windowLog) ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, settings.windowLog);
  if (settings.pledged) ZSTD_CCtx_setPledgedSrcSize(c, content.size());
  // The compress bound plus 64 bytes is room enough for the whole frame in one buffer, so the loop
  // below only has to flush.
  std::string frame(ZSTD_compressBound(content.size()) + 64, '\0');
  ZSTD_outBuffer out{frame.data(), frame.size(), 0};
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  // Streamed in steps, the encoder cannot know the size: the header then
  // leaves it out and keeps the window asked for.
  if (!settings.pledged) ZSTD_compressStream2(c, &out, &in, ZSTD_e_continue);
  // ZSTD_e_end returns the bytes still to flush, so the loop runs until it returns 0 and the frame
  // is complete.
  while (ZSTD_compressStream2(c, &out, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(c);
  // The string is cut down to the bytes the encoder actually wrote.
  frame.resize(out.pos);
  return frame;
}

std::string Skippable(const std::string& payload) {
  std::string frame = "\x50\x2a\x4d\x18";
  // Four fixed header bytes, then the payload size as four bytes, low byte first; 70000 gives 0x70
  // 0x11 0x01 0x00.
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((payload.size() >> shift) & 0xff);
  return frame + payload;
}

// What the stream delivers from packed, read in blocks of `block` bytes;
// finished tells whether it ended right after a whole frame.
std::string Decoded(const std::string& packed, bool* finished = nullptr, std::int64_t maxOutput = 1 << 30,
                    std::uint64_t maxWindow = kZstdMaxWindow, std::int32_t block = 65536) {
  TMemoryStream source(packed);
  TZstdDecompressionStream stream(source, {maxWindow, maxOutput});
  std::string output;
  std::vector<char> buffer(static_cast<std::size_t>(block));
  // Read returning 0 ends the loop, so a frame cut short leaves a partial output instead of an
  // error.
  for (std::int32_t count; (count = stream.Read(buffer.data(), block)) > 0;) output.append(buffer.data(), count);
  if (finished) *finished = stream.Finished();
  return output;
}

TEST(ZstdStreamTest, FramesOfTheEncoderDecodeToTheirBytes) {
  const std::string a = Content(700000, 1);
  const std::string b = Content(90000, 2);
  struct Case {
    const char* name;
    std::string packed;
    std::string content;
  };
  // Frame("") adds no bytes to the expected content, and the skippable frames, including one of
  // 70000 bytes, must be passed over without adding anything.
  const Case cases[] = {
      {"level 1", Frame(a, {.level = 1}), a},
      {"level 19", Frame(a, {.level = 19}), a},
      {"level 19, long-distance matching", Frame(a, {.level = 19, .longDistance = true}), a},
      {"level 1, long-distance matching, no content size", Frame(a, {.level = 1, .longDistance = true, .pledged = false}), a},
      {"without checksum", Frame(b, {.checksum = false}), b},
      {"several frames", Frame(a) + Frame(b) + Frame(""), a + b},
      {"skippable frames around and between", Skippable("x") + Frame(b) + Skippable(std::string(70000, 's')) + Frame(a) + Skippable(""), b + a},
      {"an empty file", Frame(""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::int32_t block : {1, 4096, 1 << 20}) {
      // Byte-by-byte reads are done only for contents up to 100000 bytes, here the 90000-byte one
      // and the empty one, to keep the test short.
      if (block == 1 && c.content.size() > 100000) continue;
      bool finished = false;
      EXPECT_EQ(Decoded(c.packed, &finished, 1 << 30, kZstdMaxWindow, block), c.content);
      // Each case must end right after a whole frame, whatever the block size.
      EXPECT_TRUE(finished);
    }
  }
}

TEST(ZstdStreamTest, BoundsAreJudgedFromTheHeaderBeforeAnyOutput) {
  const std::string content = Content(200000, 3);
  struct Case {
    const char* name;
    std::string packed;
    std::int64_t maxOutput;
    std::uint64_t maxWindow;
    const char* says;
  };
  // The output limit is set one byte below the total, 199999 for a 200000-byte frame, and 200002
  // where the frames hold 200003 bytes, so the second frame's declared 3 bytes exceed the 2 still
  // allowed.
  const Case cases[] = {
      {"declared size one over the file's", Frame(content), 199999, kZstdMaxWindow, "declares 200000 bytes"},
      {"second frame's size over what is left", Frame(content) + Frame("abc"), 200002, kZstdMaxWindow,
       "declares 3 bytes"},
      // Streamed with a large window and no size: the header asks for the window itself.
      {"window over the bound", Frame(content, {.pledged = false, .windowLog = 28}), 1 << 30, kZstdMaxWindow,
       "memory"},
      {"window over a small bound", Frame(content, {.pledged = false, .windowLog = 20}), 1 << 30, 1 << 19, "memory"},
      {"undeclared size decoding past the bound", Frame(content, {.pledged = false}), 150000, kZstdMaxWindow,
       "decodes to more than the 150000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream source(c.packed);
    TZstdDecompressionStream stream(source, {c.maxWindow, c.maxOutput});
    std::string output;
    std::vector<char> buffer(4096);
    try {
      for (std::int32_t count; (count = stream.Read(buffer.data(), 4096)) > 0;) output.append(buffer.data(), count);
      // Reached only if the whole input decodes without an exception.
      ADD_FAILURE() << "not refused";
    } catch (const EZstdError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    // Even when the refusal comes during decoding, as in the undeclared case limited to 150000,
    // the bytes handed out never exceed the limit.
    EXPECT_LE(static_cast<std::int64_t>(output.size()), c.maxOutput);
  }
}

TEST(ZstdStreamTest, DamagedCutOrTrailedDataIsNeverTakenWhole) {
  const std::string content = Content(300000, 4);
  const std::string frame = Frame(content, {.level = 19});
  std::string flipped = frame;
  // Flipping one bit in the middle damages a compressed block.
  flipped[flipped.size() / 2] ^= 0x20;
  std::string badChecksum = frame;
  // With the checksum on by default, the last byte is part of the frame's 4-byte checksum, so
  // flipping its low bit leaves only the checksum wrong.
  badChecksum.back() ^= 0x01;
  struct Case {
    const char* name;
    std::string packed;
  };
  const Case raising[] = {
      {"not zstd at all", "<html>404 Not Found</html>" + std::string(100, ' ')},
      {"a damaged block", flipped},
      {"a wrong checksum", badChecksum},
      {"bytes after the frame", frame + "garbage after the end of the frame"},
  };
  for (const Case& c : raising) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Decoded(c.packed), EZstdError);
  }
  // These end without an exception but with Finished false; a single trailing byte is taken as the
  // start of an unfinished frame, while longer garbage raises.
  const Case unfinished[] = {
      {"nothing at all", ""},
      {"cut in the header", frame.substr(0, 5)},
      {"cut in the middle", frame.substr(0, frame.size() / 2)},
      {"cut before the checksum", frame.substr(0, frame.size() - 4)},
      {"a byte after the frame", frame + "\x28"},
  };
  for (const Case& c : unfinished) {
    SCOPED_TRACE(c.name);
    bool finished = true;
    const std::string output = Decoded(c.packed, &finished);
    EXPECT_FALSE(finished);
    // Even unfinished input must never yield more than the content.
    EXPECT_LT(output.size(), content.size() + 1);
  }
}

TEST(ZstdStreamTest, ReadsOnlyAndTellsItsPosition) {
  TMemoryStream source(Frame("abcdef"));
  TZstdDecompressionStream stream(source, {kZstdMaxWindow, 100});
  int steps = 0;
  stream.OnProgress = [&](TStream& sender) {
    EXPECT_EQ(&sender, &stream);
    ++steps;
  };
  char buffer[4];
  // Only 4 of the 6 bytes are read; Position counts decoded bytes, not packed ones.
  EXPECT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_GT(steps, 0);
  // The stream is read-only and cannot seek, so both calls raise.
  EXPECT_THROW(stream.Write(buffer, 1), EZstdError);
  EXPECT_THROW(stream.SetPosition(0), EZstdError);
}

}  // namespace
}  // namespace orv::test
