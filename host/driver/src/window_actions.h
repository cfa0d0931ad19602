// The script's window actions: helpers the actions on windows and those on the items of views
// share (window_actions.cpp, window_actions_views.cpp).
#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <string>

class QAbstractItemView;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

namespace zhost::detail::windows {

QString qs(const std::string& text);
std::string str(const QString& text);
// The widget a path of object names finds, in the windows shown last first.
QWidget* widgetNamed(const QString& name);
std::string describe(const QWidget* w);
void needEnabled(const QWidget* w);
bool rowHidden(const QAbstractItemView* view, int row, const QModelIndex& parent);
bool columnHidden(const QAbstractItemView* view, int column);
// Whether the view shows a widget of its own in the cell (a filter row's edit): what is under it
// is no item a user can see or click.
bool holdsWidget(const QAbstractItemView* view, const QModelIndex& index);
// The first item showing the text, rows in the order shown, a tree's branches under their row;
// cells that hold a widget are passed over.
QModelIndex findItem(const QAbstractItemView* view, const QModelIndex& parent, const QString& text,
                     Qt::CaseSensitivity cs, QStringList* seen);
std::string listed(const QStringList& texts);
void chooseInComboBox(QComboBox* box, const QString& text);
template <typename Box, typename Number>
void typeIntoSpinBox(Box* box, const QString& text);

void selectAction(const std::string& argument);
void doubleClickAction(const std::string& argument);
void headerAction(const std::string& argument);
void editAction(const std::string& argument);
void menuAction(const std::string& argument);

} // namespace zhost::detail::windows
