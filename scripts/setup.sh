#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: a warm machine
# only pays for a few package queries.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev libboost-url1.81-dev
  zlib1g-dev libssl-dev libfmt-dev nlohmann-json3-dev libcli11-dev
  clang libclang-rt-14-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libfreetype-dev fonts-dejavu-core
  libcairo2-dev
  liblc3-dev liblc3-tools portaudio19-dev libasound2-dev libspeexdsp-dev libfftw3-dev libsndfile1-dev libsamplerate0-dev
  libwebrtc-audio-processing-dev espeak-ng
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  chromium
  curl libxml2-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The end-to-end tests run on Node.js (18 or newer); a machine that has it keeps its own.
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
