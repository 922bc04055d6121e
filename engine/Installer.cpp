#include "engine/Installer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "engine/DeltaPatcher.h"
#include "engine/Downloader.h"
#include "engine/ListEntry.h"
#include "engine/PackedFetcher.h"
#include "engine/PartialDownload.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/QueuePlan.h"
#include "engine/SideList.h"
#include "engine/StreamedUnpack.h"
#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/SafeText.h"

namespace orv {

TInstaller::TInstaller(TPassContext& pass, TDownloader& downloads, TPackedFetcher& fetcher, TPatchServers& servers,
                       TQueuePlan& plan)
    : pass_(pass), downloads_(downloads), fetcher_(fetcher), servers_(servers), plan_(plan) {}

void TInstaller::PrepareBackupFolder() {
  pass_.Folder().RemoveTree("backup");
  pass_.Folder().MakeFolders("backup");
}

void TInstaller::BackUp(const std::string& relative) {
  platform::TAnchoredFolder& folder = pass_.Folder();
  try {
    const std::unique_ptr<TFileStream> original = folder.TryOpenRead(relative);
    if (!original) return;
    const std::string copy = "backup/" + relative;
    folder.MakeFolders(copy.substr(0, copy.rfind('/')));
    folder.RemoveFile(copy);
    const std::unique_ptr<TFileStream> backup = folder.CreateNew(copy);
    std::vector<char> buffer(1 << 16);
    for (std::int32_t count; (count = original->Read(buffer.data(), static_cast<std::int32_t>(buffer.size()))) > 0;)
      backup->WriteBuffer(buffer.data(), count);
    backup->Close();
  } catch (const std::exception&) {
  }
}

bool TInstaller::InstalledByDelta(const TFieldList& fields, const std::string& target) {
  const std::string& path = fields[2];
  const std::optional<TQueuePlan::TDeltaChoice> choice = plan_.DeltaFor(target);
  if (!choice) return false;
  const std::string& localSum = choice->sum;
  const std::int64_t size = choice->size;
  platform::TAnchoredFolder& folder = pass_.Folder();
  TWindowCalls& calls = pass_.Calls();
  const std::string delta = pass_.Work().NewName(".zst");
  const std::string part = pass_.Work().NewName(".part");
  std::int64_t received = 0;
  try {
    calls.SetGaugeMax(TGauge::File, static_cast<std::int32_t>(size));
    // The listed sum in the query keeps a cache from answering with a delta
    // of another release; the sum of what it makes holds whichever server
    // sends it, so it comes from the first in turn, and one that stalls is
    // asked last for the rest of the pass.
    const std::size_t server = servers_.InTurn(0);
    const std::string url = servers_.BaseUrl(server) + DeltaName(localSum, fields[1]) + "?md5=" + fields[1];
    const std::int64_t before = downloads_.QueueReceived();
    const bool downloaded = downloads_.DownloadFile(url, delta, true, size);
    received = downloads_.QueueReceived() - before;
    if (downloads_.Http().LastStalled() && servers_.Count() > 1) servers_.SetAside(server);
    if (downloaded && downloads_.LastError().empty() && downloads_.Http().LastStatus() < 400) {
      pass_.ShowStatus(Tr("Extracting {file}", {{"file", path}}));
      plan_.Deltas()->Build(delta, target, part, fields[1], plan_.UnpackBound(fields), [&](std::int64_t read) {
        pass_.Checkpoint();
        calls.SetFileProgress(static_cast<std::int32_t>(read));
      });
      RemoveQuietly(folder, delta);
      if (pass_.Options().Backup) BackUp(target);
      folder.MoveIntoPlace(part, target);
      NoteInstalled(fields, target);
      calls.SetFileProgress(0);
      return true;
    }
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception&) {
    // missing, damaged, too large or for another version: the whole file comes
  }
  RemoveQuietly(folder, delta);
  RemoveQuietly(folder, part);
  // The total counts what came of the delta, and the whole file to come.
  plan_.Recount(received - size + SizeField(fields, path));
  pass_.ShowStatus(Tr("Downloading {file}", {{"file", path}}));
  return false;
}

TPackedFetch TInstaller::FetchWhole(const TFieldList& fields) {
  const std::int32_t listedSize = SizeField(fields, fields[2]);
  if (const std::optional<std::int64_t> zstd = plan_.ZstdFor(fields)) {
    pass_.Calls().SetGaugeMax(TGauge::File, static_cast<std::int32_t>(*zstd));
    // As the plan counted it: what an earlier try left is not to come.
    const TPartialDownload part(pass_.Work(), fields[1], listedSize, TPackedFormat::Zstd);
    const std::int64_t held = part.Held();
    const std::int64_t planned = held > *zstd ? *zstd : *zstd - held;
    const std::int64_t before = downloads_.QueueReceived();
    TStreamedUnpack streamed([&](std::shared_ptr<TBytePipe> pipe) {
      return std::make_unique<TUnpackJob>(pass_.Folder(), UnpackFiles(fields, part.File(), TPackedFormat::Zstd),
                                          fields[1], plan_.UnpackBound(fields), pass_.CancelFlag(), std::move(pipe));
    });
    TPackedFetch fetched =
        fetcher_.FetchZstd(fields, *zstd, *zstd >= TStreamedUnpack::kStreamFrom ? &streamed : nullptr);
    if (!fetched.file.empty()) {
      fetched.streamed = streamed.Take(fetched.size);
      return fetched;
    }
    // The total counts what came of the zstd copy, and the .bz2 file to come.
    plan_.Recount(downloads_.QueueReceived() - before - planned + listedSize);
  }
  pass_.Calls().SetGaugeMax(TGauge::File, listedSize);
  return fetcher_.FetchPacked(fields, 0);
}

TUnpackJob::TFiles TInstaller::UnpackFiles(const TFieldList& fields, const std::string& packed, TPackedFormat format) {
  return {packed, pass_.Work().NewName(".part"), pass_.LocalPath(fields[2]), format};
}

void TInstaller::StartUnpacking(TQueuedUnpack& entry, TPackedFetch& fetched) {
  const TFieldList fields = EntryFields(entry.Line);
  pass_.ShowStatus(Tr("Extracting {file}", {{"file", entry.Path}}));
  pass_.Calls().SetGaugeMax(TGauge::File, static_cast<std::int32_t>(std::min<std::int64_t>(fetched.size, INT32_MAX)));
  entry.Job = fetched.streamed ? std::move(fetched.streamed)
                               : std::make_unique<TUnpackJob>(pass_.Folder(),
                                                              UnpackFiles(fields, fetched.file, fetched.format),
                                                              fields[1], plan_.UnpackBound(fields), pass_.CancelFlag());
  entry.Attempt = fetched.attempt;
  entry.Resumed = fetched.resumed;
  entry.Format = fetched.format;
}

std::optional<std::string> TInstaller::InstalledAt(const std::string& content) const {
  const auto found = installed_.find(content);
  if (found == installed_.end()) return std::nullopt;
  return found->second;
}

void TInstaller::StartCopy(TQueuedUnpack& entry, const std::string& source) {
  TPackedFetch copy;
  copy.file = source;
  copy.format = TPackedFormat::Unpacked;
  try {
    if (const std::unique_ptr<TFileStream> file = pass_.Folder().TryOpenRead(source)) copy.size = file->Size();
  } catch (const EInOutError&) {
    // the copy fails in its turn, and the entry is fetched
  }
  StartUnpacking(entry, copy);
}

void TInstaller::NoteInstalled(const TFieldList& fields, const std::string& target) {
  // A path installed again no longer holds what it held.
  std::erase_if(installed_, [&](const auto& installed) { return installed.second == target; });
  installed_.emplace(ContentKey(fields), target);
}

void TInstaller::FinishJobsBefore(TUnpackPipeline& pipeline, const std::string& target, const std::string& content,
                                  bool& failed) {
  // Nor is a file replaced while a copy reads it: Windows refuses that.
  const auto earlier = [&](const TQueuedUnpack& queued) {
    return queued.Job->Target() == target || queued.Job->Packed() == target ||
           ContentKey(EntryFields(queued.Line)) == content;
  };
  while (std::any_of(pipeline.begin(), pipeline.end(), earlier)) FinishJobs(pipeline, pipeline.size() - 1, failed);
}

void TInstaller::FinishJobs(TUnpackPipeline& pipeline, std::size_t keep, bool& failed) {
  while (pipeline.size() > keep) {
    TQueuedUnpack& oldest = pipeline.front();
    // While waiting, the file gauge follows the newest unpacking: its size
    // is the gauge's maximum now. While paused, an unpacking under way ends
    // into its part file, and nothing is moved into place.
    while (!oldest.Job->WaitFor(std::chrono::milliseconds(16))) {
      pass_.Checkpoint();
      pass_.Calls().SetFileProgress(static_cast<std::int32_t>(pipeline.back().Job->Consumed()));
    }
    try {
      oldest.Job->Commit();
      NoteInstalled(EntryFields(oldest.Line), oldest.Job->Target());
    } catch (const ECancelled&) {
      throw;
    } catch (const std::exception& error) {
      std::string cause = error.what();
      // The game folder's failure: another copy would fare no better, but
      // one read from another listed file may have met only that file.
      const bool folderFailure =
          dynamic_cast<const EInOutError*>(&error) != nullptr && oldest.Format != TPackedFormat::Unpacked;
      if (!folderFailure && FetchAgain(oldest, cause)) continue;  // the new copy is waited for in turn
      MarkFailed(oldest.Path, cause, failed);
    }
    pipeline.pop_front();
  }
  pass_.Calls().SetFileProgress(0);
}

bool TInstaller::FetchAgain(TQueuedUnpack& entry, std::string& cause) {
  // A zstd copy, or a copy of another listed file, is followed by the .bz2
  // file, which the plan did not count.
  const bool uncounted = entry.Format != TPackedFormat::Bzip2;
  const std::size_t next = uncounted ? 0 : entry.Resumed ? entry.Attempt : entry.Attempt + 1;
  // Gone first: the finished unpacking removes its packed file, whose name
  // the new copy takes.
  entry.Job.reset();
  if (next >= servers_.Count()) return false;
  const TFieldList fields = EntryFields(entry.Line);
  pass_.ShowStatus(Tr("Downloading {file}", {{"file", entry.Path}}));
  pass_.Calls().SetGaugeMax(TGauge::File, SizeField(fields, entry.Line));
  if (uncounted) plan_.Recount(SizeField(fields, entry.Line));
  TPackedFetch fetched = fetcher_.FetchPacked(fields, next);
  if (fetched.file.empty()) {
    cause += Tr("; then cannot download {cause}", {{"cause", fetched.cause}});
    return false;
  }
  StartUnpacking(entry, fetched);
  return true;
}

void TInstaller::MarkFailed(const std::string& path, const std::string& cause, bool& failed) {
  pass_.SetEndStatus(UpdateFailedText());
  failed = true;
  pass_.MarkEntryFailed();
  pass_.ReportFailure(QuotedForMessage(path) + ": " + cause);
}

}  // namespace orv
