#!/usr/bin/env bash
# Builds the Debian package from an already built tree and inspects it: its name, its file list,
# its dependencies against the libraries its binaries link, the desktop entry and the man page.
#
#   deb-package-test.sh <build folder> <version>
set -euo pipefail

build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package is made from the tree as it is: building is the build's job, not the test's.
cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }

arch="$(dpkg --print-architecture)"
deb="$work/out/sorvanel-expander_${version}_${arch}.deb"
if [[ ! -f "$deb" ]]; then
    ls "$work/out"
    echo "FAIL: no $(basename "$deb")"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == sorvanel-expander ]] || fail "Package is $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version is $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture is $(field Architecture)"
depends="$(field Depends)"
echo "Depends: $depends"
# A package named in Depends, alone or as one of alternatives.
has_dependency() { tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$1"; }

# The file list: every installed thing where hosts, menus and man look for it, and nothing else.
dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's/ -> .*//' > "$work/files"
expect=(
    "./usr/bin/sorvanel-expander"
    "./usr/bin/sorvanel-render"
    "./usr/lib/vst3/Sorvanel Expander.vst3/Contents/x86_64-linux/Sorvanel Expander.so"
    "./usr/share/applications/sorvanel-expander.desktop"
    "./usr/share/icons/hicolor/48x48/apps/sorvanel-expander.png"
    "./usr/share/icons/hicolor/256x256/apps/sorvanel-expander.png"
    "./usr/share/man/man1/sorvanel-render.1"
    "./usr/share/doc/sorvanel-expander/README.md"
)
for f in "${expect[@]}"; do
    grep -qxF "$f" "$work/files" || fail "missing $f"
done
grep -qE '^\./usr/lib/lv2/[^/]+\.lv2/manifest\.ttl$' "$work/files" || fail "no LV2 manifest.ttl under /usr/lib/lv2"
grep -qE '^\./usr/lib/lv2/[^/]+\.lv2/[^/]+\.so$' "$work/files" || fail "no LV2 binary under /usr/lib/lv2"
unexpected="$(grep -vE '^\./(usr/((lib|share)/)?)?$' "$work/files" \
    | grep -vE '^\./usr/(bin|lib/vst3|lib/lv2|share/(applications|icons|man|doc))(/|$)' || true)"
[[ -z "$unexpected" ]] || fail "files outside the expected folders: $unexpected"
grep -qE '\.(a|o|cmake|h)$' "$work/files" && fail "build leftovers in the package: $(grep -E '\.(a|o|cmake|h)$' "$work/files")"

# Dependencies: each library a packaged binary links must come from a package named in Depends,
# and the libraries JUCE opens at run time (X11) must be there too.
dpkg-deb -x "$deb" "$work/root"
while IFS= read -r -d '' binary; do
    file -b "$binary" | grep -q '^ELF' || continue
    if ldd -r "$binary" 2>&1 | grep -q 'undefined symbol'; then
        fail "undefined symbols in ${binary#"$work/root"}"
    fi
    for lib in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path="$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ { print $NF; exit }' || true)"
        [[ -n "$path" ]] || { fail "$lib (needed by ${binary#"$work/root"}) is not on this system"; continue; }
        owner="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1 || true)"
        [[ -n "$owner" ]] || owner="$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1 || true)"
        [[ -n "$owner" ]] || { fail "no package owns $path"; continue; }
        has_dependency "$owner" || fail "$lib (from $owner) is linked but $owner is not a dependency"
    done
done < <(find "$work/root" -type f -print0)
for p in libc6 libstdc++6 libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 fonts-dejavu-core; do
    has_dependency "$p" || fail "$p is not a dependency"
done

# The desktop entry starts the installed Standalone; the icon it names is installed.
desktop="$work/root/usr/share/applications/sorvanel-expander.desktop"
grep -qxF 'Exec="/usr/bin/sorvanel-expander"' "$desktop" || fail "desktop Exec line: $(grep ^Exec "$desktop")"
grep -qxF 'Icon=sorvanel-expander' "$desktop" || fail "desktop Icon line"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
for size in 48 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/sorvanel-expander.png"
    [[ "$(file -b "$png")" == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] \
        || fail "icon $size: $(file -b "$png" 2>&1)"
done

# The man page is the renderer's help: every option the help names is in the page.
man="$work/root/usr/share/man/man1/sorvanel-render.1"
head -1 "$man" | grep -q "^\.TH sorvanel-render 1 .*$version" || fail "man page header: $(head -1 "$man")"
for option in $("$work/root/usr/bin/sorvanel-render" --help | grep -oE '^  -[-a-z]+(, --[-a-z]+)?' | grep -oE -- '--?[a-z][-a-z]*'); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$man" || fail "man page lacks $option"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package $(basename "$deb"): $(wc -l < "$work/files") entries, all checks passed"
