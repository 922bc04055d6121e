#pragma once
// The forms a queued file's packed copy comes in: the list's bzip2 file
// beside it, or the zstd file of the same content that the side list offers
// to updaters that take it.
namespace orv {

enum class TPackedFormat { Bzip2, Zstd };

}  // namespace orv
