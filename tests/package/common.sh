# Shared by the package tests (sourced).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^ *VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p' "$root/res/Quorvex_Utility.rc")

declare -A machine=([x64]=8664 [x86]=014c)
declare -A upgrade_code=([x64]="{BC91494E-1361-44F8-8317-DAB61ED14093}"
    [x86]="{1440EE2B-9BF2-4785-8160-31E27F8C0504}")
declare -A product_name=([x64]="Quorvex Utility (64-bit)" [x86]="Quorvex Utility (32-bit)")
declare -A shortcut_name=([x64]="Quorvex Utility" [x86]="Quorvex Utility (32-bit)")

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
