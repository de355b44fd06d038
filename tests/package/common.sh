# Shared by the package tests (sourced).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^ *VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p' "$root/res/Quorvex_Utility.rc")

declare -A machine=([x64]=8664 [x86]=014c)
declare -A upgrade_code=([x64]="{BC91494E-1361-44F8-8317-DAB61ED14093}"
    [x86]="{1440EE2B-9BF2-4785-8160-31E27F8C0504}")
declare -A product_name=([x64]="Quorvex Utility (64-bit)" [x86]="Quorvex Utility (32-bit)")
declare -A shortcut_name=([x64]="Quorvex Utility" [x86]="Quorvex Utility (32-bit)")


started=$SECONDS
step() { printf '[%4d s] %s\n' $((SECONDS - started)) "$*"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# A fresh 64-bit prefix in the work folder (emptied first), with a persistent server that the
# exit ends: fresh_prefix <work folder>
fresh_prefix() {
    work=$1
    export WINEPREFIX="$work/wine"
    export WINEDEBUG=-all
    # No menu entries or file associations on the Linux desktop from this prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    wineserver -k >/dev/null 2>&1 || true # a server left by a run that was killed
    rm -rf "$work"
    mkdir -p "$WINEPREFIX"
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

    # Made here rather than by scripts/wine-run, which would end the server after making it: every
    # server start also starts about nine of Wine's own processes, and where 32-bit Wine is emulated
    # each process start takes about a minute. So the prefix is made in one server's lifetime, the
    # rest of the test runs in a second, persistent one. Wine's own programs (the installer, reg) are
    # the 64-bit ones; only the x86 program and its test driver run in 32-bit Wine.
    loader=/usr/lib/wine/wine64
    [ -x "$loader" ] || loader=/usr/bin/wine
    # As scripts/wine-run sets up its prefixes: the null graphics driver, no debugger on a crash.
    cat >"$work/settings.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control]
"ServicesPipeTimeout"=dword:000493e0
EOF
    WINEARCH=win64 WINELOADER=$loader "$loader" wineboot -i >/dev/null 2>&1 </dev/null || true
    # In the first server's lifetime, so that the services of the second start with these
    # settings. ServicesPipeTimeout: a service's process may take 5 minutes to start, as an x86
    # service does where an older qemu emulates 32-bit Wine (about a minute a process).
    WINELOADER=$loader "$loader" 'C:\windows\regedit.exe' /s "$(windows_path "$work/settings.reg")" >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$WINEPREFIX/.quorvex-ready"
    wineserver -p >/dev/null 2>&1 </dev/null
}

# By its header scripts/wine-run starts an x86 .exe with 32-bit Wine, Wine's own programs with
# 64-bit Wine.
wine() { "$root/scripts/wine-run" "$@" </dev/null; }
# Wine's own programs by their full paths: by its bare name Wine starts a program through a second
# process, which costs another minute where it is emulated.
system32='C:\windows\system32'
msiexec() { # /i|/x, package, log name
    if ! wine "$system32\msiexec.exe" "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$work/$3.log")" >/dev/null; then
        fail "msiexec $1 ${2##*/} failed; the end of its log:"
        tr -d '\000\r' <"$work/$3.log" | tail -n 40
        exit 1
    fi
}

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

expect() { # what, actual, expected
    if [ "$2" != "$3" ]; then
        fail "$1: got \"$2\", expected \"$3\""
    fi
}

# The machine field of a PE file's header: 014c for x86, 8664 for x64.
pe_machine() {
    local offset
    offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}

# One column of an MSI table, by the column's name, for the rows whose first column is $3 (all
# rows without it).
msi_column() { # msi, table, [key], column
    local msi=$1 table=$2 key=${3:-} column=${4:-}
    [ -n "$column" ] || {
        column=$key
        key=""
    }
    msiinfo export "$msi" "$table" | awk -F'\t' -v key="$key" -v column="$column" '
        { sub(/\r$/, "") }
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == column) c = i; next }
        NR <= 3 { next }
        key == "" || $1 == key { print $c }'
}

msi_property() { msi_column "$1" Property "$2" Value; }

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
