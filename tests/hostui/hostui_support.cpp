/*
 * Builds the widgets that the UI script tests find by object name: a small Ask dialog with a line
 * edit and Ok, Cancel and Info buttons, and a test window holding many kinds of Qt widget, most of
 * which append a line to the window's log when their signals fire. Slots named
 * on_<object>_<signal> are wired by QMetaObject::connectSlotsByName at the end of each
 * constructor, so every object name must be set before that call. The window's Ask... button opens
 * an AskDialog that shares the window's log, and the window keeps that dialog's result and text.
 */
#include "hostui_support.h"

#include <QDialogButtonBox>

namespace hostui {

// Ok has no connect of its own and reaches accept through on_okDialogButton_clicked, while Cancel
// is connected to reject directly; either one ends exec().
AskDialog::AskDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("askDialog"));
    setWindowTitle(QStringLiteral("Ask"));
    auto* layout = new QVBoxLayout(this);
    answerEdit = new QLineEdit(this);
    answerEdit->setObjectName(QStringLiteral("answerEdit"));
    layout->addWidget(answerEdit);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("okDialogButton"));
    layout->addWidget(ok);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelDialogButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
    auto* info = new QPushButton(QStringLiteral("Info"), this);
    info->setObjectName(QStringLiteral("infoButton"));
    layout->addWidget(info);
    // This must come after every setObjectName above, because it matches slots to children by
    // name; renaming a button drops its slot without any error.
    QMetaObject::connectSlotsByName(this);
}

void AskDialog::on_okDialogButton_clicked()
{
    accept();
}

void AskDialog::on_infoButton_clicked()
{
    // The message box runs modally inside the dialog's own exec(), so a script has to answer it
    // before the dialog can close.
    const int answer =
        QMessageBox::information(this, QStringLiteral("Info"), QStringLiteral("Some information."));
    // log is null unless the opener sets it, as on_openDialogButton_clicked does; when it is null,
    // the answer is not recorded.
    if (log)
        log->append(QStringLiteral("info answered %1").arg(answer));
}

TestWindow::TestWindow(const QString& name)
{
    setObjectName(name);
    setWindowTitle(name);
    auto* layout = new QVBoxLayout(this);
    // Widgets are built without a parent and adopted here: each is reparented to the window, named
    // for the script's lookups and added to the layout.
    const auto add = [this, layout](QWidget* w, const char* objectName) {
        w->setParent(this);
        w->setObjectName(QString::fromLatin1(objectName));
        layout->addWidget(w);
    };

    okButton = new QPushButton(QStringLiteral("Ok"));
    add(okButton, "okButton");
    disabledButton = new QPushButton(QStringLiteral("Never"));
    add(disabledButton, "disabledButton");
    // It is disabled after being added, so any 'clicked disabledButton' line in the log means a
    // click got past the disabled state.
    disabledButton->setEnabled(false);
    connect(disabledButton, &QPushButton::clicked, this,
            [this]() { log << "clicked disabledButton"; });

    nameEdit = new QLineEdit;
    add(nameEdit, "nameEdit");
    nameEdit->setText(QStringLiteral("old"));
    // The three connections tell typing (textEdited fires only for user edits) apart from setText
    // (textChanged alone). The initial "old" is set before they are connected, so it is never
    // logged.
    connect(nameEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { log << "textEdited " + objectName() + ".nameEdit " + t; });
    connect(nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { log << "textChanged " + objectName() + ".nameEdit " + t; });
    connect(nameEdit, &QLineEdit::editingFinished, this,
            [this]() { log << "editingFinished " + objectName() + ".nameEdit"; });

    notesEdit = new QTextEdit;
    add(notesEdit, "notesEdit");
    connect(notesEdit, &QTextEdit::textChanged, this, [this]() { log << "textChanged notesEdit"; });
    logEdit = new QPlainTextEdit;
    add(logEdit, "logEdit");

    countSpin = new QSpinBox;
    add(countSpin, "countSpin");
    countSpin->setRange(0, 10);
    // valueChanged logs every new value; the range 0 to 10 bounds what a script can set.
    connect(countSpin, &QSpinBox::valueChanged, this,
            [this](int v) { log << QStringLiteral("valueChanged countSpin %1").arg(v); });
    connect(countSpin, &QSpinBox::editingFinished, this,
            [this]() { log << "editingFinished countSpin"; });
    widthSpin = new QDoubleSpinBox;
    add(widthSpin, "widthSpin");
    widthSpin->setRange(0.0, 100.0);
    widthSpin->setDecimals(2);

    enableCheck = new QCheckBox(QStringLiteral("Enable"));
    add(enableCheck, "enableCheck");
    connect(enableCheck, &QCheckBox::clicked, this,
            [this](bool on) { log << QStringLiteral("clicked enableCheck %1").arg(on); });
    triCheck = new QCheckBox(QStringLiteral("Three states"));
    add(triCheck, "triCheck");
    triCheck->setTristate(true);
    // Starting in the partial state makes both checked and unchecked a visible change.
    triCheck->setCheckState(Qt::PartiallyChecked);
    radioA = new QRadioButton(QStringLiteral("A"));
    add(radioA, "radioA");
    radioA->setChecked(true);
    radioB = new QRadioButton(QStringLiteral("B"));
    add(radioB, "radioB");

    colourCombo = new QComboBox;
    add(colourCombo, "colourCombo");
    colourCombo->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    // currentIndexChanged fires for any change of index, while activated fires only for a user's
    // choice, so the log shows how the index moved.
    connect(colourCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { log << QStringLiteral("currentIndexChanged colourCombo %1").arg(i); });
    connect(colourCombo, &QComboBox::activated, this,
            [this](int i) { log << QStringLiteral("activated colourCombo %1").arg(i); });
    editableCombo = new QComboBox;
    add(editableCombo, "editableCombo");
    editableCombo->setEditable(true);
    editableCombo->addItems({QStringLiteral("one"), QStringLiteral("two")});

    fruitList = new QListWidget;
    add(fruitList, "fruitList");
    fruitList->addItems(
        {QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry")});
    connect(fruitList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { log << "itemClicked fruitList " + item->text(); });

    modelList = new QListView;
    add(modelList, "modelList");
    // Giving the model the list as its parent deletes it with the list. Clicks reach
    // on_modelList_clicked through connectSlotsByName.
    modelList->setModel(new QStringListModel(
        {QStringLiteral("AX-D55"), QStringLiteral("OB-AMP2"), QStringLiteral("SV-MIC")},
        modelList));

    gridTable = new QTableWidget(2, 2);
    add(gridTable, "gridTable");
    // A click selects the whole row, while cellClicked still logs the exact cell, e.g.
    // "cellClicked gridTable 1,0".
    gridTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            gridTable->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    connect(gridTable, &QTableWidget::cellClicked, this, [this](int r, int c) {
        log << QStringLiteral("cellClicked gridTable %1,%2").arg(r).arg(c);
    });

    partsTree = new QTreeWidget;
    add(partsTree, "partsTree");
    auto* rack = new QTreeWidgetItem(partsTree, {QStringLiteral("Rack")});
    new QTreeWidgetItem(rack, {QStringLiteral("Shelf")});
    auto* off = new QTreeWidgetItem(rack, {QStringLiteral("Locked")});
    // Clearing ItemIsEnabled disables the Locked child under Rack and leaves Shelf as the only
    // enabled child.
    off->setFlags(off->flags() & ~Qt::ItemIsEnabled);
    connect(partsTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        log << "itemClicked partsTree " + item->text(0);
    });

    pages = new QTabWidget;
    add(pages, "pages");
    pages->addTab(new QWidget, QStringLiteral("First"));
    // The & makes a mnemonic, so the tab's stored text differs from the label shown.
    pages->addTab(new QWidget, QStringLiteral("&Second"));

    openDialogButton = new QPushButton(QStringLiteral("Ask..."));
    add(openDialogButton, "openDialogButton");
    messageButton = new QPushButton(QStringLiteral("Question"));
    add(messageButton, "messageButton");

    QMetaObject::connectSlotsByName(this);
}

void TestWindow::on_okButton_clicked()
{
    log << QStringLiteral("clicked okButton");
}

void TestWindow::on_modelList_clicked(const QModelIndex& index)
{
    log << "on_modelList_clicked " + index.data().toString();
}

void TestWindow::on_openDialogButton_clicked()
{
    // exec() blocks in a nested event loop. The log then reads "dialog opens", any info answers,
    // and for an accepted dialog e.g. "dialog closed 1 Bob", because QDialog::Accepted is 1.
    AskDialog dialog(this);
    dialog.log = &log;
    log << QStringLiteral("dialog opens");
    dialogResult = dialog.exec();
    dialogText = dialog.answerEdit->text();
    log << QStringLiteral("dialog closed %1 %2").arg(dialogResult).arg(dialogText);
}

void TestWindow::on_messageButton_clicked()
{
    // The StandardButton value that was chosen is stored in messageAnswer and logged as a number.
    messageAnswer =
        QMessageBox::question(this, QStringLiteral("Question"), QStringLiteral("Go on?"),
                              QMessageBox::Yes | QMessageBox::No);
    log << QStringLiteral("message answered %1").arg(messageAnswer);
}

} // namespace hostui
