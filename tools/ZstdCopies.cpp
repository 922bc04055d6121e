/*
 * Makes zstd copies of release files under the tree, named by content sum, and keeps the side list
 * in step with them. PackZstdFile streams the source through one compressor context in 1 MiB
 * blocks into a replacement file that is committed at the end. EnsureZstdCopy skips copies already
 * present, ListZstdCopies adds the size of each existing copy to the side list, and
 * RemoveUnlistedZstdCopies deletes copies the side list no longer names.
 */
#include "tools/ZstdCopies.h"

#include <set>
#include <thread>

#include "support/Exception.h"
#include "support/Stream.h"
#include "support/Utf8Path.h"
#include "support/ZstdContext.h"
#include "support/ZstdStream.h"
#include "support/platform/ReplaceFile.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

constexpr int kLevel = 19;
constexpr std::int32_t kBlockSize = 1 << 20;

std::size_t Checked(std::size_t result, const std::string& what) { return zstd::Checked<Exception>(result, what); }

zstd::TCompressor MakeCompressor(std::uint64_t sourceSize) {
  zstd::TCompressor context(ZSTD_createCCtx());
  if (!context) throw Exception("The zstd compressor cannot start: out of memory");
  ZSTD_CCtx* const c = context.get();
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, kLevel), "zstd refused the compression level");
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1), "zstd refused long-distance matching");
  // The updater refuses a larger window: its memory per file.
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, zstd::WindowLogWithin(kZstdMaxWindow)),
          "zstd refused the window size");
  Checked(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1), "zstd refused the checksum");
  // A library built without workers compresses on this thread alone.
  ZSTD_CCtx_setParameter(c, ZSTD_c_nbWorkers, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  // The pledged size goes into the frame header, and zstd fails the stream if the bytes it is then
  // given differ from it.
  Checked(ZSTD_CCtx_setPledgedSrcSize(c, sourceSize), "zstd refused the file's size");
  return context;
}

}  // namespace

std::uintmax_t PackZstdFile(const fs::path& source, const fs::path& target) {
  TFileStream input(source, TFileMode::fmOpenRead);
  const zstd::TCompressor context = MakeCompressor(static_cast<std::uint64_t>(input.Size()));
  platform::TFileReplacement output(target, platform::TOldName::FollowLink);
  std::uintmax_t packedSize = 0;
  std::vector<char> block(kBlockSize);
  std::vector<char> packed(ZSTD_CStreamOutSize());
  bool ended = false;
  while (!ended) {
    const std::int32_t count = input.Read(block.data(), kBlockSize);
    // A read of zero or fewer bytes switches to ending the frame with empty input; a short but
    // positive read still continues, and the next read ends the frame.
    const ZSTD_EndDirective mode = count > 0 ? ZSTD_e_continue : ZSTD_e_end;
    ZSTD_inBuffer in{block.data(), static_cast<std::size_t>(std::max(count, 0)), 0};
    // Until the block is taken, or, at the end, until the frame is written out.
    for (bool taken = false; !taken;) {
      ZSTD_outBuffer out{packed.data(), packed.size(), 0};
      // left is what zstd still has to flush; in ZSTD_e_end mode the frame is complete only when
      // left reaches zero, which may take several rounds through this output buffer.
      const std::size_t left =
          Checked(ZSTD_compressStream2(context.get(), &out, &in, mode), "zstd cannot compress the file");
      output.Write(std::string_view(packed.data(), out.pos));
      packedSize += out.pos;
      taken = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
    }
    ended = mode == ZSTD_e_end;
  }
  output.Commit();
  return packedSize;
}

void EnsureZstdCopy(const fs::path& source, const fs::path& out, const std::string& sum) {
  const fs::path target = out / Utf8Path(ZstdName(sum));
  std::error_code error;
  // On error file_size returns the largest uintmax_t, which is why the error is checked; an empty
  // copy is written again.
  if (fs::file_size(target, error) > 0 && !error) return;
  fs::create_directories(target.parent_path());
  PackZstdFile(source, target);
}

void ListZstdCopies(TSideList& side, const fs::path& out, const std::vector<TListEntry>& entries) {
  for (const TListEntry& entry : entries) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(out / Utf8Path(ZstdName(entry.sum)), error);
    // Entries with no copy on disk are left out of the side list.
    if (!error) side.AddZstd(entry.path, entry.sum, static_cast<std::int64_t>(size));
  }
}

void RemoveUnlistedZstdCopies(const fs::path& out, const TSideList& side) {
  const fs::path folder = out / Utf8Path(std::string(kZstdFolder));
  if (!fs::is_directory(folder)) return;
  std::set<fs::path> listed;
  // Paths are built the same way ListZstdCopies builds them, using the second part of each side
  // list key as the sum, so the comparison is exact.
  for (const auto& [key, size] : side.Zstds()) listed.insert(out / Utf8Path(ZstdName(key.second)));
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    if (file.is_regular_file() && !listed.contains(file.path())) fs::remove(file.path());
  }
}

}  // namespace orv::tools
