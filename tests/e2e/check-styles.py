#!/usr/bin/env python3
"""Checks the styles of the shapes in a saved drawing, in the order they were drawn.

    check-styles.py PACKAGE FILL,WIDTH [FILL,WIDTH ...]

FILL is 1 when the shape's fill is on, 0 when it is off; WIDTH is its stroke width in points.
Each shape must have a style of its own. Exits 0 when everything holds, 1 with the reason.
"""
import plistlib
import sys


def main():
    package, expected = sys.argv[1], [tuple(item.split(",")) for item in sys.argv[2:]]
    with open(f"{package}/VN_Content.drawing", "rb") as file:
        objects = plistlib.load(file)["$objects"]

    def deref(value):
        return objects[value.data] if isinstance(value, plistlib.UID) else value

    def class_name(value):
        return deref(value["$class"]).get("$classname") if isinstance(value, dict) and "$class" in value else None

    shapes = [o for o in objects if class_name(o) == "PWDrawableShape"]
    if len(shapes) != len(expected):
        sys.exit(f"{len(shapes)} shapes in the drawing, expected {len(expected)}")
    styles = [shape["pw_drawable_style"].data for shape in shapes]
    if len(set(styles)) != len(styles):
        sys.exit("shapes drawn in turn share one style: editing one restyles the others")
    for number, (shape, (fill, width)) in enumerate(zip(shapes, expected), 1):
        renderers = [deref(r) for r in deref(shape["pw_drawable_style"])["pw_rastgroup_renderList"]]
        fills = [r for r in renderers if class_name(r) == "PWFill"]
        strokes = [r for r in renderers if class_name(r) == "PWStroke"]
        if not fills or not strokes:
            sys.exit(f"shape {number} lacks its fill or stroke")
        got_fill = int(bool(fills[0]["pw_rasterizer_enabled"]))
        got_width = float(strokes[0]["pw_stroke_width"])
        if got_fill != int(fill) or abs(got_width - float(width)) > 1e-9:
            sys.exit(f"shape {number}: fill {got_fill}, width {got_width}; expected fill {fill}, width {width}")
    print(f"{len(shapes)} shapes with their own styles as expected")


if __name__ == "__main__":
    main()
