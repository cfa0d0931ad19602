/*
 * Collects a prefix, a start number and a suffix. Submit checks the prefix and the suffix with
 * ReportDataText, stores all three texts in members and then accepts.
 */
#include "GUI/RenameItem.h"
#include "ui_RenameItem.h"

#include <QApplication>

#include "GUI/AppSettings.h"
#include "GUI/ReportDataText.h"
#include "GUI/ZentaThemes.h"

namespace {

// File-scope settings object, read only for the theme.
AppSettings riSettings;

} // namespace

RenameItem::RenameItem(QWidget* parent) : QDialog(parent), ui(new Ui_RenameItem)
{
    ui->setupUi(this);
    ZentaThemes::ApplyTheme(riSettings.theme());
}

RenameItem::~RenameItem()
{
    delete ui;
}

void RenameItem::on_SubmitBtn_clicked()
{
    // Prefix and suffix become part of the cable number in the cable data.
    const QString title = QStringLiteral("Rename");
    // The prefix is checked first; if either check fails, the dialog stays open and nothing is
    // stored.
    if (!ReportDataText::Accept(this, title, ui->PrefixTextBox, QStringLiteral("The prefix"))
        || !ReportDataText::Accept(this, title, ui->SuffixTextBox, QStringLiteral("The suffix")))
        return;
    m_prefix = ui->PrefixTextBox->text();
    m_startNumber = ui->StartNumberTextBox->text();
    m_suffix = ui->SuffixTextBox->text();
    accept();
}
