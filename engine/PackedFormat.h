#pragma once
// The forms a queued file's packed copy comes in: the list's bzip2 file
// beside it, the zstd file of the same content that the side list offers
// to updaters that take it, or the same content already installed under
// another listed name, copied as it is.
namespace orv {

enum class TPackedFormat { Bzip2, Zstd, Unpacked };

}  // namespace orv
