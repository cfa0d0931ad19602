#pragma once

#include <QDialog>

QT_BEGIN_NAMESPACE
class Ui_BlocksAlign;
QT_END_NAMESPACE

// Asks how to align blocks (vertically or horizontally, at which distance), then aligns them.
class BlocksAlign : public QDialog
{
    Q_OBJECT

public:
    explicit BlocksAlign(QWidget* parent = nullptr);
    ~BlocksAlign() override;

private slots:
    void on_SubmitBtn_clicked();

private:
    Ui_BlocksAlign* ui;
};
