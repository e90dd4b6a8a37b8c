// Runs the GIO opener once in a fresh process, so each run reads the
// desktop files and defaults of the environment it was given.
//   zarn_opener_probe uri|path|reveal TARGET
#include <cstdio>
#include <string>

#include "platform/opener_gio.h"
#include "support/user_error.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto opener = zarn::make_gio_opener();
  std::string mode = argv[1];
  try {
    if (mode == "uri") {
      opener->open_uri(argv[2]);
    } else if (mode == "path") {
      opener->open_path(argv[2]);
    } else if (mode == "reveal") {
      opener->reveal(argv[2]);
    } else {
      return 2;
    }
  } catch (const zarn::UserError& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}
