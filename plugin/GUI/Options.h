#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QModelIndex;
class QStringListModel;
class Ui_Options;

// Lets the user pick, from the names of one kind of option a device offers (hard or soft),
// the ones the new device block gets. Names may repeat in both lists.
class Options : public QDialog
{
    Q_OBJECT

public:
    Options(const QList<QString>& options, QString manufacturer, bool hard, QWidget* parent);
    ~Options() override;

    // The names of the selected list, in list order.
    QList<QString> getSelectedOptions() const;

private slots:
    void onAddBtnClicked();
    void onRemoveBtnClicked();
    void onSubmitBtnClicked();
    void onPossibleOptionClicked(const QModelIndex& index);
    void onSelectedOptionClicked(const QModelIndex& index);

private:
    void showDescription(QStringListModel* model, const QModelIndex& index);

    Ui_Options* ui;
    QStringListModel* possibleOptions;
    QStringListModel* selectedOptions;
    bool m_hard;
    QString m_manufacturer;
};
