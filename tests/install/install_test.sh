#!/usr/bin/env bash
# Installs the build into a scratch prefix as `cmake --install` does and
# tries what was installed: every file in its place, the desktop entry
# valid, the manual pages readable, the installed inscribo-cli listing the
# catalogue and running a blank check against a simulated box, with the
# operation log where it belongs. With PACKAGE=1, builds the Debian package
# with cpack, checks that its dependencies are packages of this distribution,
# unpacks it into a scratch root and runs inscribo-cli from there.
#
#   install_test.sh BUILD_DIR VERSION WITH_QT(0|1) PACKAGE(0|1)
set -euo pipefail
build=$1 version=$2 with_qt=$3 package=$4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/usr" >/dev/null
root="$work/usr"

programs=(inscribo-cli pavlix-sim)
[[ $with_qt == 1 ]] && programs+=(inscribo)
files=(
  share/applications/inscribo.desktop
  share/icons/hicolor/scalable/apps/inscribo.svg
  share/bash-completion/completions/inscribo-cli
  share/inscribo/hex/README
)
for size in 16 22 24 32 48 64 128 256; do
  files+=("share/icons/hicolor/${size}x${size}/apps/inscribo.png")
done
for program in "${programs[@]}"; do
  files+=("bin/$program" "share/man/man1/$program.1.gz")
done
for f in "${files[@]}"; do
  [[ -s "$root/$f" ]] || fail "$f is not installed"
done
for program in "${programs[@]}"; do
  [[ -x "$root/bin/$program" ]] || fail "bin/$program is not executable"
done

desktop-file-validate "$root/share/applications/inscribo.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=inscribo' "$root/share/applications/inscribo.desktop" || fail "the desktop entry runs something else"
bash -n "$root/share/bash-completion/completions/inscribo-cli" || fail "the completion is not bash"

# Each page is a gzip'd manual page of its program with the written sections.
for program in "${programs[@]}"; do
  page="$(gzip -dc "$root/share/man/man1/$program.1.gz")" || fail "$program.1.gz is not gzip"
  upper="$(tr '[:lower:]' '[:upper:]' <<<"$program")"
  grep -qF ".TH $upper \"1\"" <<<"$page" || fail "$program.1 has no title line"
  grep -q "^\.SH \"\?SEE ALSO" <<<"$page" || fail "$program.1 lacks its written sections"
  grep -qF "$version" <<<"$page" || fail "$program.1 does not name version $version"
done
gzip -dc "$root/share/man/man1/inscribo-cli.1.gz" | grep -q 'devices' ||
  fail "inscribo-cli.1 does not list the commands of --help"

# The installed command line works on its own.
cli="$root/bin/inscribo-cli"
"$cli" devices >"$work/devices.txt" || fail "inscribo-cli devices failed"
[[ $(wc -l <"$work/devices.txt") -ge 71 ]] || fail "inscribo-cli devices lists too few models"
grep -q $'\tQZ3xxK\t' "$work/devices.txt" || fail "inscribo-cli devices does not list QZ3xxK"
if "$cli" --version >"$work/version.txt" 2>/dev/null; then
  grep -qF "$version" "$work/version.txt" || fail "inscribo-cli --version does not print $version"
fi

# A blank check against a simulated box logs below the current directory,
# or below $INSCRIBO_LOG_DIR when it is set.
export INSCRIBO_SETTINGS="$work/settings/Pavlix_Manager.ini"
mkdir -p "$work/run" "$work/settings"
(cd "$work/run" && "$cli" blank --port sim --device QZ3xxK --yes --quiet >/dev/null) ||
  fail "a blank check of a simulated box failed"
grep -q '\[BLANK:pass\]' "$work"/run/PN_LOG/Pavlix_Manager_*.log || fail "no BLANK line below the current directory"
(cd "$work/run" && INSCRIBO_LOG_DIR="$work/logs" "$cli" blank --port sim --device QZ3xxK --yes --quiet >/dev/null) ||
  fail "a blank check with INSCRIBO_LOG_DIR failed"
grep -q '\[BLANK:pass\]' "$work"/logs/PN_LOG/Pavlix_Manager_*.log || fail "no BLANK line below INSCRIBO_LOG_DIR"
[[ $(cat "$work"/run/PN_LOG/*.log | grep -c 'BLANK') -eq 1 ]] || fail "INSCRIBO_LOG_DIR did not move the log"

[[ $package == 1 ]] || exit 0

# The Debian package.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null 2>&1) || fail "cpack could not build the package"
deb="$(ls "$work"/package/inscribo_"$version"_*.deb)"
[[ -f $deb ]] || fail "no package named inscribo_${version}_*.deb"
[[ "$(dpkg-deb -f "$deb" Package)" == inscribo ]] || fail "the package is not called inscribo"
depends="$(dpkg-deb -f "$deb" Depends)"
[[ $with_qt == 0 ]] || grep -q 'fonts-nanum' <<<"$depends" || fail "the package does not bring the Korean font"
[[ $with_qt == 0 ]] || grep -q 'qt6-qpa-plugins' <<<"$depends" || fail "the package lacks the Qt platform plugins"
# Every dependency (or one of its alternatives) is a package of this
# distribution, installed here as the build and the tests needed it.
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  found=0
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    name="$(awk '{print $1}' <<<"$alternative")"
    dpkg-query -W "$name" >/dev/null 2>&1 && found=1
  done
  [[ $found == 1 ]] || fail "dependency '$group' is no package of this distribution"
done
dpkg-deb -x "$deb" "$work/unpacked"
for f in "${files[@]}"; do
  [[ -e "$work/unpacked/usr/$f" ]] || fail "the package lacks usr/$f"
done
"$work/unpacked/usr/bin/inscribo-cli" devices | grep -q $'\tQZ3xxK\t' ||
  fail "inscribo-cli from the package does not run"
