"""Annotation label documents: fields, views, the document operations and their refusals."""

import math

import pytest

from conftest import overload_text, raises_text

import pyovix

_pyovix = pyovix._pyovix


def polygon(points):
    p = pyovix.Polygon2f()
    for x, y in points:
        p.outer.append(pyovix.Point2f(x, y))
    return p


def full_label():
    label = pyovix.Label()
    label.dataset_type = 7
    label.img_size = pyovix.OvSize2d(640.5, 480)
    label.name = "caf\u00e9 \u2603"
    label.score = 0.1
    region = pyovix.LabelRegion()
    region.polygon = polygon([(0, 0), (4.5, 0), (4.5, 3.25)])
    region.angle = -math.inf
    region.score = 0.75
    region.name = "bolt"
    key = pyovix.KeyPoint()
    key.name = "tip"
    key.point_feat.pt.x = 1.5
    key.point_feat.angle = 0.25
    key.point_feat.is_mod_180 = True
    key.ext_info["k"] = "v"
    region.key_points.append(key)
    region.ext_info["note"] = "a\nb"
    label.regions.append(region)
    label.masks.append(polygon([(1, 1), (2, 1), (2, 2)]))
    label.hardcases.append(polygon([(5, 5), (6, 5), (6, 6)]))
    label.origin_result = '{"boxes": []}'
    label.ext_info["x"] = "1"
    return label


def summary(label):
    rows = [label.dataset_type, label.img_size.width, label.img_size.height, label.name, label.score,
            label.origin_result, dict(label.ext_info), len(label.masks), len(label.hardcases)]
    for p in list(label.masks) + list(label.hardcases):
        rows.append([(q.x, q.y) for q in p.outer])
    for r in label.regions:
        rows += [[(q.x, q.y) for q in r.polygon.outer], r.angle, r.score, r.name, dict(r.ext_info)]
        for k in r.key_points:
            f = k.point_feat
            rows += [k.name, dict(k.ext_info), f.pt.x, f.pt.y, f.angle, f.magnitude, f.weight, f.score,
                     f.is_mod_180, f.pyr_level]
    return rows


def test_new_objects_and_float_storage():
    label = pyovix.Label()
    assert (label.dataset_type, label.img_size.width, label.img_size.height, label.name, label.score) == (0, 0, 0, "", 0)
    assert len(label.regions) == len(label.masks) == len(label.hardcases) == len(label.ext_info) == 0
    feat = pyovix.KeyPoint().point_feat
    assert (feat.magnitude, feat.weight, feat.score, feat.is_mod_180) == (-1.0, 1.0, 1.0, False)
    label.score = 0.1
    assert label.score == 0.10000000149011612
    raises_text(OverflowError, "in method 'Label_score_set', argument 2 of type 'float'", _pyovix.Label_score_set, label, 1e39)
    label.score = math.inf
    assert label.score == math.inf
    label.dataset_type = 7
    assert label.dataset_type == 7
    raises_text(OverflowError, "in method 'Label_dataset_type_set', argument 2 of type 'ovix::extend::Label::DataSetType'",
                _pyovix.Label_dataset_type_set, label, 2 ** 31)
    raises_text(TypeError, "in method 'Label_regions_set', argument 2 of type "
                "'std::vector< ovix::extend::LabelRegion,std::allocator< ovix::extend::LabelRegion > > *'",
                _pyovix.Label_regions_set, label, [])
    raises_text(TypeError, "invalid null reference in method 'Label_name_set', argument 2 of type 'std::string const &'",
                _pyovix.Label_name_set, label, None)
    regions = pyovix.OvLabelRegionVec()
    regions.append(pyovix.LabelRegion())
    regions.append(pyovix.LabelRegion())
    label.regions = regions
    regions[0].name = "changed later"
    assert len(label.regions) == 2 and label.regions[0].name == ""
    label.regions.append(pyovix.LabelRegion())
    assert len(label.regions) == 3


def test_documents_round_trip_field_by_field(tmp_path):
    label = full_label()
    text = label.serialize_to_string()
    assert isinstance(text, str)
    back = pyovix.Label()
    assert back.parse_from_data(text) is True
    assert summary(back) == summary(label)
    path = str(tmp_path / "doc.ovlabel")
    assert label.save_to_file(path) is True
    from_file = pyovix.Label()
    assert from_file.parse_from_file(path) is True
    assert summary(from_file) == summary(label)
    assert pyovix.Label().parse_from_file(str(tmp_path / "missing.ovlabel")) is False
    # Bytes that are not UTF-8 come back as lone surrogates, which cannot be passed back.
    raw = pyovix.Label().serialize_to_string().encode().replace(b"name 0:", b"name 2:\xff\xfe")
    (tmp_path / "raw.ovlabel").write_bytes(raw)
    odd = pyovix.Label()
    assert odd.parse_from_file(str(tmp_path / "raw.ovlabel")) is True
    assert odd.name == "\udcff\udcfe"
    odd_text = odd.serialize_to_string()
    assert "\udcff" in odd_text
    prototypes = ["ovix::extend::Label::parse_from_data(char const *,size_t)",
                  "ovix::extend::Label::parse_from_data(std::string const &)"]
    raises_text(TypeError, overload_text("Label_parse_from_data", prototypes), back.parse_from_data, text.encode())
    raises_text(TypeError, overload_text("Label_parse_from_data", prototypes), back.parse_from_data, odd_text)


@pytest.mark.parametrize("value", [3.4028234663852886e38, -3.4028234663852886e38, 1.401298464324817e-45, math.inf])
def test_the_float_range_ends_round_trip(value):
    label = pyovix.Label()
    label.score = value
    region = pyovix.LabelRegion()
    region.angle = value
    label.regions.append(region)
    back = pyovix.Label()
    assert back.parse_from_data(label.serialize_to_string()) is True
    assert (back.score, back.regions[0].angle) == (value, value)


def test_malformed_documents_are_refused_and_change_nothing():
    label = full_label()
    text = label.serialize_to_string()
    before = summary(label)
    for bad in ["", "garbage", text[:-3], text.replace("regions 1", "regions 99999999999"), text + "x"]:
        assert label.parse_from_data(bad) is False
        assert summary(label) == before


def test_pointer_form_reads_only_the_bytes_given():
    label = pyovix.Label()
    text = full_label().serialize_to_string()
    n = len(text.encode())
    assert label.parse_from_data(text, n) is True
    assert label.parse_from_data(text, n - 3) is False
    assert label.parse_from_data("abc", 2) is False
    with pytest.raises(ValueError, match="exceeds"):
        label.parse_from_data("abc", 4)
    with pytest.raises(ValueError, match="exceeds"):
        label.parse_from_data(None, 1)
    assert label.parse_from_data(None, 0) is False
    with pytest.raises(TypeError, match="Wrong number or type"):
        label.parse_from_data("abc", -1)
