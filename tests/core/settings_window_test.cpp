// The application settings window: its form, the theme switch and its update button.
#include "GUI/AppSettings.h"
#include "GUI/SettingsWindow.h"
#include "GUI/UpdateCheck.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"
#include "box_answer_support.h"
#include "http_stub_support.h"
#include "zentatest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>

#include <memory>

namespace {

// Reads the application-wide palette, not a widget's. It shows what the theme switch set on
// QApplication whether or not any open widget has handled the palette-change event yet.
QColor appWindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// One expected widget of the form: its object name, exact class, parent's object name and geometry
// relative to that parent. A null text skips the text check, which the theme button needs because
// its label depends on the stored theme.
struct FormObject
{
    const char* name;
    const char* className;
    const char* parentName;
    QRect geometry;
    const char* text; // button text or group box title
};

class SettingsWindowTest : public ZentaTest
{
};

// Rows are checked in order, and each failure is streamed with the widget's name. ASSERT_NE ends
// the whole test on a missing widget or parent, because every later check in the row dereferences
// it.
TEST_F(SettingsWindowTest, FormHasTheObjectsGeometryAndTexts)
{
    SettingsWindow w;
    EXPECT_EQ(w.windowTitle(), QString("ZENTA Application Settings"));
    EXPECT_EQ(w.size(), QSize(537, 348));
    ASSERT_NE(w.centralWidget(), nullptr);
    EXPECT_EQ(w.centralWidget()->objectName(), QString("centralwidget"));

    const FormObject table[] = {
        {"groupBox_2", "QGroupBox", "centralwidget", QRect(30, 160, 481, 80), "Application Theme"},
        {"groupBox_3", "QGroupBox", "centralwidget", QRect(30, 250, 481, 80), "Software Updates"},
        {"ChangeThemeBtn", "QPushButton", "groupBox_2", QRect(150, 30, 181, 41), nullptr},
        {"CheckUpdatesBtn", "QPushButton", "groupBox_3", QRect(150, 30, 181, 41), "Check Updates"},
    };
    for (const FormObject& o : table) {
        auto* widget = w.findChild<QWidget*>(o.name);
        ASSERT_NE(widget, nullptr) << o.name;
        // The class name is compared exactly, so a subclass of QPushButton or QGroupBox fails the
        // row even though the qobject_cast checks below would accept it.
        EXPECT_STREQ(widget->metaObject()->className(), o.className) << o.name;
        ASSERT_NE(widget->parentWidget(), nullptr) << o.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString(o.parentName)) << o.name;
        EXPECT_EQ(widget->geometry(), o.geometry) << o.name;
        if (o.text == nullptr)
            continue;
        // qobject_cast picks which text applies: a group box's title or a button's label. A widget
        // of any other kind would have its text unchecked.
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(box->title(), QString(o.text)) << o.name;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString(o.text)) << o.name;
        }
    }
    // The icon's picture is not shipped with the module, so the icon draws nothing.
    EXPECT_FALSE(QFile::exists(":/icons/app_icon.png"));
    // A null 32x32 pixmap shows the window icon really draws nothing, because the resource it
    // names is absent.
    EXPECT_TRUE(w.windowIcon().pixmap(32, 32).isNull());
}

TEST_F(SettingsWindowTest, LightThemeOpensWithTheDarkModeButtonAndTheLightPalette)
{
    SettingsWindow w;
    auto* button = w.findChild<QPushButton*>("ChangeThemeBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString("Dark Mode"));
    // This test stores no theme, and the window opens light: the button offers the other mode, and
    // the window colour is the light palette's 200,200,200.
    EXPECT_EQ(appWindowColour(), QColor(200, 200, 200));
    EXPECT_EQ(QApplication::style()->name(), QString("fusion"));
}

TEST_F(SettingsWindowTest, StoredDarkThemeOpensDarkAndOneClickTurnsEveryWindowLight)
{
    AppSettings settings;
    settings.setTheme(AppTheme::Dark);

    // It is opened before the settings window so the test can show that the theme applied at
    // construction reaches windows that already exist, not only new ones.
    QMainWindow other; // another window of the system, already open
    other.show();

    SettingsWindow w;
    w.show();
    auto* button = w.findChild<QPushButton*>("ChangeThemeBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString("Light Mode"));
    EXPECT_EQ(appWindowColour(), QColor(70, 70, 70));
    QApplication::processEvents(); // open widgets take a new application palette from events
    EXPECT_EQ(other.palette().color(QPalette::Window), QColor(70, 70, 70));

    // One click turns the stored dark value 1 into light 0, relabels the button and swaps the
    // application palette. The other window follows only after events are processed.
    button->click();
    EXPECT_EQ(settings.theme(), 0);
    EXPECT_EQ(button->text(), QString("Dark Mode"));
    EXPECT_EQ(appWindowColour(), QColor(200, 200, 200));
    QApplication::processEvents();
    EXPECT_EQ(other.palette().color(QPalette::Window), QColor(200, 200, 200));
    // 230,230,230 is the light palette's Base, so the whole palette reached the other window, not
    // just its Window role.
    EXPECT_EQ(other.palette().color(QPalette::Active, QPalette::Base), QColor(230, 230, 230));
}

TEST_F(SettingsWindowTest, TwoClicksReturnTheStoreToItsFirstValue)
{
    AppSettings settings;
    SettingsWindow w;
    auto* button = w.findChild<QPushButton*>("ChangeThemeBtn");
    ASSERT_NE(button, nullptr);

    // Starting light, the first click stores 1 and the second stores 0 again, so the button
    // toggles between exactly two stored values.
    button->click();
    EXPECT_EQ(settings.theme(), 1);
    EXPECT_EQ(button->text(), QString("Light Mode"));
    EXPECT_EQ(appWindowColour(), QColor(70, 70, 70));

    button->click();
    EXPECT_EQ(settings.theme(), 0);
    EXPECT_EQ(button->text(), QString("Dark Mode"));
    EXPECT_EQ(appWindowColour(), QColor(200, 200, 200));
}

TEST_F(SettingsWindowTest, AnyThemeOtherThanZeroIsDark)
{
    // This writes 2 straight under the keys the theme is read from, bypassing the setter. The dark
    // result shows every value other than 0 counts as dark.
    QSettings("QORM", "ZENTA").setValue("Theme", 2);
    SettingsWindow w;
    EXPECT_EQ(w.findChild<QPushButton*>("ChangeThemeBtn")->text(), QString("Light Mode"));
    EXPECT_EQ(appWindowColour(), QColor(70, 70, 70));
}

TEST_F(SettingsWindowTest, CheckUpdatesButtonRunsTheUpdateCheck)
{
    // The stub answers one request with the version text the update check treats as current, so
    // the box expected is the latest-version one.
    HttpStub server({HttpStub::ok("0.9.4\n")});
    UpdateCheck::SetAddressesForTesting(
        QString::fromStdString(server.url("/files/s/Qw3Rt8Yp2Zx9Mn4/download/mac_version.txt")),
        QString::fromStdString(server.url("/download")));

    SettingsWindow w;
    w.show();
    // It records the next message box and answers it with Ok, so the click below does not wait on
    // a modal dialog.
    auto box = answerBox(QMessageBox::Ok);
    w.findChild<QPushButton*>("CheckUpdatesBtn")->click();

    ASSERT_TRUE(box->appeared);
    EXPECT_EQ(box->title, QString("Update Check"));
    EXPECT_EQ(box->text, QString("You are using the latest version."));
    // The settings window stays open after the check's box is answered.
    EXPECT_TRUE(w.isVisible());
}

} // namespace
