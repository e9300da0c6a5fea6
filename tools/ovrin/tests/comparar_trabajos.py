#!/usr/bin/env python3
"""`ovrin run --jobs 4` against `--jobs 1` on the example invoice, as text,
JSON Lines and PDF: the same bytes (a PDF's creation date aside), the same
standard error and exit status.

usage: comparar_trabajos.py OVRIN EXAMPLE_FOLDER SCRATCH_FOLDER
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path


def main():
    ovrin, ejemplo, carpeta = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    carpeta.mkdir(parents=True, exist_ok=True)
    db = carpeta / "factura.db"
    if not db.exists():
        # Enough invoices for every worker to take several, some over two pages.
        tmp = carpeta / "tmp.db"
        subprocess.run([sys.executable, str(ejemplo / "generar.py"), "--invoices", "40", str(tmp)], check=True)
        tmp.rename(db)
    for nombre in ("factura.json", "factura-pdf.json"):
        shutil.copyfile(ejemplo / nombre, carpeta / nombre)

    fallos = []
    for definicion, formato in (("factura.json", "text"), ("factura.json", "jsonl"), ("factura-pdf.json", "pdf")):
        vistos = []
        for trabajos in ("1", "4"):
            salida = carpeta / f"trabajos-{trabajos}.{formato}"
            r = subprocess.run([ovrin, "run", str(carpeta / definicion), "--format", formato, "-o", str(salida),
                                "--jobs", trabajos], capture_output=True)
            datos = salida.read_bytes() if salida.exists() else b""
            if formato == "pdf":
                datos = re.sub(rb"/(CreationDate|ModDate) \(D:[^)]*\)", b"", datos)
            vistos.append((r.returncode, r.stderr, datos))
        (rc1, err1, out1), (rc4, err4, out4) = vistos
        if not out1:
            fallos.append(f"{formato}: --jobs 1 wrote nothing (exit {rc1}): {err1.decode(errors='replace')}")
        if out1 != out4:
            fallos.append(f"{formato}: --jobs 4 wrote other bytes ({len(out4)} against {len(out1)})")
        if (rc1, err1) != (rc4, err4):
            fallos.append(f"{formato}: exit {rc4} and stderr {err4!r}, expected {rc1} and {err1!r}")
    for f in fallos:
        print(f, file=sys.stderr)
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
