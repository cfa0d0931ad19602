#pragma once

#include <QString>

// What stands at a path, the path itself examined (a link is not followed).
enum class FileKind {
    Missing, // nothing there, or no such folder
    Link,    // a symbolic link, whatever it names, also nothing
    Regular, // a regular file
    Other,   // a folder, a device, a pipe..., or what cannot be examined
};

FileKind FileKindOf(const QString& path);
