#pragma once
// The device-owner check through polkit: an action the application installs
// ("auth_self"), asked about with pkaction and checked with pkcheck.
#include <chrono>
#include <filesystem>
#include <memory>

#include "lock/owner_check.h"

namespace zarn {

inline constexpr const char* kOwnerCheckActionId = "app.zarn.Zarn.confirm";

struct PolkitOptions {
  std::filesystem::path programs = "/usr/bin";  // where pkaction and pkcheck live
  // An authentication agent runs inside a graphical session only.
  bool graphical_session = false;
  std::chrono::milliseconds probe_limit{5000};  // the bound on pkaction
};

// Options for this process: the system's programs, the session from DISPLAY
// and WAYLAND_DISPLAY.
PolkitOptions polkit_options_for_process();

std::unique_ptr<OwnerCheckBackend> make_polkit_owner_check(PolkitOptions options);
std::unique_ptr<OwnerCheckBackend> make_polkit_owner_check();

// The pkcheck subject of this process: "pid,start time,uid", which a reused
// pid cannot match. Empty when /proc cannot tell.
std::string polkit_process_subject();

}  // namespace zarn
