/*
 * Draws a rack's front, side or rear view from the form's fields and draws a modular chassis from
 * the combo boxes. It keeps the millimetre or inch choice in the settings and hands rack filling,
 * free placement and device work to AutoCAD_Create. The three view buttons share drawView, which
 * checks the rack name with ReportDataText before hiding the window through
 * OperationGuard::RunHidden. kCommand titles the error boxes.
 */
#include "GUI/Racks.h"
#include "ui_Racks.h"

#include <QApplication>
#include <QSignalBlocker>

#include "GUI/AppSettings.h"
#include "GUI/OperationGuard.h"
#include "GUI/ReportDataText.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

namespace {
// File-scope settings object, read for the unit choice and the theme.
AppSettings appSettingsRacks;

// The title of the error box of every slot: the command that opened the window.
const QString kCommand = QStringLiteral("DrawRack");
} // namespace

Racks::Racks(QWidget* parent) : QMainWindow(parent), ui(new Ui_Racks)
{
    ui->setupUi(this);
    // setupUi has already connected the toggled slots by name, so applyUnits blocks them while it
    // sets the stored choice.
    applyUnits(appSettingsRacks.useMillimeters());

    ZentaThemes::ApplyTheme(appSettingsRacks.theme());

    setTabOrder(ui->RackNameTextBox, ui->RackUnitsTextBox);
    setTabOrder(ui->RackUnitsTextBox, ui->RackDepthTextBox);

    // Rows run from 1 to 10 and slots from 1 to 32; the first item, "1", becomes current, and the
    // texts go unchanged to CreateChassis.
    for (int i = 1; i <= 10; ++i)
        ui->ChassisRowsComboBox->addItem(QString::number(i));
    for (int i = 1; i <= 32; ++i)
        ui->ChassisSlotsComboBox->addItem(QString::number(i));
}

Racks::~Racks()
{
    delete ui;
}

void Racks::applyUnits(bool millimetres)
{
    appSettingsRacks.setUseMillimeters(millimetres);
    // Both buttons are blocked: checking one unchecks the other, which would emit toggled as well.
    const QSignalBlocker blockMm(ui->RackMmRbtn);
    const QSignalBlocker blockInches(ui->RackInchesRbtn);
    if (millimetres)
        ui->RackMmRbtn->setChecked(true);
    else
        ui->RackInchesRbtn->setChecked(true);
}

void Racks::drawView(const QString& side)
{
    const QString name = ui->RackNameTextBox->toPlainText();
    const QString units = ui->RackUnitsTextBox->text();
    // Passed on as text: "19" for a full-width rack, otherwise "10".
    const QString width = ui->RackFullWidthRbtn->isChecked() ? "19" : "10";
    const QString depth = ui->RackDepthTextBox->text();
    // This reads the button, which applyUnits keeps in step with the stored setting.
    const QString unitSystem = ui->RackMmRbtn->isChecked() ? "Metric" : "Imperial";
    const bool checkDuplicates = ui->RackCheckDuplicatesCheckBox->isChecked();
    // The rack name is the block's name and leads every location in the rack.
    if (!ReportDataText::Accept(this, kCommand, ui->RackNameTextBox, name,
                                QStringLiteral("The rack name")))
        return;
    // The lambda takes the locals by reference; the fields were read before the window hides, so
    // the values are those at the click.
    OperationGuard::RunHidden(this, kCommand, [&] {
        AutoCAD_Create::CreateRack(side, name, units, width, depth, unitSystem, checkDuplicates);
    });
}

void Racks::on_RackDrawFrontBtn_clicked()
{
    // The side text is passed unchanged to CreateRack.
    drawView("Front");
}

void Racks::on_RackDrawSideBtn_clicked()
{
    drawView("Side");
}

void Racks::on_RackDrawRearBtn_clicked()
{
    drawView("Rear");
}

void Racks::on_RackMmRbtn_toggled(bool /*checked*/)
{
    applyUnits(true);
}

void Racks::on_RackInchesRbtn_toggled(bool /*checked*/)
{
    applyUnits(false);
}

void Racks::on_FillRackBtn_clicked()
{
    // The window is closed before filling starts and, unlike the RunHidden slots, is not shown
    // again afterwards.
    close();
    SafeExecute(kCommand, [] { AutoCAD_Create::FillRack(); });
}

void Racks::on_DrawFreeBtn_clicked()
{
    OperationGuard::RunHidden(this, kCommand, [] { AutoCAD_Create::DrawFree(); });
}

void Racks::on_InsertDeviceBTN_clicked()
{
    // Called directly while the window stays shown.
    AutoCAD_Create::InsertRackDevice();
}

void Racks::on_ChangeDeviceViewBtn_clicked()
{
    AutoCAD_Create::ChangeDeviceView();
}

void Racks::on_MoveAttributesBtn_clicked()
{
    AutoCAD_Create::MoveRackAttributes();
}

void Racks::on_DrawModularChassisBtn_clicked()
{
    // The orientation is chosen by the vertical-slots button; slots and rows go as the combo
    // texts.
    AutoCAD_Create::CreateChassis(
        ui->ChassisVerticalSlotsRbtn->isChecked() ? "Vertical" : "Horizontal",
        ui->ChassisSlotsComboBox->currentText(), ui->ChassisRowsComboBox->currentText());
}

void Racks::on_FillChassisBtn_clicked()
{
}

void Racks::on_HuhRowsSlotsBtn_clicked()
{
}

void Racks::on_ChassisChangeTextPropertiesBtn_clicked()
{
}
