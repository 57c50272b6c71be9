#!/usr/bin/env bash
# Writes WebP, GIF and TIFF files in the variants the loader reads, with
# Debian's ImageMagick (and img2webp, tiffcp where it writes no such file),
# into FOLDER:
#   tests/files/make_more_variants.sh FOLDER
# The same 23 x 17 picture as make_variants.sh; the names say the variant.
set -euo pipefail
out=$1
mkdir -p "$out"
im() { /usr/bin/convert "$@"; }
colour=(rose: -resize '23x17!')
alpha=(-alpha set -channel A -fx 'i/(w-1)' +channel)
grey=(-colorspace gray)

# WebP: lossy, lossless, with alpha; an animation of three frames.
im "${colour[@]}" -strip -quality 90 "$out/lossy.webp"
im "${colour[@]}" -strip -define webp:lossless=true "$out/lossless.webp"
im "${colour[@]}" "${alpha[@]}" -strip -define webp:lossless=true "$out/lossless_alpha.webp"
im "${colour[@]}" "${alpha[@]}" -strip -quality 90 "$out/lossy_alpha.webp"
for i in 0 1 2; do im "${colour[@]}" -strip -modulate 100,100,$((60 + 40 * i)) "$out/frame$i.png"; done
img2webp -loop 3 -lossless -d 70 "$out/frame0.png" -d 120 "$out/frame1.png" -d 250 "$out/frame2.png" \
    -o "$out/animated.webp" >/dev/null 2>&1

# GIF: a still picture, one with a transparent colour, an interlaced one,
# and animations with local palettes, offsets and each disposal.
im "${colour[@]}" -strip "$out/still.gif"
im "${colour[@]}" -strip -fill white -draw 'rectangle 0,0 6,6' -transparent white "$out/transparent.gif"
im "${colour[@]}" -strip -interlace GIF "$out/interlaced.gif"
im -delay 7 "$out/frame0.png" -delay 12 "$out/frame1.png" -delay 25 "$out/frame2.png" -loop 2 "$out/animated.gif"
# Frames smaller than the screen, at offsets, each disposed in its own way.
im -size 23x17 xc:navy \
    \( -size 8x6 xc:red -repage +2+3 -dispose none \) \
    \( -size 8x6 xc:lime -repage +9+5 -dispose background \) \
    \( -size 8x6 xc:yellow -repage +12+8 -dispose previous \) \
    \( -size 5x5 xc:white -repage +1+10 -transparent white -dispose none \) \
    -set delay 10 "$out/disposal.gif"

# TIFF: 8 and 16-bit integer and 32-bit float samples, 1 to 4 channels,
# strips and tiles, planes, each compression, several pages.
im "${colour[@]}" "${grey[@]}" -strip -depth 8 -compress none "$out/grey8.tif"
im "${colour[@]}" "${grey[@]}" "${alpha[@]}" -strip -depth 8 -compress lzw "$out/grey_alpha8.tif"
im "${colour[@]}" -strip -depth 8 -compress lzw "$out/rgb8_lzw.tif"
im "${colour[@]}" -strip -depth 8 -compress zip "$out/rgb8_deflate.tif"
im "${colour[@]}" -strip -depth 8 -compress rle "$out/rgb8_packbits.tif"
im "${colour[@]}" "${alpha[@]}" -strip -depth 8 -compress zip "$out/rgba8.tif"
im "${colour[@]}" -strip -depth 16 -compress zip "$out/rgb16.tif"
im "${colour[@]}" "${alpha[@]}" -strip -depth 16 -compress none "$out/rgba16.tif"
im "${colour[@]}" "${grey[@]}" -strip -depth 16 -compress lzw "$out/grey16.tif"
im "${colour[@]}" -strip -define tiff:tile-geometry=16x16 -compress lzw "$out/rgb8_tiles.tif"
im "${colour[@]}" -strip -interlace plane -compress zip "$out/rgb8_planes.tif"
# (ImageMagick writes floating-point TIFF compressed only.)
im "${colour[@]}" -strip -define quantum:format=floating-point -depth 32 -compress zip "$out/rgb_float_deflate.tif"
tiffcp -c none "$out/rgb_float_deflate.tif" "$out/rgb_float.tif"
im "${colour[@]}" "${grey[@]}" -strip -define quantum:format=floating-point -depth 32 -compress zip "$out/grey_float.tif"
im "${colour[@]}" -strip -colors 16 -type palette -compress lzw "$out/palette.tif"
im "${colour[@]}" "${grey[@]}" -strip -threshold 50% -type bilevel -depth 1 -compress none "$out/bilevel.tif"
tiffcp -c lzw "$out/rgb8_lzw.tif" "$out/rgb16.tif" "$out/grey8.tif" "$out/pages.tif"

# BMP: 1, 4 and 8-bit palettes, RLE8, 16-bit 5-6-5 and 32-bit with alpha
# (BITFIELDS under a version 5 header), 24-bit, and the 12-byte OS/2 header.
# (ImageMagick writes neither RLE4 nor top-down rows: the tests make those.)
im "${colour[@]}" -strip -type truecolor BMP3:"$out/rgb24.bmp"
im "${colour[@]}" -strip -colors 200 -type palette -compress none BMP3:"$out/palette8.bmp"
im "${colour[@]}" -strip -colors 16 -type palette -compress none BMP3:"$out/palette4.bmp"
im "${colour[@]}" -strip -colors 2 -type palette BMP3:"$out/palette1.bmp"
im "${colour[@]}" -strip -colors 100 -type palette -compress RLE BMP3:"$out/rle8.bmp"
im "${colour[@]}" "${alpha[@]}" -strip BMP:"$out/rgba32.bmp"
im "${colour[@]}" -strip -define bmp:subtype=RGB565 BMP:"$out/rgb565.bmp"
im "${colour[@]}" -strip -colors 16 BMP2:"$out/core.bmp"

# TIFF in each of the eight orientations, RGB and palette (which libtiff
# reads through its RGBA reader).
orientations=(TopLeft TopRight BottomRight BottomLeft LeftTop RightTop RightBottom LeftBottom)
for i in "${!orientations[@]}"; do
    im "${colour[@]}" -strip -orient "${orientations[$i]}" -compress lzw "$out/orient$((i + 1)).tif"
    im "${colour[@]}" -strip -colors 16 -type palette -orient "${orientations[$i]}" "$out/orient$((i + 1))_palette.tif"
done
