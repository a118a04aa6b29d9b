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

    per_document(folder)


def two_bit_png(side):
    """A four-colour picture of side x side pixels, stored in two bits per pixel."""
    row = bytes([0x1b] * ((side * 2 + 7) // 8))
    raw = b''.join(b'\0' + row for _ in range(side))
    header = struct.pack('>IIBBBBB', side, side, 2, 3, 0, 0, 0)
    palette = bytes([200, 40, 40, 40, 200, 40, 40, 40, 200, 230, 230, 40])
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'PLTE', palette) + \
        png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b'')


def per_document(folder, light=False):
    """Files that multiply a bounded thing by a count nothing bounded: what each element, entity
    reference, filter run or picture may take was bounded, the document was not. `light`
    makes the corpus's versions, smaller where the sanitizers would take long."""
    scale = 10 if light else 1

    # An entity of 60,000 characters used 3,000 times in one text.
    write(folder, 'entity-60000-characters-3000-times.svg',
          '<?xml version="1.0"?>\n<!DOCTYPE svg [<!ENTITY e "' + 'x' * 60000 + '">]>\n' + HEADER +
          '<text y="20">' + '&e;' * 3000 + '</text>\n</svg>\n')

    # An 11,000 x 11,000 picture (1 bit, then 2 bits a pixel) shown by 200 elements.
    side = 11000 // scale
    for name, png in (('picture-11000-square-1-bit-200-times.svg', large_png(side)),
                      ('picture-11000-square-2-bit-200-times.svg', two_bit_png(side))):
        uses = ''.join(f'<use xlink:href="#i" x="{i % 20 * 50}" y="{i // 20 * 100}"/>\n' for i in range(200))
        write(folder, name, HEADER +
              f'<defs><image id="i" width="45" height="90" xlink:href="data:image/png;base64,'
              f'{base64.b64encode(png).decode()}"/></defs>\n' + uses + '</svg>\n')

    # 100 rules of descendant selectors over groups 250 deep; a sibling selector over 4,000
    # siblings; a rule of 70,000 selectors before the rules that colour the page.
    rules = ''.join(f'x{i} * * * {{ fill: red }}\n' for i in range(100))
    write(folder, 'css-100-descendant-rules-250-deep.svg', HEADER +
          f'<style>{rules}</style>\n' + '<g>' * 250 + '<rect width="1000" height="1000" fill="teal"/>' +
          '</g>' * 250 + '\n</svg>\n')
    rects = ''.join(f'<rect x="{i % 100 * 10}" y="{i // 100 * 25}" width="9" height="20"/>\n' for i in range(4000))
    write(folder, 'css-sibling-selector-4000-siblings.svg', HEADER +
          '<style>x ~ * { fill: red } rect { fill: teal }</style>\n' + rects + '</svg>\n')
    selectors = ','.join(['a'] * 70000)
    write(folder, 'css-rule-of-70000-selectors.svg', HEADER +
          f'<style>{selectors} {{ fill: black }}\nrect {{ fill: teal }} .b {{ fill: gold }}</style>\n'
          '<rect width="1000" height="1000"/><rect class="b" x="250" y="250" width="500" height="500"/>\n</svg>\n')

    # Patterns filled with patterns 4 wide and 8 deep; clip paths and masks whose content is
    # clipped or masked by the next, 2 wide and 15 deep.
    levels = ''
    for k in range(8):
        cells = ''.join(f'<rect x="{x}" y="{y}" width="20" height="20" fill="url(#p{k + 1})"/>'
                        for x, y in ((0, 0), (20, 0), (0, 20), (20, 20)))
        levels += f'<pattern id="p{k}" width="40" height="40" patternUnits="userSpaceOnUse">{cells}</pattern>\n'
    levels += '<pattern id="p8" width="40" height="40" patternUnits="userSpaceOnUse">' \
              '<circle cx="20" cy="20" r="15" fill="crimson"/></pattern>\n'
    write(folder, 'pattern-4-wide-8-deep.svg', HEADER + levels +
          '<rect width="1000" height="1000" fill="url(#p0)"/>\n</svg>\n')
    # The same with each tile holding four page-sized rectangles a little apart, each pattern
    # sized by the box of the rectangle it fills: no two fills of a level share a tile.
    levels = ''
    for k in range(8):
        cells = ''.join(f'<rect x="{i * 10}" width="1000" height="1000" fill="url(#q{k + 1})"/>' for i in range(4))
        levels += f'<pattern id="q{k}" width="1" height="1">{cells}</pattern>\n'
    levels += '<pattern id="q8" width="1" height="1"><circle cx="500" cy="500" r="400" fill="crimson"/></pattern>\n'
    write(folder, 'pattern-page-sized-4-wide-8-deep.svg', HEADER + levels +
          '<rect width="1000" height="1000" fill="url(#q0)"/>\n</svg>\n')
    for kind, attribute, extra in (('clipPath', 'clip-path', ''), ('mask', 'mask', ' fill="white"')):
        levels = ''.join(f'<{kind} id="c{k}"><rect width="1000" height="520"{extra} {attribute}="url(#c{k + 1})"/>'
                         f'<rect y="480" width="1000" height="520"{extra} {attribute}="url(#c{k + 1})"/></{kind}>\n'
                         for k in range(15))
        levels += f'<{kind} id="c15"><circle cx="500" cy="500" r="400"{extra}/></{kind}>\n'
        write(folder, f'{attribute}-2-wide-15-deep.svg', HEADER + levels +
              f'<rect width="1000" height="1000" fill="navy" {attribute}="url(#c0)"/>\n</svg>\n')

    # Work repeated for each element: a page-wide filter on 100 rectangles; a marker at 20,000
    # vertices under 250 styled groups; 4,000 currentColor stops 250 groups deep used by 30
    # shapes; 10,000 tspans with dx, dy and rotate lists.
    rects = ''.join(f'<rect x="{i % 10 * 100}" y="{i // 10 * 100}" width="90" height="90" fill="teal" '
                    f'filter="url(#f)"/>\n' for i in range(100))
    write(folder, 'filter-page-wide-on-100-rectangles.svg', HEADER +
          '<filter id="f" filterUnits="userSpaceOnUse" x="0" y="0" width="1000" height="1000">'
          '<feGaussianBlur stdDeviation="30"/><feMorphology operator="dilate" radius="25"/>'
          '<feGaussianBlur stdDeviation="30"/><feMorphology operator="erode" radius="25"/></filter>\n' +
          rects + '</svg>\n')
    points = ' '.join(f'{i % 1000} {(i * 37) % 1000}' for i in range(20000 // scale))
    write(folder, 'marker-20000-vertices-250-styled-groups.svg', HEADER +
          '<g style="stroke-width:1;color:navy">' * 250 +
          '<marker id="m" markerWidth="4" markerHeight="4"><circle cx="2" cy="2" r="2" fill="currentColor"/></marker>'
          f'<polyline points="{points}" fill="none" stroke="gray" marker-mid="url(#m)"/>' +
          '</g>' * 250 + '\n</svg>\n')
    stops = ''.join(f'<stop offset="{i / 4000:.5f}" stop-color="currentColor"/>' for i in range(4000 // scale))
    shapes = ''.join(f'<rect x="{i % 6 * 160}" y="{i // 6 * 190}" width="150" height="180" fill="url(#g)"/>\n'
                     for i in range(30))
    write(folder, 'gradient-4000-currentcolor-stops-250-deep-30-shapes.svg', HEADER +
          '<g style="color:purple">' * 250 + f'<linearGradient id="g">{stops}</linearGradient>' + '</g>' * 250 +
          '\n' + shapes + '</svg>\n')
    spans = ''.join(f'<tspan x="{i % 50 * 20}" y="{i // 50 * 5 + 10}" dx="1 2 3" dy="1 -1 1" rotate="5 10 15">ab</tspan>'
                    for i in range(10000 // scale))
    write(folder, 'text-10000-tspans-with-dx-dy-rotate.svg', HEADER + f'<text font-size="6">{spans}</text>\n</svg>\n')

    # A million letters on one line, and a document with one arc whose radii are subnormal.
    with open(os.path.join(folder, 'text-a-million-letters.svgz'), 'wb') as f:
        f.write(gzip.compress((HEADER + '<text y="500" font-size="20">' + 'x' * (1000000 // scale) +
                               '</text>\n</svg>\n').encode(), 9, mtime=0))
    write(folder, 'arc-with-subnormal-radii.svg', HEADER +
          '<rect width="1000" height="1000" fill="khaki"/>\n'
          '<path d="M100 100 A1e-320 1e-320 0 0 1 900 900 L100 900 Z" fill="teal" stroke="black"/>\n'
          '<circle cx="700" cy="300" r="150" fill="crimson"/>\n</svg>\n')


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
    # The documents that multiply what one element may take, lighter (see per_document).
    os.makedirs(scratch, exist_ok=True)
    per_document(scratch, light=True)
    for name in os.listdir(scratch):
        if name.endswith('.svg'):
            kind = 'crash' if name.startswith('entity') else 'refused' if name.startswith('arc') else 'slow'
            os.replace(os.path.join(scratch, name), os.path.join(folder, f'{kind}-per-document-{name}'))
        else:
            os.remove(os.path.join(scratch, name))
    os.rmdir(scratch)


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1] == '--corpus':
        corpus(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else 'hostile-svgs')
