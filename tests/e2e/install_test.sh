#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and checks that the installed
# game reads its own data there (a broken installed scene is what it reports), plays a headless
# autopilot drive from another folder, and that its desktop entry and AppStream file validate.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/scrapdrive-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >"$work/install.log"
mv "$work/first" "$work/prefix"   # the game must not depend on where it was installed
prefix=$work/prefix
unset SCRAPDRIVE_CONTENT SCRAPDRIVE_GENERATED
app=org.scrapdrive.Scrapdrive
for f in bin/scrapdrive share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
  share/icons/hicolor/256x256/apps/$app.png share/man/man6/scrapdrive.6 \
  share/scrapdrive/content/project.json share/scrapdrive/generated/art/sprites.json; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
ls "$prefix"/share/scrapdrive/generated/sound/*.wav >/dev/null

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
# The data it reads is the installed data: break the installed first level and it says so.
cp "$prefix/share/scrapdrive/content/maps/Map_1.tmj" "$work/Map_1.tmj"
echo '{"objects": 5}' >"$prefix/share/scrapdrive/content/maps/Map_1.tmj"
status=0
"$prefix/bin/scrapdrive" --headless --scene Map_1 --seconds 1 --save "$work/save.db" 2>"$work/err.txt" || status=$?
grep -q "$prefix/share/scrapdrive/content/maps/Map_1.tmj" "$work/err.txt" || {
  echo "the installed game did not read its installed content (status $status):"; cat "$work/err.txt"; exit 1; }
cp "$work/Map_1.tmj" "$prefix/share/scrapdrive/content/maps/Map_1.tmj"

"$prefix/bin/scrapdrive" --headless --scene Map_1 --autopilot --seconds 120 --summary --save "$work/save.db" \
  >"$work/summary.txt"
cat "$work/summary.txt"
grep -q "Map_1: finish reached" "$work/summary.txt"

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
echo "install test: ok"
