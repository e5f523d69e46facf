#pragma once
// Settings of the whole device by name and text, shared by the devsim
// program's command line ("--hwtype 17") and its control lines on stdin
// ("hwtype 17"). See deviceOptionsUsage() for the list.
#include <cstdint>
#include <string>

namespace devsim {

class Device;

// True when `name` (without dashes) is a device setting.
bool isDeviceOption(const std::string& name);
// Applies one setting; false with a reason when the name or the text is bad
// (nothing changes then). "store" only loads; the caller keeps the path.
bool applyDeviceOption(Device& device, const std::string& name, const std::string& arg, std::string* error = nullptr);
// The trial-weight procedure's settings ("trial", "trial-result",
// "trial-clear", "trial-reason"; devsimtrialoptions.cpp).
bool applyTrialOption(Device& device, const std::string& name, const std::string& arg, std::string* error);
// The usage lines of the settings, for the program's help text.
const char* deviceOptionsUsage();

// A number in C notation (17, 0x11, 021), 0..0xFFFFFFFF.
bool parseU32(const std::string& text, uint32_t& out);

}  // namespace devsim
