// Answers modal dialogs and message boxes from a test, so no test ever waits for a person.
//
// Each answerNextModal() call queues one answer; answers are given in the order queued, each
// to the next modal window that appears. A modal window that no queued answer is waiting for
// is an error: it is recorded as a test failure and closed (see installModalGuard()).
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace zentatest {

struct ModalAnswerState
{
    bool answered = false;
    QString title; // window title of the answered window
    QString text;  // message box text ("" for other dialogs)
    QString className;
};

// Calls act with the next modal window (a QDialog, QMessageBox or other widget); act must
// close it (accept, reject, click a button).
std::shared_ptr<const ModalAnswerState> answerNextModal(std::function<void(QWidget*)> act);

// Clicks the button whose text (without '&') is buttonText in the next modal window. When
// expectTitle / expectTextContains are not empty, a mismatch is a test failure (the button is
// still clicked so the test goes on).
std::shared_ptr<const ModalAnswerState>
clickInNextModal(const QString& buttonText, const QString& expectTitle = QString(),
                 const QString& expectTextContains = QString());

// Accepts (OK/Yes) or rejects (Cancel/No/Escape) the next modal window.
std::shared_ptr<const ModalAnswerState> acceptNextModal();
std::shared_ptr<const ModalAnswerState> rejectNextModal();

// Answers still waiting for their window.
int pendingModalAnswers();
// Drops pending answers; returns how many there were.
int clearModalAnswers();

// Starts the watch for modal windows (idempotent). A modal window with no answer waiting for
// more than graceMs is recorded as a failure and closed. ZentaTest installs it in SetUp.
void installModalGuard(int graceMs = 2000);
// Unexpected modal windows closed by the guard since the last call.
int takeUnexpectedModalCount();

// Text of a button or message box without the '&' accelerator markers.
QString plainText(const QString& text);

} // namespace zentatest
