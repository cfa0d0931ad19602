#pragma once

#include <QDialog>
#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class Ui_ChangeFilters;
QT_END_NAMESPACE

// Asks for a new choice of connector types for a device already in the drawing. The panel
// starts with nothing ticked, whatever the device was drawn with.
class ChangeFilters : public QDialog
{
    Q_OBJECT

public:
    explicit ChangeFilters(QWidget* parent = nullptr);
    ~ChangeFilters() override;

    // The panel's filter list when "Ok" was pressed; empty until then.
    QList<QString> GetSelectedTypes() const;

private slots:
    void on_SubmitBtn_clicked();

private:
    Ui_ChangeFilters* ui;
    QList<QString> selectedTypes;
};
