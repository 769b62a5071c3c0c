#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere, and checks that the installed
# game reads its own data there (a broken installed scene is what it reports), plays a headless
# autopilot drive from another folder, and that its desktop entry and AppStream file validate. The install
# is stripped, needs no Java unless --host jvm: asks for it, and brings its own fonts: as root (CI is), the
# moved game runs once more with /usr/lib/jvm and the system's fonts hidden and must still show text.
# Usage: install_test.sh BUILD_DIR (INSTALL_TEST_SHOT=FILE keeps that run's screenshot)
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/scrapdrive-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" --strip >"$work/install.log"
mv "$work/first" "$work/prefix"   # the game must not depend on where it was installed
prefix=$work/prefix
unset SCRAPDRIVE_CONTENT SCRAPDRIVE_GENERATED
app=org.scrapdrive.Scrapdrive
for f in bin/scrapdrive share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
  share/icons/hicolor/256x256/apps/$app.png share/man/man6/scrapdrive.6 \
  share/scrapdrive/content/project.json share/scrapdrive/generated/art/sprites.json \
  share/scrapdrive/fonts/DejaVuSans.ttf share/scrapdrive/fonts/DejaVuSans-Bold.ttf; do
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

# Java is loaded only for --host jvm:, never linked.
if readelf -d "$prefix/bin/scrapdrive" | grep -E "libjvm|jvm/" ; then
  echo "the installed game links the JVM"; exit 1
fi
readelf -S "$prefix/bin/scrapdrive" | grep -q "\.debug_info" && { echo "the installed game is not stripped"; exit 1; }

# The man page lists every option --help gives.
for option in $("$prefix/bin/scrapdrive" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$prefix/share/man/man6/scrapdrive.6" || {  # roff writes - as \-
    echo "the man page lacks $option"; exit 1; }
done
# The release text names as many maps as the game has.
maps=$(grep -oE '"countMaps": *[0-9]+' "$prefix/share/scrapdrive/content/project.json" | grep -oE '[0-9]+$')
words=(zero one two three four five six seven eight nine ten eleven twelve)
grep -q "${words[$maps]} maps" "$prefix/share/metainfo/$app.metainfo.xml" || {
  echo "the AppStream release text does not speak of ${words[$maps]} maps"; exit 1; }

# Carried to a machine without Java and without the system's fonts, the game still starts and shows text;
# asking for the JNI host there is one clear line. Needs root for a private mount namespace.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  cat >"$work/bare.sh" <<'BARE'
set -eu
prefix=$1 work=$2
for d in /usr/lib/jvm /usr/share/fonts; do
  [ -d "$d" ] && mount -t tmpfs -o size=1m none "$d"
done
rm -rf "$work/fc-cache" && export XDG_CACHE_HOME=$work/fc-cache  # no font cache of the full system
status=0
"$prefix/bin/scrapdrive" --headless --seconds 0.1 --host jvm:/nowhere --save "$work/jvm.db" \
  2>"$work/jvm.txt" || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$work/jvm.txt")" -eq 1 ] && grep -q "no Java runtime" "$work/jvm.txt" || {
  echo "--host jvm: without Java (status $status):"; cat "$work/jvm.txt"; exit 1; }
"$prefix/bin/scrapdrive" --headless --scene AppodealDemo --seconds 1 --size 1280x720 --save "$work/bare.db" \
  --screenshot "$work/bare.png" --report "$work/bare.json" 2>"$work/bare.txt"
if grep -q "fonts:" "$work/bare.txt"; then echo "no fonts:"; cat "$work/bare.txt"; exit 1; fi
BARE
  unshare -m bash "$work/bare.sh" "$prefix" "$work"
  [ -s "$work/bare.png" ] || { echo "no screenshot of the bare run"; exit 1; }
  [ -n "${INSTALL_TEST_SHOT:-}" ] && cp "$work/bare.png" "$INSTALL_TEST_SHOT"
else
  echo "install test: not root, skipping the run without Java and system fonts"
fi

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
echo "install test: ok"
