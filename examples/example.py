"""A short tour of the Python module: geometry values, predicates, set operations and WKT; a digest;
a numpy array read into an image matrix; a library exception caught as a Python exception."""

import numpy as np

import pyovix

square = pyovix.Polygon2f()
square.outer = pyovix.Ring2f([pyovix.Point2f(0, 0), pyovix.Point2f(4, 0),
                              pyovix.Point2f(4, 4), pyovix.Point2f(0, 4)])
shifted = pyovix.Polygon2f()
shifted.outer = pyovix.Ring2f([pyovix.Point2f(2, 2), pyovix.Point2f(6, 2),
                               pyovix.Point2f(6, 6), pyovix.Point2f(2, 6)])
circle = pyovix.Circle2f(pyovix.Point2f(2, 2), 1.0)

print("square:", pyovix.geometry_to_wkt(square), "area", pyovix.area(square))
print("circle within square:", pyovix.within(circle, square))
print("distance from (10, 2):", pyovix.distance(pyovix.Point2f(10, 2), square))
overlap = pyovix.MultiPolygon2f()
pyovix.intersection(square, shifted, overlap)
print("overlap of the squares:", len(overlap), "polygon(s), area", pyovix.area(overlap))

print("MD5 of 'abc':", pyovix.MD5()("abc"))
print("SHA3-512 of 'abc':", pyovix.SHA3(pyovix.SHA3_kBits512)("abc"))

image = np.arange(4 * 5 * 3, dtype=np.uint8).reshape(4, 5, 3)
mat = pyovix.from_numpy(image)
print("from_numpy:", image.shape, image.dtype, "->", mat)

try:
    pyovix.SHA3(300)
except pyovix.Exception as e:
    print("caught", type(e).__name__, "code", e.err_code(), ":", e)
