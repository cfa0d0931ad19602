#include "GUI/FillRack.h"
#include "ui_FillRack.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStringListModel>

#include <algorithm>

#include "GUI/AppSettings.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"

namespace {

AppSettings frSettings;
// The racks of the drawing as the newest window read them; every window searches this list.
QList<Rack> racks;

const Rack* findRack(const QString& name)
{
    for (const Rack& rack : racks) {
        if (rack.name == name)
            return &rack;
    }
    return nullptr;
}

// The start units of the chosen rack; a rack without a size offers none, and the box says so.
void fillStartUnits(QComboBox* box, const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QString name = index.data(Qt::DisplayRole).toString();
    const Rack* rack = findRack(name);
    const int size = rack ? RackUnits(rack->size) : 0;
    box->clear();
    if (size <= 0) {
        box->setPlaceholderText(QStringLiteral("No size"));
        box->setToolTip(QStringLiteral("The rack %1 has no size from 1 to %2 units.")
                            .arg(name)
                            .arg(kMostRackUnits));
        return;
    }
    box->setPlaceholderText(QString());
    box->setToolTip(QString());
    for (int unit = 1; unit <= size; ++unit)
        box->addItem(QString::number(unit), unit);
    box->setCurrentIndex(0);
}

} // namespace

FillRack::FillRack(QWidget* parent) : QMainWindow(parent), ui(new Ui_FillRack)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(frSettings.theme());

    racks = AutoCAD_Get::GetRackList();
    QStringList names;
    for (const Rack& rack : racks) {
        if (!rack.name.isEmpty() && !names.contains(rack.name))
            names.append(rack.name);
    }
    std::sort(names.begin(), names.end());
    ui->RacksListView->setModel(new QStringListModel(names, this));
    // The start units follow the chosen rack whether it was clicked or reached by keyboard.
    connect(ui->RacksListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { fillStartUnits(ui->StartUnitComboBox, current); });
}

FillRack::~FillRack()
{
    delete ui;
}

void FillRack::on_RacksListView_clicked(const QModelIndex& index)
{
    fillStartUnits(ui->StartUnitComboBox, index);
}

void FillRack::on_AddToRackBtn_clicked()
{
    const QModelIndex current = ui->RacksListView->currentIndex();
    if (!current.isValid())
        return;
    const Rack* found = findRack(current.data(Qt::DisplayRole).toString());
    if (found == nullptr)
        return;
    const Rack rack = *found;

    // Only a unit of this rack can start the fill.
    const QString startUnit = ui->StartUnitComboBox->currentText();
    bool ok = false;
    const int start = startUnit.toInt(&ok, 10);
    if (!ok || start < 1 || start > RackUnits(rack.size))
        return;

    QString viewCode;
    if (ui->FrontViewCheckBox->isChecked())
        viewCode += "F";
    if (ui->RearViewCheckBox->isChecked())
        viewCode += "R";
    if (ui->SideViewCheckBox->isChecked())
        viewCode += "S";
    // The window closes before the fill also when no view is ticked; the fill then starts
    // nothing.
    close();
    if (viewCode.isEmpty())
        return;
    SafeExecute("FillRack", [&] { AutoCAD_Create::DrawFillRack(rack, startUnit, viewCode); });
}
