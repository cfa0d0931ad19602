// Drawings that ask the host for more than their size suggests, as DXF text (the tests bound
// their memory, the benchmarks time them).
#pragma once

#include <algorithm>
#include <string>

namespace zentatest {

// `dimensions` dimensions that all show one block (or each a block of its own, as CAD programs
// write them, all inserting the same nest); the block nests `depth` levels of blocks, each
// inserting the one below ten times (the lowest holds ten lines), so it draws 10^depth lines from
// a few kilobytes.
inline std::string nestedDimensionsText(int dimensions, int depth, bool blockEach = false)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
                       "0\nSECTION\n2\nBLOCKS\n";
    const auto number = [](double v) { return std::to_string(v); };
    const auto dimensionBlock = [&](int i) { return "*D" + std::to_string(blockEach ? i + 1 : 1); };
    const int blocks = depth + (blockEach ? dimensions : 1);
    for (int k = 0; k < blocks; ++k) {
        const int level = std::min(k, depth);
        const std::string name =
            level == depth ? dimensionBlock(k - depth) : "NEST" + std::to_string(level);
        text += "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n" + (level == depth ? "1" : "0")
                + "\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n1\n\n";
        for (int i = 0; i < (level == depth ? 1 : 10); ++i) {
            if (level == 0) {
                text += "0\nLINE\n8\n0\n10\n" + number(i) + "\n20\n0\n30\n0\n11\n" + number(i + 1)
                        + "\n21\n1\n31\n0\n";
            } else {
                text += "0\nINSERT\n8\n0\n2\nNEST" + std::to_string(level - 1) + "\n10\n0\n20\n"
                        + number(i) + "\n30\n0\n";
            }
        }
        text += "0\nENDBLK\n8\n0\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < dimensions; ++i) {
        text += "0\nDIMENSION\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n2\n" + dimensionBlock(i)
                + "\n10\n10\n20\n" + number(i) + "\n30\n0\n11\n5\n21\n" + number(i)
                + "\n31\n0\n70\n32\n3\nStandard\n100\nAcDbAlignedDimension\n13\n0\n23\n" + number(i)
                + "\n33\n0\n14\n10\n24\n" + number(i) + "\n34\n0\n100\nAcDbRotatedDimension\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace zentatest
