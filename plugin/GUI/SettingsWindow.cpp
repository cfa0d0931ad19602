#include "GUI/SettingsWindow.h"
#include "ui_SettingsWindow.h"

#include "GUI/AppSettings.h"
#include "GUI/CommandNames.h"
#include "GUI/OperationGuard.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

#include <QApplication>
#include <QIcon>

namespace {
AppSettings appSettings;
}

SettingsWindow::SettingsWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_SettingsWindow)
{
    ui->setupUi(this);

    const int theme = appSettings.theme();
    ZentaThemes::ApplyTheme(theme);
    // The button names the scheme it would switch to.
    ui->ChangeThemeBtn->setText(theme != 0 ? "Light Mode" : "Dark Mode");

    // The picture is not shipped; the window then simply has no icon of its own.
    setWindowIcon(QIcon(":/icons/app_icon.png"));
}

SettingsWindow::~SettingsWindow()
{
    delete ui;
}

void SettingsWindow::on_ChangeThemeBtn_clicked()
{
    // The palette is the application's, so every open window follows at once.
    if (appSettings.theme() != 0) {
        appSettings.setTheme(AppTheme::Light);
        ui->ChangeThemeBtn->setText("Dark Mode");
    } else {
        appSettings.setTheme(AppTheme::Dark);
        ui->ChangeThemeBtn->setText("Light Mode");
    }
    ZentaThemes::ApplyPalette(appSettings.theme());
}

void SettingsWindow::on_CheckUpdatesBtn_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    // Slots run from the event loop, where an exception would end the host.
    SafeExecute(CommandNames::kSettings, [] { AutoCAD_Create::CheckUpdates(); });
}
