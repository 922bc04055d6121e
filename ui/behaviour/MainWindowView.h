#pragma once
// What the main window's model asks of the toolkit's window: drawing, and
// the few services of its event loop. Every call comes on the window's
// thread, except WakeForCalls and QueuePassEnded, which come from a pass's
// worker.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/PassFrontEnd.h"

namespace orv {

// The pause button: hidden between passes, else offering to pause or to go on.
enum class TPauseButton { Hidden, Pause, Resume };

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The status line and the download line below the gauges, as plain text.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetDownloadText(const std::string& text) = 0;
  // Raises for a negative maximum.
  virtual void SetGaugeMax(TGauge gauge, std::int32_t maximum) = 0;
  virtual void SetGaugeProgress(TGauge gauge, std::int32_t position) = 0;
  // START and Full Check.
  virtual void ShowPassButtons(bool shown) = 0;
  virtual void ShowPauseButton(TPauseButton shown) = 0;
  // The "Details" link, just after the status text.
  virtual void ShowDetailsLink(bool shown) = 0;
  // While it runs, the model's DownloadTick() comes once a second.
  virtual void StartDownloadTicks() = 0;
  virtual void StopDownloadTicks() = 0;

  // Makes the event loop call the model's RunPassCalls() soon; false when
  // the window is gone. Called on the worker.
  virtual bool WakeForCalls() = 0;
  // Makes the event loop call the model's PassEnded() once the worker has
  // let go of the window. Called on the worker.
  virtual void QueuePassEnded() = 0;
  // Runs the event loop, so the pass's calls are served, until running()
  // turns false.
  virtual void ServeEventsWhile(const std::function<bool()>& running) = 0;
};

}  // namespace orv
