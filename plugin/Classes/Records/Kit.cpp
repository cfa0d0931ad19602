/*
 * Builds a kit's list label by joining title and version with a dash.
 */
#include "Classes/Records/Kit.h"

std::string Kit::toString() const
{
    return kit_title + " - " + kit_version;
}
