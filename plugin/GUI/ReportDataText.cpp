#include "GUI/ReportDataText.h"

#include <QLineEdit>
#include <QMessageBox>

bool ReportDataText::HoldsSeparator(const QString& text)
{
    return text.contains(QLatin1Char('|'));
}

QString ReportDataText::RefusalMessage(const QString& what)
{
    return QStringLiteral("%1 cannot contain \"|\": it separates the fields of the cable data.")
        .arg(what);
}

bool ReportDataText::Accept(QWidget* parent, const QString& title, QLineEdit* field,
                            const QString& what)
{
    if (!field || !HoldsSeparator(field->text()))
        return true;
    QMessageBox::warning(parent, title, RefusalMessage(what), QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}
