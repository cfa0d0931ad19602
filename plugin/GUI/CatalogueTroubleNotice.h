#pragma once

#include <QPointer>
#include <QWidget>

// Names to the user the catalogue files that the reads of a window's work could not use (locked
// by another program past the wait, or not readable as catalogues), in one "Warning" box, each
// file once per window. Notices nest: only the outermost one takes what was noted and tells it,
// and what was noted before it began is not its window's to tell. Main thread only.
class CatalogueTroubleNotice
{
public:
    // What the window makes of a catalogue it cannot read.
    enum class Consequence {
        ListedWithoutDescriptions, // the drawing's devices are listed, without descriptions
        NotChosen,                 // its devices cannot be chosen
    };

    CatalogueTroubleNotice(QWidget* window, Consequence consequence);
    ~CatalogueTroubleNotice();
    CatalogueTroubleNotice(const CatalogueTroubleNotice&) = delete;
    CatalogueTroubleNotice& operator=(const CatalogueTroubleNotice&) = delete;

    // Ends the notice; the outermost shows the box when there is a file its window has not been
    // told of. Without it (an exception passing) nothing is shown.
    void tell();

private:
    QPointer<QWidget> m_window;
    Consequence m_consequence;
    bool m_outermost = false;
    bool m_open = true;
};
