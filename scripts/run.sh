#!/usr/bin/env bash
# Sets up, builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
zarn_node_env "$PWD"
# The window embeds the front end's production build (web/dist) when there is one.
if [ -f web/package.json ]; then
  (cd web && npm ci --no-audit --no-fund && npm run build)
fi
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/src/shell/zarn "$@"
