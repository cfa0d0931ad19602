/*
 * Dialog for a device's system name, number, location and quantity. Submitting checks the quantity
 * bound and the text fields, copies the fields into members that the caller reads through the
 * Return getters, and supplies the number 1 for a series given no number. The first-available
 * button reads the drawing's equipment and proposes the next number not yet used after the base
 * name.
 */
#include "GUI/CheckUniqueNameMultiple.h"
#include "ui_CheckUniqueNameMultiple.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/CommandNames.h"
#include "GUI/ReportDataText.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_get.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>

namespace {

AppSettings checkNameSettings;

} // namespace

CheckUniqueNameMultiple::CheckUniqueNameMultiple(const QString& sysname, bool checkNames,
                                                 QString quantity, bool lockFields, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_CheckUniqueNameMultiple)
    , m_sysname(sysname)
    , m_checkNames(checkNames)
{
    ui->setupUi(this);
    ui->SysnameTextBox->setText(sysname);
    ui->QuantityTextBox->setText(quantity);

    ZentaThemes::ApplyTheme(checkNameSettings.theme());

    // Quantity and location stay visible but cannot be edited.
    if (lockFields) {
        ui->QuantityTextBox->setEnabled(false);
        ui->LocationTextBox->setEnabled(false);
    }
}

CheckUniqueNameMultiple::~CheckUniqueNameMultiple()
{
    delete ui;
}

QString CheckUniqueNameMultiple::ReturnSysname() const
{
    return m_sysname;
}

QString CheckUniqueNameMultiple::ReturnNumber() const
{
    return m_number;
}

QString CheckUniqueNameMultiple::ReturnLocation() const
{
    return m_location;
}

// A blank or whitespace-only quantity reads as "1"; any other text is returned untrimmed.
QString CheckUniqueNameMultiple::ReturnQuantity() const
{
    if (m_quantity.trimmed().isEmpty())
        return QStringLiteral("1");
    return m_quantity;
}

// Submit: nothing is stored unless every check passes.
void CheckUniqueNameMultiple::on_pushButton_2_clicked()
{
    // Kit and spreadsheet rows bring their quantity here too: the bound holds for them all.
    if (TextNumbers::QuantityTooLarge(ui->QuantityTextBox->text())) {
        QMessageBox::warning(
            this, QStringLiteral("System Name"),
            QStringLiteral("The quantity cannot be more than %1.").arg(TextNumbers::kMaxQuantity),
            QMessageBox::Ok);
        ui->QuantityTextBox->setFocus();
        ui->QuantityTextBox->selectAll();
        return;
    }
    // Name (with its number) and location go into the cable ends' data.
    if (!ReportDataText::Accept(this, QStringLiteral("System Name"), ui->SysnameTextBox,
                                QStringLiteral("The system name"))
        || !ReportDataText::Accept(this, QStringLiteral("System Name"), ui->NumberTextBox,
                                   QStringLiteral("The number"))
        || !ReportDataText::Accept(this, QStringLiteral("System Name"), ui->LocationTextBox,
                                   QStringLiteral("The location")))
        return;

    // Fields are copied only after all the checks pass, so a refused submit leaves the earlier
    // values in place.
    m_sysname = ui->SysnameTextBox->text();
    m_quantity = ui->QuantityTextBox->text();
    m_number = ui->NumberTextBox->text();
    m_location = ui->LocationTextBox->text();

    // A series of units is numbered from 1 unless the user gave a number.
    if (m_number.isEmpty() && TextNumbers::QuantityFromText(m_quantity) > 1)
        m_number = QStringLiteral("1");

    accept();
}

void CheckUniqueNameMultiple::on_GetFirstAvailableBtn_clicked()
{
    // Reads the drawing: nothing thrown there may leave the slot.
    SafeExecute(CommandNames::kCatalogue, [this]() {
        const QList<EquipmentItem> items = AutoCAD_Get::GetEquipmentList();
        const QString base = ui->SysnameTextBox->text();

        // Matches the base followed by exactly one digit: for base "CAM", "CAM3" matches, but
        // "CAM12" and "CAMX" do not. The base is escaped, so any regex characters in it are taken
        // literally.
        const QRegularExpression pattern("^" + QRegularExpression::escape(base) + "(\\d{1})$");
        QSet<QString> names;
        int highest = 0;
        for (const EquipmentItem& item : items) {
            names.insert(item.Sysname);
            const QRegularExpressionMatch match = pattern.match(item.Sysname);
            if (match.hasMatch()) {
                // The capture is a single digit, so digitValue gives a value from 0 to 9.
                const int digit = match.captured(1).at(0).digitValue();
                if (digit > highest)
                    highest = digit;
            }
        }

        // The one-digit rule alone may propose a name that is taken (CAM10 beside CAM9).
        int next = highest + 1;
        // The names set holds every system name of any length. For example, with CAM1, CAM2 and
        // CAM3 taken, next starts at 4 and is free. With no match at all, the search starts at 1.
        while (names.contains(base + QString::number(next)))
            ++next;
        // Only the number field changes; the name box keeps what the user typed.
        ui->NumberTextBox->setText(QString::number(next));
    });
}
