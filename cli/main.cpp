// update-client: runs one update pass in a game folder from the command line.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "BuildSettings.h"
#include "cli/ConsoleFrontEnd.h"
#include "engine/ChannelOffer.h"
#include "cli/SuspendWatch.h"
#include "engine/GetFilesThr.h"
#include "engine/HostsStep.h"
#include "i18n/LanguageChoice.h"
#include "i18n/Texts.h"
#include "support/ByteUnits.h"
#include "support/ChannelName.h"
#include "support/RevisionStore.h"
#include "support/TransferSwitch.h"
#include "support/Utf8Path.h"
#include "support/platform/Console.h"
#include "support/platform/HostsFile.h"
#include "support/platform/ProgramArguments.h"
#include "support/platform/SelfReplace.h"
#include "support/platform/SettingsStore.h"
#include "support/platform/SystemLanguages.h"
#include "support/platform/UserFolders.h"

namespace {

// Cancelled by Ctrl-C or SIGTERM, paused by Ctrl-Z; the pass watches it and
// stops cleanly.
orv::TTransferSwitch passSwitch;
// Read after the pass to build the exit status; it is atomic because the signal handler writes it.
std::atomic<int> stopSignal{0};

// Has C linkage so it can serve as a signal handler; it only records the signal and cancels, and
// the pass winds down on its own.
extern "C" void OnStopSignal(int signal) {
  stopSignal = signal;
  passSwitch.Cancel();
}

struct Options {
  std::string gameFolder = ".";
  // Starts as the build's patch URLs.
  std::vector<std::string> patchUrls{std::begin(orv::settings::PatchUrls), std::end(orv::settings::PatchUrls)};
  bool fullCheck = false;
  // Backups are on by default only when the build's switch is 1.
  bool backup = orv::settings::BackupSwitch == 1;
  std::string hostsFile;
  std::string limitRate;  // as given; checked by ParseByteRate
  bool noDeltas = false;
  bool noZstd = false;
  std::string channel;  // as given; empty: the one chosen before
};

// How the updater's new version is started after a self-update: as this
// one was, with the folder made absolute since it starts from there.
std::vector<std::string> RestartArguments(const Options& options) {
  // By the time this is called, RunOnePass has changed into the game folder, so the current path
  // is that folder.
  std::vector<std::string> arguments = {"--game-folder", std::filesystem::current_path().string(),
                                        options.backup ? "--backup" : "--no-backup"};
  // Each URL becomes its own option pair in the same order, which keeps the mirror order.
  for (const std::string& url : options.patchUrls) arguments.insert(arguments.end(), {"--patch-url", url});
  if (options.fullCheck) arguments.push_back("--full-check");
  // RunOnePass passes its copy with the hosts path made absolute, so it still resolves from the
  // game folder. There is no --channel: ChannelOfPass has already written an asked-for channel as
  // the folder's choice, and the new version reads it back.
  if (!options.hostsFile.empty()) arguments.insert(arguments.end(), {"--hosts-file", options.hostsFile});
  // The rate goes on as the text given and is parsed again by the new version.
  if (!options.limitRate.empty()) arguments.insert(arguments.end(), {"--limit-rate", options.limitRate});
  if (options.noDeltas) arguments.push_back("--no-deltas");
  if (options.noZstd) arguments.push_back("--no-zstd");
  return arguments;
}

// The release channel the pass runs on (empty: the root's): the one asked
// for, kept for the folder's later passes, or the one kept. A channel
// other than the root's must still be offered by the servers.
std::string ChannelOfPass(const Options& options) {
  orv::SettingsStore store(orv::settings::ProductTitle);
  const std::filesystem::path folder = std::filesystem::current_path();
  const std::string chosen = options.channel.empty() ? orv::ReadChannelChoice(store, folder) : options.channel;
  // The root's channel needs no check against the servers and no network request.
  if (chosen.empty()) return chosen;
  const orv::TPassBuild build = orv::TPassBuild::FromBuild();
  orv::HttpClient::Options http;
  // A Ctrl-C during the channel offer fetch stops it too.
  http.cancelled = &passSwitch.CancelFlag();
  const std::string channel = orv::ChannelToRun(
      orv::FetchChannelOffer(options.patchUrls.empty() ? build.PatchUrls : options.patchUrls, build.ListPublicKey,
                             http),
      chosen);
  // Only an explicit choice is kept, and what is kept is the channel ChannelToRun returned.
  if (!options.channel.empty()) orv::WriteChannelChoice(store, folder, channel);
  return channel;
}

// Returns the exit status: 2 when the folder cannot be entered, 1 when the channel cannot be
// settled or the pass ends without success, 0 on success, and 128 plus the signal on a stop.
int RunOnePass(const Options& options) {
  std::error_code error;
  Options given = options;
  // Made absolute before the directory change; afterwards a relative path would resolve against
  // the game folder.
  if (!given.hostsFile.empty()) given.hostsFile = std::filesystem::absolute(orv::Utf8Path(given.hostsFile)).string();
  // The error_code form turns failure into a message and status 2 instead of an exception.
  std::filesystem::current_path(orv::Utf8Path(options.gameFolder), error);
  if (error) {
    const std::string text = orv::Tr("error: cannot enter the game folder \"{folder}\": {reason}",
                                     {{"folder", options.gameFolder}, {"reason", error.message()}});
    std::fprintf(stderr, "%s\n", text.c_str());
    return 2;
  }
  std::string channel;
  try {
    // Any exception from the channel offer or choice ends the run with status 1.
    channel = ChannelOfPass(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", orv::Tr("error: {cause}", {{"cause", error.what()}}).c_str());
    return 1;
  }
  // Revisions are kept per product, game folder and channel.
  orv::RevisionStore revisions(orv::settings::ProductTitle, std::filesystem::current_path(), channel);
  // Progress bars are drawn only when stdout is a terminal.
  orv::ConsoleFrontEnd frontEnd(revisions, isatty(STDOUT_FILENO) == 1);
  orv::TPassRequest asked;
  asked.PatchUrls = options.patchUrls;
  asked.Channel = channel;
  asked.FullCheck = options.fullCheck;
  asked.Backup = options.backup;
  asked.LastRevision = revisions.Read();
  asked.VerifiedRevision = revisions.ReadVerified();
  asked.HostsPath = given.hostsFile;
  // The consent prompt only with a player at the console to answer it.
  asked.AskForRights = isatty(STDIN_FILENO) == 1;
  asked.UseDeltas = !options.noDeltas;
  asked.UseZstd = !options.noZstd;
  // The option's validator has already refused any text ParseByteRate rejects, so value() is
  // present here.
  if (!options.limitRate.empty()) passSwitch.SetSpeedLimit(orv::ParseByteRate(options.limitRate).value());
  asked.Switch = &passSwitch;
  // Built from the copy whose hosts path is absolute.
  asked.RestartArguments = RestartArguments(given);
  orv::TPassOutcome outcome;
  {
    const orv::TSuspendWatch suspendWatch(passSwitch, frontEnd);
    outcome = frontEnd.RunPass(
        std::make_unique<orv::GFilesThread>(frontEnd, orv::PassOptionsFor(orv::TPassBuild::FromBuild(), asked)));
  }
  frontEnd.ShowEnding(outcome);
  // The shell's way of telling a command ended by a signal.
  if (passSwitch.Cancelled()) return 128 + stopSignal;
  switch (outcome.End) {
    case orv::TPassEnd::Restarting:
      try {
        // Whenever control comes back here, by a throw or a return, the status is 1.
        orv::platform::RestartInPlace(outcome.Program, outcome.Arguments);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", orv::Tr("error: {cause}", {{"cause", error.what()}}).c_str());
      }
      return 1;
    case orv::TPassEnd::UpToDate:
    case orv::TPassEnd::Updated:
      return 0;
    case orv::TPassEnd::Failed:
    // A failed or cancelled pass falls through to status 1.
    case orv::TPassEnd::Cancelled:
      break;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  orv::platform::IgnoreWriteSignals();
  // UTF-8 on every system.
  std::vector<std::string> arguments = orv::platform::ProgramArguments(argc, argv);
  // This program started again with administrator rights for the hosts file only.
  if (int status = 0; orv::RunHostsStepIfAsked(arguments, orv::TPassBuild::FromBuild(), status)) return status;
  orv::platform::CatchStopRequests(OnStopSignal);
  // Set before the options are declared, since their help texts and validators are translated with
  // Tr.
  orv::SetTextLanguage(orv::i18n::ChooseLanguage(orv::platform::SystemLanguageTags()));

  Options options;
  CLI::App app{"Brings a game client folder up to date with the operator's patch server: downloads the "
               "update list, checks every listed file's MD5 sum and fetches what is missing or differs.",
               "update-client"};
  app.add_option("-C,--game-folder", options.gameFolder, "The game client's folder")
      ->capture_default_str()
      ->check([](const std::string& folder) {
        std::error_code ignored;
        return std::filesystem::is_directory(orv::Utf8Path(folder), ignored)
                   ? std::string()
                   : orv::Tr("Directory does not exist: {folder}", {{"folder", folder}});
      });
  app.add_option("-u,--patch-url", options.patchUrls,
                 "Base URL of the patch server's tree; given more than once, the servers are tried in that order "
                 "(mirrors): the list from the first with a valid one, each file from that one and, when it fails "
                 "there, from the next")
      ->capture_default_str()
      ->allow_extra_args(false);
  app.add_flag("-f,--full-check", options.fullCheck,
               "Check every file of the list, not only the critical ones (otherwise the others are checked only "
               "when the list's revision is newer than the last one applied)");
  // "!--no-backup" makes --no-backup set the same field to false.
  app.add_flag("-b,--backup,!--no-backup", options.backup,
               "Keep a copy of every replaced file under backup/ in the game folder")
      ->capture_default_str();
  app.add_option("--hosts-file", options.hostsFile,
                 "The hosts file to add the list's host mappings to (default: the system's, " +
                     orv::platform::SystemHostsFile().string() + ")");
  app.add_option("--limit-rate", options.limitRate,
                 "Download at most this many bytes a second: a whole number, K for kilobytes or M for "
                 "megabytes (1024-based), e.g. 2M or 500K")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // Also run by RunOnePass later, which relies on this check having passed.
            return orv::ParseByteRate(text)
                       ? std::string()
                       : orv::Tr("a rate is a whole number above 0 with K or M or no suffix, not {text}",
                                 {{"text", text}});
          },
          "RATE"));
  app.add_flag("--no-deltas", options.noDeltas,
               "Fetch every changed file whole, never as a delta against the version in the game folder");
  app.add_flag("--no-zstd", options.noZstd,
               "Fetch every whole file as its .bz2 copy, never as the zstd copy the patch server may offer");
  app.add_option("--channel", options.channel,
                 "Switch the game folder to the release channel NAME the patch server offers (kept for later "
                 "passes; every listed file is checked against that channel's list)")
      ->check(CLI::Validator(
          [](const std::string& name) {
            return orv::IsChannelName(name)
                       ? std::string()
                       : orv::Tr("a channel name is 1 to 32 lower-case letters, digits and -, not {name}",
                                 {{"name", name}});
          },
          "NAME"));
  app.footer("The last applied revision of each game folder is kept in " +
             orv::SettingsStore(orv::settings::ProductTitle).Location().string() +
             " (shared with the launcher window).\n"
             "Exit status: 0 when the folder is up to date, 1 when the update failed (the reason is printed), "
             "2 for a usage error, 130 or 143 when Ctrl-C or SIGTERM stopped it (every file old or new, nothing "
             "left behind).\nCtrl-Z closes the downloads before the updater stops; `fg` goes on with them where they "
             "were cut.");
  // Without the program's name, last first.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  // CLI11's vector form of parse takes the arguments in reverse order, the last one first.
  std::reverse(arguments.begin(), arguments.end());
  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp& help) {
    // Help exits with the status app.exit gives.
    return app.exit(help);
  } catch (const CLI::ParseError& parseError) {
    app.exit(parseError);
    // app.exit prints the parse error; the status is forced to 2, the usage-error status in the
    // footer.
    return 2;
  }
  return RunOnePass(options);
}
