#pragma once

#include <QString>

namespace zenta {

// Whether Qt's file classes take this name for one of the program's resources (":/icons/..."),
// not for a file: the system resolves the same text against the working folder, so such a name
// is never made into the path of a file that is read or written.
inline bool IsResourceName(const QString& name)
{
    return name.startsWith(QLatin1Char(':'));
}

} // namespace zenta
