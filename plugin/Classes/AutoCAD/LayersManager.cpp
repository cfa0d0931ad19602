/*
 * Reads the layer list file under the user's Library folder. It creates the folder and an empty
 * file when they are missing, then returns one unticked CustomLayer per non-blank trimmed line.
 */
#include "Classes/AutoCAD/LayersManager.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "Classes/AutoCAD/CustomLayer.h"

QList<CustomLayer*> LayersManager::loadLayers()
{
    QList<CustomLayer*> layers;
    QDir folder(QDir::homePath() + "/Library/Application Support/ZENTA");
    const QString path = folder.filePath("Layers.txt");

    // Any failure here returns an empty list, the same result as a new or empty file.
    if (!folder.exists() && !folder.mkpath("."))
        return layers;
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return layers;
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return layers;

    QTextStream in(&file); // UTF-8
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // No parent is set, so the caller owns and deletes each object; duplicate lines give
        // duplicate entries.
        auto* layer = new CustomLayer();
        layer->setIsSelected(false);
        layer->setLayer(line);
        layers.append(layer);
    }
    file.close();
    return layers;
}
