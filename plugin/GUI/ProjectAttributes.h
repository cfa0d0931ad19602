#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

class Ui_ProjectAttributes;

// Lists the project attribute names of a drawing's project database and adds, changes and
// deletes them (a deleted name takes its values with it). Modeless; "Close" only hides it.
class ProjectAttributes : public QDialog
{
    Q_OBJECT

public:
    // Only the form, with empty texts; style and palette stay as they are.
    explicit ProjectAttributes(QWidget* parent);
    ProjectAttributes(QString databasePath, QWidget* parent);
    ~ProjectAttributes() override;

    // Re-reads the names into the table.
    void UpdateDataList();

private slots:
    void on_AddPaBtn_clicked();
    void on_DeleteBtn_clicked();
    void on_tableView_doubleClicked(const QModelIndex& index);
    void on_SubmitBtn_clicked();

private:
    Ui_ProjectAttributes* ui;
    QString m_databasePath;
};
