// A window of the tests' own for the script's window actions: one widget of each kind a form
// holds, named like a form names them, recording what a user's input would make them report.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace hostui {

// A small modal dialog: a field, an Ok and a Cancel button and one that opens a message box.
class AskDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AskDialog(QWidget* parent = nullptr);

    QLineEdit* answerEdit = nullptr;
    QStringList* log = nullptr; // the window's log, when given

private slots:
    void on_okDialogButton_clicked();
    void on_infoButton_clicked();
};

class TestWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TestWindow(const QString& name = QStringLiteral("TestWindow"));

    QPushButton* okButton = nullptr;
    QPushButton* disabledButton = nullptr;
    QLineEdit* nameEdit = nullptr;
    QTextEdit* notesEdit = nullptr;
    QPlainTextEdit* logEdit = nullptr;
    QSpinBox* countSpin = nullptr;
    QDoubleSpinBox* widthSpin = nullptr;
    QCheckBox* enableCheck = nullptr;
    QCheckBox* triCheck = nullptr;
    QRadioButton* radioA = nullptr;
    QRadioButton* radioB = nullptr;
    QComboBox* colourCombo = nullptr;
    QComboBox* editableCombo = nullptr;
    QListWidget* fruitList = nullptr;
    QListView* modelList = nullptr;
    QTableWidget* gridTable = nullptr;
    QTreeWidget* partsTree = nullptr;
    QTabWidget* pages = nullptr;
    QPushButton* openDialogButton = nullptr;
    QPushButton* messageButton = nullptr;

    // What the widgets reported, in order ("clicked okButton", "textEdited nameEdit x", ...).
    QStringList log;
    int dialogResult = -1;
    QString dialogText;
    int messageAnswer = -1;

private slots:
    void on_okButton_clicked();
    void on_modelList_clicked(const QModelIndex& index);
    void on_openDialogButton_clicked();
    void on_messageButton_clicked();
};

} // namespace hostui
