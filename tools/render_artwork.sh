#!/bin/sh
# Renders every picture in src/resources/artwork/ to PNG, at the size the game shows it (100 %) and at
# twice that size (200 %), so that the artwork can be looked at without building the game.
#
#   tools/render_artwork.sh OUTPUT_FOLDER
#
# Writes NAME-100.png and NAME-200.png for each NAME.svg; the program icon also as icon-16.png and
# icon-32.png. Needs rsvg-convert (Debian package librsvg2-bin). rsvg may differ in small details from
# the Qt SVG renderer that the game uses.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT_FOLDER" >&2
    exit 2
fi
out=$1
artwork=$(cd "$(dirname "$0")/.." && pwd)/src/resources/artwork

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "$0: rsvg-convert not found; install it with: apt-get install librsvg2-bin" >&2
    exit 1
fi
mkdir -p "$out"

# Size in pixels at 96 dpi at which the game shows a picture; empty when the picture's own size applies.
shown_size() {
    case $1 in
        logo) echo "479 59" ;;
        credit) echo "152 23" ;;
        splash) echo "274 181" ;;
        icon) echo "36 36" ;;
        button-*) echo "153 57" ;;
        *) echo "" ;;
    esac
}

# render SVG PNG WIDTH HEIGHT
render() {
    rsvg-convert --width "$3" --height "$4" --output "$2" "$1"
}

for svg in "$artwork"/*.svg; do
    name=$(basename "$svg" .svg)
    size=$(shown_size "$name")
    if [ -n "$size" ]; then
        set -- $size
        render "$svg" "$out/$name-100.png" "$1" "$2"
        render "$svg" "$out/$name-200.png" $(($1 * 2)) $(($2 * 2))
    else
        rsvg-convert --zoom 1 --output "$out/$name-100.png" "$svg"
        rsvg-convert --zoom 2 --output "$out/$name-200.png" "$svg"
    fi
    echo "$name"
done
render "$artwork/icon.svg" "$out/icon-16.png" 16 16
render "$artwork/icon.svg" "$out/icon-32.png" 32 32
