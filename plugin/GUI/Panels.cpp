#include "GUI/Panels.h"
#include "ui_Panels.h"

#include "GUI/AppSettings.h"
#include "GUI/ConnectorCatalogueFile.h"
#include "GUI/OperationGuard.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <cmath>

namespace {

AppSettings appSettingsPanels;

// Errors of the window's actions carry the name of the command that opened it.
const char* const kCommandName = "CreatePanel";

const double kMinimumPanelWidth = 14;

// The width typed into a settings field: anything that is not a finite number, or is below
// the minimum, becomes the minimum.
double panelWidthFromText(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kMinimumPanelWidth)
        return kMinimumPanelWidth;
    return value;
}

} // namespace

Panels::Panels(QWidget* parent) : QMainWindow(parent), m_ui(new Ui_Panels)
{
    m_ui->setupUi(this);

    ZentaThemes::ApplyTheme(appSettingsPanels.theme());

    setTabOrder(m_ui->PatchNameTextBox, m_ui->PatchStartNumberTextBox);
    setTabOrder(m_ui->PatchStartNumberTextBox, m_ui->PatchConnectorTypeTextBox);
    setTabOrder(m_ui->PatchConnectorTypeTextBox, m_ui->PatchQuantityTextBox);
    setTabOrder(m_ui->PatchQuantityTextBox, m_ui->PatchDirectionATextBox);
    setTabOrder(m_ui->PatchDirectionATextBox, m_ui->PatchDirectionBTextBox);
    setTabOrder(m_ui->PatchDirectionBTextBox, m_ui->PatchDepthTextBox);
    setTabOrder(m_ui->PatchDepthTextBox, m_ui->PatchUnitsTextBox);
    setTabOrder(m_ui->TermNameTextBox, m_ui->TermStartNumberTextBox);
    setTabOrder(m_ui->TermStartNumberTextBox, m_ui->TermDirectionATextBox);
    setTabOrder(m_ui->TermDirectionATextBox, m_ui->TermDirectionBTextBox);
    setTabOrder(m_ui->TermDirectionBTextBox, m_ui->TermDepthTextBox);
    setTabOrder(m_ui->TermDepthTextBox, m_ui->TermUnitsTextBox);
    setTabOrder(m_ui->TermUnitsTextBox, m_ui->TermCustomConnectorSearch);
    setTabOrder(m_ui->TermCustomConnectorSearch, m_ui->TermCustomConnectorsTextBox);

    m_catalogue = new QStringListModel(this);
    m_selected = new QStringListModel(this);
    m_catalogue->setStringList(appSettingsPanels.Connectors());
    m_ui->TermAvailableConnectorsListBox->setModel(m_catalogue);
    m_ui->TermSelectedConnectorsListBox->setModel(m_selected);

    m_ui->PatchPanelWidthTextBox->setText(
        QString::number(appSettingsPanels.PatchPanelWidth(), 'g', 6));
    m_ui->TermPanelWidthTextBox->setText(
        QString::number(appSettingsPanels.TerminationPanelWidth(), 'g', 6));

    auto* patchUnits = new QButtonGroup(this);
    patchUnits->addButton(m_ui->PatchInchesRbtn);
    patchUnits->addButton(m_ui->PatchMmRbtn);
    auto* patchWidth = new QButtonGroup(this);
    patchWidth->addButton(m_ui->PatchWidthFullRbtn);
    patchWidth->addButton(m_ui->PatchWidthHalfRbtn);
    auto* termUnits = new QButtonGroup(this);
    termUnits->addButton(m_ui->TermInchesRbtn);
    termUnits->addButton(m_ui->TermMmRbtn);
    auto* termWidth = new QButtonGroup(this);
    termWidth->addButton(m_ui->TermFullWidthRbtn);
    termWidth->addButton(m_ui->TermHalfWidthRbtn);
    m_ui->TermFullWidthRbtn->setChecked(true);
    m_ui->PatchWidthFullRbtn->setChecked(true);
    applyUnits(appSettingsPanels.useMillimeters());
    termUnits->setExclusive(true);
    termWidth->setExclusive(true);

    m_searchProxy = new QSortFilterProxyModel(this);
    m_searchProxy->setSourceModel(m_catalogue);
    m_searchProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_ui->TermAvailableConnectorsListBox->setModel(m_searchProxy);
}

Panels::~Panels()
{
    delete m_ui;
}

void Panels::applyUnits(bool millimetres)
{
    appSettingsPanels.setUseMillimeters(millimetres);

    QAbstractButton* const unitButtons[] = {m_ui->PatchMmRbtn, m_ui->PatchInchesRbtn,
                                            m_ui->TermMmRbtn, m_ui->TermInchesRbtn};
    for (QAbstractButton* button : unitButtons)
        button->blockSignals(true);

    m_ui->PatchMmRbtn->setChecked(millimetres);
    m_ui->TermMmRbtn->setChecked(millimetres);
    m_ui->PatchInchesRbtn->setChecked(!millimetres);
    m_ui->TermInchesRbtn->setChecked(!millimetres);

    // Only the untouched default depth follows the unit.
    const bool metric = m_ui->PatchMmRbtn->isChecked();
    for (QSpinBox* depth : {m_ui->PatchDepthTextBox, m_ui->TermDepthTextBox}) {
        if (metric && depth->text() == "3")
            depth->setValue(80);
        else if (!metric && depth->text() == "80")
            depth->setValue(3);
    }

    for (QAbstractButton* button : unitButtons)
        button->blockSignals(false);
}

void Panels::on_PatchMmRbtn_toggled(bool)
{
    applyUnits(true);
}

void Panels::on_PatchInchesRbtn_toggled(bool)
{
    applyUnits(false);
}

void Panels::on_TermMmRbtn_toggled(bool)
{
    applyUnits(true);
}

void Panels::on_TermInchesRbtn_toggled(bool)
{
    applyUnits(false);
}

void Panels::on_PatchPanelWidthTextBox_editingFinished()
{
    const double width = panelWidthFromText(m_ui->PatchPanelWidthTextBox->text());
    appSettingsPanels.setPatchPanelWidth(width);
    m_ui->PatchPanelWidthTextBox->setText(QString::number(width, 'g', 6));
}

void Panels::on_TermPanelWidthTextBox_editingFinished()
{
    const double width = panelWidthFromText(m_ui->TermPanelWidthTextBox->text());
    appSettingsPanels.setTerminationPanelWidth(width);
    m_ui->TermPanelWidthTextBox->setText(QString::number(width, 'g', 6));
}

void Panels::on_CreatePatchBtn_clicked()
{
    OperationGuard::RunHidden(this, kCommandName, [this]() {
        const QString name = m_ui->PatchNameTextBox->toPlainText();
        const QString startNumber = m_ui->PatchStartNumberTextBox->text();
        const QString connectorType = m_ui->PatchConnectorTypeTextBox->toPlainText();
        const QString directionA = m_ui->PatchDirectionATextBox->toPlainText();
        const QString directionB = m_ui->PatchDirectionBTextBox->toPlainText();
        const QString quantity = m_ui->PatchQuantityTextBox->text();
        const QString unitSystem = m_ui->PatchMmRbtn->isChecked() ? "Metric" : "Imperial";
        const QString depth = m_ui->PatchDepthTextBox->text();
        const QString width = m_ui->PatchWidthFullRbtn->isChecked() ? "19" : "10";
        const QString rackUnits = m_ui->PatchUnitsTextBox->text();
        const bool checkDuplicates = m_ui->CheckPatchDuplicatesCheckBox->isChecked();
        AutoCAD_Create::CreatePatchPanel(name, startNumber, connectorType, directionA, directionB,
                                         unitSystem, depth, width, rackUnits, quantity,
                                         checkDuplicates);
    });
}

void Panels::createTermPanel(const QString& kind)
{
    OperationGuard::RunHidden(this, kCommandName, [this, &kind]() {
        const QString name = m_ui->TermNameTextBox->toPlainText();
        const QString startNumber = m_ui->TermStartNumberTextBox->text();
        const QString directionA = m_ui->TermDirectionATextBox->toPlainText();
        const QString directionB = m_ui->TermDirectionBTextBox->toPlainText();
        const QList<QString> types = m_selected->stringList();
        const QString unitSystem = m_ui->TermMmRbtn->isChecked() ? "Metric" : "Imperial";
        const QString depth = m_ui->TermDepthTextBox->text();
        const QString width = m_ui->TermFullWidthRbtn->isChecked() ? "19" : "10";
        const QString rackUnits = m_ui->TermUnitsTextBox->text();
        const bool checkDuplicates = m_ui->CheckTermDuplicatesCheckBox->isChecked();
        AutoCAD_Create::CreateTermPanel(kind, name, startNumber, types, directionA, directionB,
                                        unitSystem, depth, width, rackUnits, checkDuplicates);
    });
}

void Panels::on_CreateTermBtn_clicked()
{
    createTermPanel("TermPanel");
}

void Panels::on_CreateSinglePoleBtn_clicked()
{
    createTermPanel("SinglePole");
}

void Panels::on_RotatePanelBtn_clicked()
{
    SafeExecute(kCommandName, []() { AutoCAD_Create::RotatePanel(); });
}

void Panels::on_MoveSysnameBtn_clicked()
{
    SafeExecute(kCommandName, []() { AutoCAD_Create::MovePanelName(); });
}

void Panels::on_HuhSysnameBtn_clicked()
{
    SafeExecute(kCommandName, []() { AutoCAD_Create::HideShowPanelName(); });
}

void Panels::on_ChangeTextPropertiesBtn_clicked()
{
    SafeExecute(kCommandName, []() { AutoCAD_Create::ChangePanelTextProperties(); });
}

void Panels::on_TermCustomConnectorSearch_textChanged()
{
    m_searchProxy->setFilterFixedString(m_ui->TermCustomConnectorSearch->toPlainText());
}

void Panels::chooseConnector(const QModelIndex& proxyIndex)
{
    if (!proxyIndex.isValid())
        return;
    QStringList chosen = m_selected->stringList();
    chosen.append(proxyIndex.data(Qt::DisplayRole).toString());
    m_selected->setStringList(chosen);
}

void Panels::on_TermAddConnectorToSelectedBtn_clicked()
{
    chooseConnector(m_ui->TermAvailableConnectorsListBox->currentIndex());
}

void Panels::on_TermAvailableConnectorsListBox_doubleClicked(const QModelIndex& index)
{
    chooseConnector(index);
}

void Panels::refillCatalogue()
{
    m_catalogue->setStringList(appSettingsPanels.Connectors());
    QCoreApplication::processEvents();
    m_ui->TermAvailableConnectorsListBox->repaint();
    m_ui->TermAvailableConnectorsListBox->viewport()->repaint();
}

void Panels::on_TermAddCustomBtn_clicked()
{
    const QString name = m_ui->TermCustomConnectorsTextBox->text();
    if (name.isEmpty())
        return;
    appSettingsPanels.addConnector(name);
    refillCatalogue();
}

void Panels::on_TermRemoveCustomBtn_clicked()
{
    const QModelIndex current = m_ui->TermAvailableConnectorsListBox->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex source = m_searchProxy->mapToSource(current);
    const QString name = source.data(Qt::DisplayRole).toString();
    if (name.isEmpty())
        return;

    // The row the user chose goes, not another one that differs only in letter case. The
    // store may have changed since the window loaded it; then the first exact match goes.
    QStringList stored = appSettingsPanels.Connectors();
    const int row = source.row();
    if (row < stored.size() && stored.at(row) == name)
        stored.removeAt(row);
    else if (!stored.removeOne(name))
        return;
    appSettingsPanels.setConnectors(stored);
    refillCatalogue();
}

void Panels::on_TermSelectedConnectorUpBtn_clicked()
{
    const int row = m_ui->TermSelectedConnectorsListBox->currentIndex().row();
    if (row <= 0)
        return;
    const QString text = m_selected->index(row).data().toString();
    m_selected->removeRow(row);
    m_selected->insertRow(row - 1);
    m_selected->setData(m_selected->index(row - 1), text, Qt::EditRole);
    m_ui->TermSelectedConnectorsListBox->setCurrentIndex(m_selected->index(row - 1));
}

void Panels::on_TermSelectedConnectorDownBtn_clicked()
{
    const int row = m_ui->TermSelectedConnectorsListBox->currentIndex().row();
    if (row < 0 || row >= m_selected->rowCount() - 1)
        return;
    const QString text = m_selected->index(row).data().toString();
    m_selected->removeRow(row);
    m_selected->insertRow(row + 1);
    m_selected->setData(m_selected->index(row + 1), text, Qt::EditRole);
    m_ui->TermSelectedConnectorsListBox->setCurrentIndex(m_selected->index(row + 1));
}

void Panels::on_TermSelectedConnectorDeleteBtn_clicked()
{
    const QModelIndex current = m_ui->TermSelectedConnectorsListBox->currentIndex();
    if (!current.isValid())
        return;
    if (!current.data().toString().isEmpty())
        m_selected->removeRow(current.row());
}

void Panels::on_TermSelectedConnectorsClearBtn_clicked()
{
    m_selected->removeRows(0, m_selected->rowCount());
}

void Panels::on_ImportTxtBTN_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    const QString path = QFileDialog::getOpenFileName(this, "Import connectors", QDir::homePath(),
                                                      "Text Files (*.txt)");
    if (path.isEmpty())
        return;
    const std::optional<QStringList> names = ConnectorCatalogueFile::Read(path);
    if (!names) {
        QMessageBox::warning(this, "Error", "Cannot read file", QMessageBox::Ok);
        return;
    }
    m_catalogue->setStringList(*names);
    AppSettings settings;
    settings.setConnectors(*names);
}

void Panels::on_ExportTxtBTN_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    const QString path = QFileDialog::getSaveFileName(this, "Export connectors", QDir::homePath(),
                                                      "Text Files (*.txt)");
    if (path.isEmpty())
        return;
    // Written beside the file and moved over it: a failed write leaves the old file whole.
    if (!ConnectorCatalogueFile::Write(path, m_catalogue->stringList()))
        QMessageBox::warning(this, "Error", "Cannot write file", QMessageBox::Ok);
}
