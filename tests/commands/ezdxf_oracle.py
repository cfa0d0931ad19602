"""ezdxf as the reader that is not ours: drawings of every kind another program makes, and the
check that a drawing the host opened and saved is the drawing it read.

make FOLDER: writes the generated drawings (one per entry of DRAWINGS) into FOLDER.
check LIST: LIST holds pairs of lines, ORIGINAL then SAVED. For each pair: ezdxf reads SAVED,
its audit finds no error and makes no fix the audit of ORIGINAL did not, and every record of
ORIGINAL (by handle; classes by name, header variables by name) is in SAVED with the same
groups, in order, but for the changes a save makes (CHANGING below; a table's count; an
attribute's owner; values the host writes of its own in the records it models; a file of an
older version written as AutoCAD 2007). Prints one line per difference and a summary; exit code 1
when there is a difference.
"""
import io
import sys
from collections import Counter

import ezdxf

# Header variables a save may change: the next free handle, the extents and the time stamps.
CHANGING = {"$HANDSEED", "$EXTMIN", "$EXTMAX", "$TDUPDATE", "$TDUUPDATE", "$TDINDWG",
            "$ACADMAINTVER", "$DWGCODEPAGE", "$LASTSAVEDBY"}


def handle_code(code):
    return code in (5, 105) or 320 <= code <= 369 or 390 <= code <= 399 or 480 <= code <= 481 \
        or code == 1005


def real_code(code):
    return 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 460 <= code <= 469 \
        or 1010 <= code <= 1059


def value_of(code, text):
    text = text.strip()
    if handle_code(code):
        return text.upper().lstrip("0") or "0"
    if real_code(code):
        try:
            v = float(text)
            return float(f"{v:.12g}")
        except ValueError:
            return text
    if 60 <= code <= 99 or 160 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 \
            or 400 <= code <= 459 or 1060 <= code <= 1071 or 170 <= code <= 175:
        try:
            return int(text)
        except ValueError:
            return text
    return text


def records(path):
    """{key: (section, type, [(code, value)])}, the version, in file order."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", errors="replace").splitlines()
    out, section, named, current = {}, None, False, None
    version = ""
    order = 0
    for i in range(0, len(lines) - 1, 2):
        try:
            code = int(lines[i])
        except ValueError:
            continue
        value = lines[i + 1]
        if code == 0 and value.strip() == "SECTION":
            named, current = True, None
            continue
        if named and code == 2:
            section, named = value.strip(), False
            continue
        if code == 0 and value.strip() in ("ENDSEC", "EOF"):
            current = None
            continue
        if section == "HEADER":
            if code == 9:
                current = [value.strip(), []]
                out[("HEADER", value.strip())] = ("HEADER", value.strip(), current[1])
            elif current:
                current[1].append((code, value_of(code, value)))
                if current[0] == "$ACADVER":
                    version = value.strip()
            continue
        if code == 0:
            current = [value.strip(), []]
            order += 1
            out[(section, "#", order)] = (section, value.strip(), current[1])
            continue
        if current is not None:
            current[1].append((code, value_of(code, value)))
    # Key records by their own handle (a dimension style's is 105), classes by their name.
    keyed = {}
    for key, (sec, kind, groups) in out.items():
        if sec == "HEADER":
            keyed[key] = (sec, kind, groups)
            continue
        own = [v for c, v in groups if c == (105 if kind == "DIMSTYLE" else 5)]
        if kind == "CLASS":
            names = [v for c, v in groups if c == 1]
            keyed[("CLASS", names[0] if names else "")] = (sec, kind, groups)
        elif own:
            keyed[("H", own[0])] = (sec, kind, groups)
    return keyed, version


def audit_codes(doc):
    try:
        auditor = doc.audit()
    except Exception as e:  # noqa: BLE001 - an audit that fails is a finding of its own
        return {("failure", type(e).__name__)}
    return {("error", e.code) for e in auditor.errors} | {("fix", e.code) for e in auditor.fixes}


def compare(original, saved, problems):
    try:
        before = ezdxf.readfile(original)
    except Exception as e:  # noqa: BLE001 - a file ezdxf cannot read is no test of ours
        return "skipped", f"{original}: ezdxf cannot read the original: {e}"
    try:
        after = ezdxf.readfile(saved)
    except Exception as e:  # noqa: BLE001
        problems.append(f"{saved}: ezdxf cannot read it: {e}")
        return "unreadable", None
    new = audit_codes(after) - audit_codes(before)
    for kind, code in sorted(new):
        problems.append(f"{saved}: audit {kind} {code} the original did not need")
    read, version = records(original)
    written, _ = records(saved)
    # An older file goes out as AutoCAD 2007: its records gain subclass markers and owners.
    upgraded = version < "AC1021"
    differing = 0
    for key, (section, kind, groups) in read.items():
        if key[0] == "HEADER" and (key[1] in CHANGING or key[1] == "$ACADVER"):
            continue
        # An R12 file holds no objects: those a later program added are left out, and named.
        if section == "OBJECTS" and version < "AC1012":
            continue
        other = written.get(key)
        if other is None:
            problems.append(f"{saved}: {kind} {key[1]} is missing")
            differing += 1
            continue
        if other[1] != kind:
            # An older file's block has no record: the block's handle goes to the record made.
            if not (upgraded and kind == "BLOCK" and other[1] == "BLOCK_RECORD"):
                problems.append(f"{saved}: {kind} {key[1]} is a {other[1]} now")
                differing += 1
            continue
        # Objects and the records of tables the host does not model go back as read, in order;
        # a record the host models may gain the values it writes of its own (a default made
        # explicit) and order its groups as it writes them, but loses none and changes none.
        exact = section == "OBJECTS" and not upgraded
        mine, theirs = other[2], groups
        # An attribute and the end of its run are owned by their reference; a table's count is
        # that of the records it holds.
        ignored = {"ATTRIB": 330, "SEQEND": 330, "TABLE": 70}.get(kind)
        if ignored:
            mine = [g for g in mine if g[0] != ignored]
            theirs = [g for g in theirs if g[0] != ignored]
        if upgraded:
            mine = [g for g in mine if g[0] not in (100, 330)]
            theirs = [g for g in theirs if g[0] not in (100, 330)]
        lost = Counter(theirs) - Counter(mine)
        if lost or (exact and mine != theirs):
            added = Counter(mine) - Counter(theirs)
            problems.append(f"{saved}: {kind} {key[1]} differs: lost {sorted(lost)[:6]}, "
                            f"added {sorted(added)[:6]}")
            differing += 1
    return ("differing" if differing else "same"), differing


# ---- drawings of every kind ------------------------------------------------------------------

def links(path):
    """Table records each owning an object, linked from extended data, another object and a
    draw order table; objects chained under the named objects dictionary."""
    doc = ezdxf.new("R2013", setup=True)
    msp = doc.modelspace()
    doc.appids.new("OTHERAPP")
    holder = doc.rootdict.add_new_dict("OTHERAPP_DATA")
    lines = [msp.add_line((i, 0), (i, 10)) for i in range(4)]
    records = [doc.linetypes.get("DASHED"), doc.dimstyles.get("Standard"),
               doc.views.new("FRONT"), doc.ucs.new("TILTED"),
               doc.viewports.get("*Active")[0], doc.layers.new("WALLS"),
               doc.styles.new("NOTES", dxfattribs={"font": "arial.ttf"})]
    for n, record in enumerate(records):
        xdict = record.new_extension_dict()
        var = xdict.add_dictionary_var(f"VAR{n}", f"value {n}")
        data = xdict.add_xrecord(f"DATA{n}")
        data.reset([(1, f"record {n}"), (340, record.dxf.handle), (331, lines[n % 4].dxf.handle)])
        other = holder.add_xrecord(f"LINK{n}")
        other.reset([(340, record.dxf.handle), (350, var.dxf.handle), (360, data.dxf.handle)])
        lines[n % 4].set_xdata("OTHERAPP", [(1000, f"link {n}"), (1005, record.dxf.handle),
                                            (1005, data.dxf.handle)])
    # A viewport's sun, owned by the viewport record.
    vport = doc.viewports.get("*Active")[0]
    sun = doc.objects.new_entity("SUN", dxfattribs={"owner": vport.dxf.handle})
    vport.get_extension_dict()["ADSK_SUN"] = sun
    # Draw order: the last line first.
    msp.set_redraw_order({line.dxf.handle: lines[-1 - n].dxf.handle
                          for n, line in enumerate(lines)})
    # A chain of dictionaries, each owned by the one before.
    d = holder
    for n in range(50):
        d = d.add_new_dict(f"LEVEL{n}")
    # Reactor lists of table records.
    for n, record in enumerate(records):
        record.set_reactors([holder.dxf.handle, lines[n % 4].dxf.handle])
    # The dimension styles' table lists styles, with their count, as AutoCAD writes it.
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue()
    styles = [s.dxf.handle for s in doc.dimstyles][:2]
    listed = "".join(f"340\n{h}\n" for h in styles)
    text = text.replace("100\nAcDbDimStyleTable\n", f"100\nAcDbDimStyleTable\n 71\n{len(styles)}\n"
                        + listed, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def outlines(path):
    """Hatches with edge paths, splines of many points, a leader with its dimension style."""
    doc = ezdxf.new("R2010", setup=True)
    msp = doc.modelspace()
    for n in range(5):
        hatch = msp.add_hatch(color=n + 1)
        hatch.paths.add_polyline_path([(0, 0), (10 + n, 0), (10, 10), (0, 10)], is_closed=True)
        edge = hatch.paths.add_edge_path()
        edge.add_line((20, 0), (30, 0))
        edge.add_arc((25, 0), 5, 0, 180)
        msp.add_spline([(i, (i * 7 + n) % 5, 0) for i in range(20)])
    msp.add_leader([(0, 0), (5, 5), (10, 5)], dimstyle="EZDXF")
    msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(30, 0)).render()
    doc.saveas(path)


def shapes(path):
    """A complex linetype drawn with a shape file's shape and a text style's text."""
    doc = ezdxf.new("R2013", setup=True)
    doc.styles.new("LTYPESHP", dxfattribs={"font": "ltypeshp.shx", "flags": 1})
    doc.linetypes.add("GAS", pattern='A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
                      description="Gas ----GAS----GAS----", length=1)
    ltype = doc.linetypes.get("GAS")
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"linetype": "GAS"})
    # The shape element: ezdxf writes text elements only, so the text goes and a shape of the
    # shape file comes in its place.
    stream = io.StringIO()
    doc.write(stream)
    lines = stream.getvalue().split("\n")
    at = lines.index(ltype.dxf.handle, lines.index("LTYPE"))
    at = lines.index(" 74", at) + 2
    at = lines.index(" 74", at)
    lines[at + 1] = "4"
    assert lines[at + 2] == " 75" and lines[at + 4] == "340"
    lines[at + 3] = "132"
    lines[at + 5] = doc.styles.get("LTYPESHP").dxf.handle
    text = lines.index("  9", at)
    del lines[text:text + 2]
    # A shape file's style has no name as its maker writes it.
    name = lines.index("LTYPESHP")
    assert lines[name - 1] == "  2"
    lines[name] = ""
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


DRAWINGS = {"links": links, "outlines": outlines, "shapes": shapes}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        for name, make in DRAWINGS.items():
            make(f"{sys.argv[2]}/{name}.dxf")
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        with open(sys.argv[2], encoding="utf-8") as f:
            paths = [line.rstrip("\n") for line in f if line.strip()]
        problems, counts, notes = [], {}, []
        records_differing = 0
        for original, saved in zip(paths[0::2], paths[1::2]):
            outcome, detail = compare(original, saved, problems)
            counts[outcome] = counts.get(outcome, 0) + 1
            if outcome == "skipped":
                notes.append(detail)
            elif isinstance(detail, int):
                records_differing += detail
        for line in problems + notes:
            print(line)
        print(f"read back {counts.get('same', 0) + counts.get('differing', 0)} of "
              f"{len(paths) // 2}; {counts.get('differing', 0)} with differing records "
              f"({records_differing} records); {counts.get('unreadable', 0)} unreadable; "
              f"{counts.get('skipped', 0)} skipped")
        return 1 if problems else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
