// patch-tree: builds, checks and signs the patch tree an operator serves to
// the updater.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "tools/ChannelIndex.h"
#include "tools/KeyFiles.h"
#include "tools/TreeBuilder.h"
#include "tools/TreeChecker.h"
#include "support/SafeText.h"
#include "support/Utf8Path.h"
#include "support/platform/ProgramArguments.h"
#include "tools/TreeMirror.h"

namespace {

using namespace orv::tools;
using orv::Utf8Path;

// Paths are UTF-8 text here; CLI11's own checks would read them in the
// system's code page.
const CLI::Validator kExistingFolder(
    [](const std::string& path) {
      // The error_code form keeps a failing check from throwing; an empty result means the value
      // passes.
      std::error_code ignored;
      return std::filesystem::is_directory(Utf8Path(path), ignored) ? "" : "Directory does not exist: " + path;
    },
    "DIR");
const CLI::Validator kExistingFile(
    [](const std::string& path) {
      std::error_code ignored;
      return std::filesystem::is_regular_file(Utf8Path(path), ignored) ? "" : "File does not exist: " + path;
    },
    "FILE");

// Copies the --host pairs into the options, builds the channel and prints a one-line summary;
// failures arrive as exceptions caught in main.
int Build(TBuildOptions& options, const std::vector<std::pair<std::string, std::string>>& hosts,
          const std::string& channel, const std::string& channelTitle) {
  for (const auto& [address, name] : hosts) options.hosts.push_back({address, name});
  const TBuildReport report = BuildChannel(options, channel, channelTitle);
  std::printf("Revision %d: %zu files listed, %zu packed anew, %zu deltas (%zu made anew), %zu zstd copies, "
              "%zu dropped files listed for removal, in %s%s\n",
              report.revision, report.files, report.packed.size(), report.deltas.listed, report.deltas.made, report.zstd,
              report.dropped, options.out.string().c_str(), options.secretKeyFile.empty() ? "" : " (lists signed)");
  return 0;
}

// Checks a local folder, or a URL mirrored into a temporary folder that lives until this returns,
// then reports tree and channel problems together.
int Check(const std::string& folder, std::string publicKey, const std::string& publicKeyFile) {
  if (!publicKeyFile.empty()) publicKey = ReadKeyFile(Utf8Path(publicKeyFile));
  // A served tree is fetched as players' updaters would fetch it.
  const std::unique_ptr<TMirroredTree> mirror =
      IsUrl(folder) ? std::make_unique<TMirroredTree>(folder, publicKey) : nullptr;
  // A local folder is taken as UTF-8 text, like every other path here.
  const std::filesystem::path tree = mirror ? mirror->Folder() : Utf8Path(folder);
  // The mirror is held until both checks finish, because they read its folder.
  std::vector<std::string> problems = CheckTree(tree, publicKey);
  const std::vector<std::string> channelProblems = CheckChannels(tree, publicKey);
  problems.insert(problems.end(), channelProblems.begin(), channelProblems.end());
  // Problems quote what the tree holds: a hostile tree's text must not reach the terminal as it is.
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", orv::EscapedForTerminal(problem).c_str());
  // Any problem gives exit status 1, after all the problems have been printed.
  if (!problems.empty()) return 1;
  std::printf("%s is consistent%s\n", orv::EscapedForTerminal(folder).c_str(),
              publicKey.empty() ? "" : " and its list is signed");
  return 0;
}

// Without --public-file the public key goes beside the secret one, e.g. keys/list.key gives
// keys/list.key.pub.
int Keygen(const std::string& secretFile, std::string publicFile) {
  if (publicFile.empty()) publicFile = secretFile + ".pub";
  const std::string publicKey = WriteNewKeyPair(Utf8Path(secretFile), Utf8Path(publicFile));
  std::printf("Secret key file: %s (keep it private, off the patch server)\nPublic key file: %s\n"
              "Build the updater with -DORV_LIST_PUBLIC_KEY=%s\n",
              secretFile.c_str(), publicFile.c_str(), publicKey.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds, checks and signs the patch tree the updater reads.", "patch-tree"};
  // Exactly one of build, check or keygen must be given.
  app.require_subcommand(1);
  // Each subcommand's callback only stores the work here. The work runs after parsing, so parse
  // errors and work errors get different exit statuses.
  std::function<int()> command;

  // Options that need no conversion are bound straight into the build options; paths and the zstd
  // flag are filled in by the callback.
  TBuildOptions build;
  std::string release, out, secretKeyFile, channel, channelTitle;
  std::vector<std::pair<std::string, std::string>> hosts;
  CLI::App* buildCommand = app.add_subcommand(
      "build", "Publish a release folder as a patch tree: packs new and changed files, writes the list last");
  buildCommand->add_option("RELEASE_DIR", release, "The client as players should have it")
      ->required()
      ->check(kExistingFolder);
  buildCommand->add_option("OUT_DIR", out, "The patch tree, served as the updater's patch URL")->required();
  // allow_extra_args(false) makes each -c take one pattern; the option is repeated for more.
  buildCommand->add_option("-c,--critical", build.criticalPatterns,
                           "Paths checked on every pass (files_critical), as patterns like 'system/*'")
      ->allow_extra_args(false);
  buildCommand->add_option("-s,--self", build.selfName, "The updater's own file name at the top of the release");
  // Each --host takes exactly two values, the address and then the name.
  buildCommand->add_option("--host", hosts, "A hosts entry ADDRESS NAME for the players' hosts file")
      ->type_size(2)
      ->allow_extra_args(false);
  buildCommand->add_option("--mod-hosts", build.modHosts, "ModHosts value (default: 1 with --host entries, else 0)");
  buildCommand->add_option("-r,--revision", build.revision,
                           "The list's revision (default: one more than the tree's, or 1)");
  buildCommand->add_flag("--plain-list", build.writePlainList, "Also write the unpacked files.lst");
  buildCommand->add_option("--delta-versions", build.deltas.versions,
                           "How many earlier versions of each changed file get a delta to the new one (0: none)")
      ->capture_default_str();
  buildCommand->add_option("--delta-level", build.deltas.level,
                           "zstd compression level of the deltas, 1 (fast) to 19 (smallest, slow)")
      ->capture_default_str()
      ->check(CLI::Range(1, 19));
  // Parsed as a flag and inverted into build.zstd, so zstd copies are made by default.
  bool noZstd = false;
  buildCommand->add_flag("--no-zstd", noZstd,
                         "Write no zstd copies of the files (updaters then fetch every whole file as .bz2)");
  buildCommand->add_flag("--keep-dropped", build.keepDropped,
                         "List no files dropped since earlier releases (updaters then leave them in players' folders)");
  buildCommand->add_option("-k,--sign-key", secretKeyFile, "Secret key file from keygen: sign the list")
      ->check(kExistingFile);
  buildCommand->add_option("--channel", channel,
                           "Publish into the release channel NAME: the tree OUT_DIR/channels/NAME, named in the "
                           "signed OUT_DIR/channels.lst (\"live\", or no --channel: the root, as every updater reads it)");
  buildCommand->add_option("--channel-title", channelTitle,
                           "With --channel: the channel's title in the players' options dialog (default: as listed, "
                           "or NAME)");
  buildCommand->callback([&] {
    // Paths arrive as UTF-8 text and become paths only here, after parsing.
    build.release = Utf8Path(release);
    build.out = Utf8Path(out);
    build.zstd = !noZstd;
    if (!secretKeyFile.empty()) build.secretKeyFile = Utf8Path(secretKeyFile);
    // Capturing by reference holds because these locals live in main until command() has run.
    command = [&] { return Build(build, hosts, channel, channelTitle); };
  });

  std::string checkFolder, publicKey, publicKeyFile;
  CLI::App* checkCommand =
      app.add_subcommand("check", "Read a patch tree as the updater would and report every inconsistency");
  // The validators are joined with |, so either an existing folder or a URL passes.
  checkCommand->add_option("TREE", checkFolder, "The patch tree: its folder, or its URL on the patch server")
      ->required()
      ->check(kExistingFolder | CLI::Validator([](std::string& text) { return IsUrl(text) ? "" : "not a URL"; }, "URL"));
  auto* keyOption = checkCommand->add_option("--public-key", publicKey, "Also check the list's signature");
  checkCommand->add_option("--public-key-file", publicKeyFile, "As --public-key, read from keygen's .pub file")
      ->excludes(keyOption)
      ->check(kExistingFile);
  // The parsed values are read when the command runs, not when the callback fires.
  checkCommand->callback([&] { command = [&] { return Check(checkFolder, publicKey, publicKeyFile); }; });

  std::string secretFile, publicFile;
  CLI::App* keygenCommand = app.add_subcommand("keygen", "Make a key pair for signing the list");
  keygenCommand->add_option("SECRET_FILE", secretFile, "Where the secret key goes")->required();
  keygenCommand->add_option("--public-file", publicFile, "Where the public key goes (default: SECRET_FILE.pub)");
  keygenCommand->callback([&] { command = [&] { return Keygen(secretFile, publicFile); }; });

  app.footer("Exit status: 0 on success, 1 when the work failed or the tree has problems, 2 for a usage error.");
  // UTF-8 on every system, without the program's name, last first.
  std::vector<std::string> arguments = orv::platform::ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  // CLI11's vector form of parse takes the arguments in reverse order and consumes them from the
  // back.
  std::reverse(arguments.begin(), arguments.end());
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help or the error and returns 0 only when help was asked for, so a usage
    // error maps to 2.
    return app.exit(error) == 0 ? 0 : 2;  // help asked for, or a usage error
  }
  try {
    // Any exception from the work, such as a failed fetch or build, is reported once, escaped,
    // with status 1.
    return command();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", orv::EscapedForTerminal(error.what()).c_str());
    return 1;
  }
}
