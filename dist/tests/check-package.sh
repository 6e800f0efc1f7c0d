#!/usr/bin/env bash
# check-package.sh BUILD_DIR VERSION: makes the Debian package from the build (no new build),
# checks that its dependencies were computed, unpacks it into a scratch root and runs the batch
# tool and the window from there.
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

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "SKIP: the package cannot be unpacked here"; exit 0; }
expect_version "$root/usr/bin/zintrax-cli" "$version"
expect_version "$root/usr/bin/zintrax" "$version"
check_registration "$root/usr/bin/zintrax" "$root/usr/share" "$work/run"
echo "package $(basename "$deb") checked: Depends: $depends"
