#pragma once

#include <QList>
#include <QString>
#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_ZentaFilterWidget;
QT_END_NAMESPACE

// Which connector types of a device are drawn: one box per connector family, "Select All",
// and the user's custom layers as checkable items of a combo box.
class ZentaFilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZentaFilterWidget(QWidget* parent = nullptr);
    ~ZentaFilterWidget() override;

    // The filter list: the checked family codes in their fixed order, then the checked custom
    // layers in list order. Empty means "keep every connector".
    QList<QString> GetSelectedTypes() const;

    // Pushes the "Select All" state down to every family box and custom layer item.
    void on_selectAllCheckbox_checkStateChanged(const Qt::CheckState& state);

signals:
    void filtersChanged();

public slots:
    void OnFilterChanged();

private:
    Ui_ZentaFilterWidget* ui;
};
