// The process's working folder, where the system resolves a relative file name, set to a folder
// of the test's own for a scope (the folder made when missing) and set back after it.
#pragma once

#include <QDir>
#include <QString>

namespace zentatest {

class WorkingFolder
{
public:
    explicit WorkingFolder(const QString& folder) : m_previous(QDir::currentPath())
    {
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString m_previous;
};

} // namespace zentatest
