#!/usr/bin/env bash
# Writes, with Debian's ImageMagick, a small picture in every file variant
# the loader must read or refuse, into FOLDER:
#   tests/files/make_variants.sh FOLDER
# The name of each file says its variant. The tests run this at test time
# and compare the pixels they load with what ImageMagick reads; the fuzz
# seeds in tests/fuzz/corpus/ were made by it too.
set -euo pipefail
out=$1
mkdir -p "$out"
# The explicit path: a convert earlier on PATH may be something else.
im() { /usr/bin/convert "$@"; }

# Colour picture, 23 x 17, and its alpha ramp (left clear, right opaque).
colour=(rose: -resize '23x17!')
alpha=(-alpha set -channel A -fx 'i/(w-1)' +channel)
grey=(-colorspace gray)

# PNG
im "${colour[@]}" -strip -define png:color-type=2 "$out/rgb8.png"
im "${colour[@]}" -strip -depth 16 -define png:color-type=2 "$out/rgb16.png"
im "${colour[@]}" "${alpha[@]}" -strip -define png:color-type=6 "$out/rgba8.png"
im "${colour[@]}" "${alpha[@]}" -strip -depth 16 -define png:color-type=6 "$out/rgba16.png"
for bits in 1 2 4 8 16; do
    im "${colour[@]}" "${grey[@]}" -strip -depth "$bits" -define png:bit-depth="$bits" -define png:color-type=0 \
        "$out/grey$bits.png"
done
im "${colour[@]}" "${grey[@]}" "${alpha[@]}" -strip -define png:color-type=4 "$out/grey_alpha8.png"
im "${colour[@]}" "${grey[@]}" "${alpha[@]}" -strip -depth 16 -define png:color-type=4 "$out/grey_alpha16.png"
im "${colour[@]}" -strip -colors 16 PNG8:"$out/palette.png"
# A palette with a transparent entry (tRNS), and RGB and grey with a transparent colour.
im "${colour[@]}" -strip -colors 16 -fill white -draw 'rectangle 0,0 6,6' -transparent white PNG8:"$out/palette_trns.png"
im "${colour[@]}" -strip -fill white -draw 'rectangle 0,0 6,6' -transparent white -define png:color-type=2 \
    "$out/rgb_trns.png"
im "${colour[@]}" "${grey[@]}" -strip -fill white -draw 'rectangle 0,0 6,6' -transparent white \
    -define png:color-type=0 -define png:bit-depth=8 "$out/grey_trns.png"
im "${colour[@]}" -strip -interlace PNG -define png:color-type=2 "$out/rgb8_adam7.png"
im "${colour[@]}" "${alpha[@]}" -strip -interlace PNG -depth 16 -define png:color-type=6 "$out/rgba16_adam7.png"
im "${colour[@]}" "${grey[@]}" -strip -interlace PNG -depth 1 -define png:bit-depth=1 -define png:color-type=0 \
    "$out/grey1_adam7.png"
im "${colour[@]}" -strip -interlace PNG -colors 16 -fill white -draw 'rectangle 0,0 6,6' -transparent white \
    PNG8:"$out/palette_trns_adam7.png"
im "${colour[@]}" "${grey[@]}" "${alpha[@]}" -strip -interlace PNG -depth 16 -define png:color-type=4 \
    "$out/grey_alpha16_adam7.png"

# JPEG
im "${colour[@]}" -strip -quality 90 -sampling-factor 2x2 "$out/colour_420.jpg"
im "${colour[@]}" -strip -quality 90 -sampling-factor 1x1 "$out/colour_444.jpg"
im "${colour[@]}" -strip -quality 90 -sampling-factor 2x1 "$out/colour_422.jpg"
im "${colour[@]}" -strip -quality 90 -interlace JPEG "$out/colour_progressive.jpg"
im "${colour[@]}" "${grey[@]}" -strip -quality 90 "$out/grey.jpg"
im "${colour[@]}" -strip -colorspace CMYK -quality 90 "$out/cmyk.jpg"

# Binary PNM
im "${colour[@]}" "${grey[@]}" -strip -depth 8 "$out/grey8.pgm"
im "${colour[@]}" "${grey[@]}" -strip -depth 16 "$out/grey16.pgm"
im "${colour[@]}" -strip -depth 8 "$out/rgb8.ppm"
im "${colour[@]}" -strip -depth 16 "$out/rgb16.ppm"
im "${colour[@]}" "${grey[@]}" "${alpha[@]}" -strip -depth 8 "$out/grey_alpha8.pam"
im "${colour[@]}" "${alpha[@]}" -strip -depth 8 "$out/rgba8.pam"
im "${colour[@]}" "${alpha[@]}" -strip -depth 16 "$out/rgba16.pam"
