#pragma once
// The four facts that name the publishing project and its Google client:
// the build's defaults, overridden key by key by the `publishing` setting.
#include "store/workspace_store.h"
#include "support/json.h"

namespace zarn {

inline constexpr const char* kPublishingSetting = "publishing";
inline constexpr const char* kPublishingAccountSetting = "publishing_account";
inline constexpr const char* kAccountEverSetting = "account_ever";

// {projectId, region, apiKey, clientId}, each a text.
json default_publishing_config();

// The merged config (each of the four keys a text), or UserError with the sentence.
json load_publishing_config(WorkspaceStore& store);
json load_publishing_config(WorkspaceStore& store, const json& defaults);

// A plain DNS label: 1 to 63 letters, digits and hyphens, no hyphen at either end.
bool is_dns_label(std::string_view text);

}  // namespace zarn
