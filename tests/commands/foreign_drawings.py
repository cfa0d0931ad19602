"""Drawings as other CAD programs make them, and the check that a saved copy kept them.

make FOLDER: writes the drawings (one per line of DRAWINGS) into FOLDER.
check ORIGINAL SAVED X Y: every entity, header variable, layout and object of ORIGINAL is in
SAVED with the same values, and SAVED holds one new block reference at X,Y in model space.
Prints one line per difference; exit code 1 when there is one.
"""
import math
import sys

import ezdxf
from ezdxf.math import Vec2, Vec3
from ezdxf.render import mleader

# Values a save may change: the next free handle, the extents (the new device widens them) and
# the time stamps.
CHANGING = {"$HANDSEED", "$EXTMIN", "$EXTMAX", "$TDUPDATE", "$TDUUPDATE", "$TDINDWG",
            "$ACADMAINTVER", "$DWGCODEPAGE", "$LASTSAVEDBY"}


def mirrored(path):
    """Mirrored content in millimetres: text, mtext, a door reference and a polyline."""
    doc = ezdxf.new("R2013", setup=True)
    doc.header["$INSUNITS"] = 4
    doc.header["$LTSCALE"] = 2.5
    doc.header["$DIMSCALE"] = 10.0
    doc.header["$PDMODE"] = 3
    door = doc.blocks.new("DOOR")
    door.add_line((0, 0), (900, 0))
    door.add_arc((0, 0), 900, 0, 90)
    msp = doc.modelspace()
    flip = (0, 0, -1)
    msp.add_blockref("DOOR", (-1000, 0), dxfattribs={"extrusion": flip})
    msp.add_text("MIRRORED", dxfattribs={"insert": (-2000, 500), "height": 100,
                                         "extrusion": flip})
    msp.add_text("BACKWARDS", dxfattribs={"insert": (0, 800), "height": 100,
                                          "text_generation_flag": 6, "oblique": 15})
    msp.add_mtext("MIRRORED MTEXT", dxfattribs={"insert": (3000, 500, 0), "char_height": 100,
                                                "extrusion": flip})
    msp.add_lwpolyline([(0, 0), (500, 0), (500, 300)], dxfattribs={"extrusion": flip})
    msp.add_point((100, 100))
    doc.saveas(path)


def properties(path):
    """An imperial plan: thickness, transparency, linetype scale, a 5x5 array, text flags."""
    doc = ezdxf.new("R2013", setup=True)
    doc.header["$INSUNITS"] = 1
    doc.header["$MEASUREMENT"] = 0
    seat = doc.blocks.new("SEAT")
    seat.add_circle((0, 0), 10)
    seat.add_attdef("ROW", (0, 0), dxfattribs={"height": 5})
    msp = doc.modelspace()
    wall = msp.add_line((0, 0), (100, 0), dxfattribs={"thickness": 96, "linetype": "DASHED",
                                                      "ltscale": 0.5})
    wall.transparency = 0.5
    pl = msp.add_lwpolyline([(0, 0), (50, 0), (50, 50)], dxfattribs={"linetype": "DASHED"})
    pl.dxf.flags = 128
    minsert = msp.add_blockref("SEAT", (200, 200))
    minsert.grid(size=(5, 5), spacing=(30, 40))
    mt = msp.add_mtext("FLOW", dxfattribs={"insert": (0, 300), "char_height": 8,
                                           "line_spacing_factor": 1.5,
                                           "line_spacing_style": 2,
                                           "flow_direction": 3})
    mt.set_bg_color(2, scale=1.5)
    msp.add_circle((400, 400), 20, dxfattribs={"thickness": 10})
    # A room name centred on its point, as plans name rooms.
    msp.add_text("ROOM 1", dxfattribs={"height": 50}).set_pos((300, 300), align="MIDDLE_CENTER")
    ref = msp.add_blockref("SEAT", (500, 0))
    ref.add_auto_attribs({"ROW": "A"})
    for attrib in ref.attribs:
        attrib.dxf.lock_position = 1
    doc.saveas(path)


def layouts(path):
    """Three named paper layouts, an external reference and a raster image."""
    doc = ezdxf.new("R2013", setup=True)
    doc.add_xref_def("base-plan.dxf", "BASE")
    msp = doc.modelspace()
    msp.add_blockref("BASE", (0, 0))
    msp.add_line((0, 0), (1000, 1000))
    image_def = doc.add_image_def(filename="scan.png", size_in_pixel=(640, 480))
    msp.add_image(image_def, insert=(0, 0), size_in_units=(640, 480))
    # A multileader, linked to its linetype and style.
    leader = msp.add_multileader_mtext("Standard")
    leader.set_content("NOTE")
    leader.add_leader_line(mleader.ConnectionSide.left, [Vec2(-100, -100)])
    leader.build(insert=Vec2(0, 0))
    for i, name in enumerate(("Ground floor", "First floor", "Roof")):
        layout = doc.layouts.new(name)
        layout.add_text(name, dxfattribs={"insert": (10, 10 + i), "height": 5})
        layout.add_line((0, 0), (100 + i, 50))
    doc.saveas(path)


def r12(path):
    """A plan of the oldest kind with a dimension and an arrow block in its style."""
    doc = ezdxf.new("R12", setup=True)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1000, 0))
    msp.add_arc((500, 0), 200, 0, 180)
    dim = msp.add_linear_dim(base=(0, 100), p1=(0, 0), p2=(1000, 0), dimstyle="EZDXF")
    dim.render()
    style = doc.dimstyles.get("EZDXF")
    style.dxf.dimblk = "ARCHTICK"
    msp.add_text("PLAN", dxfattribs={"insert": (0, -100), "height": 20})
    doc.header["$INSUNITS"] = 6
    doc.saveas(path)


def solids(path):
    """A 3D solid with its body in the ACDSDATA section, layer states in a dictionary of the
    layer table, a group of two lines and nothing to measure in the header."""
    doc = ezdxf.new("R2013", setup=True)
    msp = doc.modelspace()
    solid = msp.add_3dsolid(dxfattribs={"layer": "0"})
    solid.sab = b"ACIS BinaryFile" + bytes(range(256)) * 4
    states = doc.layers.head.new_extension_dict().dictionary.add_new_dict("ACAD_LAYERSTATES",
                                                                         hard_owned=True)
    states.add_xrecord("PLAN").reset([(1, "PLAN"), (91, 1), (8, "0")])
    cable = [msp.add_line((0, 0), (100, 0)), msp.add_line((100, 0), (100, 50))]
    doc.groups.new("CABLE").extend(cable)
    doc.header["$EXTMIN"] = (1e20, 1e20, 1e20)
    doc.header["$EXTMAX"] = (-1e20, -1e20, -1e20)
    doc.saveas(path)


def r12layouts(path):
    """An R12 plan with the LAYOUT objects of a later program, linked to a block record the
    file does not hold: objects an R12 drawing cannot hold."""
    doc = ezdxf.new("R12")
    doc.modelspace().add_line((0, 0), (500, 0))
    doc.saveas(path)
    with open(path, encoding="cp1252") as f:
        text = f.read()
    objects = ("  0\nSECTION\n  2\nOBJECTS\n"
               "  0\nDICTIONARY\n  5\nF000\n330\n0\n100\nAcDbDictionary\n"
               "  3\nACAD_LAYOUT\n350\nF001\n"
               "  0\nDICTIONARY\n  5\nF001\n330\nF000\n100\nAcDbDictionary\n"
               "  3\nModel\n350\nF002\n  3\nLayout1\n350\nF003\n")
    for handle, name in (("F002", "Model"), ("F003", "Layout1")):
        objects += (f"  0\nLAYOUT\n  5\n{handle}\n330\nF001\n100\nAcDbPlotSettings\n"
                    f"  1\n\n100\nAcDbLayout\n  1\n{name}\n 70\n1\n 71\n0\n330\nBAD0\n")
    objects += "  0\nENDSEC\n"
    at = text.rindex("  0\nEOF")
    with open(path, "w", encoding="cp1252") as f:
        f.write(text[:at] + objects + text[at:])


DRAWINGS = {"mirrored": mirrored, "properties": properties, "layouts": layouts, "r12": r12,
            "solids": solids, "r12layouts": r12layouts}


def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9)
    if isinstance(a, (tuple, list, Vec3)) and isinstance(b, (tuple, list, Vec3)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def entities(doc):
    """Every graphical entity by handle: model and paper space and every block."""
    out = {}
    for block in doc.blocks:
        for e in block:
            out[e.dxf.handle] = e
            for attrib in getattr(e, "attribs", []):
                out[attrib.dxf.handle] = attrib
    return out


def compare(kind, original, saved, problems, skip=()):
    for key, value in original.dxf.all_existing_dxf_attribs().items():
        if key in skip:
            continue
        if not saved.dxf.hasattr(key):
            problems.append(f"{kind} {original.dxf.handle}: {key} missing (was {value!r})")
        elif not same(value, saved.dxf.get(key)):
            problems.append(f"{kind} {original.dxf.handle}: {key} is {saved.dxf.get(key)!r}, "
                            f"was {value!r}")


def check(original_path, saved_path, x, y):
    original = ezdxf.readfile(original_path)
    saved = ezdxf.readfile(saved_path)
    problems = []
    # An old drawing comes back in a newer version: owners and links are new to it.
    old = original.dxfversion <= "AC1009"
    skip = ("owner",) if old else ()
    for name in original.header.varnames():
        # An old drawing has no identity of its own: a reader makes one up.
        if name in CHANGING or (old and name in ("$ACADVER", "$FINGERPRINTGUID",
                                                 "$VERSIONGUID")):
            continue
        if name not in saved.header:
            problems.append(f"header {name} missing")
        elif not same(original.header[name], saved.header[name]):
            problems.append(f"header {name} is {saved.header[name]!r}, "
                            f"was {original.header[name]!r}")
    kept = entities(saved)
    for handle, e in entities(original).items():
        other = kept.get(handle)
        if other is None or other.dxftype() != e.dxftype():
            problems.append(f"{e.dxftype()} {handle} missing")
            continue
        compare(e.dxftype(), e, other, problems, skip)
        if e.dxftype() == "MTEXT" and e.text != other.text:
            problems.append(f"MTEXT {handle}: text {other.text!r}, was {e.text!r}")
        if e.dxftype() == "LWPOLYLINE" and list(e.get_points()) != list(other.get_points()):
            problems.append(f"LWPOLYLINE {handle}: other points")
    if set(original.layouts.names()) != set(saved.layouts.names()):
        problems.append(f"layouts {sorted(saved.layouts.names())}, "
                        f"were {sorted(original.layouts.names())}")
    for name in original.layouts.names():
        if name in saved.layouts.names():
            before = sorted(e.dxf.handle for e in original.layouts.get(name))
            after = {e.dxf.handle for e in saved.layouts.get(name)}
            if any(h not in after for h in before):
                problems.append(f"layout {name!r} lost entities")
    if not old:
        for obj in original.objects:
            other = saved.entitydb.get(obj.dxf.handle)
            if other is None or other.dxftype() != obj.dxftype():
                problems.append(f"{obj.dxftype()} {obj.dxf.handle} missing")
            else:
                compare(obj.dxftype(), obj, other, problems)
    for dimstyle in original.dimstyles:
        other = saved.dimstyles.get(dimstyle.dxf.name)
        if other is None:
            problems.append(f"DIMSTYLE {dimstyle.dxf.name} missing")
        elif dimstyle.dxf.get("dimblk", "") != other.dxf.get("dimblk", ""):
            problems.append(f"DIMSTYLE {dimstyle.dxf.name}: dimblk {other.dxf.get('dimblk')!r}, "
                            f"was {dimstyle.dxf.get('dimblk')!r}")
    for dim in original.modelspace().query("DIMENSION"):
        other = saved.entitydb.get(dim.dxf.handle)
        if other is not None and not other.dxf.hasattr("defpoint2"):
            problems.append(f"DIMENSION {dim.dxf.handle} reads back without its points")
    new = [e for e in saved.modelspace().query("INSERT") if e.dxf.handle not in kept or
           e.dxf.handle not in entities(original)]
    if len(new) != 1:
        problems.append(f"{len(new)} new block references, expected the one device")
    elif not same(tuple(new[0].dxf.insert)[:2], (x, y)):
        problems.append(f"the device stands at {tuple(new[0].dxf.insert)}, placed at {x},{y}")
    for solid in original.modelspace().query("3DSOLID"):
        other = saved.entitydb.get(solid.dxf.handle)
        if other is None or other.sab != solid.sab:
            problems.append(f"3DSOLID {solid.dxf.handle} lost its body")
    if original.layers.head.has_extension_dict:
        before = original.layers.head.get_extension_dict().dictionary
        after = (saved.layers.head.get_extension_dict().dictionary
                 if saved.layers.head.has_extension_dict else {})
        if sorted(before.keys()) != sorted(after.keys()):
            problems.append(f"the layer table's dictionary holds {sorted(after.keys())}, "
                            f"held {sorted(before.keys())}")
    for name, group in original.groups:
        other = saved.groups.get(name) if name in saved.groups else None
        if other is None or [e.dxf.handle for e in other] != [e.dxf.handle for e in group]:
            problems.append(f"group {name} lost its entities")
    # Nothing the original did not need mended.
    try:
        original_fixes = {f.message for f in original.audit().fixes}
    except Exception:  # an original ezdxf cannot audit (objects R12 cannot hold)
        original_fixes = set()
    auditor = saved.audit()
    for error in auditor.errors:
        problems.append(f"audit: {error.message}")
    for fix in auditor.fixes:
        if fix.message not in original_fixes:
            problems.append(f"audit fix: {fix.message}")
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    if sys.argv[1] == "make":
        for name, make in DRAWINGS.items():
            make(f"{sys.argv[2]}/{name}.dxf")
        return 0
    return check(sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]))


if __name__ == "__main__":
    sys.exit(main())
