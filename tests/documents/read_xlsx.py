"""Prints what a real reader (openpyxl) finds in an xlsx file, as JSON."""
import datetime
import json
import sys

import openpyxl


def value(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    return v


# Opened as a stream: the reader judges by content, not by the file name.
with open(sys.argv[1], "rb") as f:
    book = openpyxl.load_workbook(f)
sheets = []
for ws in book.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.font.b:
                continue
            cells[c.coordinate] = {"v": value(c.value), "t": c.data_type,
                                   "fmt": c.number_format, "bold": bool(c.font.b)}
    cols = {k: {"hidden": bool(d.hidden), "width": d.width}
            for k, d in ws.column_dimensions.items()}
    sheets.append({"name": ws.title, "freeze": ws.freeze_panes, "cells": cells, "cols": cols})
print(json.dumps({"sheets": sheets}))
