#include "engine/SelfUpdate.h"

#include "engine/Downloader.h"
#include "engine/GaugedUnpack.h"
#include "engine/ListEntry.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/RestartScript.h"
#include "support/SafeText.h"
#include "support/UrlPath.h"
#include "support/Utf8Path.h"
#include "support/platform/SelfReplace.h"

namespace orv {

namespace {

// The updater's own file is named bare: the restart script hands the name
// to the command interpreter.
void RequireBareName(const std::string& name, const std::string& entry) {
  if (!IsBareSelfName(name))
    throw Exception(Tr("Refused the update list's self entry {entry}: its name must be a bare file name",
                       {{"entry", QuotedForMessage(entry)}}));
}

}  // namespace

TSelfUpdate::TSelfUpdate(TPassContext& pass, TDownloader& downloads, const TPatchServers& servers)
    : pass_(pass), downloads_(downloads), servers_(servers) {}

void TSelfUpdate::CheckSelf(const std::string& entry) {
  if (entry.empty()) return;
  const TFieldList fields = EntryFields(entry);
  const std::string& name = fields[2];
  RequireBareName(name, entry);
  pass_.LocalPath(name);
  const std::optional<TMD5Digest> digest = pass_.LocalDigest(name);
  if (digest && DigestToHex(*digest) == fields[1]) {
    platform::RemoveSelfReplaceLeftovers(pass_.Folder(), name);
    return;
  }
  // From each server in turn, as a listed file: a mirror that sends it
  // damaged, cut or with an error status leaves the next one to try, and a
  // busy one is waited for only when it is the last.
  std::string cause;
  for (std::size_t attempt = 0; attempt < servers_.Count(); ++attempt) {
    const std::size_t server = servers_.InTurn(attempt);
    if (servers_.Unreachable(server)) continue;
    const std::string packed = pass_.Work().NewName(".bz2");
    const bool othersLeft = attempt + 1 < servers_.Count();
    if (!downloads_.DownloadFile(servers_.BaseUrl(server) + UrlPathText(name) + ".bz2", packed, true,
                                 BodyLimit(SizeField(fields, entry)),
                                 othersLeft ? TDownloader::TBusyTurn::Leave : TDownloader::TBusyTurn::WaitOut))
      continue;
    try {
      InstallSelf(packed, name, fields[1]);
      return;
    } catch (const ECancelled&) {
      throw;
    } catch (const std::exception& error) {
      cause = error.what();
    }
  }
  if (cause.empty()) return;  // no server could be reached: the next pass tries again
  pass_.ShowStatus(UpdateFailedText());
  pass_.ReportFailure(Tr("The updater's new version cannot be installed: {cause}", {{"cause", cause}}));
}

void TSelfUpdate::InstallSelf(const std::string& packed, const std::string& name, const std::string& listedSum) {
  if (!downloads_.LastError().empty())
    throw Exception(Tr("its download broke off: {cause}", {{"cause", downloads_.LastError()}}));
  const std::string fresh = pass_.Work().NewName(".new");
  ExtractFile(pass_, packed, fresh, listedSum, true);
  std::vector<std::string> arguments = pass_.Options().RestartArguments;
  const std::string program = (pass_.Folder().Path() / Utf8Path(name)).string();
  arguments.insert(arguments.begin(), program);
  if (platform::InstallNewVersion(pass_.Folder(), fresh, name, arguments) == platform::TRestart::InPlace) {
    program_ = program;
    arguments_ = std::move(arguments);
  }
}

}  // namespace orv
