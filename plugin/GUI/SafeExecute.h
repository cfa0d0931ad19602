#pragma once

#include <QString>

#include <exception>

class QWidget;

// The host's active Qt window, or null when no Qt application object exists.
QWidget* GetAcadMainWindow();

// A modal critical box (single OK button) parented to the host's active window.
void ShowError(const QString& title, const QString& text);

// Runs body so that no exception ever leaves it: the host (and Qt's event loop, for
// window slots) must never see one. The user gets a critical box titled name + " Error".
template <typename F>
void SafeExecute(const QString& name, F body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(name + " Error", QString("Exception:\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(name + " Error", QString("Unknown exception occurred."));
    }
}
