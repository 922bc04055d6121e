/*
 * Unpacks a packed stream into an output while keeping the pass's file gauge and its cancel checks
 * in step, and extracts one packed file of the game folder into a new file. ExtractFile opens both
 * files, unpacks through UnpackStream and then removes the packed file; on any failure both files
 * are removed before the error goes on.
 */
#include "engine/GaugedUnpack.h"

#include <memory>

#include "engine/PassContext.h"
#include "engine/Unpacking.h"
#include "support/Misc.h"

namespace orv {

void UnpackStream(TPassContext& pass, TStream& input, TStream& output, std::int64_t maxUnpacked,
                  const std::string& listedSum) {
  TWindowCalls& calls = pass.Calls();
  // The gauge counts packed bytes read, not bytes written.
  calls.SetGaugeMax(TGauge::File, static_cast<std::int32_t>(input.Size()));
  const auto progress = [&](TStream&) {
    // Each progress call is a point where a cancel stops the unpacking.
    pass.Checkpoint();
    calls.SetFileProgress(static_cast<std::int32_t>(input.Position()));
  };
  try {
    DecompressVerified(input, output, maxUnpacked, listedSum, progress);
  } catch (...) {
    // The gauge is reset on failure as on success.
    calls.SetFileProgress(0);
    throw;
  }
  calls.SetFileProgress(0);
}

void ExtractFile(TPassContext& pass, const std::string& packedFileName, const std::string& targetFileName,
                 const std::string& listedSum, bool executable) {
  platform::TAnchoredFolder& folder = pass.Folder();
  try {
    {
      const std::unique_ptr<TFileStream> packed = folder.OpenRead(packedFileName);
      const std::unique_ptr<TFileStream> target = folder.CreateNew(targetFileName, executable);
      UnpackStream(pass, *packed, *target, pass.Options().MaxUnpackedSize, listedSum);
      // The inner block releases both streams before the packed file is removed.
      target->Close();
    }
    RemoveQuietly(folder, packedFileName);
  } catch (...) {
    RemoveQuietly(folder, targetFileName);
    RemoveQuietly(folder, packedFileName);
    throw;
  }
}

}  // namespace orv
