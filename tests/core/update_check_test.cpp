// The update check against a local server: every answer the published file can give.
#include "GUI/UpdateCheck.h"
#include "GUI/autocad_create.h"
#include "box_answer_support.h"
#include "http_stub_support.h"
#include "zentatest.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <curl/curl.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// This is the path the version file is fetched from. The answer test also asserts that the request
// line carries it verbatim.
const std::string kPath = "/files/s/Qw3Rt8Yp2Zx9Mn4/download/mac_version.txt";

// Catches every page the check would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers this object for both web schemes, so QDesktopServices hands such URLs to the open
    // slot instead of a browser. The handler is invoked by slot name, so open must stay a slot and
    // the moc output must be included.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler("http", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    // Restores default handling of both schemes when the catcher goes out of scope, so the
    // registration lasts for one test only.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
    // Every URL delivered, in order. The tests expect either none or exactly the download address.
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Both addresses point at the same stub: the version file at kPath and the download page at
// /download, which a Yes answer must open.
void pointAt(const HttpStub& server)
{
    ::UpdateCheck::SetAddressesForTesting(QString::fromStdString(server.url(kPath)),
                                          QString::fromStdString(server.url("/download")));
}

// The check's result boxes are plain: no icon or icon pixmap, a lone Ok button that is also the
// default, and no parent. A missing box ends this helper at once, but the caller's own checks
// still run.
void expectInformationBox(const SeenBox& box, const QString& text)
{
    ASSERT_TRUE(box.appeared);
    EXPECT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.title, QString("Update Check"));
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_FALSE(box.hasIconPixmap);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.defaultButton, QMessageBox::Ok);
    EXPECT_EQ(box.parent, nullptr);
}

// One server answer, raw as the stub sends it, and the exact text the box must show for it.
struct AnswerCase
{
    const char* name;
    std::string response;
    QString expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCheckAnswer : public ZentaTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(UpdateCheckAnswer, ShowsOneInformationBox)
{
    const AnswerCase& c = GetParam();
    // The stub is given a single response, and the test asserts exactly one request reached it, so
    // the check makes one fetch.
    HttpStub server({c.response});
    pointAt(server);
    UrlCatcher catcher;
    auto box = answerBox(QMessageBox::Ok);

    AutoCAD_Create::CheckUpdates();

    expectInformationBox(*box, c.expected);
    EXPECT_TRUE(catcher.opened.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind at position 0 is a prefix test: the request must start with a GET of kPath over
    // HTTP/1.1.
    EXPECT_EQ(server.requests()[0].rfind("GET " + kPath + " HTTP/1.1\r\n", 0), 0u)
        << server.requests()[0];
}

const QString kLatest = "You are using the latest version.";
const QString kInvalid = "Invalid update information received.";
// This uses curl's own text for CURLE_HTTP_RETURNED_ERROR, the code curl gives for a status of 400
// or more when asked to fail on errors. It is expected for 404 and 500 whatever the body says.
const QString kHttpError =
    QString("Network error: ") + QString::fromUtf8(curl_easy_strerror(CURLE_HTTP_RETURNED_ERROR));

// Blanks, tabs, CR and LF around the version are trimmed before comparing. A body that trims to
// nothing is invalid rather than a different version.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckAnswer,
    ::testing::Values(
        AnswerCase{"SameVersion", HttpStub::ok("0.9.4"), kLatest},
        AnswerCase{"SameVersionWithLineEnd", HttpStub::ok("0.9.4\n"), kLatest},
        AnswerCase{"SameVersionWithCrLf", HttpStub::ok("0.9.4\r\n"), kLatest},
        AnswerCase{"SameVersionInBlanks", HttpStub::ok("   0.9.4 \t "), kLatest},
        AnswerCase{"EmptyAnswer", HttpStub::ok(""), kInvalid},
        AnswerCase{"OnlyLineEnds", HttpStub::ok("\n\r\n\n"), kInvalid},
        // An error page is a failed transfer, whatever it says.
        AnswerCase{"NotFound", HttpStub::response(404, "Not Found", "Not Found"), kHttpError},
        AnswerCase{"NotFoundSayingTheVersion", HttpStub::response(404, "Not Found", "0.9.4"),
                   kHttpError},
        AnswerCase{"ServerError", HttpStub::response(500, "Internal Server Error", "oops"),
                   kHttpError}),
    [](const ::testing::TestParamInfo<AnswerCase>& paramInfo) {
        // Each case's name becomes its test name, so names must be unique and made only of
        // letters, digits and underscores, as gtest requires.
        return std::string(paramInfo.param.name);
    });

// The fixture has the same name as the class under test, which is why that class is reached as
// ::UpdateCheck in this file.
class UpdateCheck : public ZentaTest
{
};

TEST_F(UpdateCheck, ClosedPortIsANetworkError)
{
    // The port has no listener, and the expected text uses CURLE_COULDNT_CONNECT, curl's code for
    // a connection that could not be made.
    const int port = HttpStub::closedPort();
    ::UpdateCheck::SetAddressesForTesting(
        QString("http://127.0.0.1:%1%2").arg(port).arg(QString::fromStdString(kPath)),
        QString("http://127.0.0.1:%1/download").arg(port));
    auto box = answerBox(QMessageBox::Ok);

    AutoCAD_Create::CheckUpdates();

    expectInformationBox(*box, QString("Network error: ")
                                   + QString::fromUtf8(curl_easy_strerror(CURLE_COULDNT_CONNECT)));
}

TEST_F(UpdateCheck, RedirectionIsFollowed)
{
    HttpStub target({HttpStub::ok("0.9.4\n")});
    // The first stub answers only a 302 whose Location points at the second stub. The
    // latest-version box and one request at the target show the redirect was followed.
    HttpStub server(
        {HttpStub::response(302, "Found", "", "Location: " + target.url(kPath) + "\r\n")});
    pointAt(server);
    auto box = answerBox(QMessageBox::Ok);

    AutoCAD_Create::CheckUpdates();

    expectInformationBox(*box, kLatest);
    EXPECT_EQ(target.requests().size(), 1u);
}

struct OfferCase
{
    const char* name;
    std::string published;
};

void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCheckOffer : public ZentaTest, public ::testing::WithParamInterface<OfferCase>
{
};

// Every published text in the cases differs from the current one, so an offer box appears.
// Answering No must open nothing.
TEST_P(UpdateCheckOffer, AnsweringNoOpensNothing)
{
    HttpStub server({HttpStub::ok(GetParam().published)});
    pointAt(server);
    UrlCatcher catcher;
    auto seen = answerBox(QMessageBox::No);

    AutoCAD_Create::CheckUpdates();

    ASSERT_TRUE(seen->appeared);
    const SeenBox& box = *seen;
    EXPECT_EQ(box.title, QString("Update Available"));
    EXPECT_EQ(box.text, QString("A new version is available.\n\nWould you like to download it?"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_TRUE(catcher.opened.empty());
}

TEST_P(UpdateCheckOffer, AnsweringYesOpensTheDownloadPage)
{
    HttpStub server({HttpStub::ok(GetParam().published)});
    pointAt(server);
    UrlCatcher catcher;
    auto box = answerBox(QMessageBox::Yes);

    AutoCAD_Create::CheckUpdates();

    ASSERT_TRUE(box->appeared);
    EXPECT_EQ(box->title, QString("Update Available"));
    ASSERT_EQ(catcher.opened.size(), 1u);
    // The opened URL must equal, exactly, the download address pointAt set on the stub.
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromStdString(server.url("/download"))));
}

// There is no ordering of versions: anything but the exact text is offered.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateCheckOffer,
                         ::testing::Values(OfferCase{"Newer", "0.9.5\n"},
                                           OfferCase{"OneMorePart", "0.9.4.1"},
                                           OfferCase{"Older", "0.9.3"},
                                           OfferCase{"LetterInFront", "v0.9.4"}),
                         [](const ::testing::TestParamInfo<OfferCase>& paramInfo) {
                             // The case names become the test names. "OneMorePart" and
                             // "LetterInFront" show that a text which merely contains the current
                             // version is still offered.
                             return std::string(paramInfo.param.name);
                         });

} // namespace

#include "update_check_test.moc"
