// What the fast equipment list tests share: a catalogue folder with the sample catalogue and a
// second one, library assignment rows, the comparison with the plain reader (the oracle of the
// fast list), and a generated drawing of every kind of block.
#pragma once

#include <string>
#include <vector>

#include "arxhost.h"
#include "zentatest.h"

namespace fastlist {

class FastEquipmentList : public ZentaTest
{
protected:
    void SetUp() override;

    // Both readers on the same drawing; the rows of the plain one.
    std::vector<std::string> expectSameRows();

    // The fast reader first, answering from what the last fast build kept of a drawing changed
    // since, then the plain one (which forgets what was kept).
    void expectSameRowsFromWhatWasKept();
};

// A drawing of `count` blocks of every kind, chosen by a fixed pseudo-random sequence.
void generateDrawing(int count);

void setText(const AcDbObjectId& id, const wchar_t* tag, const wchar_t* text);

} // namespace fastlist
