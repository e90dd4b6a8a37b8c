#pragma once
// Opens addresses and files in their default application, and reveals items
// in the file manager.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zarn {

class Opener {
 public:
  virtual ~Opener() = default;
  // Throws UserError with a sentence when nothing could open it.
  virtual void open_uri(std::string_view uri) = 0;
  virtual void open_path(const std::filesystem::path& path) = 0;
  virtual void reveal(const std::filesystem::path& path) = 0;
};

// The process-wide opener (GIO's default applications, the file manager over
// D-Bus); tests may install a recording one.
Opener& opener();
void set_opener_for_tests(std::unique_ptr<Opener> replacement);

}  // namespace zarn
