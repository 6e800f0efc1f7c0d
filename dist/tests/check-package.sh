#!/usr/bin/env bash
# check-package.sh BUILD_DIR VERSION: makes the Debian package from the build (no new build),
# checks that its dependencies were computed and are met here, installs it with dpkg into a scratch
# root, runs the batch tool and the window from there, and removes it again.
set -euo pipefail
build=$1 version=$2
. "$(dirname "$0")/common.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/package/zintrax_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no zintrax_${version}_*.deb"
depends=$(dpkg-deb --field "$deb" Depends)
case $depends in
*libc6*) ;;
*) fail "the package's dependencies were not computed: '$depends'" ;;
esac
if [[ $depends == *libqt6gui6* && $depends != *qt6-qpa-plugins* ]]; then
    fail "the windows need Qt's platform plugins, which the package does not depend on: '$depends'"
fi

# Each dependency is met on this machine (the same Debian the package is for).
IFS=',' read -ra deps <<<"$depends"
for dep in "${deps[@]}"; do
    met=no
    IFS='|' read -ra alternatives <<<"$dep"
    for alt in "${alternatives[@]}"; do
        read -r name op wanted <<<"$(echo "$alt" | tr -d '()')"
        installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || continue
        if [ -z "${op:-}" ] || dpkg --compare-versions "$installed" "$op" "$wanted"; then met=yes; fi
    done
    [ $met = yes ] || fail "the dependency '$dep' is not met here"
done

# Installed with dpkg into a scratch root of its own (its database starts empty, so the
# dependencies are the host's), run from there, and removed again without a trace.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log" >&2
    fail "dpkg could not install the package into a scratch root"
fi
[ "$(dpkg-query --root="$root" -W -f='${Status}' zintrax)" = "install ok installed" ] || fail "dpkg does not list the package as installed"
expect_version "$root/usr/bin/zintrax-cli" "$version"
expect_version "$root/usr/bin/zintrax" "$version"
check_registration "$root/usr/bin/zintrax" "$root/usr/share" "$work/run"
dpkg --root="$root" --force-depends --force-script-chrootless -r zintrax >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg could not remove the package"; }
left=$({ find "$root" -path "$root/var" -prune -o -type f -print 2>/dev/null || true; } | head -n 3)
[ -z "$left" ] || fail "removing the package left $left"
echo "package $(basename "$deb") checked: Depends: $depends"
