// A zstd copy unpacked while it downloads: the bytes taken only while they
// run on unbroken from the copy's start, the file in place only with its
// listed sum, and the partial download left whole whenever the streaming
// is given up.
#include "engine/StreamedUnpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Unpacking.h"
#include "fixtures/PatchTree.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "support/BytePipe.h"
#include "support/platform/AnchoredFolder.h"
#include "tools/ZstdCopies.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

class StreamedUnpackTest : public ::testing::Test {
 public:
  void SetUp() override {
    WriteFileBytes(dir / "source", content);
    tools::PackZstdFile(dir / "source", dir / "copy.zst");
    copy = ReadFileBytes(dir / "copy.zst");
    fs::remove(dir / "source");
    fs::remove(dir / "copy.zst");
    WriteFileBytes(dir / "packed", copy);  // the partial download, as the transfer writes it
  }

  TStreamedUnpack Streaming(const std::string& sum) {
    return TStreamedUnpack([this, sum](std::shared_ptr<TBytePipe> pipe) {
      return std::make_unique<TUnpackJob>(*folder, TUnpackJob::TFiles{"packed", "part", "target", TPackedFormat::Zstd},
                                          sum, kDefaultMaxUnpackedSize, nullptr, std::move(pipe));
    });
  }

  // Bodies of the copy, each [from, to), their bytes handed over in pieces
  // as a transfer hands them; to 0 is the copy's end.
  using TBodies = std::vector<std::pair<std::size_t, std::size_t>>;
  void Send(TStreamedUnpack& streaming, const TBodies& bodies) {
    for (auto [from, to] : bodies) {
      if (to == 0) to = copy.size();
      streaming.Opened(static_cast<std::int64_t>(from));
      for (std::size_t at = from; at < to; at += 70000)
        streaming.Received(copy.data() + at, std::min<std::size_t>(70000, to - at));
    }
  }

  const std::string content = test::Incompressible(300000, 3) + std::string(400000, 'q');
  test::TempDir dir;
  std::unique_ptr<platform::TAnchoredFolder> folder = std::make_unique<platform::TAnchoredFolder>(dir.path());
  std::string copy;
};

TEST_F(StreamedUnpackTest, AnUnbrokenRunOfBytesIsUnpackedAndTheCopyGoesWithTheJob) {
  struct Case {
    const char* name;
    TBodies bodies;
  };
  for (const Case& c : {Case{"one body", {{0, 0}}}, Case{"cut, then the rest", {{0, 123457}, {123457, 0}}}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "packed", copy);
    fs::remove(dir / "target");
    TStreamedUnpack streaming = Streaming(test::Md5Of(content));
    Send(streaming, c.bodies);
    std::unique_ptr<TUnpackJob> job = streaming.Take(static_cast<std::int64_t>(copy.size()));
    ASSERT_NE(job, nullptr);
    job->Commit();
    job.reset();
    EXPECT_EQ(ReadFileBytes(dir / "target"), content);
    EXPECT_FALSE(fs::exists(dir / "packed")) << "the unpacked copy goes";
    EXPECT_FALSE(fs::exists(dir / "part"));
  }
}

// Whatever breaks the run, nothing is unpacked from it and the partial
// download stays, to be unpacked from the disk or gone on with.
TEST_F(StreamedUnpackTest, ABrokenRunGivesNoJobAndLeavesThePartialDownload) {
  struct Case {
    const char* name;
    TBodies bodies;
    bool taken = true;  // the transfer ended with the copy whole
  };
  const Case cases[] = {
      {"a whole body again after some bytes", {{0, 100000}, {0, 0}}},
      {"a partial body that skips bytes", {{0, 100000}, {100001, 0}}},
      {"resumed from an earlier pass's bytes", {{5000, 0}}},
      {"fewer bytes than the copy came", {{0, copy.size() - 1}}},
      {"nothing came", {}},
      {"given up while the transfer was under way", {{0, 200000}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "packed", copy);
    {
      TStreamedUnpack streaming = Streaming(test::Md5Of(content));
      Send(streaming, c.bodies);
      if (c.taken) {
        EXPECT_EQ(streaming.Take(static_cast<std::int64_t>(copy.size())), nullptr);
      }
    }
    EXPECT_EQ(ReadFileBytes(dir / "packed"), copy);
    EXPECT_FALSE(fs::exists(dir / "part"));
    EXPECT_FALSE(fs::exists(dir / "target"));
  }
}

TEST_F(StreamedUnpackTest, BytesOfAnotherFileAreNeverPutInPlace) {
  TStreamedUnpack streaming = Streaming(test::Md5Of("another file"));
  Send(streaming, {{0, 0}});
  std::unique_ptr<TUnpackJob> job = streaming.Take(static_cast<std::int64_t>(copy.size()));
  ASSERT_NE(job, nullptr);
  EXPECT_THROW(job->Commit(), EWrongSum);
  job.reset();
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_FALSE(fs::exists(dir / "part"));
  EXPECT_FALSE(fs::exists(dir / "packed")) << "a copy with a wrong sum is fetched anew";
}

}  // namespace
}  // namespace orv
