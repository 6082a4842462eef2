# Sourced by the packaging checks.

# Runs appstreamcli with the given arguments (validate or validate-tree, with --no-net) and shows its report.
# Passes when the validator passes and reports no error and no warning; infos and pedantic notes pass.
appstream_valid() {
    local output status=0
    output=$(appstreamcli "$@" 2>&1) || status=$?
    echo "$output"
    [ $status -eq 0 ] || return 1
    if grep -qE '^\s*[EW]: ' <<<"$output"; then
        echo "FAIL: the validator passed the file with errors or warnings"
        return 1
    fi
}
