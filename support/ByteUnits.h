#pragma once
// Byte counts and durations as a player reads them, and byte rates as a
// player types them. A kilobyte is 1024 bytes, a megabyte 1024 kilobytes,
// as download tools count.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// "512 bytes", "2.5 KB", "480 MB", "1.2 GB": one decimal below 10 units.
std::string ByteCountText(std::int64_t bytes);
// "45 s", "1 min 2 s", "2 h 5 min".
std::string DurationText(std::chrono::seconds duration);

// A rate of bytes per second written as a whole number with an optional
// suffix K or M ("2M", "500K", "65536"); nothing for any other text, for 0
// and for rates beyond any line.
std::optional<std::int64_t> ParseByteRate(const std::string& text);

}  // namespace orv
