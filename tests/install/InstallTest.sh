#!/usr/bin/env bash
# The installed program as a distribution lays it out under /usr, reached two ways: through the
# Debian package (packed with the build's CPack configuration, unpacked with dpkg -x) and with
# `cmake --install` into a scratch DESTDIR. Both must give exactly the same files: the build's
# binary, the desktop entry, the drawn icon with every rendered size, the metainfo.
# Usage: InstallTest.sh package|destdir <build dir> <sorvane executable> <data folder> <cmake|cpack>
set -euo pipefail
mode=$1 build=$2 exe=$3 data=$4 tool=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir "$root"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

icons=usr/share/icons/hicolor
sizes=(16 32 48 64 128 256)
expected=(
    usr/bin/sorvane
    usr/share/applications/sorvane.desktop
    usr/share/metainfo/org.sorvane.sorvane.metainfo.xml
    "$icons/scalable/apps/sorvane.svg"
)
for size in "${sizes[@]}"; do expected+=("$icons/${size}x${size}/apps/sorvane.png"); done

# Width and height from a PNG's header chunk, as "WxH".
png_size() {
    local b
    read -ra b < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

check_tree() {
    diff <(printf '%s\n' "${expected[@]}" | sort) \
        <(cd "$root" && find . ! -type d -printf '%P\n' | sort) ||
        fail "the installed files are not the expected ones (< missing, > unexpected)"

    [[ -x $root/usr/bin/sorvane ]] || fail "usr/bin/sorvane is not executable"
    cmp "$exe" "$root/usr/bin/sorvane" || fail "usr/bin/sorvane is not the built program"
    cmp "$data/sorvane.desktop" "$root/usr/share/applications/sorvane.desktop" ||
        fail "the desktop entry differs from data/"
    cmp "$data/org.sorvane.sorvane.metainfo.xml" \
        "$root/usr/share/metainfo/org.sorvane.sorvane.metainfo.xml" ||
        fail "the metainfo differs from data/"
    cmp "$data/sorvane.svg" "$root/$icons/scalable/apps/sorvane.svg" ||
        fail "the scalable icon differs from data/"

    local size png
    for size in "${sizes[@]}"; do
        png=$root/$icons/${size}x${size}/apps/sorvane.png
        [[ $(head -c8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
            fail "$png is not a PNG file"
        [[ $(png_size "$png") == "${size}x${size}" ]] ||
            fail "$png is $(png_size "$png"), not ${size}x${size}"
    done
}

case $mode in
package)
    "$tool" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
        cat "$scratch/cpack.log" >&2
        fail "cpack failed"
    }
    debs=("$scratch"/out/*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
    deb=${debs[0]}
    dpkg-deb -x "$deb" "$root"
    check_tree

    [[ $(dpkg-deb -f "$deb" Package) == sorvane ]] || fail "the package is not named sorvane"
    [[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] ||
        fail "the package is not for this architecture"
    # Files owned by the builder would land owned by a stranger's uid on the user's system.
    owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
    [[ -z $owners ]] || fail "entries not owned by root: $owners"

    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libasound2 libsndfile1; do
        grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends does not name $lib"
    done
    ;;
destdir)
    DESTDIR=$root "$tool" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 || {
        cat "$scratch/install.log" >&2
        fail "cmake --install failed"
    }
    check_tree
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "installed tree as expected ($mode)"
