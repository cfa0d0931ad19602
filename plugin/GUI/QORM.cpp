#include "QORM.h"
#include "ui_QORM.h"

#include "AppSettings.h"
#include "DeviceRowPlacement.h"
#include "Kits.h"
#include "GUI/CommandNames.h"
#include "SafeExecute.h"
#include "SqliteMethods.h"
#include "TextNumbers.h"
#include "ZentaCanvasWidget.h"
#include "ZentaDevicesSelectWidget.h"
#include "ZentaFilterWidget.h"
#include "ZentaThemes.h"
#include "autocad_create.h"
#include "autocad_get.h"

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>

#include <cmath>

namespace {

AppSettings appSettings;

// Error boxes of this window carry the name of the command that opens it.
const char* const kWindowName = CommandNames::kCatalogue;

const double kMinBlockWidth = 32;
const double kMinSpaceHeight = 4;

const QColor kKitColor(200, 180, 255, 255);
const QColor kAdditionalColor(255, 220, 150, 255);
const QColor kDoneColor(200, 255, 200, 255);

// The typed number, or the bound when the text is no finite number or lies below it.
double boundedValue(const QString& text, double bound)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < bound)
        return bound;
    return value;
}

bool isBlockedState(const std::string& state)
{
    return state == "Not In Database" || state == "OK" || state == "Kit"
           || state == "Additional to Kit";
}

} // namespace

QORM::QORM(QWidget* parent) : QMainWindow(parent), ui(new Ui_QORM)
{
    ui->setupUi(this);

    qDebug() << QStyleFactory::keys();
    QApplication::setStyle("fusion");
    if (appSettings.theme() != 0)
        QApplication::setPalette(ZentaThemes::createDarkPalette());
    else
        QApplication::setPalette(ZentaThemes::createLightPalette());

    connect(ui->ZentaDevicesWidget, &ZentaDevicesSelectWidget::requestDrawDevice,
            ui->ZentaCanvas, &ZentaCanvasWidget::drawDevice);

    connect(ui->BlockWidthTextBox, &QLineEdit::editingFinished, this,
            &QORM::on_BlockWidthEditingFinished);
    connect(ui->SpaceHeightTextBox, &QLineEdit::editingFinished, this,
            &QORM::on_SpaceHeightEditingFinished);
    connect(ui->AddFirstLastSpaceCheckBox, &QCheckBox::clicked, this,
            &QORM::on_AddFirstLastSpaceClicked);

    // The field shows the whole block width; the setting holds half of it.
    ui->BlockWidthTextBox->setText(QString::number(appSettings.blockWidth() * 2, 'g', 6));
    ui->SpaceHeightTextBox->setText(QString::number(appSettings.spaceHeight(), 'g', 6));
    ui->AddFirstLastSpaceCheckBox->setChecked(appSettings.addFirstLastSpace());
    ui->VersionLabel->setText(appSettings.versionNumber());
}

QORM::~QORM()
{
    delete ui;
}

void QORM::on_BlockWidthEditingFinished()
{
    const double width = boundedValue(ui->BlockWidthTextBox->text(), kMinBlockWidth);
    appSettings.setBlockWidth(width / 2);
    ui->BlockWidthTextBox->setText(QString::number(width, 'g', 6));
}

void QORM::on_SpaceHeightEditingFinished()
{
    const double height = boundedValue(ui->SpaceHeightTextBox->text(), kMinSpaceHeight);
    appSettings.setSpaceHeight(height);
    ui->SpaceHeightTextBox->setText(QString::number(height, 'g', 6));
}

void QORM::on_AddFirstLastSpaceClicked(bool checked)
{
    appSettings.setAddFirstLastSpace(checked);
}

void QORM::on_addToDrawingButton_clicked()
{
    // The user works in the drawing meanwhile (dialogs, the drag); the window comes back
    // whatever happens there.
    hide();
    SafeExecute(kWindowName, [this]() {
        Device device = ui->ZentaDevicesWidget->ReturnDevice();
        const QList<QString> filters = ui->ZentaDevicesWidget->GetFilters();
        const bool checkSysname = ui->checkSysnameCheckbox->isChecked();
        AutoCAD_Create::CreateZentaDevice(device, filters, checkSysname, "");
    });
    show();
}

void QORM::on_ChangeFiltersBtn_clicked()
{
    hide();
    SafeExecute(kWindowName, []() { AutoCAD_Create::ChangeFilters(); });
    show();
}

void QORM::on_ChangeConnectorsBtn_clicked()
{
    hide();
    SafeExecute(kWindowName, []() { AutoCAD_Create::ChangeConnectors(); });
    show();
}

void QORM::on_addKitToDrawingButton_clicked()
{
    SafeExecute(kWindowName, [this]() { OpenKitsDialog(this); });
}

void QORM::on_LoadExcelBtn_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose an Excel file"),
                                                      QDir::homePath(), tr("Excel files (*.xlsx)"));
    if (path.isEmpty())
        return;
    SafeExecute(kWindowName, [this, &path]() {
        bool ok = false;
        const std::vector<KitDevice> rows =
            AutoCAD_Get::GetExcelItemsFromDm(path.toStdString(), &ok);
        // An unreadable workbook leaves the table as it was.
        if (!ok) {
            QMessageBox::warning(this, "Error", "Cannot read file");
            return;
        }
        FillDevicesTable(ui->devicesTableView, rows);
    });
}

void QORM::on_AddDeviceBtn_clicked()
{
    const std::optional<KitDevice> row = GetSelectedDeviceDm(ui->devicesTableView);
    if (!row || isBlockedState(row->state))
        return;

    hide();
    SafeExecute(kWindowName, [this, &row]() {
        if (!PlaceDeviceRow(*row, ui->FiltersWidget->GetSelectedTypes()))
            return;
        auto* model = qobject_cast<QStandardItemModel*>(ui->devicesTableView->model());
        if (model == nullptr)
            return;
        const int current = ui->devicesTableView->currentIndex().row();
        PaintDeviceListRow(model, current, kDoneColor);
        if (QStandardItem* state = model->item(current, 2))
            state->setText("OK");
    });
    show();
}

void QORM::on_CheckUpdatesBtn_clicked()
{
    SafeExecute(kWindowName, []() { AutoCAD_Create::CheckUpdates(); });
}

std::optional<KitDevice> GetSelectedDeviceDm(QTableView* view)
{
    if (view == nullptr || view->model() == nullptr)
        return std::nullopt;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return std::nullopt;

    const QAbstractItemModel* model = view->model();
    const int row = current.row();
    const auto text = [&](int column) {
        return model->index(row, column).data(Qt::DisplayRole).toString().toStdString();
    };
    KitDevice device;
    device.manufacturer = text(0);
    device.model = text(1);
    device.state = text(2);
    device.quantity = text(3);
    return device;
}

void FillDevicesTable(QTableView* view, const std::vector<KitDevice>& rows)
{
    auto* model = new QStandardItemModel(static_cast<int>(rows.size()), 4, view);
    model->setHorizontalHeaderLabels({"Manufacturer", "Model", "State", "Quantity"});

    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const KitDevice& row = rows[static_cast<size_t>(i)];
        std::string state = row.state;
        if (!IsDeviceInCatalogue(row.manufacturer, row.model))
            state = "Not In Database";
        // Rows without a model describe a kit, decided after the catalogue test.
        if (!row.manufacturer.empty() && row.model.empty())
            state = row.quantity.empty() ? "Kit" : "Additional to Kit";

        model->setItem(i, 0, new QStandardItem(QString::fromStdString(row.manufacturer)));
        model->setItem(i, 1, new QStandardItem(QString::fromStdString(row.model)));
        model->setItem(i, 3, new QStandardItem(QString::fromStdString(row.quantity)));
        model->setItem(i, 2, new QStandardItem(QString::fromStdString(state)));
        if (state == "Kit")
            PaintDeviceListRow(model, i, kKitColor);
        else if (state == "Additional to Kit")
            PaintDeviceListRow(model, i, kAdditionalColor);
    }

    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = view->horizontalHeader();
    for (int column = 0; column < 3; ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    view->setColumnWidth(3, 80);
}
