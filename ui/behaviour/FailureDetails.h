#pragma once
// Why the last update pass failed, for the player: the window keeps the
// status "Update Failed" and offers these details beside it, with a text to
// paste into a request for help.
#include <cstddef>
#include <string>
#include <vector>

namespace orv {

// What a request for help needs besides the causes.
struct FailureContext {
  std::string productTitle;
  std::string updaterVersion;
  std::string patchUrl;
  std::string logPath;
};

class FailureDetails {
 public:
  // A pass with a thousand broken files shows this many causes; the log has all.
  static constexpr std::size_t kShownCauses = 20;

  // A new pass starts: the last one's failure no longer describes the folder.
  void PassStarted();
  // The running pass failed, for this cause (the log's text), at this time.
  void Failed(const std::string& cause, const std::string& time);

  // Whether the window offers the details: only after a failed pass.
  bool Offered() const { return causeCount_ > 0; }
  // The causes of the last failed pass, one per line.
  std::string Causes() const;
  const std::string& Time() const { return time_; }
  // Causes, time, product title, updater version, patch URL and log file.
  std::string CopyText(const FailureContext& context) const;

 private:
  std::vector<std::string> causes_;
  std::size_t causeCount_ = 0;
  std::string time_;
};

}  // namespace orv
