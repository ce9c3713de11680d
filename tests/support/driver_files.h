// The sensor driver's sysfs attributes as the gyro tests see them: the real paths,
// inside the private sysfs of testsupport::EnterSysfsSandbox, and whole-file reads and
// writes to set them up and look at them.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

inline constexpr char kDriverDir[] = "/sys/devices/platform/velmora_sensor";
inline constexpr char kGyroInfo[] = "/sys/devices/platform/velmora_sensor/gyro_info";
inline constexpr char kOisCtrl[] = "/sys/devices/platform/velmora_sensor/ois_ctrl";

// Call in a forked child (RunInChild): the sandboxed sysfs with an empty driver
// directory. Where the machine refuses the namespace, the child ends as not run; false
// (with a test failure) when the directory cannot be made.
[[nodiscard]] bool EnterDriverSandbox();

// Replaces the file's contents; a test failure when it cannot be opened.
void WriteFile(const char* path, const std::string& content);

// The whole file, or nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const char* path);

}  // namespace testsupport
