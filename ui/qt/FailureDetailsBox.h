#pragma once
// The box behind "Details" beside "Update Failed": why the last pass failed,
// where the log is, and Copy, which puts what a request for help needs on
// the clipboard. Escape or its cross closes it.
#include <string>

#include "ui/qt/SkinForm.h"
#include "ui/behaviour/FailureDetails.h"

class QPlainTextEdit;

namespace orv {

class TFailureDetailsBox : public TSkinForm {
 public:
  explicit TFailureDetailsBox(QWidget* parent);

  // Shows the details over the middle of the parent window.
  void ShowDetails(const FailureDetails& details, const FailureContext& context);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* CreateText(const char* name, const QRect& place);
  void Copy();

  QPlainTextEdit* causes_ = nullptr;
  QPlainTextEdit* logPath_ = nullptr;
  std::string copyText_;
};

}  // namespace orv
