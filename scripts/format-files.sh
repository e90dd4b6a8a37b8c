# Sourced by format.sh and check-format.sh: the files the house style covers.
# Files git tracks or would track, so build trees, node_modules, web/dist and
# anything else ignored stay out; so do expected outputs and sample files,
# which are not code (golden pages, JSON cases, contract lists, corpora).

zarn_present() {  # drops the paths git lists that are deleted in the working tree
  while IFS= read -r f; do if [ -f "$f" ]; then printf '%s\n' "$f"; fi; done
}

zarn_native_files() {  # C and C++ sources, held to .clang-format
  git ls-files --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'tests/*.c' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | zarn_present
}

zarn_script_files() {  # the page's and the tool server's code, held to .prettierrc.json
  git ls-files --cached --others --exclude-standard -- \
    'web/src/*.ts' 'web/src/*.tsx' 'web/src/*.mjs' \
    'web/tests/*.ts' 'web/tests/*.tsx' 'web/tests/*.mjs' \
    'mcp/src/*.mjs' 'mcp/test/*.mjs' ':(glob)bench/*.mjs' | zarn_present
}

# clang-format 14 is Debian 12's (scripts/packages.d/format.txt); prettier is
# the front end's devDependency, so its version is the lock file's.
ZARN_CLANG_FORMAT="${ZARN_CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
ZARN_PRETTIER="web/node_modules/.bin/prettier"
