#include "SettingsWindow.h"
#include "ui_SettingsWindow.h"

#include "AppSettings.h"
#include "GUI/CommandNames.h"
#include "SafeExecute.h"
#include "ZentaThemes.h"
#include "autocad_create.h"

#include <QApplication>
#include <QIcon>

namespace {
AppSettings appSettings;
}

SettingsWindow::SettingsWindow(QWidget* parent)
    : QMainWindow(parent), ui(new Ui_SettingsWindow)
{
    ui->setupUi(this);

    const int theme = appSettings.theme();
    QApplication::setStyle("Fusion");
    // The button names the scheme it would switch to.
    if (theme != 0) {
        ui->ChangeThemeBtn->setText("Light Mode");
        QApplication::setPalette(ZentaThemes::createDarkPalette());
    } else {
        ui->ChangeThemeBtn->setText("Dark Mode");
        QApplication::setPalette(ZentaThemes::createLightPalette());
    }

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
        QApplication::setPalette(ZentaThemes::createLightPalette());
    } else {
        appSettings.setTheme(AppTheme::Dark);
        ui->ChangeThemeBtn->setText("Light Mode");
        QApplication::setPalette(ZentaThemes::createDarkPalette());
    }
}

void SettingsWindow::on_CheckUpdatesBtn_clicked()
{
    // Slots run from the event loop, where an exception would end the host.
    SafeExecute(CommandNames::kSettings, [] { AutoCAD_Create::CheckUpdates(); });
}
