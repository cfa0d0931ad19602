"""ezdxf as the reader that is not ours: drawings of every kind another program makes, and the
check that a drawing the host opened and saved is the drawing it read.

make FOLDER: writes the generated drawings (one per entry of DRAWINGS) into FOLDER.
check LIST: LIST holds pairs of lines, ORIGINAL then SAVED. For each pair: ezdxf reads SAVED,
its audit finds no error and makes no fix the audit of ORIGINAL did not, every attribute ezdxf
reads of every record of ORIGINAL (by handle: entities, table records, blocks, objects; an
attribute written at its default and one left out count as equal) is the same in SAVED, and
every record of ORIGINAL (by handle; classes by name, header variables by name) is in SAVED with
the same groups, in order, but for the changes a save makes (CHANGING below; a table's count; an
attribute's owner; values the host writes of its own in the records it models; a file of an
older version written as AutoCAD 2007). Prints one line per difference and a summary; exit code 1
when there is a difference.
"""
import io
import math
import re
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
    return list(out.values()), version


def own_handle(kind, groups):
    """A record's own handle (a dimension style's is 105), None for none."""
    own = [v for c, v in groups if c == (105 if kind == "DIMSTYLE" else 5)]
    return own[0] if own else None


def keyed(listed):
    """Records by key: header variables by name, classes by name, the rest by own handle (of
    two records of one handle, the later)."""
    out = {}
    for section, kind, groups in listed:
        if section == "HEADER":
            out[("HEADER", kind)] = (section, kind, groups)
        elif kind == "CLASS":
            names = [v for c, v in groups if c == 1]
            out[("CLASS", names[0] if names else "")] = (section, kind, groups)
        elif own_handle(kind, groups) is not None:
            out[("H", own_handle(kind, groups))] = (section, kind, groups)
    return out


def link_code(code):
    return handle_code(code) and code not in (5, 105)


def signature(kind, groups):
    """A record without its handles: what a record saved under a new handle is found by."""
    return kind, tuple((c, "*" if handle_code(c) else v) for c, v in groups)


def renumbered(listed, written):
    """{old: new} for the records of the file read that the save gave new handles: a handle that
    cannot be one, or one an earlier record held too. Each is the record of a handle the file
    read did not hold with the same groups but for handles."""
    held = {own_handle(k, g) for s, k, g in listed if s != "HEADER"} - {None}
    fresh = {}
    for key, (section, kind, groups) in written.items():
        if key[0] == "H" and key[1] not in held:
            fresh.setdefault(signature(kind, groups), []).append(key[1])
    counts = Counter(own_handle(k, g) for s, k, g in listed if s != "HEADER")
    out = {}
    for section, kind, groups in listed:
        h = own_handle(kind, groups) if section != "HEADER" else None
        if h is None:
            continue
        other = written.get(("H", h))
        moved = other is None or other[1] != kind or counts[h] > 1
        if moved and fresh.get(signature(kind, groups)) and h not in out:
            out[h] = fresh[signature(kind, groups)].pop(0)
    return out


def attributes(doc):
    """{handle: (type, {name: value}, entity)}: every attribute ezdxf reads of every record it
    holds by handle (entities, table records, blocks, objects), a multiline text's text too."""
    out = {}
    for handle, entity in doc.entitydb.items():
        try:
            values = dict(entity.dxf.all_existing_dxf_attribs())
        except Exception:  # noqa: BLE001 - a record ezdxf keeps without attributes
            continue
        if entity.dxftype() == "MTEXT":
            values["text"] = entity.text
        for name, value in values.items():
            if is_link(entity, name) and isinstance(value, str):
                values[name] = value_of(5, value)
        out[value_of(5, handle)] = (entity.dxftype(), values, entity)
    return out


def is_link(entity, name):
    """True for an attribute that names another record by its handle."""
    attribute = entity.DXFATTRIBS.get(name)
    return attribute is not None and link_code(attribute.code)


def same_value(a, b):
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    try:
        if hasattr(a, "__len__") or hasattr(b, "__len__"):
            return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
    except TypeError:
        return a == b


def same_attribute(entity, name, before, after):
    """Equal, an attribute written at its default and one left out counting as equal."""
    if before is not None and after is not None:
        return same_value(before, after)
    try:
        default = entity.dxf.dxf_default_value(name)
    except Exception:  # noqa: BLE001
        default = None
    given = before if after is None else after
    if default is None:
        return given is None
    if isinstance(default, str) and isinstance(given, str):
        return default.casefold() == given.casefold()
    return same_value(default, given)


# Attributes a save may change: the owner of an attribute, a vertex and the end of their run
# (their reference or polyline).
OWNED_BY_REFERENCE = {"ATTRIB", "VERTEX", "SEQEND"}


def at_default(entity, code, value):
    """True when a group of a record the host models holds the default of its attribute: the
    host may leave it out."""
    if entity is None:
        return False
    for attribute_code, name in entity.DXFATTRIBS.build_group_code_items():
        default = entity.DXFATTRIBS.get(name).default
        if attribute_code == code and default is not None:
            if isinstance(default, str) and isinstance(value, str):
                return default.casefold() == value.casefold()
            if not isinstance(default, (int, float)) or isinstance(value, str):
                return False
            return same_value(default, value)
    return False


def compare_attributes(saved, before, after, moved, held, held_after, upgraded, problems):
    """Every attribute of every record of the file read (by handle) in after, a record given a
    new handle under it, links as compare() takes them; the records that differ. Records ezdxf
    makes where a file lacks them (tables, layouts), and links to them, are none of the files'."""
    back = {new: old for old, new in moved.items()}
    differing = 0
    for handle, (kind, values, entity) in before.items():
        if handle not in held:
            continue
        other = after.get(handle)
        if (other is None or other[0] != kind) and handle in moved:
            other = after.get(moved[handle])
        if other is None or other[0] != kind:
            continue  # the group comparison names a record missing or changed in kind
        values = {n: "0" if is_link(entity, n) and v not in held else v for n, v in values.items()}
        mine = {n: (back.get(v, v) if v in held_after else "0") if is_link(entity, n) else v
                for n, v in other[1].items()}
        names = set(values) | (set() if upgraded else set(mine))
        names.discard("handle")
        if kind in OWNED_BY_REFERENCE or upgraded:
            names.discard("owner")
        changed = sorted(n for n in names
                         if not same_attribute(entity, n, values.get(n), mine.get(n)))
        if changed:
            shown = ", ".join(f"{n}: {values.get(n)!r} -> {mine.get(n)!r}" for n in changed[:6])
            problems.append(f"{saved}: {kind} {handle} attributes differ: {shown}")
            differing += 1
    return differing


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
    # Attributes as read, before an audit mends anything.
    attributes_before, attributes_after = attributes(before), attributes(after)
    new = audit_codes(after) - audit_codes(before)
    for kind, code in sorted(new):
        problems.append(f"{saved}: audit {kind} {code} the original did not need")
    listed, version = records(original)
    written_list, _ = records(saved)
    written = keyed(written_list)
    # A record saved under a new handle (its own could not be one, or an earlier record held it)
    # is compared with the record it was, and links to it as links to what it was; a link to a
    # handle the file held twice may name either record. A link to nothing the file holds is no
    # link (written as 0, named on opening).
    moved = renumbered(listed, written)
    back = {new: old for old, new in moved.items()}
    held = {own_handle(k, g) for s, k, g in listed if s != "HEADER"} - {None}

    def as_read(groups):
        return [(c, "0" if link_code(c) and v not in held else v) for c, v in groups]

    def as_written(groups):
        return [(c, back.get(v, v) if handle_code(c) else v) for c, v in groups]

    moved_records = {old: written[("H", new)] for old, new in moved.items()}
    # An older file goes out as AutoCAD 2007: its records gain subclass markers and owners.
    upgraded = version < "AC1021"
    held_after = {own_handle(k, g) for s, k, g in written_list if s != "HEADER"} - {None}
    differing = compare_attributes(saved, attributes_before, attributes_after, moved, held,
                                   held_after, upgraded, problems)
    for section, kind, groups in listed:
        h = own_handle(kind, groups)
        key = (("HEADER", kind) if section == "HEADER"
               else ("CLASS", ([v for c, v in groups if c == 1] or [""])[0]) if kind == "CLASS"
               else ("H", h) if h is not None else None)
        if key is None:
            continue
        if key[0] == "HEADER" and (key[1] in CHANGING or key[1] == "$ACADVER"):
            continue
        # An R12 file holds no objects: those a later program added are left out, and named.
        if section == "OBJECTS" and version < "AC1012":
            continue
        groups = as_read(groups)
        other = written.get(key)
        if h in moved and (other is None or other[1] != kind):
            other = moved_records[h]
        if other is not None:
            other = (other[0], other[1], as_written(other[2]))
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
        ignored = {"ATTRIB": 330, "VERTEX": 330, "SEQEND": 330, "TABLE": 70}.get(kind)
        if ignored:
            mine = [g for g in mine if g[0] != ignored]
            theirs = [g for g in theirs if g[0] != ignored]
        if upgraded:
            mine = [g for g in mine if g[0] not in (100, 330)]
            theirs = [g for g in theirs if g[0] not in (100, 330)]
        lost = Counter(theirs) - Counter(mine)
        if not exact:
            entity = attributes_before.get(h, (None, None, None))[2] if h is not None else None
            lost = Counter({g: n for g, n in lost.items() if not at_default(entity, *g)})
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


def kept_as_read(path):
    """True colours beside their indices on entities, a layer and a viewport; the blocks of paper
    layouts in paper space; block flags another program set otherwise and a block on a layer of
    its own; SEQENDs with properties of their own; texts with carets standing alone and a tab as
    it is."""
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    doc.layers.new("TRUE", dxfattribs={"color": 173, "true_color": 0xA0522D})
    msp.add_line((0, 0), (10, 0), dxfattribs={"color": 18, "true_color": 0x102030})
    msp.add_circle((5, 5), 2, dxfattribs={"true_color": 0x405060})  # no index beside it
    msp.add_line((0, 2), (10, 2), dxfattribs={"color": 0, "true_color": 0x708090})
    hatch = msp.add_hatch(color=165, dxfattribs={"true_color": 0xFF8000})
    hatch.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)
    viewport = doc.layout("Layout1").add_viewport((100, 100), (200, 150), (0, 0), 100)
    viewport.dxf.color = 178
    viewport.dxf.true_color = 0x30A050
    sheet = doc.layouts.new("Sheet2")
    sheet.add_line((0, 0), (20, 20), dxfattribs={"true_color": 0x0000FF})
    for record in (doc.block_records.get("*Paper_Space"), sheet.block_record):
        record.block.dxf.paperspace = 1
        record.endblk.dxf.paperspace = 1
    block = doc.blocks.new("TAGGED")
    block.add_attdef("NAME", (0, 0))
    block.block.dxf.layer = "TRUE"
    block.endblk.dxf.layer = "TRUE"
    ref = msp.add_blockref("TAGGED", (30, 0))
    ref.add_attrib("NAME", "first", (30, 0))
    ref.seqend.dxf.color = 3
    for n, own in enumerate([{"color": 20}, {"linetype": "BYBLOCK"}, {"layer": "TRUE"},
                             {"color": 30, "true_color": 0x112233, "lineweight": 25}]):
        polyline = msp.add_polyline2d([(n, 10), (n + 1, 11), (n + 2, 10)])
        for name, value in own.items():
            polyline.seqend.dxf.set(name, value)
    msp.add_text("^x and ^y", dxfattribs={"insert": (0, 20)})
    msp.add_text("a\tb", dxfattribs={"insert": (0, 22)})
    msp.add_text("^ spelled", dxfattribs={"insert": (0, 24)})
    msp.add_mtext("caret ^x in " + "y" * 300 + " pieces ^z", dxfattribs={"insert": (0, 26)})
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue().replace("a^Ib", "a\tb")  # ezdxf spells a tab so
    # Flags as another program sets them (ezdxf writes what the blocks hold): the block of an
    # attribute definition flagged 0, model space 2.
    text = text.replace("  2\nTAGGED\n 70\n2\n", "  2\nTAGGED\n 70\n0\n", 1)
    text = text.replace("  2\n*Model_Space\n 70\n0\n", "  2\n*Model_Space\n 70\n2\n", 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def replace_handle(text, old, new):
    """Every group of a handle code naming old names new: the record's own and every link."""
    lines = text.split("\n")
    for i in range(0, len(lines) - 1, 2):
        try:
            code = int(lines[i])
        except ValueError:
            continue
        if handle_code(code) and lines[i + 1].strip() == old:
            lines[i + 1] = new
    return "\n".join(lines)


def odd_handles(path):
    """Lines of handles the host saves anew (17 digits, a group's member; one an object holds
    too), one spelled with leading zeros, all in a group and a draw order; links to nothing the
    file holds from an object, extended data, the header, a table and a section of bare groups;
    an object whose handle has 17 digits, linked from its dictionary."""
    doc = ezdxf.new("R2013", setup=True)
    msp = doc.modelspace()
    lines = [msp.add_line((i, 0), (i, 5)) for i in range(6)]
    doc.groups.new("MEMBERS").extend(lines[:4])
    msp.set_redraw_order({line.dxf.handle: lines[-1 - n].dxf.handle
                          for n, line in enumerate(lines)})
    holder = doc.rootdict.add_new_dict("ODD_LINKS")
    holder.add_xrecord("TO_NOTHING").reset([(1, "links to nothing"), (340, "FFFF0"),
                                            (360, "FFFF1")])
    odd = holder.add_xrecord("ODD_HANDLE")
    odd.reset([(1, "a handle of 17 digits"), (340, lines[4].dxf.handle)])
    lines[3].set_xdata("ACAD", [(1000, "to nothing"), (1005, "FFFF2")])
    handles = [line.dxf.handle for line in lines]
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue()
    text = replace_handle(text, handles[1], "1" + handles[1].zfill(16))
    text = replace_handle(text, handles[2], holder.dxf.handle)
    text = replace_handle(text, handles[3], handles[3].zfill(8))
    text = replace_handle(text, odd.dxf.handle, "2" + odd.dxf.handle.zfill(16))
    text = re.sub(r"\$CMATERIAL\n347\n[0-9A-F]+\n", "$CMATERIAL\n347\nFFFF3\n", text)
    text = re.sub(r"(  0\nTABLE\n  2\nLAYER\n  5\n[0-9A-F]+\n)",
                  r"\g<1>102\n{ACAD_XDICTIONARY\n360\nFFFF4\n102\n}\n", text, count=1)
    text = text.replace("  0\nSECTION\n  2\nOBJECTS\n",
                        "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 71\n1\n  0\nACDSRECORD\n"
                        " 90\n0\n  2\nAcDbDs::ID\n280\n10\n320\nFFFF5\n  0\nENDSEC\n"
                        "  0\nSECTION\n  2\nOBJECTS\n", 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


DRAWINGS = {"links": links, "outlines": outlines, "shapes": shapes, "kept_as_read": kept_as_read,
            "odd_handles": odd_handles}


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
