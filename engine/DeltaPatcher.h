#pragma once
// Files made from a delta against the version the game folder holds: the
// delta is read from the working folder, applied to the local file into a
// part file, and the result's sum checked, so only the listed bytes are
// ever installed. Any failure leaves the caller free to fetch the whole
// packed file instead.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/SideList.h"
#include "support/platform/AnchoredFolder.h"

namespace orv {

// The memory a delta may need by default: the old version is held whole
// as the decoder's reference, and its window is of the same order.
inline constexpr std::int64_t kDefaultMaxDeltaMemory = std::int64_t{1} << 30;

class TDeltaPatcher {
 public:
  // maxMemory bounds the old version's size and the delta's window;
  // maxOutput the new version's size.
  TDeltaPatcher(const platform::TAnchoredFolder& folder, TSideList list, std::int64_t maxMemory,
                std::int64_t maxOutput);

  const TSideList& List() const { return list_; }

  // The size of the delta that turns the local file, whose sum is localSum
  // and whose size is localSize, into listedSum, when the side list has one
  // for listPath and the local file is within the memory bound; nothing
  // otherwise.
  std::optional<std::int64_t> Offer(const std::string& listPath, const std::string& localSum,
                                    const std::string& listedSum, std::int64_t localSize) const;

  // Applies the downloaded delta file to target's content into part and
  // checks that the result has listedSum; onStep gets the delta bytes read
  // so far. maxOutput bounds this file's new version below the patcher's
  // own bound. Raises on any failure, the part file then removed. Every
  // name is relative to the folder.
  void Build(const std::string& delta, const std::string& target, const std::string& part,
             const std::string& listedSum, std::int64_t maxOutput,
             const std::function<void(std::int64_t read)>& onStep) const;

 private:
  void Apply(const std::string& delta, const std::string& target, const std::string& part,
             const std::string& listedSum, std::int64_t maxOutput,
             const std::function<void(std::int64_t read)>& onStep) const;

  const platform::TAnchoredFolder& folder_;
  const TSideList list_;
  const std::int64_t maxMemory_;
  const std::int64_t maxOutput_;
};

}  // namespace orv
