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
  const std::string packed = pass_.Work().NewName(".bz2");
  if (!downloads_.DownloadFile(servers_.ListServerUrl() + UrlPathText(name) + ".bz2", packed, true,
                               BodyLimit(SizeField(fields, entry))))
    return;
  try {
    InstallSelf(packed, name, fields[1]);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception& error) {
    pass_.ShowStatus(UpdateFailedText());
    pass_.ReportFailure(Tr("The updater's new version cannot be installed: {cause}", {{"cause", error.what()}}));
  }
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
