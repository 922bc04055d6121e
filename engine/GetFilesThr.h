#pragma once
// One update pass: fetch the update list, verify the game folder against it,
// fetch and unpack what is missing or differs. Runs on its own worker thread
// and reaches its front end only through handed-off window calls.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/DeltaPatcher.h"
#include "engine/PassFrontEnd.h"
#include "engine/Unpacking.h"
#include "engine/WindowCalls.h"
#include "support/ListSignature.h"
#include "support/Stream.h"
#include "support/Misc.h"
#include "support/md5.h"
#include "support/platform/AnchoredFolder.h"
#include "support/platform/FreeSpace.h"
#include "support/platform/HttpClient.h"

namespace orv {

class TListFile;
class TPartialDownload;
class TPatchServers;
class TWorkFolder;

struct TQueuedFileSize;

// A queued file being unpacked, with what fetching it again needs.
struct TQueuedUnpack {
  std::string Path;
  std::string Line;
  std::unique_ptr<TUnpackJob> Job;
  std::size_t Attempt = 0;  // the try (TPatchServers::InTurn) whose server sent it
  bool Resumed = false;     // it was partly here before
};
using TUnpackPipeline = std::deque<TQueuedUnpack>;

inline constexpr std::int64_t kDefaultMaxListSize = std::int64_t{64} << 20;

class GFilesThread {
 public:
  // The pass stops soon after httpOptions.cancelled turns true: what is
  // under way is abandoned, every file stays old or new, and the pass ends
  // with the status "Update cancelled".
  explicit GFilesThread(PassFrontEnd& frontEnd, HttpClient::Options httpOptions = {});
  ~GFilesThread();
  GFilesThread(const GFilesThread&) = delete;
  GFilesThread& operator=(const GFilesThread&) = delete;

  // Runs the pass on a new thread that owns it and frees it at the end;
  // onFinished (if given) runs on that thread after the pass.
  static std::thread Start(std::unique_ptr<GFilesThread> pass, std::function<void()> onFinished = {});

  // The whole pass. Never throws: every failure ends as "Update Failed".
  void Execute() noexcept;

  // Parameters, set before the pass starts.
  // The patch servers' base URLs, in the order they are tried.
  std::vector<std::string> PatchUrls;
  bool FullCheck = false;
  std::int32_t BackupSwitch = 0;
  // The last applied revision: with a key, the normal files are checked
  // when the list is newer; without one, whenever it differs, so that a
  // forged high revision seen once does not outlive the lists after it.
  std::int32_t LastRevision = 0;
  // With a key, the highest revision whose list's signature verified, even
  // in a pass that then failed; signed lists below it are refused. A pass
  // that raises it reports it through StoreVerifiedRevision.
  std::int32_t VerifiedRevision = -1;
  // Given to the updater's new version when it is started after a
  // self-update, so that it runs as this one was asked to.
  std::vector<std::string> RestartArguments;
  // The hosts file to patch; empty for the system's own.
  std::string HostsPath;
  // An unpacked file larger than this is refused as a bzip2 bomb.
  std::int64_t MaxUnpackedSize = kDefaultMaxUnpackedSize;
  // A packed update list larger than this is refused unread; its unpacked
  // form may be four times as large.
  std::int64_t MaxListSize = kDefaultMaxListSize;
  // The operator's public key (hex) the packed list must be signed with;
  // empty: the list is taken as it comes. With a key, a list whose Rev is
  // below LastRevision or VerifiedRevision is refused too, so an old signed
  // list cannot be replayed.
  std::string ListPublicKey;
  // A folder of this user's where the unpacked list of the last pass is
  // kept, so that a pass whose list did not change skips unpacking it;
  // empty: the list is always unpacked.
  std::string ListCacheFolder;
  // Whether queued files come as deltas against the local version where the
  // tree's side list offers them; false: the side list is not read, and
  // every queued file comes whole.
  bool UseDeltas = true;
  // A delta whose old version or window is larger than this is not used:
  // the whole file comes instead.
  std::int64_t MaxDeltaMemory = kDefaultMaxDeltaMemory;
  // The free space on the game folder's file system; a queue that needs
  // more is refused before anything of it is downloaded.
  std::function<std::optional<std::uintmax_t>(const std::filesystem::path& folder)> FreeSpace = platform::FreeSpace;
  // How long a cut download waits before it is tried again; the second
  // wait is twice as long.
  std::chrono::milliseconds RetryPause{1000};

  // Steps of the pass. File names are relative to the game folder and
  // "/"-separated. A body longer than maxBytes is cut off and discarded, and
  // the download counts as failed.
  bool DownloadFile(const std::string& url, const std::string& localFileName, bool reportProgress,
                    std::int64_t maxBytes);
  // Unpacks into a new file and checks that what came out has listedSum.
  void ExtractFile(const std::string& packedFileName, const std::string& targetFileName,
                   const std::string& listedSum, bool executable = false);
  void UnpackStream(TStream& input, TStream& output, const std::string& listedSum = {});
  void CheckList(const std::vector<std::string>& lines);
  void ProcessQueue();
  void CheckSelf(const std::string& entry);
  void PatchHosts(const std::vector<std::string>& entries);

  const std::string& GameFolderPath() const { return GameFolder; }

 private:
  void RunPass();
  // The unpacked update list of the highest revision among the servers'
  // valid ones (the first server's of those on a tie), or nothing when none
  // could be had.
  std::optional<std::string> ObtainList();
  struct TServerList {
    std::string text;
    std::int32_t revision = 0;
  };
  // One server's list; raises what makes it unusable.
  TServerList ListFrom(std::size_t server);
  void CheckListSignature(const std::string& packedList, const std::string& url, TSignedKind kind);
  // With a key built in, a list older than the one applied, or than a signed
  // one already received, is refused.
  void CheckListRevision(std::int32_t revision) const;
  std::string UnpackList(const std::string& packedList);
  // Downloads into memory; false when the body did not arrive whole or the
  // server answered with an error status.
  bool DownloadToMemory(const HttpClient::Request& request, std::string& body, bool reportProgress,
                        std::int64_t maxBytes);
  using TBodySink = std::function<void(const char* data, std::size_t size)>;
  // The file gauge starts at the bytes the request skips.
  HttpClient::Outcome Transfer(const HttpClient::Request& request, const std::function<void()>& onOpened,
                               const TBodySink& sink, bool reportProgress, std::int64_t maxBytes);

  // An entry's packed file, fetched from the server of the firstAttempt-th
  // try on (see TPatchServers::InTurn) into its partial download.
  struct TPackedFetch {
    std::string file;  // empty when no server delivered it
    std::int64_t size = 0;
    std::size_t attempt = 0;
    bool resumed = false;
    std::string cause;         // why the last server failed
    bool unreachable = false;  // no server could be reached: the queue stops
  };
  TPackedFetch FetchPacked(const TFieldList& fields, std::size_t firstAttempt);
  enum class TPartOutcome { Complete, Unreachable, Stalled, Failed };
  // One server's copy into the partial download, a cut transfer tried again
  // twice after a pause; a stalled one is not.
  TPartOutcome DownloadPart(TPartialDownload& part, const std::string& url, std::int64_t maxBytes, std::string& cause);
  void PauseBeforeRetry(int retry) const;
  // An entry whose packed file had a wrong sum, fetched again from scratch
  // when it was resumed, else from the next server; false when none is left.
  // cause: why the copy was refused, to which a failure to fetch another is
  // added.
  bool FetchAgain(TQueuedUnpack& entry, std::string& cause);
  void StartUnpacking(TQueuedUnpack& entry, const TPackedFetch& fetched);
  std::string DownloadFailure() const;
  void ApplyList(const TListFile& list);
  void PrepareBackupFolder();
  // False when the entry's download failed and the queue stops.
  bool ProcessEntry(const std::string& line, TUnpackPipeline& pipeline, bool& failed);
  // Moves finished unpackings into place, oldest first, until keep remain.
  void FinishJobs(TUnpackPipeline& pipeline, std::size_t keep, bool& failed);
  void MarkFailed(const std::string& path, const std::string& cause, bool& failed);
  void BackUp(const std::string& relative);
  // Reads the tree's side list when it belongs to this list; without it,
  // every file comes whole.
  void LoadSideList();
  // False when the side list gives a queued file an unpacked size its
  // packed size cannot have: its figures are not to be trusted.
  bool SizesPlausible(const TSideList& side) const;
  // Refuses a queue the free space cannot take, then announces the bytes
  // the queue will download.
  void PlanQueue();
  void RequireFreeSpace(const std::vector<TQueuedFileSize>& sizes);
  // How much the entry's file may unpack to: its size in the side list when
  // it has one, else its share of the free space the plan found.
  std::int64_t UnpackBound(const TFieldList& fields) const;
  // The delta the queue's plan takes for the entry, and its size, when the
  // side list has one from the local version within the memory bound.
  std::optional<std::int64_t> PlanDelta(const TFieldList& fields, const std::string& target,
                                        std::optional<std::int64_t> localSize);
  // Installs the entry from a delta; false, with nothing shown, when there is
  // none or it cannot be used, and the whole file must come.
  bool InstalledByDelta(const std::vector<std::string>& fields, const std::string& target);
  void InstallSelf(const std::string& packed, const std::string& name, const std::string& listedSum);
  void EndWithFailure(const std::string& cause) noexcept;
  void EndCancelled() noexcept;
  void ThrowIfCancelled() const;

  // The game-folder path ("/"-separated) of a path of the list; refuses one
  // that leads out of the game folder by its text, or into the working
  // folder.
  std::string LocalPath(const std::string& listPath) const;
  std::optional<TMD5Digest> LocalDigest(const std::string& relative) const;

  // Window calls, each a blocking hand-off to the front end's thread.
  void ShowStatus();
  void SetGaugeMax();
  void SetFileProgress();
  void SetTotalProgress();
  void StoreRevision();
  void StoreVerifiedRevision();
  void HideButtons();
  void ShowButtons();
  void ReportFailure(const std::string& cause);
  void UnpackProgress(TStream& sender);

  TWindowCalls calls_;
  HttpClient http_;
  const std::atomic<bool>* const cancelled_;
  std::string lastDownloadError_;
  std::int64_t lastDownloadSize_ = 0;
  // The bytes of the queue's downloads so far, while the queue runs.
  std::optional<std::int64_t> queueReceived_;
  std::unique_ptr<platform::TAnchoredFolder> folder_;  // the game folder, held for the whole pass
  std::unique_ptr<TWorkFolder> work_;
  std::int32_t listRevision_ = 0;
  // Queued files found different, by game-folder path: the local version's
  // sum, and the size of the delta from it that the queue's plan takes.
  struct TLocalVersion {
    std::string sum;
    std::optional<std::int64_t> deltaSize;
  };
  std::map<std::string, TLocalVersion> localVersions_;
  std::unique_ptr<TDeltaPatcher> deltas_;
  std::int64_t downloadTotal_ = 0;
  // The free space the queue's plan leaves over; unknown without a figure.
  std::optional<std::int64_t> unpackSlack_;
  std::unique_ptr<TPatchServers> servers_;
  bool entryFailed_ = false;      // a listed file could not be checked or installed
  bool restartPending_ = false;   // the updater's new version waits to run

  std::int32_t ProgressValue = 0;
  std::string StatusText;
  std::vector<std::string> DownloadQueue;
  int GaugeSelector = 0;
  std::string SelfEntry;
  std::string GameFolder;
  TStream* SourceStream = nullptr;
};

}  // namespace orv
