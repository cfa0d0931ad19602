#pragma once

#include <QDialog>
#include <QString>

class Ui_CheckUniqueNameMultiple;

// Asks for the system name, number, quantity and location of devices about to be placed.
// It only collects the texts; building, testing and placing the names is the caller's work.
class CheckUniqueNameMultiple : public QDialog
{
    Q_OBJECT

public:
    CheckUniqueNameMultiple(const QString& sysname, bool checkNames, QString quantity,
                            bool lockFields, QWidget* parent);
    ~CheckUniqueNameMultiple() override;

    // The values stored by Ok (before Ok: the given name, empty texts and quantity "1").
    QString ReturnSysname() const;
    QString ReturnNumber() const;
    QString ReturnLocation() const;
    QString ReturnQuantity() const;

private slots:
    void on_pushButton_2_clicked();
    void on_GetFirstAvailableBtn_clicked();

private:
    Ui_CheckUniqueNameMultiple* ui;
    QString m_sysname;
    QString m_location;
    QString m_quantity;
    QString m_number;
    bool m_checkNames;
};
