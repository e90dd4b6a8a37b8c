// The facts that name the publishing project and its Google client, with the setting's overrides.
#include "publish/publishing_config.h"

#include "support/platform_words.h"
#include "support/text.h"
#include "support/user_error.h"
#include "zarn_build_services.h"

namespace zarn {

json default_publishing_config() {
  return json{{"projectId", ZARN_BUILD_PUBLISH_PROJECT_ID},
              {"region", ZARN_BUILD_PUBLISH_REGION},
              {"apiKey", ZARN_BUILD_PUBLISH_API_KEY},
              {"clientId", ZARN_BUILD_PUBLISH_CLIENT_ID}};
}

json load_publishing_config(WorkspaceStore& store) {
  return load_publishing_config(store, default_publishing_config());
}

json load_publishing_config(WorkspaceStore& store, const json& defaults) {
  std::optional<json> setting = get_setting(store, kPublishingSetting);
  json merged = defaults.is_object() ? defaults : json::object();
  if (setting && setting->is_object()) {
    for (const auto& [key, value] : setting->items())
      if (value.is_string() && !is_blank(value.get_ref<const std::string&>())) merged[key] = value;
  }
  if (!merged.contains("region")) merged["region"] = "us-central1";
  for (const char* key : {"projectId", "region", "apiKey", "clientId"}) {
    auto it = merged.find(key);
    if (it == merged.end() || !it->is_string())
      throw UserError("those publishing details are incomplete");
  }
  if (merged["projectId"].get_ref<const std::string&>().empty() ||
      merged["apiKey"].get_ref<const std::string&>().empty())
    throw UserError(
        "Publishing does not know the project yet. Check the project id and web API key in " +
        std::string(platform_words::kBuildSettings) + ".");
  if (merged["clientId"].get_ref<const std::string&>().empty())
    throw UserError("This build has no Google client configured.");
  return json{{"projectId", merged["projectId"]},
              {"region", merged["region"]},
              {"apiKey", merged["apiKey"]},
              {"clientId", merged["clientId"]}};
}

bool is_dns_label(std::string_view text) {
  if (text.empty() || text.size() > 63) return false;
  if (text.front() == '-' || text.back() == '-') return false;
  for (char c : text) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace zarn
