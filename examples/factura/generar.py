#!/usr/bin/env python3
"""Builds the example invoice database (SQLite) from a seed, at any size.

    generar.py factura.db                      # 4 invoices, for reading
    generar.py --invoices 100000 big.db        # about a million lines

The same seed and sizes always give the same file.
"""
import argparse
import datetime
import os
import random
import sqlite3

NOMBRES = ["Ana Pérez", "Jordi Puig i Roca", "Lucía Núñez", "Dulces Prunto S.L.", "Iñaki Ibáñez",
           "Café O'Brien", "Ferretería Montaña", "Zoë Müller", "Talleres Açores", "Marta Soler"]
CALLES = ["Calle Mayor", "Avenida de la Estación", "Plaza del Sol", "Carrer de Sants", "Paseo del Prado"]
CIUDADES = [("28013", "Madrid"), ("08014", "Barcelona"), ("46002", "València"), ("41001", "Sevilla"),
            ("48001", "Bilbao")]
ARTICULOS = [("TOR-M8", "Tornillo M8 x 40 zincado (caja 100)", "7.35", 21),
             ("PAN-INT", "Pan integral de centeno 500 g", "2.10", 4),
             ("ACE-OLV", "Aceite de oliva virgen extra 1 l", "8.95", 10),
             ("CAF-GRA", "Café en grano tueste natural 1 kg", "17.40", 10),
             ("CAB-USB", "Cable USB-C a USB-C 2 m", "9.99", 21),
             ("LEC-ENT", "Leche entera 1 l", "0.98", 4),
             ("SRV-INST", "Instalación y puesta en marcha (hora)", "45.00", 21),
             ("LIB-TEC", "Libro «Informes exactos», 2.ª edición", "29.90", 4)]
IVAS = (21, 10, 4)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("salida", help="database file to write (replaced if it exists)")
    p.add_argument("--invoices", type=int, default=4, help="number of invoices (default 4)")
    p.add_argument("--lines", type=int, default=10, help="average lines per invoice (default 10)")
    p.add_argument("--seed", type=int, default=2024, help="random seed (default 2024)")
    a = p.parse_args()
    rnd = random.Random(a.seed)
    if os.path.exists(a.salida):
        os.remove(a.salida)
    db = sqlite3.connect(a.salida)
    db.executescript("""
        PRAGMA journal_mode = OFF;
        PRAGMA synchronous = OFF;
        CREATE TABLE clientes (id INTEGER PRIMARY KEY, nombre TEXT NOT NULL, nif TEXT NOT NULL,
                               direccion TEXT, cp TEXT, ciudad TEXT);
        CREATE TABLE facturas (id INTEGER PRIMARY KEY, serie TEXT NOT NULL, numero INTEGER NOT NULL,
                               fecha DATE NOT NULL, vencimiento DATE, cliente_id INTEGER NOT NULL
                               REFERENCES clientes(id), notas TEXT);
        CREATE TABLE lineas (factura_id INTEGER NOT NULL REFERENCES facturas(id), linea INTEGER NOT NULL,
                             codigo TEXT NOT NULL, descripcion TEXT NOT NULL, cantidad INTEGER NOT NULL,
                             precio DECIMAL(10,2) NOT NULL, iva INTEGER NOT NULL, importe DECIMAL(12,2) NOT NULL,
                             PRIMARY KEY (factura_id, linea)) WITHOUT ROWID;
    """)
    clientes = []
    for i, nombre in enumerate(NOMBRES, 1):
        cp, ciudad = CIUDADES[i % len(CIUDADES)]
        clientes.append((i, nombre, "B%08d" % rnd.randrange(10**8),
                         "%s, %d" % (CALLES[i % len(CALLES)], rnd.randint(1, 120)), cp, ciudad))
    db.executemany("INSERT INTO clientes VALUES (?, ?, ?, ?, ?, ?)", clientes)
    inicio = datetime.date(2024, 1, 2)
    facturas, lineas = [], []
    for f in range(1, a.invoices + 1):
        fecha = inicio + datetime.timedelta(days=(f * 3) // max(1, a.invoices // 300 + 1))
        # Invoice 1 is long enough to continue on a second page.
        n = 24 if f == 1 else max(1, int(rnd.expovariate(1 / a.lines)) + 1)
        facturas.append((f, "A", f, fecha.isoformat(), (fecha + datetime.timedelta(days=30)).isoformat(),
                         rnd.randint(1, len(clientes)), None if f % 3 else "Entrega en horario de mañana"))
        for l in range(1, n + 1):
            codigo, descripcion, precio, iva = ARTICULOS[rnd.randrange(len(ARTICULOS))]
            cantidad = rnd.randint(1, 12)
            centimos = cantidad * int(precio.replace(".", ""))
            lineas.append((f, l, codigo, descripcion, cantidad, precio, iva,
                           "%d.%02d" % (centimos // 100, centimos % 100)))
        if len(lineas) >= 100000:
            db.executemany("INSERT INTO lineas VALUES (?, ?, ?, ?, ?, ?, ?, ?)", lineas)
            lineas.clear()
    db.executemany("INSERT INTO facturas VALUES (?, ?, ?, ?, ?, ?, ?)", facturas)
    db.executemany("INSERT INTO lineas VALUES (?, ?, ?, ?, ?, ?, ?, ?)", lineas)
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
