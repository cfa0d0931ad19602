#pragma once

#include <QMainWindow>
#include <QModelIndex>

class QSortFilterProxyModel;
class QStringListModel;

QT_BEGIN_NAMESPACE
class Ui_Panels;
QT_END_NAMESPACE

// The window for patch panels, termination panels and single-pole panels, with the connector
// catalogue the termination panels are chosen from.
class Panels : public QMainWindow
{
    Q_OBJECT

public:
    explicit Panels(QWidget* parent = nullptr);
    ~Panels() override;

public slots:
    // Shows, stores and applies one unit on both tabs.
    void applyUnits(bool millimetres);

private slots:
    void on_CreatePatchBtn_clicked();
    void on_CreateTermBtn_clicked();
    void on_CreateSinglePoleBtn_clicked();

    void on_PatchMmRbtn_toggled(bool checked);
    void on_PatchInchesRbtn_toggled(bool checked);
    void on_TermMmRbtn_toggled(bool checked);
    void on_TermInchesRbtn_toggled(bool checked);

    void on_PatchPanelWidthTextBox_editingFinished();
    void on_TermPanelWidthTextBox_editingFinished();

    void on_RotatePanelBtn_clicked();
    void on_MoveSysnameBtn_clicked();
    void on_HuhSysnameBtn_clicked();
    void on_ChangeTextPropertiesBtn_clicked();

    // The connector catalogue.
    void on_TermCustomConnectorSearch_textChanged();
    void on_TermAddConnectorToSelectedBtn_clicked();
    void on_TermAvailableConnectorsListBox_doubleClicked(const QModelIndex& index);
    void on_TermAddCustomBtn_clicked();
    void on_TermRemoveCustomBtn_clicked();
    void on_TermSelectedConnectorUpBtn_clicked();
    void on_TermSelectedConnectorDownBtn_clicked();
    void on_TermSelectedConnectorDeleteBtn_clicked();
    void on_TermSelectedConnectorsClearBtn_clicked();
    void on_ImportTxtBTN_clicked();
    void on_ExportTxtBTN_clicked();

private:
    void createTermPanel(const QString& kind);
    // Whether the typed texts of a new panel may be drawn; otherwise a box says why.
    bool patchTextsAccepted();
    bool termTextsAccepted();
    void chooseConnector(const QModelIndex& proxyIndex);
    void refillCatalogue();

    Ui_Panels* ui;
    QSortFilterProxyModel* m_searchProxy = nullptr;
    QStringListModel* m_catalogue = nullptr;
    QStringListModel* m_selected = nullptr;
};
