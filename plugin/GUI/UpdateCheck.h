#pragma once

#include <QString>

// The update check: asks the update server for the newest published version and tells the
// user, offering the download page when it differs from this version.
class UpdateCheck
{
public:
    UpdateCheck() = delete;

    static void Run();

    // Tests only: points the check at another version file and download page (an empty text
    // restores the built-in address).
    static void SetAddressesForTesting(const QString& versionFileUrl,
                                       const QString& downloadPageUrl);
};
