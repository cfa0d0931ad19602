// A Panels window of the test's own, its widgets by object name, and answers for its file
// dialogs.
#pragma once

#include "panels_support.h"

#include "GUI/Panels.h"
#include "modalanswer.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace panels {

class PanelsWindowTest : public ZentaTest
{
protected:
    void TearDown() override
    {
        delete m_window.data();
        ZentaTest::TearDown();
    }

    Panels* open()
    {
        delete m_window.data();
        m_window = new Panels(nullptr);
        m_window->show();
        return m_window;
    }
    Panels* window() const { return m_window; }

    template <typename T>
    T* child(const char* name) const
    {
        return zentatest::namedChild<T>(m_window.data(), name);
    }

    // The texts a list view shows, in order.
    QStringList shown(const char* listName) const
    {
        QStringList texts;
        const QAbstractItemModel* model = child<QListView>(listName)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }
    QStringList catalogue() const { return shown("TermAvailableConnectorsListBox"); }
    QStringList selected() const { return shown("TermSelectedConnectorsListBox"); }

    // Makes the row of a list view that shows text current; false when none does.
    bool makeCurrent(const char* listName, const QString& text, int occurrence = 0) const
    {
        auto* view = child<QListView>(listName);
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == text && occurrence-- == 0) {
                view->setCurrentIndex(index);
                return true;
            }
        }
        return false;
    }

    // Answers the next file dialog: path typed into its name field and accepted as a user
    // would; an empty path cancels it. `force` closes it as accepted without the dialog's own
    // checks (a file that vanished after it was chosen).
    std::shared_ptr<const zentatest::ModalAnswerState>
    answerFileDialog(const QString& title, const QString& path, bool force = false) const
    {
        return zentatest::answerNextModal([=](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), title);
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Text Files (*.txt)"});
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // Through QDialog, as the dialog's own buttons do.
            auto* asDialog = static_cast<QDialog*>(dialog);
            if (force)
                asDialog->done(QDialog::Accepted);
            else
                asDialog->accept();
        });
    }

private:
    QPointer<Panels> m_window;
};

} // namespace panels
