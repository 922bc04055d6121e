/*
 * Puts an update pass on the console as one progress line redrawn in place, with status and
 * failure texts printed as ordinary lines around it. Every call takes the one mutex and updates a
 * gauge, the download figures or the pause flag before redrawing. Any call that prints text first
 * erases the progress line so the text gets a line of its own, then forces a redraw below it.
 * Unforced redraws are throttled and skipped entirely when stdout is not a terminal. Revisions go
 * straight to the RevisionStore.
 */
#include "cli/ConsoleFrontEnd.h"

#include <algorithm>
#include <cstdio>

#include "i18n/TextColumns.h"
#include "i18n/Texts.h"
#include "support/SafeText.h"
#include "support/platform/Console.h"

namespace orv {

namespace {

constexpr int kBarWidth = 30;
// The bars narrow down to this to leave room for the download figures.
constexpr int kNarrowestBar = 8;
// Unforced redraws closer together than this are dropped, so a flood of progress calls redraws at
// most about 12 times a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(80);
// In place of the download figures while the pass is paused.

std::string Bar(const std::string& label, const TGaugeModel& gauge, int width) {
  const int percent = gauge.PercentDone();
  // Integer division rounds down: at 45 percent and width 30, filled is 45*30/100 = 13, giving 13
  // '#' and 17 '.'.
  const int filled = percent * width / 100;
  return label + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "] " + std::to_string(percent) + "%";
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(RevisionStore& revisions, bool terminal)
    : revisions_(revisions), terminal_(terminal) {}

void ConsoleFrontEnd::ShowStatus(const std::string& text) {
  const std::lock_guard lock(drawing_);
  // Empty text prints nothing and leaves the progress line as it was.
  if (text.empty()) return;
  // Without the erase the status would be appended to the end of the progress line.
  ClearBars();
  // A line at a time, so a pipe loses nothing when the command is stopped.
  std::printf("%s\n", EscapedForTerminal(text).c_str());
  std::fflush(stdout);
  // Forced so the progress line comes back under the new text at once, whatever the throttle says.
  DrawBars(true);
}

void ConsoleFrontEnd::SetGaugeMax(TGauge gauge, std::int32_t maximum) {
  const std::lock_guard lock(drawing_);
  (gauge == TGauge::File ? fileGauge_ : totalGauge_).SetMaxValue(maximum);
  // Not forced: gauge changes are many and fall under the redraw interval.
  DrawBars(false);
}

void ConsoleFrontEnd::SetFileProgress(std::int32_t position) {
  const std::lock_guard lock(drawing_);
  fileGauge_.SetProgress(position);
  DrawBars(false);
}

void ConsoleFrontEnd::SetTotalProgress(std::int32_t position) {
  const std::lock_guard lock(drawing_);
  totalGauge_.SetProgress(position);
  DrawBars(false);
}

void ConsoleFrontEnd::SetDownloadTotal(std::int64_t bytes) {
  const std::lock_guard lock(drawing_);
  download_.Start(bytes, std::chrono::steady_clock::now());
  DrawBars(false);
}

void ConsoleFrontEnd::SetDownloadedBytes(std::int64_t bytes) {
  const std::lock_guard lock(drawing_);
  download_.Update(bytes, std::chrono::steady_clock::now());
  DrawBars(false);
}

void ConsoleFrontEnd::Idle() {
  const std::lock_guard lock(drawing_);
  // Before a download total is set, no figure changes with time, so a redraw would show nothing
  // new.
  if (download_.Started()) DrawBars(false);
}

// No lock: the revision store shares no drawing state.
void ConsoleFrontEnd::StoreRevision(std::int32_t revision) { revisions_.Write(revision); }

void ConsoleFrontEnd::StoreVerifiedRevision(std::int32_t revision) { revisions_.WriteVerified(revision); }

void ConsoleFrontEnd::ShowButtons() {
  const std::lock_guard lock(drawing_);
  // The line stays erased until the next progress call draws it again.
  ClearBars();
}

void ConsoleFrontEnd::ShowPaused(bool paused) {
  const std::lock_guard lock(drawing_);
  paused_ = paused;
  DrawBars(true);
}

void ConsoleFrontEnd::ShowEnding(const TPassOutcome& outcome) {
  const std::lock_guard lock(drawing_);
  ClearBars();
  if (outcome.End == TPassEnd::UpToDate) std::printf("%s\n", Tr("Everything is up to date").c_str());
  // The summary appears only when some bytes were downloaded.
  if (download_.BytesDone() > 0) std::printf("%s\n", download_.Summary().c_str());
  if (outcome.End == TPassEnd::Restarting)
    std::printf("%s\n", Tr("The updater was updated; starting its new version").c_str());
  std::fflush(stdout);
}

void ConsoleFrontEnd::ReportFailure(const std::string& cause) {
  const std::lock_guard lock(drawing_);
  ClearBars();
  // On stderr, so a pipe on stdout holds only status lines; the cause is escaped before it reaches
  // the terminal.
  std::fprintf(stderr, "%s\n", Tr("error: {cause}", {{"cause", EscapedForTerminal(cause)}}).c_str());
  DrawBars(true);
}

void ConsoleFrontEnd::DrawBars(bool force) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  // "\r" goes back to the first column and "\033[K" erases to the end of the line, so a shorter
  // line leaves no tail of the longer one before it.
  std::printf("\r\033[K%s", ProgressLine(now).c_str());
  std::fflush(stdout);
  barsShown_ = true;
}

void ConsoleFrontEnd::ClearBars() {
  // barsShown_ is set only by DrawBars, which returns early off a terminal, so a pipe never
  // receives these escapes.
  if (!barsShown_) return;
  std::printf("\r\033[K");
  barsShown_ = false;
}

// One line that fits the terminal, or a redraw would wrap: the bars give
// up width for the download figures, and what still does not fit is cut.
std::string ConsoleFrontEnd::ProgressLine(std::chrono::steady_clock::time_point now) const {
  // Paused takes the place of the download figures.
  const std::string figures = paused_ ? "  " + Tr("paused")
                              : download_.Started() ? "  " + download_.Line(now)
                                                    : "";
  const auto line = [&](int width) {
    return Bar(Tr("File"), fileGauge_, width) + "  " + Bar(Tr("Total"), totalGauge_, width) + figures;
  };
  // One column short of the terminal, so the line never fills the last column.
  const int room = platform::TerminalColumns() - 1;
  const int over = static_cast<int>(i18n::TextColumns(line(kBarWidth))) - room;
  // With 80 columns, room is 79; a line of 95 columns gives over 16, and each bar loses (16+1)/2 =
  // 8 to become 22. A line that already fits gives over 0 or less, and the clamp keeps width 30.
  // Past 8 columns the bars stop shrinking and CutToColumns cuts the rest.
  return i18n::CutToColumns(line(std::clamp(kBarWidth - (over + 1) / 2, kNarrowestBar, kBarWidth)),
                            static_cast<std::size_t>(std::max(room, 0)));
}

}  // namespace orv
