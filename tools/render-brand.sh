#!/usr/bin/env bash
# Renders the brand artwork in assets/brand/*.svg into the images the app ships:
#   assets/public/favicon.png and assets/public/nerith-logo-<variant>.png, which the interface
#     build copies into the page's origin (and so into the host's embedded assets);
#   assets/icons/ — the desktop icon set of the default look (normal), and
#   assets/icons/variants/<variant>/ — the same set for each logo variant.
# An icon set is one PNG per size a desktop asks for (the hicolor theme's sizes plus the
# 128x128@2x the bundle layout names), icon.ico for Windows-style consumers and icon.icns for a
# macOS bundle. The SVGs are the only source; everything written here is git-ignored and
# re-rendered when an SVG or this script is newer than the stamp.
# Usage: render-brand.sh [--force]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
brand="$root/assets/brand"
public="$root/assets/public"
icons="$root/assets/icons"
stamp="$icons/.rendered"

variants=(normal carbon invertido marmol)
png_sizes=(16 24 32 48 64 128 256 512)
ico_sizes=(16 24 32 48 64 256)
# The icns slots that hold a PNG, by size. PNG payloads (rather than the JPEG 2000 some tools
# write for the large slots) keep every size readable by gdk-pixbuf as well as by macOS, so the
# Linux host shows the variant at 512 px too.
icns_slots=(icp4:16 icp5:32 icp6:64 ic07:128 ic08:256 ic09:512)
logo_size=256    # the largest the interface shows is 72 CSS px; 256 covers HiDPI and the picker
favicon_size=64  # crisp in a tab at 2x and still small

up_to_date() {
  [ -f "$stamp" ] || return 1
  [ -z "$(find "$brand" "${BASH_SOURCE[0]}" -newer "$stamp" -print -quit)" ] || return 1
  # A rendered file deleted by hand (or by a clean of assets/public) counts as stale too.
  local variant
  for variant in "${variants[@]}"; do
    [ -f "$public/nerith-logo-$variant.png" ] && [ -f "$icons/variants/$variant/icon.icns" ] || return 1
  done
  [ -f "$public/favicon.png" ] && [ -f "$icons/icon.icns" ]
}
if [ "${1:-}" != "--force" ] && up_to_date; then exit 0; fi

for tool in rsvg-convert python3; do
  command -v "$tool" >/dev/null || {
    echo "render-brand: $tool is missing (./nerith deps installs it)" >&2
    exit 1
  }
done
# ImageMagick 6's convert; `magick` on systems that only ship version 7.
if command -v magick >/dev/null; then im=(magick); else im=(convert); fi

render() { # render <svg> <size> <out.png>
  rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio --format png "$1" --output "$3"
}

icon_set() { # icon_set <svg> <folder>
  local svg="$1" dir="$2" size
  mkdir -p "$dir"
  for size in "${png_sizes[@]}"; do render "$svg" "$size" "$dir/${size}x${size}.png"; done
  cp "$dir/256x256.png" "$dir/128x128@2x.png"
  local ico_inputs=() icns_inputs=() slot
  for size in "${ico_sizes[@]}"; do ico_inputs+=("$dir/${size}x${size}.png"); done
  for slot in "${icns_slots[@]}"; do icns_inputs+=("${slot%%:*}=$dir/${slot#*:}x${slot#*:}.png"); done
  "${im[@]}" "${ico_inputs[@]}" "$dir/icon.ico"
  pack_icns "$dir/icon.icns" "${icns_inputs[@]}"
}

pack_icns() { # pack_icns <out.icns> <type>=<png>...: the icon-set container, big-endian lengths
  python3 - "$@" <<'PY'
import struct, sys
out, entries = sys.argv[1], sys.argv[2:]
body = b""
for entry in entries:
    kind, path = entry.split("=", 1)
    data = open(path, "rb").read()
    body += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
open(out, "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
}

# Render into a scratch folder and move into place at the end, so an interrupted run never
# leaves half a set behind a fresh stamp.
work="$(mktemp -d "${TMPDIR:-/tmp}/nerith-brand-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/public" "$work/icons/variants"

for variant in "${variants[@]}"; do
  svg="$brand/nerith-logo-$variant.svg"
  [ -f "$svg" ] || {
    echo "render-brand: missing $svg" >&2
    exit 1
  }
  render "$svg" "$logo_size" "$work/public/nerith-logo-$variant.png"
  icon_set "$svg" "$work/icons/variants/$variant"
done
# The default icon and the favicon are the normal variant: the look a writer gets before
# choosing one, and the one a browser tab shows.
render "$brand/nerith-logo-normal.svg" "$favicon_size" "$work/public/favicon.png"
icon_set "$brand/nerith-logo-normal.svg" "$work/icons"

mkdir -p "$public"
mv -f "$work/public/"*.png "$public/"
rm -rf "$icons"
mv "$work/icons" "$icons"
touch "$stamp"
echo "render-brand: rendered ${#variants[@]} logo variants, the favicon and the icon sets" >&2
