#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Classes/Records/Device.h"
#include "GUI/ModelSearchIndex.h"

QT_BEGIN_NAMESPACE
class Ui_ZentaDevicesSelectWidget;
QT_END_NAMESPACE

// The catalogue browser: manufacturer catalogues, their device groups and models, a model
// search in one catalogue or in all of them, and the connector-type filter panel. Choosing a
// model reads its catalogue row, keeps it as the current device and asks for a preview.
class ZentaDevicesSelectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZentaDevicesSelectWidget(QWidget* parent = nullptr);
    ~ZentaDevicesSelectWidget() override;

    // The device read last (a default Device before the first one).
    const Device& ReturnDevice() const;
    // The filter panel's selection at the time of the call.
    QList<QString> GetFilters() const;

    // Lists the group tables of the catalogue of manufacturer item index.
    void GetTablesFromDatabase(int index);
    // Reads the device at the model list's current row from the catalogue the box names.
    void GetModelsFromDatabase();

signals:
    void requestDrawDevice(const Device& device, const QList<QString>& filters, bool spacing);

private slots:
    void on_manufacturersComboBox_currentIndexChanged(int index);
    void on_groupsCombobox_currentIndexChanged(int index);
    void on_devicesListView_clicked(const QModelIndex& index);
    void on_SearchDeviceTextBox_textChanged();
    void UpdateFilters();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    bool searchEverywhereOn() const;
    void chooseModel();
    void readChosenModel();
    // Lists a group's models and chooses the first.
    void showModels(const QStringList& models);
    void showDevice(const Device& device);

    Device currentDevice;
    // The catalogues' models for the search over all of them, kept while the picker lives.
    ModelSearchIndex m_searchIndex;
    Ui_ZentaDevicesSelectWidget* ui;
};
