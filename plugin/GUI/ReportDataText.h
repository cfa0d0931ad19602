#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Texts a user types that end up in a cable's report data, whose fields "|" separates: such a
// text may not hold it, nor U+0000, where the stored text would end. Stored drawings that
// already hold "|" are read as before. Texts that reach the drawing or a database but no cable
// data (panel direction texts, project attribute names) refuse U+0000 alone.
class ReportDataText
{
public:
    ReportDataText() = delete;

    enum class Separator { Refused, Allowed };

    static bool HoldsSeparator(const QString& text);

    // The refusal of a text of the field: "<what> cannot contain "|": ..."
    static QString RefusalMessage(const QString& what);
    // The refusal of a text holding U+0000.
    static QString NulRefusalMessage(const QString& what);
    // The refusal the text gets in the field `what`; empty when it may be used.
    static QString Refusal(const QString& text, const QString& what,
                           Separator separator = Separator::Refused);

    // True when the field's text may be used; otherwise shows the refusal box over parent,
    // titled `title`, and puts the focus on the field.
    static bool Accept(QWidget* parent, const QString& title, QLineEdit* field, const QString& what,
                       Separator separator = Separator::Refused);
    // The same for a text read from any field (a text box, a list): the focus goes to `field`
    // when given.
    static bool Accept(QWidget* parent, const QString& title, QWidget* field, const QString& text,
                       const QString& what, Separator separator = Separator::Refused);
};
