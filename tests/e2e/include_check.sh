# The build's include check (cmake/CheckIncludes.cmake) on a small tree of its own: it lets through what the
# module graph allows and refuses, naming the file and the include, what it does not.
set -euo pipefail
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/rules.cmake" <<'RULES'
set(ENGINE_MODULES low;mid;top)
set(ENGINE_MODULE_DEPENDS_low )
set(ENGINE_MODULE_DEPENDS_mid low)
set(ENGINE_MODULE_DEPENDS_top low;mid)
RULES

check() {  # name, file, its text, expected: ok or a fragment of the message
  local name="$1" file="$2" text="$3" expected="$4"
  rm -rf "$work/root"
  mkdir -p "$work/root/engine/low/detail" "$work/root/engine/mid" "$work/root/engine/top" "$work/root/game"
  echo '#pragma once' >"$work/root/engine/low/A.h"
  echo '#pragma once' >"$work/root/engine/low/detail/Inner.h"
  mkdir -p "$(dirname "$work/root/$file")"
  printf '%s\n' "$text" >"$work/root/$file"
  local code=0
  cmake -DROOT="$work/root" -DRULES="$work/rules.cmake" -DSTAMP="$work/stamp" -P "$src/cmake/CheckIncludes.cmake" \
    >"$work/out.txt" 2>&1 || code=$?
  if [ "$expected" = ok ]; then
    [ "$code" -eq 0 ] || { echo "$name: refused"; cat "$work/out.txt"; exit 1; }
  else
    [ "$code" -ne 0 ] || { echo "$name: let through"; exit 1; }
    grep -qF -- "$expected" "$work/out.txt" || { echo "$name: message lacks '$expected'"; cat "$work/out.txt"; exit 1; }
  fi
  echo "ok: $name"
}

check "a declared module" engine/mid/B.cpp '#include "engine/low/A.h"' ok
check "its own detail header" engine/low/A.cpp '#include "engine/low/detail/Inner.h"' ok
check "the game on a public header" game/G.cpp '#include "engine/top/T.h"' ok
check "an undeclared module" engine/mid/B.cpp '#include "engine/top/T.h"' \
  "engine/mid/B.cpp: includes engine/top/T.h, but module mid does not depend on top"
check "a module below including one above" engine/low/A.cpp '  #  include "engine/mid/B.h"' \
  "module low does not depend on mid"
check "another module's detail header" engine/mid/B.cpp '#include "engine/low/detail/Inner.h"' \
  "detail/ headers are internal to module low"
check "the game on a detail header" game/G.cpp '#include "engine/low/detail/Inner.h"' \
  "game/G.cpp: includes engine/low/detail/Inner.h"
check "the engine on the game" engine/top/T.cpp '#include "game/G.h"' "the engine never includes the game"
check "a folder that is no module" engine/extra/E.cpp '#include "engine/low/A.h"' \
  "engine/extra/ is not a module"
