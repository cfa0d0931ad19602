/*
 * A Qt property object holding a layer name and a tick state; each setter emits its change signal
 * only when the new value differs, so repeated equal writes stay silent.
 */
#include "Classes/AutoCAD/CustomLayer.h"

CustomLayer::CustomLayer(QObject* parent) : QObject(parent)
{
}

CustomLayer::~CustomLayer() = default;

bool CustomLayer::isSelected() const
{
    return m_isSelected;
}

void CustomLayer::setIsSelected(bool value)
{
    if (m_isSelected == value)
        return;
    m_isSelected = value;
    emit isSelectedChanged();
}

QString CustomLayer::layer() const
{
    return m_layer;
}

void CustomLayer::setLayer(const QString& value)
{
    if (m_layer == value)
        return;
    m_layer = value;
    emit layerChanged();
}
