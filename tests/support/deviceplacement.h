// Places one unit of a catalogue device at a point, as device placement does but without the
// system-name dialog: the shared way for plug-in tests to put real device blocks in a drawing.
// Header only: the support library does not link the plug-in, the test executables do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/AutoCAD/CreateDevice.h"
#include "GUI/SqliteMethods.h"
#include "zhost.h"

namespace zentatest {

// The catalogue (manufacturer file, Full_Table) must exist under the test's home. The device
// gets the system name, location and IP given; the drag is answered with (x, y).
inline void placeCatalogueDevice(const std::string& manufacturer, const std::string& model,
                                 const std::string& sysname, double x, double y,
                                 std::vector<HardOption> hard = {},
                                 std::vector<SoftOption> soft = {},
                                 const std::string& location = "Hall",
                                 const std::string& ip = "10.0.0.5")
{
    Device device = SqliteMethods::GetDeviceInfo(manufacturer, "Full_Table", manufacturer, model);
    ASSERT_EQ(device.model, model);
    device.sysname = sysname;
    device.location = location;
    device.ip = ip;
    zhost::pushInput(std::to_string(x) + "," + std::to_string(y));
    CreateDevice::DrawDevice(device, {}, false, std::move(hard), std::move(soft), false, "1");
}

} // namespace zentatest
