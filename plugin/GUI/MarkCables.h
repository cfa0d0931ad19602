#pragma once

#include <QMainWindow>
#include <QString>

class Ui_MarkCables;

// Numbering settings and the three cable operations: markers between picked connectors,
// labels at a reference block, and the first free start number.
class MarkCables : public QMainWindow
{
    Q_OBJECT

public:
    explicit MarkCables(QWidget* parent = nullptr);
    ~MarkCables() override;

private slots:
    void on_ARR_OK_2_clicked();
    void on_OK_BTN_2_clicked();
    void on_RectanglesButton_2_clicked();
    void on_ChamferedRectanglesButton_2_clicked();
    void on_OK_2_clicked();
    void on_GetFirstAvailbaleButton_2_clicked();
    void on_FeatherHeightTextBox_editingFinished();
    void on_FeatherLegWidthTextBox_editingFinished();
    // Qt 6.4 has no checkStateChanged; stateChanged(int) carries the same state.
    void on_TextInTwoLinesCheckBox_stateChanged(int state);
    void on_defaultValuesBtn_clicked();

private:
    void markerRun(const QString& shape);
    // False, after saying why, when prefix or suffix cannot go into the cable data.
    bool numberPartsAccepted();

    Ui_MarkCables* ui;
};
