"""A short tour of the Python module: a digest, a numpy array read into an image matrix, and a
library exception caught as a Python exception."""

import numpy as np

import pyovix

print("MD5 of 'abc':", pyovix.MD5()("abc"))
print("SHA3-512 of 'abc':", pyovix.SHA3(pyovix.SHA3_kBits512)("abc"))

image = np.arange(4 * 5 * 3, dtype=np.uint8).reshape(4, 5, 3)
mat = pyovix.from_numpy(image)
print("from_numpy:", image.shape, image.dtype, "->", mat)

try:
    pyovix.SHA3(300)
except pyovix.Exception as e:
    print("caught", type(e).__name__, "code", e.err_code(), ":", e)
