/*
 * A main window that draws patch and termination panels and keeps the connector catalogue those
 * panels use. Construction puts the form in a scroll area, chains the tab order, loads the
 * catalogue from the settings into a model that the available list shows through a
 * case-insensitive search proxy, and sets the width texts and unit buttons from the settings. Each
 * create button first checks its report texts and then hides the window through
 * OperationGuard::RunHidden while AutoCAD_Create draws from the field texts. Adding, removing or
 * importing connectors writes the settings store and refills the catalogue model; the chosen
 * connectors live only in m_selected.
 */
#include "GUI/Panels.h"

#include "GUI/ModuleWindows.h"
#include "ui_Panels.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/ConnectorCatalogueFile.h"
#include "GUI/OperationGuard.h"
#include "GUI/ReportDataText.h"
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

namespace {

// Shared by the constructor and the slots for the theme, the catalogue, the widths and the unit
// choice.
AppSettings appSettingsPanels;

// Errors of the window's actions carry the name of the command that opened it.
const char* const kCommandName = "CreatePanel";

// The narrowest panel width a settings field accepts.
const double kMinimumPanelWidth = 14;

} // namespace

Panels::Panels(QWidget* parent) : QMainWindow(parent), ui(new Ui_Panels)
{
    ui->setupUi(this);
    // Must follow setupUi directly: the scroll area keeps the window size at this moment as the
    // form's full size.
    ModuleWindows::scrollWhenSmaller(this);

    ZentaThemes::ApplyTheme(appSettingsPanels.theme());

    // Two separate chains, one through the patch page fields and one through the termination page
    // fields.
    setTabOrder(ui->PatchNameTextBox, ui->PatchStartNumberTextBox);
    setTabOrder(ui->PatchStartNumberTextBox, ui->PatchConnectorTypeTextBox);
    setTabOrder(ui->PatchConnectorTypeTextBox, ui->PatchQuantityTextBox);
    setTabOrder(ui->PatchQuantityTextBox, ui->PatchDirectionATextBox);
    setTabOrder(ui->PatchDirectionATextBox, ui->PatchDirectionBTextBox);
    setTabOrder(ui->PatchDirectionBTextBox, ui->PatchDepthTextBox);
    setTabOrder(ui->PatchDepthTextBox, ui->PatchUnitsTextBox);
    setTabOrder(ui->TermNameTextBox, ui->TermStartNumberTextBox);
    setTabOrder(ui->TermStartNumberTextBox, ui->TermDirectionATextBox);
    setTabOrder(ui->TermDirectionATextBox, ui->TermDirectionBTextBox);
    setTabOrder(ui->TermDirectionBTextBox, ui->TermDepthTextBox);
    setTabOrder(ui->TermDepthTextBox, ui->TermUnitsTextBox);
    setTabOrder(ui->TermUnitsTextBox, ui->TermCustomConnectorSearch);
    setTabOrder(ui->TermCustomConnectorSearch, ui->TermCustomConnectorsTextBox);

    m_catalogue = new QStringListModel(this);
    m_selected = new QStringListModel(this);
    m_catalogue->setStringList(appSettingsPanels.Connectors());
    // This model is replaced by the search proxy below, so view rows are proxy rows from then on.
    ui->TermAvailableConnectorsListBox->setModel(m_catalogue);
    ui->TermSelectedConnectorsListBox->setModel(m_selected);

    // Six significant digits, so a stored 19.0 shows as "19".
    ui->PatchPanelWidthTextBox->setText(
        QString::number(appSettingsPanels.PatchPanelWidth(), 'g', 6));
    ui->TermPanelWidthTextBox->setText(
        QString::number(appSettingsPanels.TerminationPanelWidth(), 'g', 6));

    auto* patchUnits = new QButtonGroup(this);
    patchUnits->addButton(ui->PatchInchesRbtn);
    patchUnits->addButton(ui->PatchMmRbtn);
    auto* patchWidth = new QButtonGroup(this);
    patchWidth->addButton(ui->PatchWidthFullRbtn);
    patchWidth->addButton(ui->PatchWidthHalfRbtn);
    auto* termUnits = new QButtonGroup(this);
    termUnits->addButton(ui->TermInchesRbtn);
    termUnits->addButton(ui->TermMmRbtn);
    auto* termWidth = new QButtonGroup(this);
    termWidth->addButton(ui->TermFullWidthRbtn);
    termWidth->addButton(ui->TermHalfWidthRbtn);
    ui->TermFullWidthRbtn->setChecked(true);
    ui->PatchWidthFullRbtn->setChecked(true);
    // Also writes the unit choice back to the settings and matches the default depths to it.
    applyUnits(appSettingsPanels.useMillimeters());
    termUnits->setExclusive(true);
    termWidth->setExclusive(true);

    // The filter takes the search text as a plain substring, letters in either case; an empty text
    // shows every connector.
    m_searchProxy = new QSortFilterProxyModel(this);
    m_searchProxy->setSourceModel(m_catalogue);
    m_searchProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    ui->TermAvailableConnectorsListBox->setModel(m_searchProxy);
}

Panels::~Panels()
{
    delete ui;
}

void Panels::applyUnits(bool millimetres)
{
    // Stored at once, so the next window opens with the same unit.
    appSettingsPanels.setUseMillimeters(millimetres);

    QAbstractButton* const unitButtons[] = {ui->PatchMmRbtn, ui->PatchInchesRbtn, ui->TermMmRbtn,
                                            ui->TermInchesRbtn};
    // Blocked so that setChecked below does not fire the toggled slots, which would call
    // applyUnits again from inside itself.
    for (QAbstractButton* button : unitButtons)
        button->blockSignals(true);

    // Both pages always show the same unit.
    ui->PatchMmRbtn->setChecked(millimetres);
    ui->TermMmRbtn->setChecked(millimetres);
    ui->PatchInchesRbtn->setChecked(!millimetres);
    ui->TermInchesRbtn->setChecked(!millimetres);

    // Only the untouched default depth follows the unit.
    const bool metric = ui->PatchMmRbtn->isChecked();
    for (QSpinBox* depth : {ui->PatchDepthTextBox, ui->TermDepthTextBox}) {
        // Only a depth still at a default swaps: 3 becomes 80 on millimetres and 80 becomes 3 on
        // inches; any other depth, such as 5, is kept.
        if (metric && depth->text() == "3")
            depth->setValue(80);
        else if (!metric && depth->text() == "80")
            depth->setValue(3);
    }

    for (QAbstractButton* button : unitButtons)
        button->blockSignals(false);
}

// Each unit slot ignores the toggled flag and sets both pages to the unit of its own button.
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
    // The width kept is what AtLeast gives for the typed text with 14 as the floor; it is stored
    // and written back, so the box shows the value in use.
    const double width =
        TextNumbers::AtLeast(ui->PatchPanelWidthTextBox->text(), kMinimumPanelWidth);
    appSettingsPanels.setPatchPanelWidth(width);
    ui->PatchPanelWidthTextBox->setText(QString::number(width, 'g', 6));
}

void Panels::on_TermPanelWidthTextBox_editingFinished()
{
    const double width =
        TextNumbers::AtLeast(ui->TermPanelWidthTextBox->text(), kMinimumPanelWidth);
    appSettingsPanels.setTerminationPanelWidth(width);
    ui->TermPanelWidthTextBox->setText(QString::number(width, 'g', 6));
}

bool Panels::patchTextsAccepted()
{
    using Separator = ReportDataText::Separator;
    // Used as the title of any complaint about a text.
    const QString title = QString::fromLatin1(kCommandName);
    // Name and connector type reach the cable data; the direction texts are drawn only.
    return ReportDataText::Accept(this, title, ui->PatchNameTextBox,
                                  ui->PatchNameTextBox->toPlainText(),
                                  QStringLiteral("The panel name"))
           && ReportDataText::Accept(this, title, ui->PatchConnectorTypeTextBox,
                                     ui->PatchConnectorTypeTextBox->toPlainText(),
                                     QStringLiteral("The connector type"))
           && ReportDataText::Accept(this, title, ui->PatchDirectionATextBox,
                                     ui->PatchDirectionATextBox->toPlainText(),
                                     QStringLiteral("Direction A"), Separator::Allowed)
           && ReportDataText::Accept(this, title, ui->PatchDirectionBTextBox,
                                     ui->PatchDirectionBTextBox->toPlainText(),
                                     QStringLiteral("Direction B"), Separator::Allowed);
}

bool Panels::termTextsAccepted()
{
    using Separator = ReportDataText::Separator;
    const QString title = QString::fromLatin1(kCommandName);
    // The chosen connector names are checked one by one after the typed texts, with the chosen
    // list as the widget the complaint points at.
    if (!ReportDataText::Accept(this, title, ui->TermNameTextBox,
                                ui->TermNameTextBox->toPlainText(),
                                QStringLiteral("The panel name"))
        || !ReportDataText::Accept(this, title, ui->TermDirectionATextBox,
                                   ui->TermDirectionATextBox->toPlainText(),
                                   QStringLiteral("Direction A"), Separator::Allowed)
        || !ReportDataText::Accept(this, title, ui->TermDirectionBTextBox,
                                   ui->TermDirectionBTextBox->toPlainText(),
                                   QStringLiteral("Direction B"), Separator::Allowed))
        return false;
    // Chosen connectors may come from a catalogue file written elsewhere.
    for (const QString& type : m_selected->stringList())
        if (!ReportDataText::Accept(this, title, ui->TermSelectedConnectorsListBox, type,
                                    QStringLiteral("The connector type")))
            return false;
    return true;
}

void Panels::on_CreatePatchBtn_clicked()
{
    // Texts are checked while the window is still shown, before RunHidden hides it.
    if (!patchTextsAccepted())
        return;
    OperationGuard::RunHidden(this, kCommandName, [this]() {
        const QString name = ui->PatchNameTextBox->toPlainText();
        const QString startNumber = ui->PatchStartNumberTextBox->text();
        const QString connectorType = ui->PatchConnectorTypeTextBox->toPlainText();
        const QString directionA = ui->PatchDirectionATextBox->toPlainText();
        const QString directionB = ui->PatchDirectionBTextBox->toPlainText();
        const QString quantity = ui->PatchQuantityTextBox->text();
        // The unit goes to the drawing as the word "Metric" or "Imperial", read from the patch
        // page's button.
        const QString unitSystem = ui->PatchMmRbtn->isChecked() ? "Metric" : "Imperial";
        const QString depth = ui->PatchDepthTextBox->text();
        // Full width is passed as "19" and half width as "10".
        const QString width = ui->PatchWidthFullRbtn->isChecked() ? "19" : "10";
        const QString rackUnits = ui->PatchUnitsTextBox->text();
        const bool checkDuplicates = ui->CheckPatchDuplicatesCheckBox->isChecked();
        AutoCAD_Create::CreatePatchPanel(name, startNumber, connectorType, directionA, directionB,
                                         unitSystem, depth, width, rackUnits, quantity,
                                         checkDuplicates);
    });
}

void Panels::createTermPanel(const QString& kind)
{
    if (!termTextsAccepted())
        return;
    // kind can be captured by reference because RunHidden runs the body before createTermPanel
    // returns.
    OperationGuard::RunHidden(this, kCommandName, [this, &kind]() {
        const QString name = ui->TermNameTextBox->toPlainText();
        const QString startNumber = ui->TermStartNumberTextBox->text();
        const QString directionA = ui->TermDirectionATextBox->toPlainText();
        const QString directionB = ui->TermDirectionBTextBox->toPlainText();
        // The connector types go in the chosen list's order, which the Up and Down buttons set.
        const QList<QString> types = m_selected->stringList();
        const QString unitSystem = ui->TermMmRbtn->isChecked() ? "Metric" : "Imperial";
        const QString depth = ui->TermDepthTextBox->text();
        const QString width = ui->TermFullWidthRbtn->isChecked() ? "19" : "10";
        const QString rackUnits = ui->TermUnitsTextBox->text();
        const bool checkDuplicates = ui->CheckTermDuplicatesCheckBox->isChecked();
        AutoCAD_Create::CreateTermPanel(kind, name, startNumber, types, directionA, directionB,
                                        unitSystem, depth, width, rackUnits, checkDuplicates);
    });
}

void Panels::on_CreateTermBtn_clicked()
{
    // The two termination buttons differ only in the kind string passed on.
    createTermPanel("TermPanel");
}

void Panels::on_CreateSinglePoleBtn_clicked()
{
    createTermPanel("SinglePole");
}

void Panels::on_RotatePanelBtn_clicked()
{
    // These drawing edits run with the window left shown, only their errors boxed under the
    // command name.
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
    // The text is matched literally, so "%" or "*" typed here match only themselves.
    m_searchProxy->setFilterFixedString(ui->TermCustomConnectorSearch->toPlainText());
}

void Panels::chooseConnector(const QModelIndex& proxyIndex)
{
    if (!proxyIndex.isValid())
        return;
    // The same connector may be chosen more than once.
    QStringList chosen = m_selected->stringList();
    // The text is read through the proxy index, so no mapping to the catalogue row is needed.
    chosen.append(proxyIndex.data(Qt::DisplayRole).toString());
    m_selected->setStringList(chosen);
}

void Panels::on_TermAddConnectorToSelectedBtn_clicked()
{
    // The view shows the proxy, so this index is a proxy index, as chooseConnector expects.
    chooseConnector(ui->TermAvailableConnectorsListBox->currentIndex());
}

void Panels::on_TermAvailableConnectorsListBox_doubleClicked(const QModelIndex& index)
{
    chooseConnector(index);
}

void Panels::refillCatalogue()
{
    // Resetting the catalogue model also resets the proxy, so the current search filter applies to
    // the new rows.
    m_catalogue->setStringList(appSettingsPanels.Connectors());
    // Pending events are handled and the list is repainted now instead of at a later paint.
    QCoreApplication::processEvents();
    ui->TermAvailableConnectorsListBox->repaint();
    ui->TermAvailableConnectorsListBox->viewport()->repaint();
}

void Panels::on_TermAddCustomBtn_clicked()
{
    const QString name = ui->TermCustomConnectorsTextBox->text();
    // An empty name is ignored with no message.
    if (name.isEmpty()
        || !ReportDataText::Accept(this, QString::fromLatin1(kCommandName),
                                   ui->TermCustomConnectorsTextBox,
                                   QStringLiteral("The connector type")))
        return;
    appSettingsPanels.addConnector(name);
    refillCatalogue();
}

void Panels::on_TermRemoveCustomBtn_clicked()
{
    const QModelIndex current = ui->TermAvailableConnectorsListBox->currentIndex();
    if (!current.isValid())
        return;
    // Mapped to the catalogue model so that row is the position in the stored list, not in the
    // filtered view.
    const QModelIndex source = m_searchProxy->mapToSource(current);
    const QString name = source.data(Qt::DisplayRole).toString();
    if (name.isEmpty())
        return;

    // The row the user chose goes, not another one that differs only in letter case. The
    // store may have changed since the window loaded it; then the first exact match goes.
    QStringList stored = appSettingsPanels.Connectors();
    const int row = source.row();
    // With stored RJ45, rj45 and the user on "rj45" at row 1, row 1 goes; if row 1 no longer holds
    // it, removeOne takes the first exact match, and with none nothing is written.
    if (row < stored.size() && stored.at(row) == name)
        stored.removeAt(row);
    else if (!stored.removeOne(name))
        return;
    appSettingsPanels.setConnectors(stored);
    refillCatalogue();
}

void Panels::on_TermSelectedConnectorUpBtn_clicked()
{
    // row is -1 when nothing is current, so both no selection and the top row stop here.
    const int row = ui->TermSelectedConnectorsListBox->currentIndex().row();
    if (row <= 0)
        return;
    const QString text = m_selected->index(row).data().toString();
    // The text is taken out and put back one row up, and the current index follows it, so repeated
    // clicks keep moving the same item.
    m_selected->removeRow(row);
    m_selected->insertRow(row - 1);
    m_selected->setData(m_selected->index(row - 1), text, Qt::EditRole);
    ui->TermSelectedConnectorsListBox->setCurrentIndex(m_selected->index(row - 1));
}

void Panels::on_TermSelectedConnectorDownBtn_clicked()
{
    const int row = ui->TermSelectedConnectorsListBox->currentIndex().row();
    // The last row cannot go down: with three rows, row 2 stops here.
    if (row < 0 || row >= m_selected->rowCount() - 1)
        return;
    const QString text = m_selected->index(row).data().toString();
    m_selected->removeRow(row);
    m_selected->insertRow(row + 1);
    m_selected->setData(m_selected->index(row + 1), text, Qt::EditRole);
    ui->TermSelectedConnectorsListBox->setCurrentIndex(m_selected->index(row + 1));
}

void Panels::on_TermSelectedConnectorDeleteBtn_clicked()
{
    const QModelIndex current = ui->TermSelectedConnectorsListBox->currentIndex();
    if (!current.isValid())
        return;
    if (!current.data().toString().isEmpty())
        m_selected->removeRow(current.row());
}

void Panels::on_TermSelectedConnectorsClearBtn_clicked()
{
    // Clears only the chosen list; the catalogue and the settings are untouched.
    m_selected->removeRows(0, m_selected->rowCount());
}

void Panels::on_ImportTxtBTN_clicked()
{
    // The guard holds across the file dialog's own event loop, so a close asked for there waits
    // until the slot returns.
    OperationGuard busy(this); // no close deletes the window under this slot
    const QString path = QFileDialog::getOpenFileName(this, "Import connectors", QDir::homePath(),
                                                      "Text Files (*.txt)");
    if (path.isEmpty())
        return;
    // No value comes back when the file cannot be read; the catalogue then stays as it was.
    const std::optional<QStringList> names = ConnectorCatalogueFile::Read(path);
    if (!names) {
        QMessageBox::warning(this, "Error", "Cannot read file", QMessageBox::Ok);
        return;
    }
    // The imported names replace the whole catalogue rather than joining it; the chosen list is
    // left as it is.
    m_catalogue->setStringList(*names);
    AppSettings settings;
    settings.setConnectors(*names);
}

void Panels::on_ExportTxtBTN_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    // The catalogue model is exported, not the proxy, so a search filter in force does not limit
    // what is written.
    const QString path = QFileDialog::getSaveFileName(this, "Export connectors", QDir::homePath(),
                                                      "Text Files (*.txt)");
    if (path.isEmpty())
        return;
    // Written beside the file and moved over it: a failed write leaves the old file whole.
    if (!ConnectorCatalogueFile::Write(path, m_catalogue->stringList()))
        QMessageBox::warning(this, "Error", "Cannot write file", QMessageBox::Ok);
}
