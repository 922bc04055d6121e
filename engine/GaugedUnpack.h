#pragma once
// Unpacking in the pass's sight: the file gauge's maximum is the packed
// size, and it follows the packed bytes read; a cancel stops it.
#include <cstdint>
#include <string>

#include "support/Stream.h"

namespace orv {

class TPassContext;

// An output past maxUnpacked is refused as a bzip2 bomb; with listedSum,
// what came out must have it.
void UnpackStream(TPassContext& pass, TStream& input, TStream& output, std::int64_t maxUnpacked,
                  const std::string& listedSum = {});
// Unpacks into a new file and checks that what came out has listedSum; the
// packed file goes either way, the new one too when it fails.
void ExtractFile(TPassContext& pass, const std::string& packedFileName, const std::string& targetFileName,
                 const std::string& listedSum, bool executable = false);

}  // namespace orv
