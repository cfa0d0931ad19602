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

QString ReportDataText::NulRefusalMessage(const QString& what)
{
    return QStringLiteral("%1 cannot contain the character U+0000: the drawing would keep only "
                          "the text before it.")
        .arg(what);
}

bool ReportDataText::Accept(QWidget* parent, const QString& title, QLineEdit* field,
                            const QString& what)
{
    if (!field)
        return true;
    const QString text = field->text();
    QString refusal;
    if (HoldsSeparator(text))
        refusal = RefusalMessage(what);
    else if (text.contains(QChar(u'\0')))
        refusal = NulRefusalMessage(what);
    if (refusal.isEmpty())
        return true;
    QMessageBox::warning(parent, title, refusal, QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}
