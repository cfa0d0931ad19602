/*
 * Dialog that shows the stored alignment direction and distance, saves the user's choice back to
 * the settings on submit, closes, and then has AutoCAD_Create::BlockAlign align the blocks.
 */
#include "GUI/BlocksAlign.h"
#include "ui_BlocksAlign.h"

#include <QApplication>

#include <cmath>

#include "GUI/AppSettings.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

namespace {
AppSettings baSettings;
} // namespace

BlocksAlign::BlocksAlign(QWidget* parent) : QDialog(parent), ui(new Ui_BlocksAlign)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(baSettings.theme());

    if (baSettings.alignType() == "Horizontal")
        ui->HorizontalRbtn->setChecked(true);
    else
        ui->VerticalRbtn->setChecked(true);
    // Shown with 'g' and 6 significant digits, so the default 20.0 appears as "20".
    ui->DistanceLineEdit->setText(QString::number(baSettings.alignDistance(), 'g', 6));
}

BlocksAlign::~BlocksAlign()
{
    delete ui;
}

void BlocksAlign::on_SubmitBtn_clicked()
{
    baSettings.setAlignType(ui->HorizontalRbtn->isChecked() ? "Horizontal" : "Vertical");
    // "nan" and "inf" read as numbers but would break the geometry: they count as no number.
    const double distance = ui->DistanceLineEdit->text().toDouble();
    baSettings.setAlignDistance(std::isfinite(distance) ? distance : 0);
    close();
    SafeExecute("ZENTABlocksAlign", [] {
        // The values are read back from the settings, so they are the ones just saved, including
        // the 0 used for a distance that is not finite.
        AutoCAD_Create::BlockAlign(baSettings.alignType(), baSettings.alignDistance());
    });
}
