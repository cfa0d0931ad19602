#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Texts a user types that end up in a cable's report data, whose fields "|" separates: such a
// text may not hold it, nor U+0000, where the stored text would end. Stored drawings that
// already hold "|" are read as before.
class ReportDataText
{
public:
    ReportDataText() = delete;

    static bool HoldsSeparator(const QString& text);

    // The refusal of a text of the field: "<what> cannot contain "|": ..."
    static QString RefusalMessage(const QString& what);
    // The refusal of a text holding U+0000.
    static QString NulRefusalMessage(const QString& what);

    // True when the field's text may be used; otherwise shows the refusal box over parent,
    // titled `title`, and puts the focus on the field.
    static bool Accept(QWidget* parent, const QString& title, QLineEdit* field,
                       const QString& what);
};
