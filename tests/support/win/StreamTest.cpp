// A file stream's sharing rule on Windows: others may read the file, never
// write it, and may delete it, as on POSIX; the name then goes.
#include "support/Stream.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "fixtures/TempDir.h"

namespace orv::test {
namespace {

HANDLE Open(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsStreamTest, OthersMayReadAndDeleteButNotWrite) {
  for (const TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmCreate}) {
    SCOPED_TRACE(mode == TFileMode::fmCreate ? "created" : "opened");
    TempDir dir;
    const auto path = dir / "packed.bz2";
    WriteFileBytes(path, "abc");
    TFileStream stream(path, mode);
    const HANDLE reader = Open(path, GENERIC_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "another reader is welcome";
    CloseHandle(reader);
    EXPECT_EQ(Open(path, GENERIC_WRITE), INVALID_HANDLE_VALUE) << "a writer is kept out";
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "deleting it is not refused";
    stream.Close();
    EXPECT_FALSE(std::filesystem::exists(path)) << "gone once closed";
  }
}

}  // namespace
}  // namespace orv::test
