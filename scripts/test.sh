#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: one stage after
# another, stopping at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

stages=(
  scripts/test-linux.sh       # the Linux build and its CTest suite
  scripts/test-windows.sh     # the Windows build (MinGW-w64) and its suite under Wine
  scripts/test-hardening.sh   # sanitizers, tests as an ordinary user, fuzzing smoke
)
for stage in "${stages[@]}"; do
  echo "== $stage"
  bash "$stage"
done
