#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: the schema and sample data batches, and
the SQL texts of the engine's tests (string literals that read as T-SQL)."""
import pathlib
import re
import sys

top = pathlib.Path(__file__).resolve().parents[2]
out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
seeds = []

for name in ("db/schema.sql", "db/sample-data.sql"):
    text = (top / name).read_text(encoding="utf-8")
    batches = re.split(r"(?im)^\s*GO\s*$", text)
    seeds += [b.strip() for b in batches if b.strip()]
    seeds.append(text)

literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
sqlish = re.compile(r"^\s*(select|insert|update|delete|create|drop|alter|begin|declare|set|exec|if|while|with|"
                    r"print|commit|rollback|truncate|use|save|raiserror|throw|open|fetch|close|deallocate)\b", re.I)
for folder in ("tests/engine", "tests/conformance", "tests/types"):
    for src in sorted((top / folder).glob("*.cpp")):
        for m in literal.finditer(src.read_text(encoding="utf-8", errors="replace")):
            s = bytes(m.group(1), "utf-8").decode("unicode_escape", errors="ignore")
            try:
                s = s.encode("latin-1").decode("utf-8")
            except (UnicodeEncodeError, UnicodeDecodeError):
                pass
            if sqlish.match(s) and len(s) < 4000:
                seeds.append(s)

seen = set()
n = 0
for s in seeds:
    if s in seen:
        continue
    seen.add(s)
    n += 1
    (out / f"seed-{n:05d}.sql").write_text(s + "\n", encoding="utf-8")
print(f"{n} seeds in {out}")
