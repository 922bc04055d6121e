#pragma once
// The handful of descriptor operations a file stream needs, one
// implementation per system. Each answers like its POSIX namesake: -1 and
// errno on failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace orv::platform {

// create: a new or emptied file to read and write; otherwise an existing
// file to read. Others may read the file but not write it while it is open
// here, and may delete it; EISDIR for a folder.
int OsOpen(const std::filesystem::path& path, bool create);
// Applies the rule above to a descriptor opened elsewhere for reading;
// closes it on failure.
int OsShareForReading(int fd);
long long OsRead(int fd, void* buffer, std::size_t count);
long long OsWrite(int fd, const void* buffer, std::size_t count);
std::int64_t OsSeek(int fd, std::int64_t offset, int whence);
int OsTruncate(int fd, std::int64_t size);
int OsClose(int fd);

// A C stream to read the file, opened by the path's own characters: the
// narrow name would pass through the system's ANSI code page on Windows.
std::FILE* OpenForReading(const std::filesystem::path& path);

}  // namespace orv::platform
