// What test builds may change; release builds answer the defaults.
#include "shell/test_knobs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zarn::shell {

namespace {
TestKnobs& knobs() {
  static auto* k = new TestKnobs();
  return *k;
}
}  // namespace

TestKnobs read_test_knobs([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef ZARN_TEST_BUILD
  TestKnobs& k = knobs();
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) k.automation = true;
  auto on = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, "1") == 0;
  };
  k.console = on("ZDX_TEST_CONSOLE");
  k.trace = on("ZDX_TEST_TRACE");
  if (const char* key = std::getenv("ZDX_TEST_BRIDGE_KEY")) k.bridge_key = key;
  k.unique = on("ZDX_TEST_UNIQUE");
  if (const char* zoom = std::getenv("ZDX_TEST_TEXT_ZOOM")) {
    double z = std::strtod(zoom, nullptr);
    if (z >= 0.5 && z <= 3.0) k.text_zoom = z;
  }
  // WebDriver needs a page of another origin to show that the bridge refuses it.
  k.allow_blank = k.automation;
#endif
  return knobs();
}

const TestKnobs& test_knobs() { return knobs(); }

void trace(const char* milestone) {
  if (!knobs().trace) return;
  std::fprintf(stderr, "zarn-trace: %s\n", milestone);
  std::fflush(stderr);
}

}  // namespace zarn::shell
