#pragma once

#include <QDialog>

#include <optional>

#include "Classes/Records/KitAdditional.h"
#include "Classes/Records/KitDevice.h"

QT_BEGIN_NAMESPACE
class Ui_Kits;
QT_END_NAMESPACE
class QTableView;

// The kits of the library database: choose a kit, place its devices one row at a time and
// attach its additional items as assignments to picked objects. Modeless; the kit tables are
// created when missing each time it opens.
class Kits : public QDialog
{
    Q_OBJECT

public:
    explicit Kits(QWidget* parent = nullptr);
    ~Kits() override;

private slots:
    void on_KitsComboBox_currentIndexChanged(int index);
    void on_AddDeviceBtn_clicked();
    void on_AddAssignmentBtn_clicked();

private:
    Ui_Kits* ui;
};

// The kit device row at the view's current index (columns ID, KitID, Manufacturer, Model,
// State, Quantity); empty when there is no current index.
std::optional<KitDevice> GetSelectedDevice(QTableView* view);

// The additional item row at the view's current index (columns ID, KitID, Description,
// State, Quantity); empty when there is no current index.
std::optional<KitAdditional> GetSelectedAssignments(QTableView* view);

// Opens the dialog from the catalogue window: the window hides, the dialog (no parent,
// deleted when closed) shows modeless, and the window shows again when the dialog is gone.
Kits* OpenKitsDialog(QWidget* catalogueWindow);
