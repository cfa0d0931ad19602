#pragma once

class QMainWindow;
class QWidget;

// The windows and dialogs this module opened and that may still be alive. Their code goes
// away with the module, so unloading must delete them first.
class ModuleWindows
{
public:
    // Remembers window through a guarded pointer; a window deleted meanwhile is forgotten.
    static void track(QWidget* window);

    // Deletes every tracked window that is still alive (one already deleted with its
    // parent is skipped).
    static void deleteAll();

    // How many tracked windows are still alive.
    static int openCount();

    // Before a window is first shown: fits it into the available area of its screen (the
    // parent's), over its parent where there is room, so no part opens below the screen's
    // edge or under a panel.
    static void placeOnScreen(QWidget* window);

    // For a form laid out at one fixed size: its central widget keeps that size inside a
    // scroll area, and the window may be made smaller (a small screen), down to a size any
    // screen of at least 1024x700 holds, every control then reached by scrolling.
    static void scrollWhenSmaller(QMainWindow* window);
};
