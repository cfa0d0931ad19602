/*
 * Checks texts a user typed before they go into cable report data. Refusal returns the message for
 * the first rule the text breaks, or an empty string. The two Accept overloads turn a non-empty
 * refusal into a warning box and move the focus back to the field. The QLineEdit overload passes
 * its text to the general overload and, on refusal, also selects that text.
 */
#include "GUI/ReportDataText.h"

#include "GUI/OperationGuard.h"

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

QString ReportDataText::Refusal(const QString& text, const QString& what, Separator separator)
{
    // The separator is checked first, so a text holding both "|" and U+0000 gets the separator
    // message. With Separator::Allowed only U+0000 is refused.
    if (separator == Separator::Refused && HoldsSeparator(text))
        return RefusalMessage(what);
    if (text.contains(QChar(u'\0')))
        return NulRefusalMessage(what);
    return QString();
}

bool ReportDataText::Accept(QWidget* parent, const QString& title, QLineEdit* field,
                            const QString& what, Separator separator)
{
    // With no field there is no text to check, so it is accepted.
    if (!field)
        return true;
    if (!Accept(parent, title, static_cast<QWidget*>(field), field->text(), what, separator)) {
        // Selecting the whole refused text lets the user's next keystroke replace it.
        field->selectAll();
        return false;
    }
    return true;
}

bool ReportDataText::Accept(QWidget* parent, const QString& title, QWidget* field,
                            const QString& text, const QString& what, Separator separator)
{
    const QString refusal = Refusal(text, what, separator);
    if (refusal.isEmpty())
        return true;
    {
        // A close of the window while the box waits is carried out once the box is answered:
        // the box is the window's child and must not go with it.
        OperationGuard busy(parent ? parent->window() : nullptr);
        QMessageBox::warning(parent, title, refusal, QMessageBox::Ok);
    }
    if (field)
        field->setFocus();
    return false;
}
