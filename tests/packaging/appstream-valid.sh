# Sourced by the packaging checks.

# Runs appstreamcli with the given arguments (validate or validate-tree, with --no-net) and shows its report.
# Passes when the validator passes, or when the only errors and warnings it reports are url-homepage-missing:
# AppStream 1.0 asks for a homepage, and the project has no public one yet to give. Any other finding fails.
appstream_valid() {
    local output status=0 findings others
    output=$(appstreamcli "$@" 2>&1) || status=$?
    echo "$output"
    [ $status -eq 0 ] && return 0
    findings=$(grep -E '^\s*[EW]: ' <<<"$output" || true)
    others=$(grep -vE ': url-homepage-missing( |$)' <<<"$findings" || true)
    if [ -n "$findings" ] && [ -z "$others" ]; then
        echo "accepted: url-homepage-missing alone (no public homepage yet)"
        return 0
    fi
    return 1
}
