#!/bin/sh
# check_no_debug_layers.sh TOOL: starts the tool in an empty folder with LD_DEBUG=files and
# MG_VALIDATION=1 for a few seconds (long enough for the preview to create its Vulkan device) and
# fails when the validation layer was loaded or the binary carries the leak suppressions.
set -eu
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
LD_DEBUG=files MG_VALIDATION=1 QT_QPA_PLATFORM=offscreen timeout -s TERM 8 "$tool" \
  >/dev/null 2>"$work/loaded.txt" || true
if ! grep -q 'libvulkan_' "$work/loaded.txt"; then
  echo "the tool did not reach the Vulkan driver; nothing was checked" >&2
  exit 1
fi
if grep -q 'VkLayer_khronos_validation' "$work/loaded.txt"; then
  grep 'VkLayer_khronos_validation' "$work/loaded.txt" | head -3 >&2
  echo "the tool loaded the validation layer" >&2
  exit 1
fi
if nm -C "$tool" 2>/dev/null | grep -q '__lsan_default_suppressions'; then
  echo "the tool carries the leak suppressions" >&2
  exit 1
fi
echo "no debugging layer loaded, no leak suppressions"
