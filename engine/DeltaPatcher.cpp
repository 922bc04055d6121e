/*
 * Turns a delta into a new file version only when the result is provably the listed one. Offer
 * decides from sizes and the side list whether a delta is worth fetching; Build then runs Apply
 * and, on any exception, removes the part file before rethrowing. Apply maps the whole local file
 * as the decoder's reference, streams the delta through it into the part file while digesting the
 * output, and accepts the part only when the digest matches the listed sum.
 */
#include "engine/DeltaPatcher.h"

#include "i18n/Texts.h"
#include "support/DigestingStream.h"
#include "support/Misc.h"
#include "support/ZstdDelta.h"
#include "support/md5.h"
#include "support/platform/MappedFile.h"

namespace orv {

TDeltaPatcher::TDeltaPatcher(const platform::TAnchoredFolder& folder, TSideList list, std::int64_t maxMemory,
                             std::int64_t maxOutput)
    : folder_(folder), list_(std::move(list)), maxMemory_(maxMemory), maxOutput_(maxOutput) {}

std::optional<std::int64_t> TDeltaPatcher::Offer(const std::string& listPath, const std::string& localSum,
                                                 const std::string& listedSum, std::int64_t localSize) const {
  // A local file beyond the memory bound gets no delta even when the side list has one, so the
  // caller fetches the whole file.
  if (localSize > maxMemory_) return std::nullopt;
  return list_.DeltaSize(listPath, localSum, listedSum);
}

void TDeltaPatcher::Build(const std::string& delta, const std::string& target, const std::string& part,
                          const std::string& listedSum, std::int64_t maxOutput,
                          const std::function<void(std::int64_t read)>& onStep) const {
  try {
    Apply(delta, target, part, listedSum, maxOutput, onStep);
  } catch (...) {
    // This also covers a sum mismatch, so no wrong or half-written part file is left behind.
    RemoveQuietly(folder_, part);
    throw;
  }
}

void TDeltaPatcher::Apply(const std::string& delta, const std::string& target, const std::string& part,
                          const std::string& listedSum, std::int64_t maxOutput,
                          const std::function<void(std::int64_t read)>& onStep) const {
  const std::unique_ptr<TFileStream> local = folder_.OpenRead(target);
  // The size is judged again on the file as opened: it may have changed
  // since the offer.
  if (local->Size() > maxMemory_) throw EDeltaError(Tr("the local file has grown beyond the delta's memory bound"));
  const platform::TMappedFile old(local->Descriptor());
  // Only a non-empty file that failed to map is refused; an empty one may legitimately not map.
  if (!old.IsMapped() && local->Size() > 0) throw EDeltaError(Tr("the local file cannot be read into memory"));
  const std::unique_ptr<TFileStream> input = folder_.OpenRead(delta);
  const std::unique_ptr<TFileStream> output = folder_.CreateNew(part);
  TDigestingStream digesting(*output);
  // The output bound is the smaller of the two, e.g. a 1 GiB patcher bound and a 10 MiB file bound
  // gives 10 MiB; progress reports the delta bytes consumed.
  ApplyDelta(*input, old.Bytes(), digesting,
             {static_cast<std::uint64_t>(maxMemory_), std::min(maxOutput_, maxOutput)}, [&] { onStep(input->Position()); });
  const std::string sum = DigestToHex(digesting.Finish());
  if (!SameTextIgnoringCase(sum, listedSum))
    throw EDeltaError(Tr("the file made from the delta has the sum {sum}, not the listed one", {{"sum", sum}}));
  // Closed only after the sum matched; a mismatch throws first, and Build removes the part.
  output->Close();
}

}  // namespace orv
