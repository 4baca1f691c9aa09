/*
 * Stores the device name in a fixed buffer, cut to fit and zero-terminated.
 */
#include "ovurcore/filesys/DeviceDriver.hpp"

#include <cstring>

namespace OvurFile {

DeviceDriver::DeviceDriver(const char *name) {
    memset(mDeviceName, 0, sizeof(mDeviceName));
    if (name)
        strncpy(mDeviceName, name, sizeof(mDeviceName) - 1);
}

} // namespace OvurFile
