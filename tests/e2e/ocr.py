"""Reading rendered text back with tesseract's Japanese model."""

import os
import subprocess
import tempfile


def read_line(image, scale=3, language="jpn"):
    """The text tesseract reads in a one-line image, enlarged first: captions are only about 12 pixels
    high, below what its model was trained on."""
    return _read(image, scale, language, "7")


def read_block(image, scale=3, language="jpn"):
    """The text tesseract reads anywhere in an image, all lines joined, without white space."""
    return _read(image, scale, language, "11")


def _read(image, scale, language, mode):
    # One thread: with many scenarios reading side by side, tesseract's own threads crowd each other out
    # until one reading takes a minute.
    with tempfile.TemporaryDirectory(prefix="fennelpad-ocr-") as folder:
        path = os.path.join(folder, "line.png")
        image.scaled(scale).save_png(path)
        result = subprocess.run(["tesseract", path, "-", "-l", language, "--psm", mode],
                                env=dict(os.environ, OMP_THREAD_LIMIT="1"), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("tesseract failed: " + result.stderr.decode("utf-8", "replace"))
        return "".join(result.stdout.decode("utf-8", "replace").split())


def common_length(expected, read):
    """The length of the longest common subsequence of the two texts: how many of the expected
    characters OCR found in their order, whatever it misread or added around them."""
    previous = [0] * (len(read) + 1)
    for char in expected:
        current = [0]
        for j, other in enumerate(read):
            current.append(previous[j] + 1 if char == other else max(previous[j + 1], current[j]))
        previous = current
    return previous[-1]


def reads_like(expected, read, share=0.75):
    return common_length(expected, read) >= share * len(expected)
