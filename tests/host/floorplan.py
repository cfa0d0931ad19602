#!/usr/bin/python3
"""A floor plan as another CAD program writes it, with every common entity type, and the check
that a drawing saved from it still holds each of its entities with the same geometry.

    floorplan.py write PLAN.dxf
    floorplan.py check PLAN.dxf SAVED.dxf   (prints a JSON report)
"""
import json
import sys

import ezdxf


def write(path):
    doc = ezdxf.new("R2010", setup=True)  # its linetypes, text and dimension styles
    for name, color in (("WALLS", 7), ("DOORS", 3), ("FURNITURE", 5), ("NOTES", 2),
                        ("DIMS", 1), ("FLOOR", 8)):
        doc.layers.add(name, color=color)
    chair = doc.blocks.new("CHAIR", base_point=(0, 0))
    chair.add_lwpolyline([(-20, -20), (20, -20), (20, 20), (-20, 20)], close=True)
    chair.add_arc((0, 20), radius=20, start_angle=0, end_angle=180)
    chair.add_attdef("NAME", (0, -35), dxfattribs={"height": 6})

    msp = doc.modelspace()
    walls = {"layer": "WALLS", "linetype": "DASHED"}
    msp.add_line((0, 0), (1200, 0), dxfattribs=walls)
    msp.add_line((1200, 0), (1200, 800), dxfattribs=walls)
    msp.add_lwpolyline([(1200, 800), (0, 800), (0, 0)], dxfattribs=walls)
    msp.add_polyline2d([(600, 0), (600, 350), (640, 350, 0), (640, 0)],
                       dxfattribs={"layer": "WALLS"})
    msp.add_arc((600, 450), radius=90, start_angle=270, end_angle=360,
                dxfattribs={"layer": "DOORS"})
    msp.add_circle((300, 400), 25, dxfattribs={"layer": "WALLS"})
    msp.add_ellipse((900, 400), major_axis=(120, 0), ratio=0.5,
                    dxfattribs={"layer": "FURNITURE"})
    msp.add_spline([(100, 650), (250, 720), (400, 640), (550, 700)],
                   dxfattribs={"layer": "FURNITURE"})
    msp.add_open_spline([(700, 650), (800, 760), (900, 620), (1000, 700), (1100, 650)],
                        degree=3, dxfattribs={"layer": "FURNITURE"})
    hatch = msp.add_hatch(color=8, dxfattribs={"layer": "FLOOR"})
    hatch.paths.add_polyline_path([(650, 50), (1150, 50), (1150, 300), (650, 300)],
                                  is_closed=True)
    edges = hatch.paths.add_edge_path()
    edges.add_line((50, 50), (250, 50))
    edges.add_arc((250, 150), radius=100, start_angle=270, end_angle=450)
    edges.add_line((250, 250), (50, 250))
    edges.add_line((50, 250), (50, 50))
    dim = msp.add_linear_dim(base=(0, -60), p1=(0, 0), p2=(1200, 0), dimstyle="EZDXF",
                             dxfattribs={"layer": "DIMS"})
    dim.render()
    msp.add_text("Office 1", dxfattribs={"layer": "NOTES", "height": 20,
                                         "insert": (80, 420)})
    msp.add_mtext("Meeting\\Proom", dxfattribs={"layer": "NOTES", "char_height": 15,
                                                "insert": (700, 560)})
    for i, x in enumerate((800, 900, 1000)):
        ref = msp.add_blockref("CHAIR", (x, 480), dxfattribs={"layer": "FURNITURE"})
        ref.add_auto_attribs({"NAME": "C-%d" % (i + 1)})
    msp.add_point((1100, 750), dxfattribs={"layer": "NOTES"})
    msp.add_solid([(20, 760), (60, 760), (20, 790), (60, 790)], dxfattribs={"layer": "NOTES"})
    doc.saveas(path)


def rounded(value):
    if isinstance(value, float):
        return round(value, 6)
    if isinstance(value, (list, tuple)) or hasattr(value, "__iter__") and not isinstance(value, str):
        return [rounded(v) for v in value]
    return value


# What an entity is: its kind, layer and geometry. Kinds the host models are compared on their
# geometry; kinds it keeps as read on every attribute and their whole structure.
def fingerprint(e):
    kind = e.dxftype()
    shape = {"kind": kind, "layer": e.dxf.layer, "linetype": e.dxf.get("linetype", "BYLAYER")}
    if kind == "LINE":
        shape["points"] = rounded([e.dxf.start, e.dxf.end])
    elif kind == "CIRCLE":
        shape["points"] = rounded([e.dxf.center, e.dxf.radius])
    elif kind == "LWPOLYLINE":
        shape["points"] = rounded([list(p) for p in e.get_points()])
        shape["closed"] = e.closed
    elif kind == "TEXT":
        shape["points"] = rounded([e.dxf.insert, e.dxf.height, e.dxf.text])
    elif kind == "MTEXT":
        shape["points"] = rounded([e.dxf.insert, e.dxf.char_height, e.text])
    elif kind == "ATTDEF":
        shape["points"] = rounded([e.dxf.insert, e.dxf.height, e.dxf.tag])
    elif kind == "INSERT":
        shape["points"] = rounded([e.dxf.name, e.dxf.insert,
                                   sorted([a.dxf.tag, a.dxf.text] for a in e.attribs)])
    else:
        attribs = e.dxfattribs(drop={"handle", "owner"})
        shape["attribs"] = {k: rounded(v) for k, v in sorted(attribs.items())}
        if kind == "POLYLINE":
            shape["vertices"] = rounded([list(v.dxf.location) + [v.dxf.bulge]
                                         for v in e.vertices])
        elif kind == "SPLINE":
            shape["control"] = rounded([list(p) for p in e.control_points])
            shape["fit"] = rounded([list(p) for p in e.fit_points])
            shape["knots"] = rounded(list(e.knots))
        elif kind == "HATCH":
            paths = []
            for p in e.paths:
                if p.type == ezdxf.entities.BoundaryPathType.POLYLINE:
                    paths.append(rounded([list(v) for v in p.vertices]))
                else:
                    paths.append([[edge.type.name] + rounded([getattr(edge, n) for n in
                                  ("start", "end", "center", "radius", "start_angle",
                                   "end_angle") if hasattr(edge, n)]) for edge in p.edges])
            shape["paths"] = paths
    return json.dumps(shape, sort_keys=True, default=str)


def entities(doc):
    found = {}
    layouts = [("model", doc.modelspace())]
    layouts += [("block " + b.name, b) for b in doc.blocks
                if not b.name.lower().startswith("*model_space")
                and not b.name.lower().startswith("*paper_space")]
    for where, layout in layouts:
        for e in layout:
            found.setdefault(where + " " + fingerprint(e), []).append(e.dxf.handle)
    return found


def check(plan, saved):
    before = entities(ezdxf.readfile(plan))
    doc = ezdxf.readfile(saved)
    auditor = doc.audit()
    after = entities(doc)
    missing = [k for k, v in before.items() if len(after.get(k, [])) < len(v)]
    added = [k for k, v in after.items() if len(before.get(k, [])) < len(v)]
    kinds = sorted({json.loads(k[k.index("{"):])["kind"] for k in before})
    print(json.dumps({
        "errors": [str(e.message) for e in auditor.errors],
        "fixes": [str(e.message) for e in auditor.fixes],
        "missing": missing,
        "added": added,
        "kinds": kinds,
        "entities": sum(len(v) for v in before.values()),
    }))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        check(sys.argv[2], sys.argv[3])
