# Sourced by the set-up, build and test scripts: makes the `node` on PATH one
# that the front end can build with (20.19 or newer). Debian 12 has Node 18;
# then Node's own binary package from the npm registry is unpacked once into
# tools/node, and only these scripts put it first on PATH. The login PATH, and
# so the node that the tool server and the agent tool are started with, stays
# as it is.
ZARN_NODE_MIN_MAJOR=20
ZARN_NODE_MIN_MINOR=19
ZARN_NODE_VERSION="${ZARN_NODE_VERSION:-22.12.0}"

zarn_node_suits() {  # the node on PATH is new enough
  local v major minor
  v="$(node --version 2>/dev/null)" || return 1
  v="${v#v}"
  major="${v%%.*}"
  minor="${v#*.}"
  minor="${minor%%.*}"
  [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] || return 1
  ((major > ZARN_NODE_MIN_MAJOR || (major == ZARN_NODE_MIN_MAJOR && minor >= ZARN_NODE_MIN_MINOR)))
}

zarn_node_env() {
  local root="${1:?usage: zarn_node_env REPO_ROOT}"
  zarn_node_suits && return 0
  local arch
  case "$(uname -m)" in
    x86_64 | amd64) arch=x64 ;;
    aarch64 | arm64) arch=arm64 ;;
    *) echo "no Node $ZARN_NODE_MIN_MAJOR.$ZARN_NODE_MIN_MINOR package for $(uname -m); install one by hand" >&2; return 1 ;;
  esac
  local prefix="$root/tools/node" package="node-linux-$arch"
  local bin="$prefix/node_modules/$package/bin"
  if ! PATH="$bin:$PATH" zarn_node_suits; then
    echo "The system's node is older than $ZARN_NODE_MIN_MAJOR.$ZARN_NODE_MIN_MINOR; fetching Node $ZARN_NODE_VERSION into $prefix" >&2
    mkdir -p "$prefix"
    npm install --prefix "$prefix" --no-save --no-audit --no-fund --no-package-lock \
      "$package@$ZARN_NODE_VERSION" >&2 || return 1
  fi
  export PATH="$bin:$PATH"
  zarn_node_suits || { echo "could not bring Node $ZARN_NODE_VERSION into $prefix" >&2; return 1; }
}
