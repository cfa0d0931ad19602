#include "GUI/QORM.h"

#include "GUI/ModuleWindows.h"
#include "ui_QORM.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/CatalogueTroubleNotice.h"
#include "GUI/CommandNames.h"
#include "GUI/DeviceRowPlacement.h"
#include "GUI/Kits.h"
#include "GUI/OperationGuard.h"
#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaCanvasWidget.h"
#include "GUI/ZentaDevicesSelectWidget.h"
#include "GUI/ZentaFilterWidget.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

#include <cmath>

namespace {

AppSettings appSettings;

// Error boxes of this window carry the name of the command that opens it.
const char* const kWindowName = CommandNames::kCatalogue;

constexpr CatalogueTroubleNotice::Consequence kNotChosen =
    CatalogueTroubleNotice::Consequence::NotChosen;

const double kMinBlockWidth = 32;
const double kMinSpaceHeight = 4;

} // namespace

QORM::QORM(QWidget* parent) : QMainWindow(parent), ui(new Ui_QORM)
{
    // The catalogues the picker could not read while it was built are named once it stands.
    CatalogueTroubleNotice notice(this, kNotChosen);
    ui->setupUi(this);
    ModuleWindows::scrollWhenSmaller(this);

    ZentaThemes::ApplyTheme(appSettings.theme());

    connect(ui->ZentaDevicesWidget, &ZentaDevicesSelectWidget::requestDrawDevice, ui->ZentaCanvas,
            &ZentaCanvasWidget::drawDevice);
    // The picker chose its first model while it was built, before this connection.
    ui->ZentaCanvas->drawDevice(ui->ZentaDevicesWidget->ReturnDevice(),
                                ui->ZentaDevicesWidget->GetFilters(), false);

    connect(ui->BlockWidthTextBox, &QLineEdit::editingFinished, this,
            &QORM::on_BlockWidthEditingFinished);
    connect(ui->SpaceHeightTextBox, &QLineEdit::editingFinished, this,
            &QORM::on_SpaceHeightEditingFinished);
    connect(ui->AddFirstLastSpaceCheckBox, &QCheckBox::clicked, this,
            &QORM::on_AddFirstLastSpaceClicked);

    // The field shows the whole block width; the setting holds half of it.
    ui->BlockWidthTextBox->setText(QString::number(appSettings.blockWidth() * 2, 'g', 6));
    ui->SpaceHeightTextBox->setText(QString::number(appSettings.spaceHeight(), 'g', 6));
    ui->AddFirstLastSpaceCheckBox->setChecked(appSettings.addFirstLastSpace());
    ui->VersionLabel->setText(appSettings.versionNumber());
    notice.tell();
}

QORM::~QORM()
{
    delete ui;
}

void QORM::on_BlockWidthEditingFinished()
{
    const double width = TextNumbers::AtLeast(ui->BlockWidthTextBox->text(), kMinBlockWidth);
    appSettings.setBlockWidth(width / 2);
    ui->BlockWidthTextBox->setText(QString::number(width, 'g', 6));
}

void QORM::on_SpaceHeightEditingFinished()
{
    const double height = TextNumbers::AtLeast(ui->SpaceHeightTextBox->text(), kMinSpaceHeight);
    appSettings.setSpaceHeight(height);
    ui->SpaceHeightTextBox->setText(QString::number(height, 'g', 6));
}

void QORM::on_AddFirstLastSpaceClicked(bool checked)
{
    appSettings.setAddFirstLastSpace(checked);
}

void QORM::on_addToDrawingButton_clicked()
{
    // The user works in the drawing meanwhile (dialogs, the drag); the window comes back
    // whatever happens there.
    CatalogueTroubleNotice notice(this, kNotChosen);
    OperationGuard::RunHidden(this, kWindowName, [this]() {
        Device device = ui->ZentaDevicesWidget->ReturnDevice();
        const QList<QString> filters = ui->ZentaDevicesWidget->GetFilters();
        const bool checkSysname = ui->checkSysnameCheckbox->isChecked();
        AutoCAD_Create::CreateZentaDevice(device, filters, checkSysname, "");
    });
    notice.tell();
}

void QORM::on_ChangeFiltersBtn_clicked()
{
    OperationGuard::RunHidden(this, kWindowName, []() { AutoCAD_Create::ChangeFilters(); });
}

void QORM::on_ChangeConnectorsBtn_clicked()
{
    OperationGuard::RunHidden(this, kWindowName, []() { AutoCAD_Create::ChangeConnectors(); });
}

void QORM::on_addKitToDrawingButton_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kWindowName, [this]() { OpenKitsDialog(this); });
}

void QORM::on_LoadExcelBtn_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose an Excel file"),
                                                      QDir::homePath(), tr("Excel files (*.xlsx)"));
    if (path.isEmpty())
        return;
    CatalogueTroubleNotice notice(this, kNotChosen);
    SafeExecute(kWindowName, [this, &path]() {
        bool ok = false;
        const std::vector<KitDevice> rows =
            AutoCAD_Get::GetExcelItemsFromDm(path.toStdString(), &ok);
        // An unreadable workbook leaves the table as it was.
        if (!ok) {
            QMessageBox::warning(this, "Error", "Cannot read file");
            return;
        }
        FillDevicesTable(ui->devicesTableView, rows);
    });
    notice.tell();
}

void QORM::on_AddDeviceBtn_clicked()
{
    const std::optional<KitDevice> row = GetSelectedDeviceDm(ui->devicesTableView);
    if (!row || DeviceListTable::IsBlockedState(row->state))
        return;

    CatalogueTroubleNotice notice(this, kNotChosen);
    OperationGuard::RunHidden(this, kWindowName, [this, &row]() {
        if (!PlaceDeviceRow(*row, ui->FiltersWidget->GetSelectedTypes()))
            return;
        DeviceListTable::MarkDone(qobject_cast<QStandardItemModel*>(ui->devicesTableView->model()),
                                  ui->devicesTableView->currentIndex().row(), 2);
    });
    notice.tell();
}

void QORM::on_CheckUpdatesBtn_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kWindowName, []() { AutoCAD_Create::CheckUpdates(); });
}
