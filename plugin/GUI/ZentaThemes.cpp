#include "GUI/ZentaThemes.h"

#include <QApplication>
#include <QColor>

#include "GUI/AppSettings.h"

QPalette ZentaThemes::createDarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(70, 70, 70));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(37, 37, 37));
    p.setColor(QPalette::AlternateBase, QColor(36, 36, 36));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Button, QColor(43, 43, 43));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(74, 144, 226));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(100, 180, 255));
    p.setColor(QPalette::ToolTipBase, QColor(42, 42, 42));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 120));

    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 60));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(140, 140, 140));

    p.setColor(QPalette::Light, QColor(70, 70, 70));
    p.setColor(QPalette::Midlight, QColor(60, 60, 60));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Mid, QColor(50, 50, 50));
    // Set again for every group: disabled window text stays bright on the dark scheme.
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::BrightText, Qt::red);
    return p;
}

QPalette ZentaThemes::createLightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(200, 200, 200));
    p.setColor(QPalette::WindowText, QColor(30, 30, 30));
    p.setColor(QPalette::Base, QColor(230, 230, 230));
    p.setColor(QPalette::AlternateBase, QColor(242, 242, 242));
    p.setColor(QPalette::Text, QColor(30, 30, 30));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Button, QColor(200, 200, 200));
    p.setColor(QPalette::ButtonText, QColor(30, 30, 30));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(74, 144, 226));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0, 102, 204));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));

    p.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 160, 160));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 160, 160));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(130, 130, 130));

    p.setColor(QPalette::Light, QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, QColor(245, 245, 245));
    p.setColor(QPalette::Mid, QColor(210, 210, 210));
    p.setColor(QPalette::Dark, QColor(190, 190, 190));
    return p;
}

void ZentaThemes::ApplyTheme(int theme)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    ApplyPalette(theme);
}

void ZentaThemes::ApplyPalette(int theme)
{
    if (theme != static_cast<int>(AppTheme::Light))
        QApplication::setPalette(createDarkPalette());
    else
        QApplication::setPalette(createLightPalette());
}
