#!/usr/bin/python3
"""Reading hostile spreadsheets against a real workbook of the same file size.

Each hostile file is small and was built to make a reader work or hold memory
without end (many tables, sheets sharing one stream, a huge attribute, deep
nesting, millions of shared texts). Beside each, a real workbook of about the
same size (openpyxl, or xlwt for the xls) is read in the same run. Prints the
best time, the peak memory of the reading program and the ratios; asserts
nothing.

Usage: /usr/bin/python3 bench/hostile_documents.py [BUILD_DIR [KEEP_DIR]]
(default build/release; the files are kept in KEEP_DIR when it is given)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
READER = os.path.join(BUILD, "bench", "read_document")
ROUNDS = 3
MIB = 1 << 20
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

ODS_MIME = "application/vnd.oasis.opendocument.spreadsheet"
ODS_HEAD = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>')
ODS_TAIL = "</office:spreadsheet></office:body></office:document-content>"


def zip_parts(path, parts):
    """parts: (name, head, piece, total bytes): the head, then the piece repeated."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, head, piece, total in parts:
            with z.open(name, "w", force_zip64=total > 0x7FFFFFFF) as f:
                f.write(head.encode())
                block = (piece * (MIB // len(piece))).encode()  # whole pieces only
                written = len(head)
                while written < total:
                    f.write(block)
                    written += len(block)


def ods_tables(path, tables):
    body = [ODS_HEAD]
    for i in range(tables):
        body.append('<table:table table:name="t%d"><table:table-row><table:table-cell '
                    'office:value-type="float" office:value="%d"/></table:table-row></table:table>' % (tables - i, i))
    body.append(ODS_TAIL)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", ODS_MIME)
        z.writestr("content.xml", "".join(body))


def biff(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def compound_file(stream):
    """A version 3 compound file holding one Workbook stream."""
    stream = stream.ljust(4096, b"\0")
    data_sectors = (len(stream) + 511) // 512
    fat_sectors = 1
    while fat_sectors * 128 < fat_sectors + 1 + data_sectors:
        fat_sectors += 1
    first = fat_sectors + 1
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, fat_sectors, fat_sectors, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0) +
              b"".join(struct.pack("<I", i if i < fat_sectors else 0xFFFFFFFF) for i in range(109)))
    fat = [0xFFFFFFFD] * fat_sectors + [0xFFFFFFFE]
    fat += [first + i + 1 if i + 1 < data_sectors else 0xFFFFFFFE for i in range(data_sectors)]
    fat = b"".join(struct.pack("<I", v) for v in fat).ljust(fat_sectors * 512, b"\xFF")

    def entry(name, kind, child, start, size):
        raw = name.encode("utf-16-le").ljust(64, b"\0")
        return (raw + struct.pack("<HBBIII", (len(name) + 1) * 2, kind, 1, 0xFFFFFFFF, 0xFFFFFFFF, child) +
                b"\0" * 36 + struct.pack("<IQ", start, size))
    directory = (entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, first, len(stream)))
    return header + fat + directory.ljust(512, b"\0") + stream.ljust(data_sectors * 512, b"\0")


def xls_shared_sheet(path, sheets, records):
    bof = lambda kind: biff(0x0809, struct.pack("<HH", 0x0600, kind) + b"\0" * 12)

    def globals_at(at):
        out = bof(0x0005)
        for i in range(sheets):
            name = b"s%d" % i
            out += biff(0x0085, struct.pack("<IBBBB", at, 0, 0, len(name), 0) + name)
        return out + biff(0x000A, b"")
    g = globals_at(len(globals_at(0)))
    sheet = bytearray(bof(0x0010))
    for _ in range(records):
        sheet += biff(0x0203, struct.pack("<HHHd", 0, 0, 0, 1.0))  # one cell: every sheet's text is short
    sheet += biff(0x000A, b"")
    with open(path, "wb") as f:
        f.write(compound_file(g + bytes(sheet)))


def xlsx_one_sheet_part(path, entries, sheet_data):
    """An xlsx whose `entries` sheets all name one sheet part."""
    ns = RELS
    sheets = "".join('<sheet name="s%d" r:id="rId1"/>' % i for i in range(entries))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", '<workbook xmlns:r="%s"><sheets>%s</sheets></workbook>' % (ns, sheets))
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" Type="%s/worksheet" '
                   'Target="worksheets/sheet1.xml"/></Relationships>' % ns)
        z.writestr("xl/worksheets/sheet1.xml", "<worksheet><sheetData>%s</sheetData></worksheet>" % sheet_data)


def column_name(col):
    name = ""
    col += 1
    while col > 0:
        col, rest = divmod(col - 1, 26)
        name = chr(65 + rest) + name
    return name


def rows_backwards(rows):
    """Rows from the last to the first, each of 16,384 cells from the last column to the first."""
    names = [column_name(c) for c in range(16384)]
    return "".join('<row r="%d">%s</row>' % (r, "".join('<c r="%s%d" t="b"><v>1</v></c>' % (names[c], r)
                                                          for c in range(16383, -1, -1)))
                   for r in range(rows, 0, -1))


def real_xlsx(path, target):
    import openpyxl

    def write(rows):
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet("Data")
        for r in range(rows):
            ws.append(["item %d" % (r * 7 % 100003), r, r * 1.25, "note %d" % r, r % 2 == 0,
                       "team %d" % (r % 40), r * 3, "a longer text for row %d" % r])
        wb.save(path)
    trial = 2000
    write(trial)
    per_row = os.path.getsize(path) / trial
    write(max(10, int(target / per_row)))


def real_xls(path, target):
    import xlwt

    def write(rows):
        book = xlwt.Workbook()
        for s in range(rows // 60000 + 1):
            sh = book.add_sheet("Data%d" % s)
            for r in range(min(60000, rows - s * 60000)):
                n = s * 60000 + r
                for c, v in enumerate(["item %d" % n, n, n * 1.25, "note %d" % (n % 500), n * 3]):
                    sh.write(r, c, v)
        book.save(path)
    trial = 2000
    write(trial)
    per_row = os.path.getsize(path) / trial
    write(max(10, int(target / per_row)))


def read(path):
    out = subprocess.run([READER, path, str(ROUNDS)], check=True, capture_output=True, text=True).stdout
    first, _, sentence = out.partition("\n")
    seconds, peak, chars = first.split()[:3]
    return float(seconds), int(peak), int(chars), sentence.strip()


def main():
    if not os.access(READER, os.X_OK):
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(ROOT, "build", "release"), "--target", "bench_read_document"],
                       cwd=ROOT, check=True)
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    work = keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        run(work)
    finally:
        if not keep:
            shutil.rmtree(work)


def run(work):
    p = lambda name: os.path.join(work, name)
    cases = [
        ("ods, 10,000 tables (the most allowed)", "tables.ods", lambda f: ods_tables(f, 10000), real_xlsx),
        ("ods, 80,000 tables", "many-tables.ods", lambda f: ods_tables(f, 80000), real_xlsx),
        ("xls, 1,000 sheets on one 3.6 MB sheet", "shared.xls", lambda f: xls_shared_sheet(f, 1000, 200000), real_xls),
        ("xlsx, 1,000 sheets on one sheet part", "shared.xlsx",
         lambda f: xlsx_one_sheet_part(f, 1000, '<row r="1"><c r="A1"><v>1</v></c></row>' * 200000), real_xlsx),
        ("xlsx, 60 rows and cells given backwards", "backwards.xlsx",
         lambda f: xlsx_one_sheet_part(f, 1, rows_backwards(60)), real_xlsx),
        ("xlsx, one attribute of 500 MiB", "attribute.xlsx",
         lambda f: zip_parts(f, [("xl/workbook.xml", '<workbook><sheets><sheet name="', "x", 500 * MIB)]), real_xlsx),
        ("xlsx, 60 MiB of nesting", "nested.xlsx",
         lambda f: zip_parts(f, [("xl/workbook.xml", "<workbook>", "<a>", 60 * MIB)]), real_xlsx),
        ("ods, 60 MiB of nesting", "nested.ods",
         lambda f: zip_parts(f, [("mimetype", ODS_MIME, " ", 0), ("content.xml", ODS_HEAD, "<table:table-row>", 60 * MIB)]),
         real_xlsx),
        ("xlsx, 130 M empty cells", "cells.xlsx",
         lambda f: zip_parts(f, [("xl/workbook.xml", '<workbook xmlns:r="%s"><sheets><sheet name="s" r:id="rId1"/>'
                                  '</sheets></workbook>' % RELS, " ", 0),
                                 ("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" '
                                  'Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % RELS, " ", 0),
                                 ("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>", "<c/>", 500 * MIB)]),
         real_xlsx),
        ("xlsx, 31 M empty shared texts", "strings.xlsx",
         lambda f: zip_parts(f, [("xl/workbook.xml", "<workbook/>", " ", 0),
                                 ("xl/sharedStrings.xml", "<sst>", "<si/>", 160 * MIB)]), real_xlsx),
    ]
    print("best of %d rounds; peak memory is the reading program's own" % ROUNDS)
    print("%-40s %9s %10s %10s | %-9s %10s %10s | %7s %7s" %
          ("hostile file", "size", "time (ms)", "peak (MiB)", "real", "time (ms)", "peak (MiB)", "time x", "peak x"))
    for what, name, make, make_real in cases:
        make(p(name))
        size = os.path.getsize(p(name))
        real = p("real-" + name.split(".")[0] + (".xls" if make_real is real_xls else ".xlsx"))
        make_real(real, size)
        h_t, h_m, _, sentence = read(p(name))
        r_t, r_m, _, _ = read(real)
        print("%-40s %8.0fK %10.1f %10.1f | %8.0fK %10.1f %10.1f | %7.2f %7.2f" %
              (what, size / 1024, h_t * 1000, h_m / 1024, os.path.getsize(real) / 1024, r_t * 1000, r_m / 1024,
               h_t / r_t, h_m / r_m))
        print("    -> %s" % (sentence or "read"))


if __name__ == "__main__":
    main()
