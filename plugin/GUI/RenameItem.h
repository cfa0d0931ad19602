#pragma once

#include <QDialog>
#include <QString>

class Ui_RenameItem;

// Asks for the pattern of new cable numbers: prefix, start number and suffix. The texts stay
// empty unless "Ok" accepted the dialog.
class RenameItem : public QDialog
{
    Q_OBJECT

public:
    explicit RenameItem(QWidget* parent = nullptr);
    ~RenameItem() override;

    QString ReturnPrefix() const { return m_prefix; }
    QString ReturnStartNumber() const { return m_startNumber; }
    QString ReturnSuffix() const { return m_suffix; }

private slots:
    void on_SubmitBtn_clicked();

private:
    Ui_RenameItem* ui;
    QString m_prefix;
    QString m_startNumber;
    QString m_suffix;
};
