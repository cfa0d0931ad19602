#pragma once

#include <QObject>
#include <QString>

// One family of the layer list file, with its ticked state in the connector-type filter panel.
class CustomLayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString layer READ layer WRITE setLayer NOTIFY layerChanged)

public:
    explicit CustomLayer(QObject* parent = nullptr);
    ~CustomLayer() override;

    bool isSelected() const;
    void setIsSelected(bool value);

    QString layer() const;
    void setLayer(const QString& value);

signals:
    void isSelectedChanged();
    void layerChanged();

private:
    bool m_isSelected = false;
    QString m_layer;
};
