#pragma once

#include <QMainWindow>
#include <QString>

QT_BEGIN_NAMESPACE
class Ui_EquipmentAssignment;
QT_END_NAMESPACE

// Lists the library's assignments (EquipmentAssignments) and device assignments
// (Assignments), each with a filter, and attaches the chosen rows to objects the user picks.
class EquipmentAssignment : public QMainWindow
{
    Q_OBJECT

public:
    explicit EquipmentAssignment(QWidget* parent = nullptr);
    ~EquipmentAssignment() override;

private slots:
    void on_lineEdit_textChanged(const QString& text);
    void on_lineEdit_2_textChanged(const QString& text);
    void on_assignBtn_clicked();
    void on_assignDevBtn_clicked();

private:
    Ui_EquipmentAssignment* ui;
};
