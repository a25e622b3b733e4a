#!/usr/bin/env python3
"""Finds a document's overview in a screenshot of the frame window, as a person finds it by
eye: the first row that is mostly black, from the first long run of the view's colours, where
that run goes on down the overview's 85 rows (a dark strip of a dialog's remains is no
overview). Prints "X Y" of that corner in the screenshot's pixels."""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    # Header: P6, width, height, maxval, each separated by whitespace.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    black = b"\0\0\0"
    # What the view's left column may show: its black, a teal grid line, the aqua play line,
    # the lime mouse line.
    view_colours = {black, b"\0\x80\x80", b"\0\xff\xff", b"\0\xff\0"}
    yellow = b"\xff\xff\0"  # the overview's peaks

    def pixel(x, y):
        at = (y * width + x) * 3
        return pixels[at:at + 3]

    previous_black = width
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        colours = [row[3 * x:3 * x + 3] for x in range(width)]
        # An overview has the window's own face above it; a window not yet painted is black
        # from its first row.
        if colours.count(black) >= 300 and y > 0 and previous_black < 300:
            # The left edge a few rows down, where the corner beside the overview is grey and
            # only the overview has a long run of the view's colours.
            at = (y + 10) * width * 3
            below = [pixels[at + 3 * x:at + 3 * x + 3] for x in range(width)]
            left = next((x for x in range(width - 20)
                         if all(c in view_colours for c in below[x:x + 20])), None)
            if left is not None and y + 85 <= height and all(
                    pixel(left, row) in view_colours | {yellow} for row in range(y, y + 85)):
                print(left, y)
                return
        previous_black = colours.count(black)
    sys.exit("no overview in " + sys.argv[1])


main()
