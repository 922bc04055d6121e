/*
 * Gathers the failures of the running pass, keeping at most kShownCauses texts but counting them
 * all, and builds the shown and copied texts from them. PassStarted must run before each pass so
 * that older causes do not mix in.
 */
#include "ui/behaviour/FailureDetails.h"

#include "i18n/Texts.h"

namespace orv {

void FailureDetails::PassStarted() {
  causes_.clear();
  causeCount_ = 0;
  time_.clear();
}

void FailureDetails::Failed(const std::string& cause, const std::string& time) {
  if (causes_.size() < kShownCauses) causes_.push_back(cause);
  ++causeCount_;
  time_ = time;
}

std::string FailureDetails::Causes() const {
  std::string text;
  for (const std::string& cause : causes_) text += (text.empty() ? "" : "\n") + cause;
  // Example: with 25 failures, 20 causes show and the note reports 5 more.
  if (causeCount_ > causes_.size())
    text +=
        "\n" + Tr("(and {count} more, listed in the log)", {{"count", std::to_string(causeCount_ - causes_.size())}});
  return text;
}

std::string FailureDetails::CopyText(const FailureContext& context) const {
  return "Update failed: " + Causes() + "\nTime: " + time_ + "\nProduct: " + context.productTitle +
         "\nUpdater version: " + context.updaterVersion + "\nPatch URL: " + context.patchUrl +
         "\nLog file: " + context.logPath + "\n";
}

}  // namespace orv
