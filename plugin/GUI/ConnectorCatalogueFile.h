#pragma once

#include <QByteArray>
#include <QStringList>

// The Panels window's connector catalogue as a text file: one connector name a line.
class ConnectorCatalogueFile
{
public:
    ConnectorCatalogueFile() = delete;

    // The names of an imported file, blank lines and surrounding blanks dropped.
    static QStringList Names(const QByteArray& contents);
};
