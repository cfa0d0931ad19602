/*
 * Typed access to the user's preferences, stored under organization "QORM" and application
 * "ZENTA". Each getter reads its key from QSettings with a built-in default for a missing key, and
 * each setter writes the key straight back, so the object caches nothing. Connector names are kept
 * as a string list: adding and removing a name compare it ignoring case and write the whole list
 * back. The version number is a fixed string and is not stored.
 */
#include "GUI/AppSettings.h"

#include <QStringList>
#include <QVariant>

namespace {

// The connectors offered when none are stored; the list is built once, on first use.
const QList<QString>& defaultConnectors()
{
    static const QList<QString> list{"HDMI", "DVI",   "BNC",   "X3M",  "X3F",
                                     "RJ45", "USB-A", "USB-B", "USB-C"};
    return list;
}

} // namespace

// The organization and application names choose the store, so every AppSettings object reads and
// writes the same keys.
AppSettings::AppSettings() : settings("QORM", "ZENTA")
{
}

AppSettings::~AppSettings() = default;

int AppSettings::theme() const
{
    // A missing key reads as 0, which is light. Any stored integer is returned as it is, without
    // checking it against AppTheme.
    return settings.value("Theme", QVariant(0)).toInt();
}

void AppSettings::setTheme(AppTheme theme)
{
    settings.setValue("Theme", QVariant(static_cast<int>(theme)));
}

double AppSettings::blockWidth() const
{
    return settings.value("BlockWidth", QVariant(16.0)).toDouble();
}

void AppSettings::setBlockWidth(double value)
{
    settings.setValue("BlockWidth", QVariant(value));
}

double AppSettings::spaceHeight() const
{
    return settings.value("SpaceHeight", QVariant(4.0)).toDouble();
}

void AppSettings::setSpaceHeight(double value)
{
    settings.setValue("SpaceHeight", QVariant(value));
}

bool AppSettings::addFirstLastSpace() const
{
    return settings.value("AddFirstLastSpace", QVariant(false)).toBool();
}

void AppSettings::setAddFirstLastSpace(bool value)
{
    settings.setValue("AddFirstLastSpace", QVariant(value));
}

QList<QString> AppSettings::Connectors() const
{
    // With no key stored, the nine default connectors are returned.
    return settings.value("Connectors", QVariant(QStringList(defaultConnectors()))).toStringList();
}

void AppSettings::setConnectors(const QList<QString>& connectors)
{
    settings.setValue("Connectors", QVariant(QStringList(connectors)));
}

// The name is added as typed unless a stored name matches it ignoring case. For example, with
// "HDMI" stored, "hdmi" adds nothing and the store is not written.
void AppSettings::addConnector(const QString& name)
{
    QList<QString> list = Connectors();
    const QString wanted = name.toLower();
    for (const QString& entry : list) {
        if (entry.toLower() == wanted)
            return;
    }
    list.append(name);
    setConnectors(list);
}

// Only the first entry that matches ignoring case is removed, and the list is written only when
// such an entry was found; any later duplicate stays.
void AppSettings::removeConnector(const QString& name)
{
    QList<QString> list = Connectors();
    const QString wanted = name.toLower();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toLower() == wanted) {
            list.removeAt(i);
            setConnectors(list);
            return;
        }
    }
}

bool AppSettings::useMillimeters() const
{
    return settings.value("UseMillimeters", QVariant(true)).toBool();
}

void AppSettings::setUseMillimeters(bool value)
{
    settings.setValue("UseMillimeters", QVariant(value));
}

double AppSettings::PatchPanelWidth() const
{
    return settings.value("PatchPanelWidth", QVariant(14.0)).toDouble();
}

void AppSettings::setPatchPanelWidth(double value)
{
    settings.setValue("PatchPanelWidth", QVariant(value));
}

double AppSettings::TerminationPanelWidth() const
{
    return settings.value("TerminationPanelWidth", QVariant(14.0)).toDouble();
}

void AppSettings::setTerminationPanelWidth(double value)
{
    settings.setValue("TerminationPanelWidth", QVariant(value));
}

QString AppSettings::alignType() const
{
    // BlocksAlign treats any stored text other than "Horizontal" as vertical.
    return settings.value("AlignType", QVariant(QString("Horizontal"))).toString();
}

void AppSettings::setAlignType(const QString& value)
{
    settings.setValue("AlignType", QVariant(value));
}

double AppSettings::alignDistance() const
{
    return settings.value("AlignDistance", QVariant(20.0)).toDouble();
}

void AppSettings::setAlignDistance(double value)
{
    settings.setValue("AlignDistance", QVariant(value));
}

double AppSettings::FeatherHeight() const
{
    return settings.value("FeatherHeight", QVariant(6.4)).toDouble();
}

void AppSettings::setFeatherHeight(double value)
{
    settings.setValue("FeatherHeight", QVariant(value));
}

double AppSettings::FeatherLegWidth() const
{
    // The default is the integer 25, converted like any stored value.
    return settings.value("FeatherLegWidth", QVariant(25)).toDouble();
}

void AppSettings::setFeatherLegWidth(double value)
{
    settings.setValue("FeatherLegWidth", QVariant(value));
}

bool AppSettings::TwoLinesInText() const
{
    return settings.value("TwoLinesInText", QVariant(false)).toBool();
}

void AppSettings::setTwoLinesInText(bool value)
{
    settings.setValue("TwoLinesInText", QVariant(value));
}

QString AppSettings::versionNumber() const
{
    // The store is never read for this value.
    return QStringLiteral("0.9.4");
}
