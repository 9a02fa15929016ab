#!/usr/bin/env python3
"""Makes the ZIP fixtures of tests/zip with tools other than our writer.

Entry contents follow one rule the tests rebuild: an entry named N with k
lines holds "N 0\n" ... "N k-1\n"; "image1.png" entries hold bytes 0..255
four times. Run from this folder; needs Python 3 and Info-ZIP's zip.
"""
import io
import os
import subprocess
import tempfile
import zipfile

STAMP = (2024, 3, 15, 10, 20, 30)


def lines(name, count):
    return "".join(f"{name} {i}\n" for i in range(count)).encode()


IMAGE = bytes(range(256)) * 4


def info(name, method):
    i = zipfile.ZipInfo(name, STAMP)
    i.compress_type = method
    return i


def python_deflated():
    with zipfile.ZipFile("python_deflated.zip", "w") as z:
        z.comment = b"fixture made by Python's zipfile"
        z.writestr(info("[Content_Types].xml", zipfile.ZIP_DEFLATED),
                   lines("[Content_Types].xml", 40))
        z.writestr(info("xl/workbook.xml", zipfile.ZIP_DEFLATED),
                   lines("xl/workbook.xml", 200))
        z.writestr(info("xl/media/image1.png", zipfile.ZIP_STORED), IMAGE)
        z.writestr(info("xl/empty/", zipfile.ZIP_STORED), b"")
        z.writestr(info("citt\u00e0.xml", zipfile.ZIP_DEFLATED),
                   lines("citt\u00e0.xml", 3))


class Unseekable(io.RawIOBase):
    """A write-only stream: zipfile then writes data descriptors."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        self.target.write(data)
        return len(data)


def python_stream():
    with open("python_stream.zip", "wb") as f:
        with zipfile.ZipFile(Unseekable(f), "w") as z:
            for name, count in (("xl/workbook.xml", 100),
                                ("xl/worksheets/sheet1.xml", 500)):
                with z.open(info(name, zipfile.ZIP_DEFLATED), "w") as e:
                    e.write(lines(name, count))


def python_zip64():
    with zipfile.ZipFile("python_zip64.zip", "w") as z:
        for name, count in (("xl/workbook.xml", 50), ("xl/styles.xml", 60)):
            with z.open(info(name, zipfile.ZIP_DEFLATED), "w",
                        force_zip64=True) as e:
                e.write(lines(name, count))


def info_zip():
    with tempfile.TemporaryDirectory() as folder:
        for name, count in (("xl/workbook.xml", 80),
                            ("xl/worksheets/sheet1.xml", 300)):
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(lines(name, count))
        media = os.path.join(folder, "xl", "media")
        os.makedirs(media)
        with open(os.path.join(media, "image1.png"), "wb") as f:
            f.write(IMAGE)
        for root, dirs, files in os.walk(folder):
            for entry in dirs + files:
                os.utime(os.path.join(root, entry), (1710498030, 1710498030))
        target = os.path.abspath("infozip.zip")
        if os.path.exists(target):
            os.remove(target)
        # -n .png stores the picture; directories get their own entries.
        subprocess.run(["zip", "-q", "-r", "-n", ".png", target, "xl"],
                       cwd=folder, check=True)


if __name__ == "__main__":
    python_deflated()
    python_stream()
    python_zip64()
    info_zip()
