#!/usr/bin/env python3
"""Writes small SVG files that once crashed the importer or took seconds and gigabytes, one of
each kind, into a folder (with the pictures they link to):

    make_hostile_svgs.py FOLDER
    make_hostile_svgs.py --corpus FOLDER

measure_hostile_svgs.sh exports each at 2000 x 2000 px and prints its time and peak memory.
With --corpus the files hold their pictures in data: URIs (the fuzz corpus reads no files),
named as the corpus names what once went wrong, and lighter where the sanitizers would
take long (the .svgz inflates to 16 MB, the large picture is 6,000 x 1,000 px, the levels'
pictures are a tenth as wide)."""
import base64
import gzip
import os
import struct
import sys
import zlib

HEADER = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ' \
         'width="1000" height="1000" viewBox="0 0 1000 1000">\n'


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def large_png(side, pattern=0xf0, height=None):
    """A two-colour picture of side x side (or height) pixels, stored in one bit per pixel."""
    height = height or side
    row_bytes = (side + 7) // 8
    stripes = bytes([pattern] * row_bytes)
    raw = b''.join(b'\0' + stripes for _ in range(height))
    header = struct.pack('>IIBBBBB', side, height, 1, 3, 0, 0, 0)
    palette = bytes([200, 40, 40, 40, 40, 200])
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'PLTE', palette) + \
        png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b'')


def write(folder, name, text):
    with open(os.path.join(folder, name), 'w') as f:
        f.write(text)


def main(folder):
    os.makedirs(folder, exist_ok=True)

    # A pseudo-file of size 0 that streams without end, as a picture and through feImage.
    write(folder, 'linked-proc-pagemap.svg', HEADER +
          '<filter id="f"><feImage xlink:href="file:///proc/self/pagemap"/></filter>\n'
          '<image x="0" y="0" width="500" height="500" xlink:href="/proc/self/pagemap"/>\n'
          '<rect x="500" y="500" width="400" height="400" fill="teal" filter="url(#f)"/>\n</svg>\n')

    # 500 named results in one filter, all merged at its end.
    floods = ''.join(f'<feFlood flood-color="#{(i * 7919) % 0xffffff:06x}" flood-opacity="0.01" result="r{i}"/>\n'
                     for i in range(500))
    nodes = ''.join(f'<feMergeNode in="r{i}"/>' for i in range(500))
    write(folder, 'filter-500-named-results.svg', HEADER +
          f'<filter id="f" x="0" y="0" width="1" height="1">\n{floods}<feMerge>{nodes}</feMerge></filter>\n'
          '<rect width="1000" height="1000" fill="gold" filter="url(#f)"/>\n</svg>\n')

    # 100 primitives, each in the other colour space than the one before.
    steps = ''.join(f'<feColorMatrix type="hueRotate" values="{i}" color-interpolation-filters='
                    f'"{"linearRGB" if i % 2 else "sRGB"}"/>\n' for i in range(100))
    write(folder, 'filter-100-colour-space-switches.svg', HEADER +
          f'<filter id="f" x="0" y="0" width="1" height="1">\n{steps}</filter>\n'
          '<rect width="1000" height="1000" fill="orchid" filter="url(#f)"/>\n</svg>\n')

    # 1,000 large blurs in a chain.
    blurs = '<feGaussianBlur stdDeviation="50"/>\n' * 1000
    write(folder, 'filter-1000-blurs.svg', HEADER +
          f'<filter id="f">\n{blurs}</filter>\n'
          '<rect x="100" y="100" width="800" height="800" fill="navy" filter="url(#f)"/>\n</svg>\n')

    # One 10,000 x 10,000 picture in 16 feImages.
    with open(os.path.join(folder, 'large-picture.png'), 'wb') as f:
        f.write(large_png(10000))
    images = ''.join(f'<feImage xlink:href="large-picture.png" x="{(i % 4) * 250}" y="{(i // 4) * 250}" '
                     f'width="250" height="250" result="p{i}"/>\n' for i in range(16))
    nodes = ''.join(f'<feMergeNode in="p{i}"/>' for i in range(16))
    write(folder, 'feimage-large-picture-16-times.svg', HEADER +
          f'<filter id="f" filterUnits="userSpaceOnUse" primitiveUnits="userSpaceOnUse" x="0" y="0" '
          f'width="1000" height="1000">\n{images}<feMerge>{nodes}</feMerge></filter>\n'
          '<rect width="1000" height="1000" fill="white" filter="url(#f)"/>\n</svg>\n')

    # 4 rectangles whose filter shows a large element 50 times.
    images = '<feImage xlink:href="#big"/>\n' * 50
    rects = ''.join(f'<rect x="{i * 250}" y="0" width="200" height="1000" filter="url(#f)"/>\n' for i in range(4))
    write(folder, 'feimage-element-200-times.svg', HEADER +
          '<defs><rect id="big" width="3000" height="3000" fill="crimson"/></defs>\n'
          f'<filter id="f">\n{images}</filter>\n{rects}</svg>\n')

    # Filters whose feImage shows the level below 8 times, 6 levels deep.
    levels = '<rect id="g0" width="100" height="100" fill="green"/>\n'
    for k in range(1, 7):
        shown = ''.join(f'<feImage xlink:href="#g{k - 1}" result="i{j}"/>' for j in range(8))
        nodes = ''.join(f'<feMergeNode in="i{j}"/>' for j in range(8))
        levels += (f'<filter id="f{k}" filterUnits="userSpaceOnUse" x="0" y="0" width="1000" height="1000">'
                   f'{shown}<feMerge>{nodes}</feMerge></filter>\n'
                   f'<g id="g{k}" filter="url(#f{k})"><rect width="{100 + k * 100}" height="100"/></g>\n')
    write(folder, 'feimage-8-times-6-levels.svg', HEADER +
          f'<defs>\n{levels}</defs>\n<use xlink:href="#g6"/>\n</svg>\n')

    # One 60 KB .svgz, 60 MB inflated, linked 100 times.
    padding = '<!--' + 'x' * (60 * 1024 * 1024) + '-->'
    inner = ('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">' + padding +
             '<rect width="10" height="10" fill="purple"/></svg>')
    with open(os.path.join(folder, 'inflates-to-60-mb.svgz'), 'wb') as f:
        f.write(gzip.compress(inner.encode(), 9, mtime=0))
    uses = ''.join(f'<image x="{(i % 10) * 100}" y="{(i // 10) * 100}" width="90" height="90" '
                   f'xlink:href="inflates-to-60-mb.svgz"/>\n' for i in range(100))
    write(folder, 'linked-svgz-100-times.svg', HEADER + uses + '</svg>\n')

    # Geometry repeated by markers and uses: a path of 3,000 pieces at each of 20,000 vertices
    # (60 million pieces from 200 KB), the same path used 2,000 times, and a line of 20,000
    # letters used 50 times.
    def path_data(pieces):
        return 'M0 0 ' + ' '.join(f'L{i % 97} {i % 89 + 1}' for i in range(1, pieces))
    write(folder, 'marker-3000-pieces-at-20000-vertices.svg', HEADER +
          f'<defs><marker id="m" markerWidth="10" markerHeight="10"><path d="{path_data(3000)}" '
          f'stroke="black"/></marker></defs>\n'
          f'<path d="{path_data(20000)}" marker-mid="url(#m)" stroke="red" fill="none"/>\n</svg>\n')
    uses = ''.join(f'<use xlink:href="#p" x="{i % 1000}" y="{i * 7 % 1000}"/>\n' for i in range(2000))
    write(folder, 'path-3000-pieces-2000-times.svg', HEADER +
          f'<defs><path id="p" d="{path_data(3000)}" stroke="black"/></defs>\n' + uses + '</svg>\n')
    uses = ''.join(f'<use xlink:href="#t" y="{i * 20}"/>\n' for i in range(50))
    write(folder, 'text-20000-letters-50-times.svg', HEADER +
          '<defs><text id="t" y="20">' + 'x' * 20000 + '</text></defs>\n' + uses + '</svg>\n')

    # A picture too large to decode (30,000 pixels a side, 150 KB), shown 1,000 times.
    png = base64.b64encode(large_png(30000)).decode()
    uses = ''.join(f'<use xlink:href="#i" x="{i % 40 * 25}" y="{i // 40 * 40}"/>\n' for i in range(1000))
    write(folder, 'bitmap-30000-square-1000-times.svg', HEADER +
          f'<defs><image id="i" width="20" height="20" xlink:href="data:image/png;base64,{png}"/></defs>\n' +
          uses + '</svg>\n')

    # Clipped and masked groups nested 200 deep, and a clip path whose shape is clipped by the
    # next, 200 times: each level is drawn apart over the whole page.
    write(folder, 'clip-200-nested-groups.svg', HEADER +
          '<clipPath id="c"><rect x="1" width="998" height="1000"/></clipPath>\n' +
          '<g clip-path="url(#c)">' * 200 + '<rect width="1000" height="1000"/>' + '</g>' * 200 + '\n</svg>\n')
    write(folder, 'mask-200-nested-groups.svg', HEADER +
          '<mask id="m"><rect width="1000" height="1000" fill="white"/></mask>\n' +
          '<g mask="url(#m)">' * 200 + '<rect width="1000" height="1000"/>' + '</g>' * 200 + '\n</svg>\n')
    chain = ''.join(f'<clipPath id="c{i}"><rect width="1000" height="1000" clip-path="url(#c{i + 1})"/></clipPath>\n'
                    for i in range(200))
    write(folder, 'clip-path-chain-200.svg', HEADER + chain +
          '<clipPath id="c200"><rect width="1000" height="1000"/></clipPath>\n'
          '<rect width="1000" height="1000" clip-path="url(#c0)"/>\n</svg>\n')


def corpus(folder):
    """The same kinds, self-contained, for tests/fixtures/fuzz/svg_import."""
    os.makedirs(folder, exist_ok=True)
    scratch = os.path.join(folder, '.scratch')
    main(scratch)
    names = {
        'linked-proc-pagemap.svg': 'crash-linked-proc-pagemap.svg',
        'filter-500-named-results.svg': 'slow-filter-500-named-results-merged.svg',
        'filter-100-colour-space-switches.svg': 'slow-filter-100-colour-space-switches.svg',
        'filter-1000-blurs.svg': 'slow-filter-1000-blurs.svg',
        'feimage-element-200-times.svg': 'slow-feimage-element-200-times.svg',
        'feimage-8-times-6-levels.svg': 'slow-feimage-8-times-6-levels.svg',
        'marker-3000-pieces-at-20000-vertices.svg': 'slow-marker-3000-pieces-at-20000-vertices.svg',
        'path-3000-pieces-2000-times.svg': 'slow-path-3000-pieces-2000-times.svg',
        'text-20000-letters-50-times.svg': 'slow-text-20000-letters-50-times.svg',
    }
    for source, target in names.items():
        with open(os.path.join(scratch, source)) as f:
            text = f.read()
        # The levels' pictures 100 units wide instead of 1000, so that the file stays quick
        # under the sanitizers; the fan-out is the same.
        if source == 'feimage-8-times-6-levels.svg':
            text = text.replace('x="0" y="0" width="1000" height="1000"', 'x="0" y="0" width="100" height="100"')
        write(folder, target, text)
    # Four feImages of a 6,000 x 1,000 picture here, each holding it whole (a file would be 16
    # references of the 10,000 x 10,000 one).
    png = base64.b64encode(large_png(6000, 0, 1000)).decode()
    images = ''.join(f'<feImage xlink:href="data:image/png;base64,{png}" x="{i * 250}" y="0" width="250" '
                     f'height="250" result="p{i}"/>\n' for i in range(4))
    nodes = ''.join(f'<feMergeNode in="p{i}"/>' for i in range(4))
    write(folder, 'slow-feimage-large-picture-4-times.svg', HEADER +
          f'<filter id="f" filterUnits="userSpaceOnUse" primitiveUnits="userSpaceOnUse" x="0" y="0" '
          f'width="1000" height="1000">\n{images}<feMerge>{nodes}</feMerge></filter>\n'
          '<rect width="1000" height="1000" fill="white" filter="url(#f)"/>\n</svg>\n')
    padding = '<!--' + 'x' * (16 * 1024 * 1024) + '-->'
    inner = ('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">' + padding +
             '<rect width="10" height="10" fill="purple"/></svg>')
    svgz = base64.b64encode(gzip.compress(inner.encode(), 9, mtime=0)).decode()
    uses = ''.join(f'<use xlink:href="#p" x="{(i % 10) * 100}" y="{(i // 10) * 100}"/>\n' for i in range(100))
    write(folder, 'slow-linked-svgz-100-times.svg', HEADER +
          f'<defs><image id="p" width="90" height="90" xlink:href="data:image/svg+xml;base64,{svgz}"/></defs>\n'
          + uses + '</svg>\n')
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    os.rmdir(scratch)


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1] == '--corpus':
        corpus(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else 'hostile-svgs')
