/*
 * A window for cable numbering. The prefix, start number and suffix feed marker and label creation
 * in the drawing. Each run is first checked by numberPartsAccepted and then runs with the window
 * hidden. Feather height, leg width and the two-line choice are loaded from settings at start, and
 * saved whenever they are edited. Both sizes are raised to their minima before saving. The
 * first-available button scans the drawing's cable numbers for the highest one that fits the
 * current prefix and suffix.
 */
#include "GUI/MarkCables.h"
#include "ui_MarkCables.h"

#include <QApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/OperationGuard.h"
#include "GUI/ReportDataText.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"

namespace {

AppSettings appSettingsMarkCables;

const QString kWindowName = QStringLiteral("MarkCables");
// Lower bounds for the two feather sizes; the defaults button restores exactly these values.
constexpr double kMinFeatherHeight = 3.2;
constexpr double kMinFeatherLegWidth = 25;

// Six significant digits, so 3.2 shows as 3.2 and 25 as 25 without trailing zeros.
QString shown(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// The suffix is checked only when the prefix passed, so one click reports at most one refusal.
bool MarkCables::numberPartsAccepted()
{
    // Prefix and suffix become part of the cable number in the cable data.
    return ReportDataText::Accept(this, kWindowName, ui->FirstPart_TextBox_2,
                                  QStringLiteral("The prefix"))
           && ReportDataText::Accept(this, kWindowName, ui->Suffix_TextBox_2,
                                     QStringLiteral("The suffix"));
}

MarkCables::MarkCables(QWidget* parent) : QMainWindow(parent), ui(new Ui_MarkCables)
{
    ui->setupUi(this);
    ZentaThemes::ApplyTheme(appSettingsMarkCables.theme());

    // Tab moves from prefix to start number to suffix, whatever order the form defines.
    setTabOrder(ui->FirstPart_TextBox_2, ui->StartNumber_TextBox_2);
    setTabOrder(ui->StartNumber_TextBox_2, ui->Suffix_TextBox_2);

    ui->FeatherHeightTextBox->setText(shown(appSettingsMarkCables.FeatherHeight()));
    ui->FeatherLegWidthTextBox->setText(shown(appSettingsMarkCables.FeatherLegWidth()));
    ui->TextInTwoLinesCheckBox->setChecked(appSettingsMarkCables.TwoLinesInText());
}

MarkCables::~MarkCables()
{
    delete ui;
}

void MarkCables::markerRun(const QString& shape)
{
    if (!numberPartsAccepted())
        return;
    // The user picks in the drawing meanwhile; the window comes back whatever happens there.
    OperationGuard::RunHidden(this, kWindowName, [this, &shape]() {
        // Any state other than Unchecked counts as on, so a partially checked box also enables
        // two-line text or the duplicate check.
        AutoCAD_Create::CreateFeather(
            shape, ui->FirstPart_TextBox_2->text(), ui->StartNumber_TextBox_2->text(),
            ui->Suffix_TextBox_2->text(), ui->TextInTwoLinesCheckBox->checkState() != Qt::Unchecked,
            ui->CheckForDuplicatesCheckbox_2->checkState() != Qt::Unchecked);
    });
}

void MarkCables::on_ARR_OK_2_clicked()
{
    markerRun(QStringLiteral("Arrow"));
}

void MarkCables::on_OK_BTN_2_clicked()
{
    markerRun(QStringLiteral("Feather"));
}

void MarkCables::on_RectanglesButton_2_clicked()
{
    markerRun(QStringLiteral("Rectangle"));
}

void MarkCables::on_ChamferedRectanglesButton_2_clicked()
{
    markerRun(QStringLiteral("Hexagon"));
}

void MarkCables::on_OK_2_clicked()
{
    if (!numberPartsAccepted())
        return;
    OperationGuard::RunHidden(this, kWindowName, [this]() {
        // Only a checked IN button gives IN; any other state, including neither checked, gives
        // OUT.
        const QString side =
            ui->IN_RBTN_2->isChecked() ? QStringLiteral("IN") : QStringLiteral("OUT");
        AutoCAD_Create::CreateLabel(
            ui->FirstPart_TextBox_2->text(), ui->StartNumber_TextBox_2->text(),
            ui->Suffix_TextBox_2->text(), side,
            ui->CheckForDuplicatesCheckbox_2->checkState() != Qt::Unchecked);
    });
}

void MarkCables::on_GetFirstAvailbaleButton_2_clicked()
{
    SafeExecute(kWindowName, [this]() {
        // Prefix and suffix are escaped so they match literally, and the number between them must
        // be one or two digits: with prefix W and no suffix, W7 and W12 match but W123 does not.
        const QRegularExpression pattern(
            "^" + QRegularExpression::escape(ui->FirstPart_TextBox_2->text()) + "(\\d{1,2})"
            + QRegularExpression::escape(ui->Suffix_TextBox_2->text()) + "$");
        int highest = 0;
        for (const CableItem& cable : AutoCAD_Get::GetCableList()) {
            const QRegularExpressionMatch match = pattern.match(cable.CableNumber);
            if (match.hasMatch())
                highest = std::max(highest, match.captured(1).toInt());
        }
        // With no match the highest stays 0 and the start number becomes 1; numbers W7 and W12
        // give 13.
        ui->StartNumber_TextBox_2->setValue(highest + 1);
    });
}

void MarkCables::on_FeatherHeightTextBox_editingFinished()
{
    // The box is rewritten with the stored value, so typing 2 or text that is not a number shows
    // what was actually saved.
    const double value = TextNumbers::AtLeast(ui->FeatherHeightTextBox->text(), kMinFeatherHeight);
    ui->FeatherHeightTextBox->setText(shown(value));
    appSettingsMarkCables.setFeatherHeight(value);
}

void MarkCables::on_FeatherLegWidthTextBox_editingFinished()
{
    const double value =
        TextNumbers::AtLeast(ui->FeatherLegWidthTextBox->text(), kMinFeatherLegWidth);
    ui->FeatherLegWidthTextBox->setText(shown(value));
    appSettingsMarkCables.setFeatherLegWidth(value);
}

void MarkCables::on_TextInTwoLinesCheckBox_stateChanged(int state)
{
    appSettingsMarkCables.setTwoLinesInText(state != Qt::Unchecked);
}

void MarkCables::on_defaultValuesBtn_clicked()
{
    // These texts equal the minimum constants, so the boxes and the stored settings agree after a
    // reset.
    ui->FeatherHeightTextBox->setText(QStringLiteral("3.2"));
    ui->FeatherLegWidthTextBox->setText(QStringLiteral("25"));
    ui->TextInTwoLinesCheckBox->setChecked(false);
    appSettingsMarkCables.setFeatherHeight(kMinFeatherHeight);
    appSettingsMarkCables.setFeatherLegWidth(kMinFeatherLegWidth);
    appSettingsMarkCables.setTwoLinesInText(false);
}
