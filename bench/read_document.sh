#!/usr/bin/env bash
# Reading a 50,000-cell sheet (5000 rows x 10 columns) as xlsx and as xls:
# our reader against openpyxl (read-only mode) and xlrd on the same files,
# in the same run. Prints time, peak memory and the ratios; asserts nothing.
# Memory is compared like with like: each reader's process peak (VmHWM) above
# its own peak once its program and libraries are in and before it opens the
# file, so a C++ program is not set beside a Python interpreter.
# Usage: bench/read_document.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
if [ ! -x "$build/bench/read_document" ]; then
  cmake --preset release >/dev/null
  cmake --build "$root/build/release" -j"$(nproc)" --target bench_read_document
  build="$root/build/release"
fi
py=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$py" - "$work" <<'PY'
import sys, openpyxl, xlwt
out = sys.argv[1]
rows = [[("item %d-%d" % (r, c)) if c % 3 == 0 else (r * 10 + c + 0.25 * (c % 2))
         for c in range(10)] for r in range(5000)]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in rows:
    ws.append(row)
wb.save(out + "/sheet.xlsx")
book = xlwt.Workbook()
sh = book.add_sheet("Data")
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        sh.write(r, c, v)
book.save(out + "/sheet.xls")
PY

cat >"$work/py_readers.py" <<'PY'
import sys, time
kind, path, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
if kind == "openpyxl":
    import openpyxl
else:
    import xlrd

def peak_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))

before = peak_kib()
best = 1e9
for _ in range(rounds):
    start = time.perf_counter()
    cells = 0
    if kind == "openpyxl":
        wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
        for ws in wb.worksheets:
            for row in ws.iter_rows(values_only=True):
                cells += sum(1 for v in row if v is not None)
        wb.close()
    else:
        book = xlrd.open_workbook(path)
        for sh in book.sheets():
            for r in range(sh.nrows):
                cells += sum(1 for v in sh.row_values(r) if v != "")
    best = min(best, time.perf_counter() - start)
print("%.6f %d %d %d" % (best, peak_kib(), cells, before))
PY

rounds=5
read -r z_xlsx m_xlsx n_xlsx b_xlsx < <("$build/bench/read_document" "$work/sheet.xlsx" $rounds)
read -r z_xls m_xls n_xls b_xls < <("$build/bench/read_document" "$work/sheet.xls" $rounds)
read -r o_t o_m o_n o_b < <("$py" "$work/py_readers.py" openpyxl "$work/sheet.xlsx" $rounds)
read -r x_t x_m x_n x_b < <("$py" "$work/py_readers.py" xlrd "$work/sheet.xls" $rounds)

printf '50,000 cells, best of %d rounds; peak memory is the whole process, and what the reading\n' $rounds
printf 'added to it (the peak above the process before it opened the file), the figure compared\n'
printf '%-34s %10s %12s %12s\n' "reader" "time (ms)" "peak (MiB)" "read (MiB)"
row() { awk -v n="$1" -v t="$2" -v m="$3" -v b="$4" 'BEGIN { printf "%-34s %10.1f %12.1f %12.1f\n", n, t * 1000, m / 1024, (m - b) / 1024 }'; }
row "zarn xlsx (to text)" "$z_xlsx" "$m_xlsx" "$b_xlsx"
row "openpyxl read-only xlsx ($o_n cells)" "$o_t" "$o_m" "$o_b"
row "zarn xls (to text)" "$z_xls" "$m_xls" "$b_xls"
row "xlrd xls ($x_n cells)" "$x_t" "$x_m" "$x_b"
awk -v a="$o_t" -v b="$z_xlsx" -v c="$x_t" -v d="$z_xls" \
    -v ma="$((o_m - o_b))" -v mb="$((m_xlsx - b_xlsx))" -v mc="$((x_m - x_b))" -v md="$((m_xls - b_xls))" 'BEGIN {
  printf "xlsx: %.1fx faster than openpyxl; memory added by the read, zarn/openpyxl %.2f\n", a / b, mb / (ma > 0 ? ma : 1)
  printf "xls:  %.1fx faster than xlrd; memory added by the read, zarn/xlrd %.2f\n", c / d, md / (mc > 0 ? mc : 1)
}'
