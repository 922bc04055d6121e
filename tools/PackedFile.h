#pragma once
// Packed (bzip2) files of a patch tree: making them, and reading them back
// as the updater does.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orv::tools {

// Packs the file into target (best compression), through a temporary file
// renamed into place when complete; returns the packed size in bytes.
// Raises EInOutError naming the file that cannot be read or written.
std::uintmax_t PackFile(const std::filesystem::path& source, const std::filesystem::path& target);

// The packed form of bytes held in memory.
std::string PackBytes(std::string_view bytes);

// Unpacks the file, handing the data to sink block by block. Raises
// Exception when the data is damaged or ends before the bzip2 stream does.
void UnpackFile(const std::filesystem::path& packed, const std::function<void(const char*, std::size_t)>& sink);

}  // namespace orv::tools
