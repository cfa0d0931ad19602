/*
 * Fetches a one-line version text over HTTPS with libcurl, trims it and compares it with the
 * version the app settings report, then tells the user the outcome in a modal message box. When
 * the texts differ in any way, not only when the published one is higher, the user is offered the
 * download page. Both addresses come from function-local overrides that SetAddressesForTesting
 * sets, and an empty override falls back to the built-in constant. Run blocks its caller through
 * the transfer, which has a five-second timeout, and through each dialog.
 */
#include "GUI/UpdateCheck.h"

#include "GUI/AppSettings.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>

#include <curl/curl.h>

#include <string>

namespace {

AppSettings appSettings;

// Reserved names until the real server and page are published; the check then reports a
// network error instead of reaching anybody.
const char* const kUpdateFileUrl =
    "https://updates.zenta.invalid/files/s/Qw3Rt8Yp2Zx9Mn4/download/mac_version.txt";
const char* const kDownloadPageUrl = "https://www.zenta.invalid/download";

// Function-local static, so the override exists on first use whatever the order of static
// initialisation; it stays empty until SetAddressesForTesting sets it.
QString& updateFileUrlOverride()
{
    static QString url;
    return url;
}

QString& downloadPageUrlOverride()
{
    static QString url;
    return url;
}

std::string updateFileUrl()
{
    const QString& url = updateFileUrlOverride();
    return url.isEmpty() ? std::string(kUpdateFileUrl) : url.toStdString();
}

QString downloadPageUrl()
{
    const QString& url = downloadPageUrlOverride();
    return url.isEmpty() ? QString::fromLatin1(kDownloadPageUrl) : url;
}

// libcurl write callback: appends each chunk to the std::string passed as WRITEDATA. Returning the
// full byte count, for example 512 for size 1 and nmemb 512, tells libcurl the chunk was taken;
// any other count would abort the transfer.
size_t WriteCallback(void* contents, size_t size, size_t nmemb, void* userp)
{
    const size_t total = size * nmemb;
    static_cast<std::string*>(userp)->append(static_cast<const char*>(contents), total);
    return total;
}

// An empty pixmap together with NoIcon leaves the box without an icon; exec blocks until Ok is
// pressed.
void showUpdateInfo(const QString& text)
{
    QMessageBox box;
    box.setWindowTitle("Update Check");
    box.setIcon(QMessageBox::NoIcon);
    box.setIconPixmap(QPixmap());
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

void UpdateCheck::SetAddressesForTesting(const QString& versionFileUrl,
                                         const QString& downloadPageUrl)
{
    // An empty text here makes updateFileUrl and downloadPageUrl return the built-in address
    // again.
    updateFileUrlOverride() = versionFileUrl;
    downloadPageUrlOverride() = downloadPageUrl;
}

void UpdateCheck::Run()
{
    // Each run uses its own easy handle and frees it right after the transfer, before any dialog
    // is shown.
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        showUpdateInfo("Failed to initialize network.");
        return;
    }

    std::string answer;
    const std::string url = updateFileUrl();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    // Sets TLS 1.2 as the lowest protocol version the connection may use.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Certificates and host names are always checked.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An error page (404, 500, ...) is a failed transfer, not a version text.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);

    const CURLcode res = curl_easy_perform(curl);
    curl_easy_cleanup(curl);

    if (res != CURLE_OK) {
        showUpdateInfo(QString("Network error: ") + QString::fromUtf8(curl_easy_strerror(res)));
        return;
    }

    // trimmed drops the line break the file ends with, so "2.4.1\n" becomes "2.4.1"; a body of
    // only whitespace counts as empty.
    const QString published =
        QString::fromUtf8(answer.data(), static_cast<qsizetype>(answer.size())).trimmed();
    if (published.isEmpty()) {
        showUpdateInfo("Invalid update information received.");
        return;
    }
    // Plain text equality: "2.4.1" and "2.4.10" differ, and so would the same version written with
    // a leading "v".
    if (published == appSettings.versionNumber()) {
        showUpdateInfo("You are using the latest version.");
        return;
    }

    QMessageBox question;
    question.setWindowTitle("Update Available");
    question.setText("A new version is available.\n\nWould you like to download it?");
    question.setIcon(QMessageBox::NoIcon);
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::Yes);
    if (question.exec() == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(downloadPageUrl(), QUrl::TolerantMode));
}
