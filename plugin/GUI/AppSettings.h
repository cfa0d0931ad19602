#pragma once

#include <QList>
#include <QSettings>
#include <QString>

// The stored colour scheme: 0 light, 1 dark (any other stored value also reads as dark).
enum class AppTheme : int { Light = 0, Dark = 1 };

// Typed access to the user's preferences. Every call goes to the store, so several
// AppSettings objects alive at once always agree.
class AppSettings
{
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    int theme() const;
    void setTheme(AppTheme theme);

    double blockWidth() const;
    void setBlockWidth(double value);

    double spaceHeight() const;
    void setSpaceHeight(double value);

    bool addFirstLastSpace() const;
    void setAddFirstLastSpace(bool value);

    QList<QString> Connectors() const;
    void setConnectors(const QList<QString>& connectors);
    void addConnector(const QString& name);
    void removeConnector(const QString& name);

    bool useMillimeters() const;
    void setUseMillimeters(bool value);

    double PatchPanelWidth() const;
    void setPatchPanelWidth(double value);

    double TerminationPanelWidth() const;
    void setTerminationPanelWidth(double value);

    QString alignType() const;
    void setAlignType(const QString& value);

    double alignDistance() const;
    void setAlignDistance(double value);

    double FeatherHeight() const;
    void setFeatherHeight(double value);

    double FeatherLegWidth() const;
    void setFeatherLegWidth(double value);

    bool TwoLinesInText() const;
    void setTwoLinesInText(bool value);

    // A constant of the build, never stored.
    QString versionNumber() const;

private:
    QSettings settings;
};
