#!/usr/bin/env bash
# Installs the Debian packages and npm modules the suite needs; does nothing for what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

# The front-end tools (vite 8, jsdom 27, the Vue plugin 6) need Node.js 20.19 or newer within 20, or 22.12 or
# newer; Debian 12's own nodejs package is 18.
node_needed="20.19 (or 22.12)"

# Whether version (without "v") is one the front-end tools take.
node_is_recent() {
  local major minor
  IFS=. read -r major minor _ <<<"$1"
  [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] || return 1
  { [ "$major" -eq 20 ] && [ "$minor" -ge 19 ]; } || { [ "$major" -eq 22 ] && [ "$minor" -ge 12 ]; } || [ "$major" -gt 22 ]
}

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev libgtest-dev
  patch
  xvfb xauth webkit2gtk-driver fonts-noto-cjk desktop-file-utils
  openbox x11-utils xdotool xclip util-linux
  # the editor's key-timing benchmark (run by hand) sends real keys through the X test extension; it builds with
  # everything else so that a change which breaks it shows in the build
  libxtst-dev
  npm
)

# Stops at once, before anything is installed, where Node.js is missing or too old for the front-end tools.
node_version=$(node --version 2>/dev/null || true)
node_version=${node_version#v}
if ! node_is_recent "$node_version"; then
  echo "Node.js $node_needed or newer is needed to build the front ends; found: ${node_version:-none}." >&2
  echo "Debian 12's own nodejs package is 18, too old: install Node.js 20 (20.19 or newer) or 22 (22.12 or newer) from the" >&2
  echo "Node.js project's Debian packages or another source you trust, so that 'node --version' shows it," >&2
  echo "then run this again." >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  if [ "$package" = npm ]; then
    command -v npm >/dev/null 2>&1 && continue
  fi
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p .stamps
if [ ! -d node_modules ] || [ package-lock.json -nt .stamps/npm ]; then
  npm ci --no-audit --no-fund
  touch .stamps/npm
fi
# also where node_modules was installed before a patch was added; a package that holds an older form of its patch
# is installed again (status 3), and npm ci's postinstall patches it afresh
patched=0
node scripts/apply-patches.mjs || patched=$?
if [ "$patched" -eq 3 ]; then
  npm ci --no-audit --no-fund
  touch .stamps/npm
elif [ "$patched" -ne 0 ]; then
  exit "$patched"
fi
