#!/usr/bin/env bash
# Installs the Debian packages and npm modules the suite needs; does nothing for what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libpsl-dev libbrotli-dev nlohmann-json3-dev libgtest-dev
  patch
  xvfb xauth webkit2gtk-driver fonts-noto-cjk desktop-file-utils
  openbox x11-utils xdotool xclip util-linux libxtst-dev
  nodejs npm
)

missing=()
for package in "${packages[@]}"; do
  if [ "$package" = nodejs ] || [ "$package" = npm ]; then
    command -v "${package/nodejs/node}" >/dev/null 2>&1 && continue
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
