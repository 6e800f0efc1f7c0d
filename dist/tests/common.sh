# Shared steps of the installation checks. Sourced; each step fails the check through `fail`.

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# expect_version PROGRAM VERSION: --version prints "zintrax VERSION" and nothing else.
expect_version()
{
    local out
    out=$("$1" --version) || fail "$1 --version exited with $?"
    [ "$out" = "zintrax $2" ] || fail "$1 --version printed '$out', not 'zintrax $2'"
}

# check_registration PROGRAM SHARE WORK: starts PROGRAM /INSTALL on the offscreen platform with its
# own data, registry and home folders below WORK; the window must come up and stay, and the
# desktop entries and MIME package that it writes must equal the installed ones in SHARE but for
# the program's path on the Exec lines (the installed ones start "zintrax" from the PATH).
check_registration()
{
    local program=$1 share=$2 work=$3
    local data=$work/data pid status=0 n
    mkdir -p "$data" "$work/registry" "$work/home"
    HOME=$work/home XDG_DATA_HOME=$data XDG_CONFIG_HOME=$work/home/.config ZINTRAX_REGISTRY_DIR=$work/registry \
        QT_QPA_PLATFORM=offscreen "$program" /INSTALL >"$work/window.log" 2>&1 &
    pid=$!
    # The registration comes before the window; the window then runs until it is told to end.
    for n in $(seq 1 300); do
        [ -f "$data/mime/packages/zintrax.xml" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 1
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" || true
    else
        wait "$pid" || status=$?
        # A build without windows registers and ends.
        [ "$status" -eq 0 ] || { cat "$work/window.log" >&2; fail "$program /INSTALL ended with $status"; }
    fi
    [ -f "$data/mime/packages/zintrax.xml" ] || { cat "$work/window.log" >&2; fail "/INSTALL wrote no MIME package"; }

    local written installed
    written=$(cd "$data" && ls applications/*.desktop mime/packages/*.xml | sort)
    installed=$(cd "$share" && ls applications/*.desktop mime/packages/*.xml | sort)
    [ "$written" = "$installed" ] || fail "/INSTALL writes [$written], the installation holds [$installed]"
    local file
    for file in $written; do
        sed "s|^Exec=$program |Exec=zintrax |" "$data/$file" | cmp -s - "$share/$file" ||
            { diff <(sed "s|^Exec=$program |Exec=zintrax |" "$data/$file") "$share/$file" >&2; fail "$file differs"; }
    done
}
