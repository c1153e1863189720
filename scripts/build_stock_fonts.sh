#!/usr/bin/env bash
# Rebuilds the two stock SIF2 fonts (slots 0 and 1) from the Saira typeface: fetches
# @fontsource/saira from npm into a temporary folder, builds ostrel-sif2-build when
# needed and writes web/assets/stock_fonts/ with the font's licence beside the fonts.
#   BUILD_DIR      build tree to use (default: build)
#   SAIRA_VERSION  @fontsource/saira version (default: the one the checked-in fonts came from)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
SAIRA_VERSION="${SAIRA_VERSION:-5.3.0}"
OUT_DIR="web/assets/stock_fonts"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "stock fonts: fetching @fontsource/saira@${SAIRA_VERSION}"
npm install --prefix "$work" --no-audit --no-fund --no-save --loglevel=error \
  "@fontsource/saira@${SAIRA_VERSION}"
package="$work/node_modules/@fontsource/saira"
# FreeType reads WOFF with zlib alone; WOFF2 would need brotli.
source_font="$package/files/saira-latin-400-normal.woff"
if [ ! -f "$source_font" ] || [ ! -f "$package/LICENSE" ]; then
  echo "stock fonts: the package has no $(basename "$source_font") or LICENSE" >&2
  exit 1
fi

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$BUILD_DIR" --target ostrel-sif2-build
builder="$BUILD_DIR/bin/ostrel-sif2-build"

mkdir -p "$OUT_DIR"
"$builder" --size 22 -o "$OUT_DIR/stock_slot0_22px.sif2" "$source_font"
"$builder" --size 43 -o "$OUT_DIR/stock_slot1_43px.sif2" "$source_font"
cp "$package/LICENSE" "$OUT_DIR/LICENSE-Saira.txt"
echo "stock fonts: written to $OUT_DIR"
