#include "CheckUniqueNameMultiple.h"
#include "ui_CheckUniqueNameMultiple.h"

#include "AppSettings.h"
#include "SafeExecute.h"
#include "TextNumbers.h"
#include "ZentaThemes.h"
#include "autocad_get.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>

namespace {

AppSettings checkNameSettings;

} // namespace

CheckUniqueNameMultiple::CheckUniqueNameMultiple(const QString& sysname, bool checkNames,
                                                 QString quantity, bool lockFields,
                                                 QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_CheckUniqueNameMultiple)
    , sysname(sysname)
    , checkNames(checkNames)
{
    ui->setupUi(this);
    ui->SysnameTextBox->setText(sysname);
    ui->QuantityTextBox->setText(quantity);

    QApplication::setStyle("Fusion");
    if (checkNameSettings.theme() != 0)
        QApplication::setPalette(ZentaThemes::createDarkPalette());
    else
        QApplication::setPalette(ZentaThemes::createLightPalette());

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
    return sysname;
}

QString CheckUniqueNameMultiple::ReturnNumber() const
{
    return number;
}

QString CheckUniqueNameMultiple::ReturnLocation() const
{
    return location;
}

QString CheckUniqueNameMultiple::ReturnQuantity() const
{
    if (quantity.trimmed().isEmpty())
        return QStringLiteral("1");
    return quantity;
}

void CheckUniqueNameMultiple::on_pushButton_2_clicked()
{
    // Kit and spreadsheet rows bring their quantity here too: the bound holds for them all.
    if (TextNumbers::QuantityTooLarge(ui->QuantityTextBox->text())) {
        QMessageBox::warning(this, QStringLiteral("System Name"),
                             QStringLiteral("The quantity cannot be more than %1.")
                                 .arg(TextNumbers::kMaxQuantity),
                             QMessageBox::Ok);
        ui->QuantityTextBox->setFocus();
        ui->QuantityTextBox->selectAll();
        return;
    }

    sysname = ui->SysnameTextBox->text();
    quantity = ui->QuantityTextBox->text();
    number = ui->NumberTextBox->text();
    location = ui->LocationTextBox->text();

    // A series of units is numbered from 1 unless the user gave a number.
    if (number.isEmpty() && TextNumbers::QuantityFromText(quantity) > 1)
        number = QStringLiteral("1");

    accept();
}

void CheckUniqueNameMultiple::on_GetFirstAvailableBtn_clicked()
{
    // Reads the drawing: nothing thrown there may leave the slot.
    SafeExecute(QStringLiteral("CheckUniqueNameMultiple"), [this]() {
        const QList<EquipmentItem> items = AutoCAD_Get::GetEquipmentList();
        const QString base = ui->SysnameTextBox->text();

        const QRegularExpression pattern("^" + QRegularExpression::escape(base) + "(\\d{1})$");
        QSet<QString> names;
        int highest = 0;
        for (const EquipmentItem& item : items) {
            names.insert(item.Sysname);
            const QRegularExpressionMatch match = pattern.match(item.Sysname);
            if (match.hasMatch()) {
                const int digit = match.captured(1).at(0).digitValue();
                if (digit > highest)
                    highest = digit;
            }
        }

        // The one-digit rule alone may propose a name that is taken (CAM10 beside CAM9).
        int next = highest + 1;
        while (names.contains(base + QString::number(next)))
            ++next;
        ui->NumberTextBox->setText(QString::number(next));
    });
}
