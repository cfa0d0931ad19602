/*
 * Answers the modal windows a test expects, in the order the answers were queued, and closes and
 * reports any other. Each answering call queues an action with a shared ModalAnswerState into one
 * process-wide WindowWatch and installs the guard, whose callback is poll. poll hands the active
 * modal widget to the watch together with giveAnswer, reportUnexpected and closeModal. giveAnswer
 * records the window's title, class and message box text in the state before the action runs, so
 * the test can read them through the returned pointer.
 */
#include "modalanswer.h"

#include "windowwatch.h"
#include "zhost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace zentatest {

namespace {

struct PendingAnswer
{
    std::function<void(QWidget*)> act;
    std::shared_ptr<ModalAnswerState> state;
};

// A function-local static, made on first use and shared by every test of the process.
WindowWatch<PendingAnswer>& watch()
{
    static WindowWatch<PendingAnswer> w;
    return w;
}

// Rejecting a QDialog ends its exec with the rejected result; widgets that are not dialogs are
// only closed.
void closeModal(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void giveAnswer(QWidget* modal, PendingAnswer answer)
{
    answer.state->answered = true;
    answer.state->title = modal->windowTitle();
    answer.state->className = QString::fromLatin1(modal->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        answer.state->text = box->text();
    // Acting outside this timer's slot lets the timer fire again in the event loop of a window
    // that act opens (a box after a click), so that one is answered too.
    QPointer<QWidget> target(modal);
    auto act = std::move(answer.act);
    // The QPointer skips act when the window is gone by the time the zero-delay timer fires.
    QTimer::singleShot(0, QCoreApplication::instance(), [target, act]() {
        if (target)
            act(target.data());
    });
}

void reportUnexpected(QWidget* modal)
{
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text = box->text();
    ADD_FAILURE() << "Unexpected modal window \"" << modal->windowTitle().toStdString() << "\" "
                  << text.toStdString() << " (closed by the test support)";
}

void poll()
{
    watch().serve(QApplication::activeModalWidget(), &giveAnswer, &reportUnexpected, &closeModal);
}

std::shared_ptr<const ModalAnswerState> queue(std::function<void(QWidget*)> act)
{
    // The guard is installed before the answer is queued, with the watch's own grace period.
    installModalGuard(watch().graceMs());
    auto state = std::make_shared<ModalAnswerState>();
    watch().queue({std::move(act), state});
    return state;
}

QAbstractButton* findButton(QWidget* modal, const QString& text)
{
    // Message box buttons are searched first whatever their visibility, then any visible button
    // among the window's children; the first whose plain text equals the wanted text, ignoring
    // case, wins, else null.
    const QString wanted = plainText(text);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        for (QAbstractButton* b : box->buttons())
            if (plainText(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
                return b;
    }
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible() && plainText(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

} // namespace

QString plainText(const QString& text)
{
    return zhost::plainText(text);
}

std::shared_ptr<const ModalAnswerState> answerNextModal(std::function<void(QWidget*)> act)
{
    return queue(std::move(act));
}

std::shared_ptr<const ModalAnswerState> clickInNextModal(const QString& buttonText,
                                                         const QString& expectTitle,
                                                         const QString& expectTextContains)
{
    // The title and text checks are expectations only: a mismatch fails the test but the button is
    // still clicked. With no matching button the window is rejected or closed instead.
    return queue([=](QWidget* modal) {
        if (!expectTitle.isEmpty()) {
            EXPECT_EQ(modal->windowTitle().toStdString(), expectTitle.toStdString());
        }
        if (!expectTextContains.isEmpty()) {
            QString text;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text = box->text();
            EXPECT_TRUE(text.contains(expectTextContains))
                << "message \"" << text.toStdString() << "\" lacks \""
                << expectTextContains.toStdString() << "\"";
        }
        if (QAbstractButton* button = findButton(modal, buttonText)) {
            button->click();
        } else {
            ADD_FAILURE() << "No button \"" << buttonText.toStdString() << "\" in \""
                          << modal->windowTitle().toStdString() << "\"";
            closeModal(modal);
        }
    });
}

std::shared_ptr<const ModalAnswerState> acceptNextModal()
{
    // The first message box button with an accept or yes role is clicked; a box without one, or
    // any other dialog, is accepted, and a plain widget is closed.
    return queue([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* b : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(b);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    b->click();
                    return;
                }
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
        else
            modal->close();
    });
}

std::shared_ptr<const ModalAnswerState> rejectNextModal()
{
    return queue([](QWidget* modal) { closeModal(modal); });
}

int pendingModalAnswers()
{
    return watch().pending();
}

int clearModalAnswers()
{
    return watch().clear();
}

void installModalGuard(int graceMs)
{
    watch().install(graceMs, &poll);
}

int takeUnexpectedModalCount()
{
    return watch().takeUnexpected();
}

} // namespace zentatest
