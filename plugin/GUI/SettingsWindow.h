#pragma once

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class Ui_SettingsWindow;
QT_END_NAMESPACE

// The application settings window: the colour scheme switch and the update check.
class SettingsWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

private slots:
    void on_ChangeThemeBtn_clicked();
    void on_CheckUpdatesBtn_clicked();

private:
    Ui_SettingsWindow* ui;
};
