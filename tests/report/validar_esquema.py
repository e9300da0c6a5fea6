"""Validates report definitions against the published JSON Schema."""
import json
import sys

import jsonschema

esquema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(esquema)
validador = jsonschema.Draft202012Validator(esquema)
fallos = 0
for ruta in sys.argv[2:]:
    for e in validador.iter_errors(json.load(open(ruta, encoding="utf-8"))):
        print("%s: /%s: %s" % (ruta, "/".join(str(p) for p in e.absolute_path), e.message))
        fallos += 1
# A definition the runner refuses must be refused by the schema as well.
malas = [{"bands": {"detial": {}}}, {"page": {"lines": 0}},
         {"bands": {"detail": {"fields": [{"formula": "A", "text": "B"}]}}},
         {"page": {"size": "B5"}}, {"page": {"size": "A4", "width": 100}},
         {"bands": {"detail": {"fields": [{"text": "a", "color": "red"}]}}}]
for m in malas:
    if validador.is_valid(m):
        print("accepted: %s" % json.dumps(m))
        fallos += 1
sys.exit(1 if fallos else 0)
