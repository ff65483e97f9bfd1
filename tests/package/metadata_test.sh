#!/usr/bin/env bash
# What the package says of itself agrees with the tree: the AppStream metainfo
# validates and names the menu entry's id, name and MIME types; its newest
# release, debian/changelog and CMakeLists.txt name one version; debian/control
# builds with exactly scripts/deps.sh's run set (but for g++, which Debian's
# builds have from build-essential, and which lintian wants unnamed there).
#   metadata_test.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail
src=$1 version=$2
fail() {
    echo "metadata_test: $*" >&2
    exit 1
}
metainfo=$src/data/qel.metainfo.xml desktop=$src/data/qel.desktop

report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $report"
grep -qE '^(E|W|I|P):' <<<"$report" && fail "appstreamcli has remarks: $report"

# id, launchable, name, the first release, then the media types, one a line.
mapfile -t meta < <(python3 -c 'import sys, xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
print(c.findtext("id"))
print(c.findtext("launchable[@type=\"desktop-id\"]"))
print(c.findtext("name"))
print(c.find("releases/release").get("version"))
for m in sorted(e.text for e in c.findall("provides/mediatype")): print(m)' "$metainfo")
id=${meta[0]}
[ "${meta[1]}" = "$id.desktop" ] || fail "the launchable ${meta[1]} is not $id.desktop, the entry's installed name"
[ "${meta[2]}" = "$(sed -n 's/^Name=//p' "$desktop")" ] || fail "the metainfo's name ${meta[2]} is not the entry's"
[ "${meta[3]}" = "$version" ] || fail "the metainfo's newest release is ${meta[3]}, CMakeLists.txt says $version"
mime=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
[ -n "$mime" ] || fail "qel.desktop has no MimeType"
diff <(echo "$mime") <(printf '%s\n' "${meta[@]:4}") >&2 ||
    fail "the entry's MimeType (<) and the metainfo's mediatypes (>) differ"

changelog=$(sed -nE '1s/^qel \(([^)]+)\).*/\1/p' "$src/debian/changelog")
[ "$changelog" = "$version" ] || fail "debian/changelog's newest entry is \"$changelog\", CMakeLists.txt says $version"

source "$src/scripts/deps.sh"
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$src/debian/control" | sed '$d; s/^Build-Depends://' |
    tr ',' '\n' | sed -E 's/^ *//; s/ .*//; /^$/d; /^debhelper-compat$/d' | sort)
diff <(echo "$build_depends") <(printf '%s\n' "${qel_packages_run[@]}" | grep -vx 'g++' | sort) >&2 ||
    fail "debian/control's Build-Depends (<) and scripts/deps.sh's qel_packages_run (>) differ"
echo "$id $version: metainfo, menu entry, changelog and Build-Depends agree"
