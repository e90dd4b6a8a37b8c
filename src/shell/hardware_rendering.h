#pragma once
// Whether the machine can draw the page with a graphics processor.
#include <filesystem>

namespace zarn::shell {

// False when no render node of a graphics device can be used (a virtual display,
// a machine or container without one) or when software GL is asked for
// (LIBGL_ALWAYS_SOFTWARE, its text given here, null when unset). There the
// engine's composited drawing runs on the processor and costs far more per
// frame than its plain drawing.
bool hardware_rendering_available(const std::filesystem::path& dri_folder,
                                  const char* always_software);

}  // namespace zarn::shell
