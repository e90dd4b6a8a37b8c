#pragma once
// Short-lived ID tokens from the stored refresh token.
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn {

struct TokenRefresh {
  enum Kind { Ok, Expired, Failed } kind = Failed;
  std::string text;  // the ID token when Ok, the sentence when Failed
};

// The refresh token's answers that mean it is dead for good.
extern const std::vector<std::string_view> kSignInTokenErrors;

// One request to the secure-token service (30 s). Never writes anything.
TokenRefresh refresh_id_token(const json& config);

// Reads an identity reply as JSON: null when it is not JSON.
json reply_json_or_null(const std::string& body);

}  // namespace zarn
