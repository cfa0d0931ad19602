#include "GUI/SafeExecute.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

QWidget* GetAcadMainWindow()
{
    // The module never creates an application object of its own; without the host's one
    // windows and boxes simply have no parent.
    if (QCoreApplication::instance() == nullptr)
        return nullptr;
    return QApplication::activeWindow();
}

void ShowError(const QString& title, const QString& text)
{
    QMessageBox::critical(GetAcadMainWindow(), title, text, QMessageBox::Ok);
}
