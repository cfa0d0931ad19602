#pragma once
// Answers the next message box through the shared modal-answer support and records what the
// box showed, for the checks of titles, texts, icons and buttons.

#include "modalanswer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

struct SeenBox
{
    bool appeared = false;
    bool isMessageBox = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool hasIconPixmap = false;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
};

// Queues an answer for the next modal window: press button there and remember the box.
inline std::shared_ptr<const SeenBox> answerBox(QMessageBox::StandardButton button)
{
    auto seen = std::make_shared<SeenBox>();
    zentatest::answerNextModal([seen, button](QWidget* modal) {
        seen->appeared = true;
        seen->title = modal->windowTitle();
        seen->parent = modal->parentWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        seen->isMessageBox = true;
        seen->text = box->text();
        seen->icon = box->icon();
        seen->hasIconPixmap = !box->iconPixmap().isNull();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->defaultButton() != nullptr
                                  ? box->standardButton(box->defaultButton())
                                  : QMessageBox::NoButton;
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
    return seen;
}
