#!/usr/bin/env bash
# Builds the installable Debian package from what `./nerith build` produced:
#   /usr/bin/nerith-studio                    the desktop host (the interface is inside it)
#   /usr/lib/nerith-studio/nerith-cloud       the local cloud the host starts for itself
#   /usr/share/nerith-studio/{sql,migrations} what the local cloud applies at start
#   /usr/share/applications/com.nerith.studio.desktop
#   /usr/share/icons/hicolor/<size>/apps/com.nerith.studio[-<variant>].png, and the SVG
# The host finds the cloud and the SQL relative to its own place (<prefix>/bin → <prefix>/lib,
# <prefix>/share), so the layout is the contract between this script and the host.
# Depends: the shared libraries the two executables link (dpkg-shlibdeps) plus PostgreSQL 15's
# server, which the host runs; so `apt-get install ./nerith-studio_<v>_amd64.deb` brings all of it.
# Beside it goes the update package nerith-studio_<v>_linux-x86_64.tar.gz: the app's own files
# below /usr (bin/nerith-studio, lib/nerith-studio/, share/nerith-studio/), which the updater puts
# in place under an installed copy's own prefix. The release signs it and names it in the
# manifest. It is written by nerith_update_pack from the staged tree, with the layout table the
# installer reads it with (host/src/core/update_layout.*): a file staged into those folders that
# the table does not know stops the packaging.
# Usage: package.sh [--update-only] <repo root> <native build dir> <output dir>; prints the
# Debian package's path, or with --update-only makes just the update package and prints its path.
set -euo pipefail

update_only=0
if [ "${1:-}" = --update-only ]; then
  update_only=1
  shift
fi
root="$1"
native="$2"
out="$3"

version="$(node -p 'require(process.argv[1]).version' "$root/package.json")"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*([~+.-][0-9A-Za-z.~+-]*)?$ ]] || {
  echo "package: package.json has no usable version ('$version')" >&2
  exit 1
}
arch="$(dpkg --print-architecture)"
[ "$arch" = amd64 ] || { echo "package: built for amd64 only, this machine is $arch" >&2; exit 1; }

for f in "$native/host/nerith-studio" "$native/cloud/nerith-cloud" "$native/host/nerith_update_pack" \
  "$root/assets/icons/256x256.png"; do
  [ -e "$f" ] || { echo "package: $f is missing; run ./nerith build first" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/nerith-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/nerith-studio"
umask 022

# Executables without their debug sections: the cloud alone is about 100 MB with them.
install -d "$stage/usr/bin" "$stage/usr/lib/nerith-studio"
install -m 755 "$native/host/nerith-studio" "$stage/usr/bin/nerith-studio"
install -m 755 "$native/cloud/nerith-cloud" "$stage/usr/lib/nerith-studio/nerith-cloud"
strip --strip-unneeded "$stage/usr/bin/nerith-studio" "$stage/usr/lib/nerith-studio/nerith-cloud"

share="$stage/usr/share/nerith-studio"
install -d "$share/sql" "$share/migrations"
install -m 644 "$root"/cloud/sql/*.sql "$share/sql/"
install -m 644 "$root"/supabase/migrations/*.sql "$share/migrations/"
# The icon sets the running app switches between when the writer picks a logo variant, in the
# layout the host looks for beside itself (icons/icon.icns, icons/variants/<variant>/icon.icns).
install -D -m 644 "$root/assets/icons/icon.icns" "$share/icons/icon.icns"
for dir in "$root"/assets/icons/variants/*/; do
  install -D -m 644 "$dir/icon.icns" "$share/icons/variants/$(basename "$dir")/icon.icns"
done

install -D -m 644 "$root/packaging/com.nerith.studio.desktop" \
  "$stage/usr/share/applications/com.nerith.studio.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$stage/usr/share/applications/com.nerith.studio.desktop"
fi

# The hicolor sizes a desktop asks for; the @2x file is a bundle's name for 256 and is left out.
icons="$stage/usr/share/icons/hicolor"
for png in "$root"/assets/icons/[0-9]*x[0-9]*.png; do
  size="$(basename "$png" .png)"
  [[ "$size" == *@* ]] && continue
  install -D -m 644 "$png" "$icons/$size/apps/com.nerith.studio.png"
done
install -D -m 644 "$root/assets/brand/nerith-logo-normal.svg" "$icons/scalable/apps/com.nerith.studio.svg"
# Each logo variant under its own name, for the icon a writer picks in the settings.
for dir in "$root"/assets/icons/variants/*/; do
  variant="$(basename "$dir")"
  for png in "$dir"[0-9]*x[0-9]*.png; do
    size="$(basename "$png" .png)"
    [[ "$size" == *@* ]] && continue
    install -D -m 644 "$png" "$icons/$size/apps/com.nerith.studio-$variant.png"
  done
done

mkdir -p "$out"
update="$out/nerith-studio_${version}_linux-x86_64.tar.gz"
"$native/host/nerith_update_pack" "$stage/usr" "$update"
if [ "$update_only" = 1 ]; then
  echo "$update"
  exit 0
fi

# dpkg-shlibdeps reads the package's name from a control file in ./debian.
mkdir -p "$work/debian"
printf 'Source: nerith-studio\n\nPackage: nerith-studio\nArchitecture: %s\n' "$arch" >"$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/bin/nerith-studio" \
  -e"$stage/usr/lib/nerith-studio/nerith-cloud" 2>"$work/shlibdeps.log")" || {
  cat "$work/shlibdeps.log" >&2
  exit 1
}
depends="${shlibs#shlibs:Depends=}, postgresql-15, hicolor-icon-theme"
rm -rf "$work/debian"

install -d "$stage/DEBIAN"
size_kb="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
maintainer="${NERITH_PACKAGE_MAINTAINER:-Nerith Studio <packages@nerith.invalid>}"
homepage=""
[ -n "${NERITH_MAKER_WEB:-}" ] && homepage="Homepage: $NERITH_MAKER_WEB"$'\n'
sed -e "s|@VERSION@|$version|" -e "s|@INSTALLED_SIZE@|$size_kb|" -e "s|@DEPENDS@|$depends|" \
  -e "s|@MAINTAINER@|$maintainer|" "$root/packaging/control.in" |
  awk -v hp="$homepage" '{ if ($0 == "@HOMEPAGE@") { printf "%s", hp } else print }' \
    >"$stage/DEBIAN/control"

deb="$out/nerith-studio_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
