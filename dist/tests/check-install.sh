#!/usr/bin/env bash
# check-install.sh BUILD_DIR VERSION: installs the build into a staging root and checks what lies
# there: every file in its place, the desktop entries and the metainfo valid, --version, and the
# installed program's "/INSTALL" writing the same desktop files as the installation holds.
set -euo pipefail
build=$1 version=$2
. "$(dirname "$0")/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
usr=$work/stage/usr
for f in bin/zintrax bin/zintrax-cli \
    share/applications/zintrax.desktop share/applications/zintrax-explorer.desktop \
    share/applications/zintrax-converter.desktop share/applications/zintrax-assistant-editor.desktop \
    share/applications/zintrax-assistant.desktop share/mime/packages/zintrax.xml \
    share/metainfo/zintrax.metainfo.xml share/man/man1/zintrax.1 share/man/man1/zintrax-cli.1 \
    share/bash-completion/completions/zintrax-cli \
    share/zintrax/manual/zh_CN/index.html share/zintrax/manual/en/index.html; do
    [ -f "$usr/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    for icon in zintrax zintrax-explorer zintrax-converter zintrax-assistant; do
        [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "icon $icon at $size is not installed"
    done
done
# Every icon a desktop entry names is installed.
for icon in $(sed -n 's/^Icon=//p' "$usr"/share/applications/*.desktop | sort -u); do
    [ -f "$usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the desktop entries name the missing icon $icon"
done
# Every picture and page the manual links to is there.
for page in "$usr"/share/zintrax/manual/*/index.html; do
    for link in $(grep -o '\(src\|href\)="[^"#:]*"' "$page" | sed 's/^[a-z]*="\(.*\)"$/\1/'); do
        [ -e "$(dirname "$page")/$link" ] || fail "$page links to the missing $link"
    done
done

desktop-file-validate "$usr"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$usr/share/metainfo/zintrax.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
completion=$usr/share/bash-completion/completions/zintrax-cli
complete() { bash "$(dirname "$0")/complete.bash" "$completion" "$@" | tr '\n' ' '; }
[ "$(complete m)" = "mkimage " ] || fail "completion of 'm': $(complete m)"
[ "$(complete mkimage --on-c)" = "--on-conflict=fail --on-conflict=skip --on-conflict=replace " ] ||
    fail "completion of 'mkimage --on-c': $(complete mkimage --on-c)"
[ "$(complete project "")" = "new show add rm mv rename label update stats --help " ] ||
    fail "completion of 'project ': $(complete project "")"
[ "$(complete project add p.xcd --in)" = "--into " ] || fail "completion of 'project add --in': $(complete project add p.xcd --in)"
[ "$(complete assistant new --type "")" = "1 2 3 4 " ] || fail "completion of '--type ': $(complete assistant new --type "")"
[ "$(complete info "")" = "FILES " ] || fail "completion of 'info ': $(complete info "")"
for page in zintrax zintrax-cli; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1" 2>"$work/man.log" >/dev/null
    [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man page $page has warnings"; }
done

expect_version "$usr/bin/zintrax-cli" "$version"
expect_version "$usr/bin/zintrax" "$version"
check_registration "$usr/bin/zintrax" "$usr/share" "$work/run"
echo "installation checked"
