#pragma once

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class Ui_FillRack;
QT_END_NAMESPACE

class QModelIndex;

// Sets up a rack fill: the rack, the start unit and the views; "Add to Rack" starts it.
class FillRack : public QMainWindow
{
    Q_OBJECT

public:
    explicit FillRack(QWidget* parent = nullptr);
    ~FillRack() override;

private slots:
    void on_RacksListView_clicked(const QModelIndex& index);
    void on_AddToRackBtn_clicked();

private:
    Ui_FillRack* ui;
};
