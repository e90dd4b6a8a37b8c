#include "documents/document_test_support.h"

#include <glib.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "documents/document_text.h"
#include "support/test_support.h"
#include "support/user_error.h"

namespace zarn::testing {

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool store) {
  TempDir dir;
  auto path = (dir.path() / "a.zip").string();
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) throw std::runtime_error("zip_file_add failed");
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/tests/fixtures/documents/" + name,
                   std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

ReadResult read_doc(const std::string& name, const std::string& bytes) {
  try {
    return {true, documents::document_to_text(name, bytes)};
  } catch (const UserError& e) {
    return {false, e.what()};
  }
}

}  // namespace zarn::testing
