#include "GUI/ZentaDevicesSelectWidget.h"
#include "ui_ZentaDevicesSelectWidget.h"

#include "GUI/CatalogueNotices.h"
#include "GUI/CatalogueTroubleNotice.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaFilterWidget.h"

#include <QCompleter>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

namespace {

// Every table of a catalogue that is not a device group.
const char* const kGroupTablesSql =
    "SELECT name FROM sqlite_master WHERE type='table' AND name IS NOT 'sqlite_sequence' AND "
    "name IS NOT 'Options' AND name IS NOT 'Options_Hard' AND name IS NOT 'Full_Table' AND "
    "name IS NOT 'Options_Backup' AND name IS NOT 'Parameters' AND name IS NOT "
    "'OptionsHard_Backup' ORDER BY name";

// A table name as an SQL identifier.
std::string quotedIdentifier(const QString& name)
{
    std::string quoted = "\"";
    for (char c : name.toStdString()) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

constexpr CatalogueTroubleNotice::Consequence kNotChosen =
    CatalogueTroubleNotice::Consequence::NotChosen;

} // namespace

ZentaDevicesSelectWidget::ZentaDevicesSelectWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_ZentaDevicesSelectWidget)
{
    // Inside a window being built, the window tells once it stands.
    CatalogueTroubleNotice notice(window(), kNotChosen);
    ui->setupUi(this);

    connect(ui->manufacturersComboBox, &QComboBox::activated, this,
            [this](int index) { GetTablesFromDatabase(index); });
    if (QLineEdit* edit = ui->manufacturersComboBox->lineEdit()) {
        connect(edit, &QLineEdit::returnPressed, this, [this]() {
            const int index = ui->manufacturersComboBox->currentIndex();
            if (index >= 0)
                GetTablesFromDatabase(index);
        });
    }
    connect(ui->FiltersWidget, &ZentaFilterWidget::filtersChanged, this,
            &ZentaDevicesSelectWidget::UpdateFilters);

    const QString folder = SqliteMethods::GetDatabasesFolder();
    QDir dir(folder);
    if (dir.exists())
        qDebug() << "Database folder exists:" << folder;
    else if (QDir().mkpath(folder))
        qDebug() << "Database folder created:" << folder;
    else
        qWarning() << "Failed to create database folder:" << folder;

    // Not SqliteMethods::CatalogueFiles: the picker lists "*.xml" in any letter case, files
    // only and no hidden ones, where the catalogue scan takes every entry ending in ".xml".
    const QFileInfoList files =
        dir.entryInfoList({"*.xml"}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // A file that is no catalogue at all, or cut short, shows in its first page: named to the
    // user by the window, whichever manufacturer is chosen.
    for (const QFileInfo& file : files) {
        const std::string path = file.absoluteFilePath().toStdString();
        const std::string failure = SqliteMethods::CatalogueFailure(path);
        if (!failure.empty())
            zenta::catalogue::NoteUnreadable(path, failure);
    }
    ui->manufacturersComboBox->clear();
    for (const QFileInfo& file : files)
        ui->manufacturersComboBox->addItem(file.completeBaseName(), file.absoluteFilePath());

    auto* completer = new QCompleter(ui->manufacturersComboBox->model(), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    ui->manufacturersComboBox->setCompleter(completer);
    notice.tell();
}

ZentaDevicesSelectWidget::~ZentaDevicesSelectWidget()
{
    delete ui;
}

const Device& ZentaDevicesSelectWidget::ReturnDevice() const
{
    return currentDevice;
}

QList<QString> ZentaDevicesSelectWidget::GetFilters() const
{
    return ui->FiltersWidget->GetSelectedTypes();
}

bool ZentaDevicesSelectWidget::searchEverywhereOn() const
{
    return ui->SearchEverywhereCheckBox->isChecked()
           && !ui->SearchDeviceTextBox->toPlainText().isEmpty();
}

void ZentaDevicesSelectWidget::GetTablesFromDatabase(int index)
{
    const QString path = ui->manufacturersComboBox->itemData(index, Qt::UserRole).toString();
    if (path.isEmpty()) {
        qDebug() << "No database file path found for index" << index;
        return;
    }
    CatalogueTroubleNotice notice(window(), kNotChosen);
    const std::vector<std::string> names =
        SqliteMethods::ReturnList(path.toStdString(), kGroupTablesSql, "name");
    ui->groupsCombobox->clear();
    for (const std::string& name : names)
        ui->groupsCombobox->addItem(QString::fromStdString(name));
    // A catalogue without groups has no models to show: the list and the preview of the one
    // before would offer a device it does not hold. A search over all catalogues keeps its hits.
    if (names.empty() && !searchEverywhereOn())
        showModels({});
    notice.tell();
}

void ZentaDevicesSelectWidget::on_manufacturersComboBox_currentIndexChanged(int index)
{
    if (index < 0 || searchEverywhereOn())
        return;
    GetTablesFromDatabase(index);
}

void ZentaDevicesSelectWidget::on_groupsCombobox_currentIndexChanged(int index)
{
    if (index < 0 || searchEverywhereOn())
        return;
    const QString group = ui->groupsCombobox->currentText();
    const std::string path =
        SqliteMethods::GetDatabasePath(ui->manufacturersComboBox->currentText().toStdString());

    CatalogueTroubleNotice notice(window(), kNotChosen);
    QStringList models;
    if (!path.empty()) {
        for (const std::string& model : SqliteMethods::ReturnList(
                 path, "SELECT Model FROM " + quotedIdentifier(group) + ";", "Model"))
            models.append(QString::fromStdString(model));
    }
    std::sort(models.begin(), models.end());
    showModels(models);
    notice.tell();
}

void ZentaDevicesSelectWidget::showModels(const QStringList& models)
{
    auto* list = new QStringListModel(models, ui->devicesListView);
    ui->devicesListView->setModel(list);
    connect(ui->devicesListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ZentaDevicesSelectWidget::onCurrentChanged);
    // The first model is chosen, so the preview and the device added are always those of a
    // model of the manufacturer and group shown; with none, no device is.
    if (models.isEmpty())
        showDevice(Device());
    else
        ui->devicesListView->setCurrentIndex(list->index(0, 0));
}

void ZentaDevicesSelectWidget::on_devicesListView_clicked(const QModelIndex&)
{
    chooseModel();
}

void ZentaDevicesSelectWidget::onCurrentChanged(const QModelIndex&, const QModelIndex&)
{
    chooseModel();
}

void ZentaDevicesSelectWidget::chooseModel()
{
    CatalogueTroubleNotice notice(window(), kNotChosen);
    readChosenModel();
    notice.tell();
}

void ZentaDevicesSelectWidget::readChosenModel()
{
    if (!searchEverywhereOn()) {
        GetModelsFromDatabase();
        return;
    }

    const QModelIndex current = ui->devicesListView->currentIndex();
    if (!current.isValid())
        return;
    const QString model = current.data(Qt::DisplayRole).toString();

    // The row knows its own catalogue, so a model that several manufacturers share reads the
    // device of the row chosen; the search record only serves rows that carry none.
    QString name = current.data(SqliteMethods::CatalogueRole).toString();
    if (name.isEmpty()) {
        const auto found = SqliteMethods::_searchEverywhere.find(model.toStdString());
        if (found == SqliteMethods::_searchEverywhere.end())
            return;
        name = QString::fromStdString(found->second);
    }

    ui->manufacturersComboBox->setCurrentText(name);
    GetTablesFromDatabase(
        ui->manufacturersComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->groupsCombobox->setCurrentIndex(-1);

    const std::string catalogue = name.toStdString();
    showDevice(
        SqliteMethods::GetDeviceInfo(catalogue, "Full_Table", catalogue, model.toStdString()));
}

void ZentaDevicesSelectWidget::GetModelsFromDatabase()
{
    const std::string name = ui->manufacturersComboBox->currentText().toStdString();
    const QModelIndex current = ui->devicesListView->currentIndex();
    if (!current.isValid())
        return;
    const std::string model = current.data(Qt::DisplayRole).toString().toStdString();
    showDevice(SqliteMethods::GetDeviceInfo(name, "Full_Table", name, model));
}

void ZentaDevicesSelectWidget::showDevice(const Device& device)
{
    ui->descriptionTextEdit->setText(QString::fromStdString(device.comment));
    emit requestDrawDevice(device, ui->FiltersWidget->GetSelectedTypes(), false);
    currentDevice = device;
}

void ZentaDevicesSelectWidget::on_SearchDeviceTextBox_textChanged()
{
    CatalogueTroubleNotice notice(window(), kNotChosen);
    const QString text = ui->SearchDeviceTextBox->toPlainText();
    if (text.isEmpty()) {
        GetModelsFromDatabase();
    } else if (ui->SearchEverywhereCheckBox->isChecked()) {
        SqliteMethods::GetModelsFromAllDatabases(text.toStdString(), ui->manufacturersComboBox,
                                                 ui->devicesListView, &m_searchIndex);
    } else {
        SqliteMethods::GetModelsFromFull(text.toStdString(), ui->manufacturersComboBox,
                                         ui->devicesListView);
    }
    notice.tell();
}

void ZentaDevicesSelectWidget::UpdateFilters()
{
    emit requestDrawDevice(currentDevice, ui->FiltersWidget->GetSelectedTypes(), false);
}
