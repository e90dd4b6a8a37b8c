#pragma once
// The keyring items in the Secret Service (gnome-keyring, KeePassXC, ...).
#include <memory>

#include "platform/secret_store.h"

namespace zarn {

// Items live in the default collection under one schema named after the
// application identifier, with the attributes service and account.
std::unique_ptr<SecretStore> make_libsecret_store();

}  // namespace zarn
