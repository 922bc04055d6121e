/*
 * Builds a sandbox for one seed, publishes game releases into a served tree, serves it from nginx
 * and optional fault-injecting mirrors, then runs the updater pass by pass and judges the game
 * folder, the user's folders and the stored revisions after each pass. Checks never stop the run;
 * each one appends a line to problems_, which the test reads at the end. The order of calls
 * matters: StartServers needs the old and wrong trees that Publish makes, and RunPass dereferences
 * nginx_, so servers must be started before any pass. needed_, downloaded_ and passes_ accumulate
 * across passes for the final download bound.
 */
#include "SeededRig.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "BuildSettings.h"
#include "UpdaterRun.h"
#include "fixtures/SeedDraw.h"
#include "support/RevisionStore.h"
#include "support/Utf8Path.h"

namespace orv::test {

namespace fs = std::filesystem;

namespace {

// Folder under the served tree holding the patch tree, and the URL prefix given for every mirror.
constexpr const char* kPatch = "upd/patch";
// The only top-level names CheckNothingElse accepts in the sandbox; anything else counts as
// written beside the game folder.
const std::set<std::string> kSandboxEntries = {"release", "served", "old", "wrong", "game", "tmp", "logs"};

// Uses the generic form so separators are always '/', which IsList and CheckNothingElse split on.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return {text.begin(), text.end()};
}

std::optional<std::string> ContentOf(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link, a folder or a missing path all give nullopt
  // and never match a release's content.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
  return ReadFileBytes(path);
}

// The names a folder holds, for a message.
std::string Listing(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += " " + entry.path().filename().string();
  return names.empty() ? " nothing" : names;
}

// The lists a pass asks for whatever it fetches, which no release change needs.
bool IsList(const std::string& path) {
  // When there is no '/', rfind gives npos and npos + 1 is 0, so the whole path is the name;
  // "upd/patch/files.lst.bz2" gives "files.lst.bz2", which counts as a list.
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.starts_with("files.lst") || name.starts_with("deltas.lst") || name.starts_with("channels.lst") ||
         path.find("deltas/old/") != std::string::npos || name == "history.lst";
}

// The packed files, copies and deltas of a served tree, as paths of its URLs.
std::vector<std::string> ServedFiles(const fs::path& served) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(served / kPatch)) {
    // Paths are kept relative to the served root, as in "upd/patch/...", which is the form
    // SetMirrorFaults keys faults by.
    const std::string path = Utf8(fs::relative(entry.path(), served));
    if (entry.is_regular_file() && !IsList(path)) files.push_back(path);
  }
  // Sorting makes the order independent of directory iteration, so a seeded shuffle or a seeded
  // damage draw picks the same files on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// The body bytes of every answer in an nginx access log.
std::int64_t LoggedBytes(const std::string& log) {
  std::int64_t bytes = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // The first quote followed by a space closes the request, so status and body size follow; a
    // line ending in "GET /x HTTP/1.1" 200 5120 adds 5120, while a body logged as "-" fails
    // extraction and adds nothing.
    const std::size_t request = line.find("\" ");
    if (request == std::string::npos) continue;
    std::istringstream fields(line.substr(request + 2));
    int status = 0;
    std::int64_t body = 0;
    if (fields >> status >> body) bytes += body;
  }
  return bytes;
}

// What a pass's output says of a failure: its error lines and its last
// lines, not every status.
std::string Gist(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::string gist;
  int errors = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if ((lines[i].starts_with("error") && ++errors <= 6) || i + 3 >= lines.size()) gist += "    " + lines[i] + "\n";
  return gist;
}

}  // namespace

// Pairs how the updater ended with the text of its log for this pass.
struct TSeededRig::TPassEnd {
  TUpdaterEnd end;
  std::string log;
};

TSeededRig::TSeededRig(std::uint64_t seed, const TRigRules& rules)
    : rules_(rules), combination_(DrawCombination(seed, rules.draw)) {
  for (const char* folder : {"game", "tmp", "logs"}) fs::create_directories(sandbox_ / folder);
  ReleaseShape shape;
  // The stripped file is read in as the release's own updater entry, and the keyed client is used
  // when a key is drawn so that it matches what Program starts.
  if (combination_.updaterEntry) {
    // Without its debugging information, as operators ship it.
    const fs::path updater = sandbox_ / "logs" / "updater";
    RunShell("strip -o " + ShellQuote(updater.string()) + " " +
             ShellQuote(combination_.key ? UPDATE_CLIENT_KEYED : UPDATE_CLIENT));
    shape.updater = ReadFileBytes(updater);
  }
  releases_ = MakeGameReleases(seed, shape);
}

const ReleaseFiles& TSeededRig::Files(TRelease release) const {
  // The throw after the switch covers a TRelease value outside the three listed ones.
  switch (release) {
    case TRelease::First: return releases_.first;
    case TRelease::Second: return releases_.second;
    case TRelease::Beta: return releases_.beta;
  }
  throw std::logic_error("no such release");
}

fs::path TSeededRig::TreeOf(TRelease release) const {
  // Beta is built into its own channels/beta folder inside the patch tree; the other releases use
  // the tree's root.
  return sandbox_ / "served" / kPatch / (release == TRelease::Beta ? "channels/beta" : "");
}

void TSeededRig::Publish(TRelease release) {
  WriteRelease(Files(release), sandbox_ / "release");
  const TCombination& c = combination_;
  // Second is published as revision 2, and First and Beta as revision 1, the same numbers
  // CheckRevisions expects.
  std::string command = ShellQuote(PATCH_TREE) + " build --critical 'system/*' --revision " +
                        (release == TRelease::Second ? "2" : "1");
  if (!releases_.selfName.empty()) command += " --self " + ShellQuote(releases_.selfName);
  if (!c.zstd) command += " --no-zstd";
  if (!c.deltas) command += " --delta-versions 0";
  if (c.key) command += " --sign-key " + ShellQuote(TEST_LIST_KEY);
  if (release == TRelease::Beta) command += " --channel beta --channel-title Beta";
  command += " " + ShellQuote((sandbox_ / "release").string()) + " " + ShellQuote((sandbox_ / "served" / kPatch).string());
  const ShellResult built = RunCommand(command + " 2>&1");
  // Throws rather than recording a problem, since no pass can be judged without a built tree.
  if (built.exitCode != 0) throw std::runtime_error("patch-tree build failed: " + command + "\n" + built.output);
  // The mirror that serves the last release yet.
  if (release == TRelease::First) fs::copy(sandbox_ / "served", sandbox_ / "old", fs::copy_options::recursive);
  // The damaged copy is rebuilt after every publish so it follows the newest tree.
  if (c.fault == TMirrorFault::WrongBytes) RefreshWrongCopy();
  // Re-aims the per-file faults at the newly built files; before StartServers badMirror_ is null,
  // and StartServers sets the faults itself.
  if (badMirror_) SetMirrorFaults();
}

// The served tree with some of its packed files, copies and deltas damaged
// in the middle, as a broken disk or a hostile mirror sends them.
void TSeededRig::RefreshWrongCopy() {
  // The whole copy is rebuilt from served, so damage from an earlier publish never carries over.
  fs::remove_all(sandbox_ / "wrong");
  fs::copy(sandbox_ / "served", sandbox_ / "wrong", fs::copy_options::recursive);
  // Draws from its own generator built from the seed, so damage repeats per seed and does not
  // consume the combination's draws.
  TSeedDraw draw(combination_.seed + 101);
  for (const std::string& path : ServedFiles(sandbox_ / "wrong")) {
    const fs::path file = sandbox_ / "wrong" / Utf8Path(path);
    std::string bytes = ReadFileBytes(file);
    // Empty files have no middle byte to damage; files for which OneIn(2) comes up are left whole.
    if (bytes.empty() || draw.OneIn(2)) continue;
    // XOR with a nonzero constant always changes the byte; a 10-byte file has its byte at index 5
    // altered.
    bytes[bytes.size() / 2] ^= 0x5a;
    fs::remove(file);  // may be a hard link into another channel's tree
    WriteFileBytes(file, bytes);
  }
}

void TSeededRig::SetMirrorFaults() {
  // Faults get their own seeded draw, separate from the combination's and the damage's.
  TSeedDraw draw(combination_.seed + 202);
  if (combination_.fault == TMirrorFault::Busy) {
    Fault busy;
    busy.kind = Fault::Kind::Busy;
    busy.bodies = {"1"};  // Retry-After, as a server at its connection limit answers
    badMirror_->SetFaultForAll(busy);
    return;
  }
  // WrongBytes and OldList act through the mirror's root folder chosen in StartServers, not
  // through per-file faults.
  if (combination_.fault != TMirrorFault::Cut && combination_.fault != TMirrorFault::Stall) return;
  std::vector<std::string> files = ServedFiles(sandbox_ / "served");
  draw.Shuffle(files);
  // Cut faults go on up to four files and Stall faults on up to two, fewer when the tree has fewer
  // files.
  files.resize(std::min<std::size_t>(files.size(), combination_.fault == TMirrorFault::Cut ? 4 : 2));
  for (const std::string& path : files) {
    const auto size = fs::file_size(sandbox_ / "served" / Utf8Path(path));
    Fault fault;
    fault.kind = combination_.fault == TMirrorFault::Cut ? Fault::Kind::CutAfter : Fault::Kind::StallAfter;
    // Takes the offset from size / 2 + 1, so the bound is never zero, even for an empty file.
    fault.bytes = static_cast<std::size_t>(draw.Below(size / 2 + 1));
    badMirror_->SetFault(path, fault);
  }
}

void TSeededRig::StartServers() {
  // nginx always serves the intact tree; it is the server whose access log LoggedBytes reads.
  nginx_ = std::make_unique<NginxServer>(sandbox_ / "served");
  const TCombination& c = combination_;
  if (c.badMirror >= 0) {
    // OldList serves the kept first tree, WrongBytes serves the damaged copy, and Cut, Stall and
    // Busy serve the intact tree with faults added.
    const char* root = c.fault == TMirrorFault::OldList ? "old" : c.fault == TMirrorFault::WrongBytes ? "wrong" : "served";
    badMirror_ = std::make_unique<FaultServer>(sandbox_ / root);
    SetMirrorFaults();
  }
  // Two servers means nginx plus the misbehaving one; only three adds a second intact mirror.
  if (c.mirrors == 3) goodMirror_ = std::make_unique<FaultServer>(sandbox_ / "served");
}

void TSeededRig::PlacePlayerFiles() {
  // Placed before the install pass, so every pass, the install included, must leave them alone.
  if (!combination_.playerFiles) return;
  for (const auto& [path, content] : releases_.player) WriteFileBytes(ReleasePath(sandbox_ / "game", path), content);
}

std::vector<std::string> TSeededRig::Arguments(const std::vector<std::string>& extra) const {
  const TCombination& c = combination_;
  // URLs go nginx first, then the good mirror, then the bad one inserted at badMirror; with three
  // servers and badMirror 1 the order is nginx, bad, good.
  std::vector<std::string> urls = {nginx_->Url(std::string(kPatch) + "/")};
  if (goodMirror_) urls.push_back(goodMirror_->Url(std::string(kPatch) + "/"));
  if (badMirror_) urls.insert(urls.begin() + c.badMirror, badMirror_->Url(std::string(kPatch) + "/"));
  std::vector<std::string> arguments = {"--game-folder", (sandbox_ / "game").string()};
  for (const std::string& url : urls) arguments.insert(arguments.end(), {"--patch-url", url});
  // These flags match the ones Publish passes to the builder, so client and tree agree on zstd and
  // deltas.
  if (!c.zstd) arguments.push_back("--no-zstd");
  if (!c.deltas) arguments.push_back("--no-deltas");
  if (!c.limitRate.empty()) arguments.insert(arguments.end(), {"--limit-rate", c.limitRate});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

std::vector<std::string> TSeededRig::Environment() const {
  const fs::path& home = user_.home.path();
  // Home, the XDG folders and TMPDIR all lie inside folders the test owns, so CheckNothingElse can
  // see every file the updater writes outside the game folder.
  return {"PATH=/usr/bin:/bin", "HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / "XDG_CONFIG_HOME").string(),
          "XDG_STATE_HOME=" + (home / "XDG_STATE_HOME").string(),
          "XDG_CACHE_HOME=" + (home / "XDG_CACHE_HOME").string(), "TMPDIR=" + (sandbox_ / "tmp").string()};
}

// The updater the player starts: the one the game folder holds, once a
// release has put it there.
fs::path TSeededRig::Program() const {
  const fs::path own = sandbox_ / "game" / releases_.selfName;
  std::error_code error;
  // Once a release has installed the updater's own file, later passes start that copy, so the
  // updated program runs the next pass.
  if (!releases_.selfName.empty() && fs::is_regular_file(own, error)) return own;
  return combination_.key ? UPDATE_CLIENT_KEYED : UPDATE_CLIENT;
}

TSeededRig::TPassEnd TSeededRig::RunPass(const std::vector<std::string>& extra, const TCutKind cut) {
  // passes_ numbers the logs and also counts passes for the download bound.
  const fs::path log = sandbox_ / "logs" / ("pass" + std::to_string(++passes_) + ".log");
  TUpdaterCall call{Program(), Arguments(extra), Environment(), log, cut, combination_.cutAfterFiles,
                    combination_.cutDelayMs};
  TPassEnd pass{RunUpdater(call), {}};
  // A pass that wrote no log gets an empty text, which Gist turns into nothing.
  pass.log = fs::exists(log) ? ReadFileBytes(log) : "";
  // Assigned, not added: the figure is the servers' own totals as read after this pass.
  downloaded_ = LoggedBytes(nginx_->AccessLog()) + (badMirror_ ? badMirror_->BodyBytesSent() : 0) +
                (goodMirror_ ? goodMirror_->BodyBytesSent() : 0);
  return pass;
}

// Counts the change to release once, however many passes it takes.
void TSeededRig::Need(TRelease release) {
  // Going from Second to Beta and back to Second adds the packed size of files that differ each
  // way; a second pass to the same release adds nothing, because folder_ already equals it.
  for (const auto& [path, content] : Files(release)) {
    const auto found = folder_.find(path);
    if (found != folder_.end() && found->second == content) continue;
    std::error_code error;
    const auto packed = fs::file_size(TreeOf(release) / Utf8Path(path + ".bz2"), error);
    // A file with no .bz2 in the tree, for example one only a delta covers, adds 0.
    needed_ += error ? 0 : static_cast<std::int64_t>(packed);
  }
  folder_ = Files(release);
}

void TSeededRig::Pass(const std::string& name, TRelease release, const std::vector<std::string>& extra) {
  const TPassEnd pass = RunPass(extra, TCutKind::None);
  Need(release);
  // Counting problems before the check shows whether this pass's check found differences, so an
  // exit status of 0 over a stale folder is reported too.
  const std::size_t before = problems_.size();
  CheckUpToDate(name, release);
  if (pass.end.exitStatus == 0 && problems_.size() > before) Problem(name, "reported success over a difference");
  if (pass.end.hung) Problem(name, "had not ended after ten minutes");
  if (pass.end.exitStatus != 0) Problem(name, "ended with status " + std::to_string(pass.end.exitStatus) + ":\n" + Gist(pass.log));
  CheckPlayerFiles(name);
  CheckNothingElse(name, false, &Files(release));
  CheckRevisions(name, release);
}

void TSeededRig::CutPass(const std::string& name, TRelease before, TRelease after) {
  // Taken before the pass runs, so it records what the folder held going in.
  const THeld held = Held(before, after);
  const TPassEnd pass = RunPass({}, combination_.cut);
  Need(after);
  // A cut that came as the pass ended leaves a whole pass.
  const bool interrupted = pass.end.cut && combination_.cut != TCutKind::Pause && pass.end.exitStatus != 0;
  if (!interrupted) {
    CheckUpToDate(name, after);
    if (pass.end.exitStatus != 0) Problem(name, "ended with status " + std::to_string(pass.end.exitStatus) + ":\n" + Gist(pass.log));
    CheckNothingElse(name, false, &Files(after));
    CheckRevisions(name, after);
  } else {
    const bool killed = combination_.cut == TCutKind::Kill;
    // A kill must end with SIGKILL, while SIGTERM must be handled and end with exit status 128 +
    // SIGTERM.
    const bool stopped = killed ? pass.end.signal == SIGKILL : pass.end.exitStatus == 128 + SIGTERM;
    if (!stopped) Problem(name, "ended with status " + std::to_string(pass.end.exitStatus) + ":\n" + Gist(pass.log));
    CheckOldOrNew(name, held, after);
    // The working folder may stay, and no current release is given, because the folder may still
    // hold files of the older release.
    CheckNothingElse(name, true, nullptr);
  }
  if (pass.end.hung) Problem(name, "had not ended after ten minutes");
  CheckPlayerFiles(name);
}

void TSeededRig::Problem(const std::string& pass, const std::string& what) { problems_.push_back(pass + ": " + what); }

void TSeededRig::CheckUpToDate(const std::string& pass, TRelease release) {
  int shown = 0;
  for (const auto& [path, content] : Files(release)) {
    const std::optional<std::string> now = ContentOf(ReleasePath(sandbox_ / "game", path));
    // Only mismatches raise the count, so the first eight differing files are reported and later
    // ones are skipped.
    if (now == content || ++shown > 8) continue;
    Problem(pass, path + (now ? " holds " + std::to_string(now->size()) + " bytes, not the release's " +
                                    std::to_string(content.size())
                              : " is missing"));
  }
}

// Every file holds what it held before the pass or its new content, whole;
// a file the new release does not list may be gone only where dropped
// files are removed.
void TSeededRig::CheckOldOrNew(const std::string& pass, const THeld& held, TRelease after) {
  for (const auto& [path, old] : held) {
    const auto fresh = Files(after).find(path);
    const std::optional<std::string> now = ContentOf(ReleasePath(sandbox_ / "game", path));
    // A present file must hold its old content or the new release's; a missing file passes if it
    // was already missing, or if the new release drops it and dropped files are checked.
    if (now ? now == old || (fresh != Files(after).end() && *now == fresh->second)
            : !old || (fresh == Files(after).end() && rules_.droppedFilesRemoved))
      continue;
    Problem(pass, path + (now ? " holds neither its old nor its new content" : " is gone"));
  }
}

TSeededRig::THeld TSeededRig::Held(TRelease before, TRelease after) const {
  THeld held;
  // A path in both releases gets a single entry; nullopt records a file missing before the pass.
  for (const TRelease release : {before, after})
    for (const auto& [path, content] : Files(release)) held[path] = ContentOf(ReleasePath(sandbox_ / "game", path));
  return held;
}

void TSeededRig::CheckPlayerFiles(const std::string& pass) {
  if (!combination_.playerFiles) return;
  for (const auto& [path, content] : releases_.player)
    if (ContentOf(ReleasePath(sandbox_ / "game", path)) != content) Problem(pass, "the player's " + path + " changed");
}

// Nothing beside the game folder and the updater's own files in the user's
// folders; in the game folder only what a release lists, the player's files
// and, after a cut pass, the working folder.
void TSeededRig::CheckNothingElse(const std::string& pass, bool workAllowed, const ReleaseFiles* current) {
  for (const auto& entry : fs::directory_iterator(sandbox_.path()))
    if (!kSandboxEntries.contains(entry.path().filename().string()))
      Problem(pass, "wrote " + Utf8(entry.path()) + " beside the game folder");
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_ / "tmp"))
    Problem(pass, "left " + Utf8(entry.path()) + " in the temporary folder");
  for (const auto& entry : fs::recursive_directory_iterator(user_.home.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = Utf8(fs::relative(entry.path(), user_.home.path()));
    // The first path component with its slash; a file directly in home has no '/', so folder is
    // empty and the path must start with the product title itself.
    const std::string folder = path.substr(0, path.find('/') + 1);
    if (!path.starts_with(folder + settings::ProductTitle)) Problem(pass, "wrote " + path + " in the user's folders");
  }
  std::set<std::string> known;
  // Player paths count as known even when no player files were placed; such files simply never
  // appear.
  for (const ReleaseFiles* files : {&releases_.first, &releases_.second, &releases_.beta, &releases_.player})
    for (const auto& [path, content] : *files) known.insert(path);
  const fs::path game = sandbox_ / "game";
  for (auto entry = fs::recursive_directory_iterator(game); entry != fs::recursive_directory_iterator(); ++entry) {
    const std::string path = Utf8(fs::relative(entry->path(), game));
    if (path == ".updater-work") {
      if (!workAllowed) Problem(pass, "left its working folder, holding " + Listing(entry->path()));
      // The working folder is reported once as a whole, and its contents are not walked.
      entry.disable_recursion_pending();
    } else if (!entry->is_directory() && !known.contains(path)) {
      Problem(pass, "wrote " + path + " in the game folder");
    } else if (!entry->is_directory() && current && rules_.droppedFilesRemoved && !current->contains(path) &&
               !(combination_.playerFiles && releases_.player.contains(path))) {
      Problem(pass, "left " + path + ", which the release dropped");
    }
  }
}

void TSeededRig::CheckRevisions(const std::string& pass, TRelease release) {
  const std::string channel = release == TRelease::Beta ? "beta" : "";
  const std::int32_t revision = release == TRelease::Second ? 2 : 1;
  // The store gets the canonical path of the game folder, with an empty channel for live.
  const RevisionStore store(settings::ProductTitle, fs::canonical(sandbox_ / "game"), channel);
  if (store.Read() != revision)
    Problem(pass, "stored revision " + std::to_string(store.Read()) + ", not " + std::to_string(revision));
  // The signed revision is only checked when the lists are signed.
  if (combination_.key && store.ReadVerified() != revision)
    Problem(pass, "stored signed revision " + std::to_string(store.ReadVerified()) + ", not " + std::to_string(revision));
}

// A change costs at most three times its packed files (a zstd copy and a
// packed file wasted on a misbehaving mirror or a cut) and the lists of
// each pass.
void TSeededRig::CheckDownloadBound() {
  // Each pass gets 256 KiB for lists; with 1,000,000 bytes needed over 4 passes, the bound is
  // 3,000,000 + 4 × 262,144 = 4,048,576.
  const std::int64_t bound = 3 * needed_ + passes_ * (std::int64_t{256} << 10);
  if (downloaded_ > bound)
    Problem("all passes", "downloaded " + std::to_string(downloaded_) + " bytes, more than " + std::to_string(bound) +
                              " for changes of " + std::to_string(needed_));
}

std::string TSeededRig::Problems() const {
  std::string text;
  // One problem per line, each prefixed with the pass name Problem was given.
  for (const std::string& problem : problems_) text += problem + "\n";
  return text;
}

std::string TSeededRig::Figures() const {
  return "downloaded " + std::to_string(downloaded_) + " bytes in " + std::to_string(passes_) +
         " passes for changes whose packed files take " + std::to_string(needed_);
}

// Reads the running test binary's path from the Linux /proc link, so the replay command names the
// same program.
std::string TSeededRig::TestProgram() { return fs::read_symlink("/proc/self/exe").string(); }

}  // namespace orv::test
