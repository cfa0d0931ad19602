#pragma once

#include <QDialog>
#include <QString>

class Ui_AddParameter;

// Asks for one project attribute name: a new one (adding) or a new text for an existing one
// (changing), and writes it to the project database when "Add" is pressed.
class AddParameter : public QDialog
{
    Q_OBJECT

public:
    // Only the form, with empty texts; style and palette stay as they are.
    explicit AddParameter(QWidget* parent);
    // Adding mode.
    AddParameter(QString databasePath, QWidget* parent);
    // Changing mode: the line edit starts with the old name.
    AddParameter(QString oldName, QString databasePath, QWidget* parent);
    ~AddParameter() override;

    // The text taken from the line edit by "Add"; empty before.
    QString NewName() const { return m_newName; }
    bool IsAdding() const { return m_adding; }

private slots:
    void on_AddBtn_clicked();
    void on_CloseBtn_clicked();

private:
    Ui_AddParameter* ui;
    QString m_oldName;
    QString m_newName;
    QString m_databasePath;
    bool m_adding = true;
};
