# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""The Python module as a PyQt application uses it: the meter inside PyQt
layouts and signals, the item model in PyQt's views, the fleet meter
against a loopback server, and the free functions' conversions."""

import gc
import os
import pathlib
import re
import time

import pytest


@pytest.mark.parametrize("fractions, text", [
    ([0.25, 0.75], "CPU:50.00%"),
    ([0.05, 0.10], "CPU: 7.50%"),
    ([1.0, 1.0], "CPU:100.00%"),
])
def test_total_text_reaches_a_python_callable(ky, machine, qtbot, fractions, text):
    m = machine(2)
    panel = ky.KyCpuInfoWnd()
    qtbot.addWidget(panel)
    got = []
    panel.totleCpuUsage.connect(lambda s: got.append(s))
    m.run(fractions)
    with qtbot.waitSignal(panel.totleCpuUsage, timeout=1000) as blocker:
        panel.showCpuUsage()
    assert blocker.args == [text]
    assert got == [text]


@pytest.mark.parametrize("cpus", [1, 3, 8])
def test_panel_in_a_pyqt_layout_has_a_cell_per_processor(ky, qt, machine, qtbot, cpus):
    machine(cpus)
    host = qt.QWidget()
    qtbot.addWidget(host)
    layout = qt.QVBoxLayout(host)
    # The layout's widget, not Python, owns the panel from here on.
    layout.addWidget(ky.KyCpuInfoWnd())
    gc.collect()
    panel = layout.itemAt(0).widget()
    assert type(panel) is ky.KyCpuInfoWnd
    cells = panel.findChildren(ky.KyCpuInfoWidget)
    assert len(cells) == cpus
    assert all(type(c) is ky.KyCpuInfoWidget for c in cells)
    host.resize(300, 40)
    host.show()
    qtbot.waitExposed(host)
    with qtbot.waitSignal(panel.totleCpuUsage, timeout=1000):
        panel.showCpuUsage()


def test_stacked_cell_takes_a_python_list_of_shares(ky, qt, qtbot):
    cell = ky.KyCpuInfoWidget()
    qtbot.addWidget(cell)
    cell.resize(30, 21)
    cell.setStackedModes(True)
    # PyQt 6 scopes the modes in their enum, PyQt 5 has them at module level too.
    nice = getattr(ky.KyCpuMode, "KyCpuModeNice", None) or ky.KyCpuModeNice
    system = getattr(ky.KyCpuMode, "KyCpuModeSystem", None) or ky.KyCpuModeSystem
    pink = qt.QColor(255, 192, 203)
    cell.setModeColor(nice, pink)
    for _ in range(31):
        cell.addCpuModes(0.5, [0.2, 0.1, 0.2])
    picture = cell.grab().toImage()
    # user rows 16-19, nice 14-15, system 10-13
    assert picture.pixelColor(10, 15) == pink
    assert picture.pixelColor(10, 12) == cell.modeColor(system)
    assert cell.stackedModes()


def test_model_rows_and_roles_read_from_python(ky, qt, machine):
    m = machine(3)
    model = ky.KyCpuUsageModel()
    model.setRunning(False)
    Role = ky.KyCpuUsageModel.Role
    m.run([0.25, None, 0.5])  # processor 1 gains no ticks: offline
    model.refresh()
    assert isinstance(model, qt.QAbstractItemModel)
    assert model.rowCount() == 3
    assert model.total() == "CPU:37.50%"  # the mean over the processors that ran
    names = model.roleNames()
    assert names[int(Role.CpuRole)] == b"cpu"
    assert names[int(Role.OnlineRole)] == b"online"
    # Through a PyQt proxy, as a view reads it.
    proxy = qt.QSortFilterProxyModel()
    proxy.setSourceModel(model)
    rows = [{name: proxy.data(proxy.index(r, 0), role) for role, name in
             ((Role.CpuRole, "cpu"), (Role.BusyRole, "busy"), (Role.OnlineRole, "online"))}
            for r in range(proxy.rowCount())]
    assert [r["cpu"] for r in rows] == [0, 1, 2]
    assert [r["busy"] for r in rows] == pytest.approx([0.25, 0.0, 0.5])
    assert [r["online"] for r in rows] == [True, False, True]
    assert int(Role.CpuRole) == int(qt.Qt.ItemDataRole.UserRole) + 1


def test_fleet_widget_shows_the_servers_machines(ky, qt, qtbot, prometheus):
    from conftest import vector_body
    prometheus.answer = (200, vector_body({"b": [0.1, 0.2, -1, 0.6], "a": [0.25, 0.75]}))
    w = ky.KyFleetCpuWnd()
    qtbot.addWidget(w)
    w.setInterval(60000)
    w.resize(600, 200)
    w.show()
    with qtbot.waitSignal(w.answered, timeout=5000) as blocker:
        w.setSource(qt.QUrl(prometheus.url))
    assert blocker.args == [True]
    assert any(p.startswith("/api/v1/query?") for p in prometheus.paths)
    assert w.shownMachines() == ["a", "b"]
    assert w.machineFractions("a") == pytest.approx([0.25, 0.75])
    assert w.machineFractions("b") == pytest.approx([0.1, 0.2, -1, 0.6])
    assert w.machineTotal("b") == pytest.approx(30.0)
    assert "2 machines" in w.statusText()
    for label, cells in (("a", 2), ("b", 4)):
        row = w.findChild(qt.QWidget, label)
        assert row is not None
        assert len(row.findChildren(ky.KyCpuInfoWidget)) == cells
        assert "CPU:" in " ".join(l.text() for l in row.findChildren(qt.QLabel))


def test_fleet_source_feeds_python_lists_and_reports_failure(ky, qt, qtbot, prometheus):
    from conftest import matrix_body, vector_body
    prometheus.answer = (200, vector_body({"a": [0.25, 0.75]}))
    now = int(time.time())
    prometheus.range_answer = (200, matrix_body({"a": [[(now - 15, 0.5), (now, 0.25)],
                                                       [(now - 15, 1.0), (now, 0.75)]]}))
    source = ky.KyFleetSource()
    source.setInterval(15000)
    source.setHistoryLength(2)
    fed = []
    source.cellsFed.connect(lambda label, samples: fed.append((label, samples)))
    with qtbot.waitSignal(source.answered, timeout=5000) as blocker:
        source.setSource(qt.QUrl(prometheus.url))
    assert blocker.args == [True]
    qtbot.waitUntil(lambda: len(fed) > 0, timeout=5000)  # new rows' cells come in events of their own
    assert len(fed) == 1 and fed[0][0] == "a"
    # The row's past, oldest first, one list per processor.
    assert fed[0][1] == [pytest.approx([0.5, 0.25]), pytest.approx([1.0, 0.75])]
    assert source.totalText("a") == "CPU:50.00%"

    prometheus.answer = (500, {"status": "error", "error": "down"})
    with qtbot.waitSignal(source.answered, timeout=5000) as blocker:
        source.refresh()
    assert blocker.args == [False]
    assert not source.lastAnswerOk()
    assert not source.isReachable("a")


def test_fleet_rows_model_reads_rows_by_role_name(ky, qt, qtbot, prometheus):
    from conftest import vector_body
    prometheus.answer = (200, vector_body({"b": [0.1, 0.3], "a": [0.25, 0.75, -1]}))
    source = ky.KyFleetSource()
    source.setInterval(60000)
    rows = source.rows()
    assert type(rows) is ky.KyFleetRowsModel
    assert isinstance(rows, qt.QAbstractListModel)
    assert rows.rowCount() == 0
    counted = []
    rows.countChanged.connect(lambda: counted.append(rows.rowCount()))
    with qtbot.waitSignal(source.answered, timeout=5000) as blocker:
        source.setSource(qt.QUrl(prometheus.url))
    assert blocker.args == [True]
    assert counted and counted[-1] == 2
    role = {bytes(name).decode(): r for r, name in rows.roleNames().items()}
    assert int(ky.KyFleetRowsModel.Role.TotalRole) == role["total"]

    def row(label):
        index = rows.index(rows.rowOf(label), 0)
        return {name: rows.data(index, role[name])
                for name in ("label", "total", "busy", "reachable", "cells", "fractions")}
    a, b = row("a"), row("b")
    assert (a["label"], a["total"], a["cells"], a["reachable"]) == ("a", "CPU:50.00%", 3, True)
    assert a["busy"] == pytest.approx(0.5)
    assert a["fractions"] == pytest.approx([0.25, 0.75, -1])
    assert (b["label"], b["total"]) == ("b", "CPU:20.00%")
    assert rows.data(rows.index(0, 0), qt.Qt.ItemDataRole.DisplayRole) == "a"
    assert rows.rowOf("nobody") == -1
    # The source owns its model: Python's reference going leaves it alive.
    del rows
    gc.collect()
    assert source.rows().rowCount() == 2


def test_members_added_to_the_api_are_reachable(ky, qt, machine, qtbot):
    m = machine(2)
    model = ky.KyCpuUsageModel()
    model.setRunning(False)
    model.setHistoryLength(3)
    assert model.historyLength() == 3
    for busy in (0.25, 0.5, 0.75, 1.0):
        m.run([busy, 0.0])
        model.refresh()
    assert model.history(0) == pytest.approx([0.5, 0.75, 1.0])
    assert model.history(5) == []
    # Mode shares are kept from the refresh after the first question on.
    assert model.modesHistory(0) == []
    m.run([0.5, 0.0])
    model.refresh()
    assert model.modesHistory(0) == [pytest.approx([0.5, 0, 0, 0, 0, 0, 0])]
    panel = ky.KyCpuInfoWnd()
    qtbot.addWidget(panel)
    panel.setInterval(250)
    assert panel.interval() == 250
    fleet = ky.KyFleetCpuWnd()
    qtbot.addWidget(fleet)
    # The form properties, as Designer and QUiLoader set them.
    for name, value in (("selector", 'job="node"'), ("labelName", "nodename"),
                        ("interval", 5000), ("maxRows", 4)):
        assert fleet.setProperty(name, value)
        assert fleet.property(name) == value
    assert (fleet.selector(), fleet.labelName(), fleet.interval(), fleet.maxRows()) == \
        ('job="node"', "nodename", 5000, 4)


@pytest.mark.parametrize("as_type", [str, os.fsencode, pathlib.Path])
def test_system_roots_take_paths(ky, machine, as_type):
    m = machine(2)
    ky.KySetSystemRoots(as_type(str(m.proc)), as_type(str(m.sys)))
    assert ky.KyProcRoot() == str(m.proc)
    assert ky.KySysRoot() == str(m.sys)
    ky.KySetSystemRoots(None, "")
    assert (ky.KyProcRoot(), ky.KySysRoot()) == ("/proc", "/sys")


def test_system_roots_refuse_other_types(ky, machine):
    m = machine(1)
    with pytest.raises(TypeError):
        ky.KySetSystemRoots(m.proc, 42)
    with pytest.raises(TypeError):
        ky.KySetSystemRoots()
    assert ky.KyProcRoot() == str(m.proc)


@pytest.mark.parametrize("cpuinfo, name", [
    (b"processor\t: 0\nmodel name\t: Fixture CPU @ 2.00GHz\n", "Fixture CPU @ 2.00GHz"),
    (b"processor\t: 0\nmodel name\t: Caf\xc3\xa9 \xff 9\n", "Caf\u00e9 \ufffd 9"),
    (b"processor\t: 0\n", "Unknown"),
])
def test_model_name_is_text(ky, machine, cpuinfo, name):
    m = machine(1)
    m.write("proc/cpuinfo", cpuinfo)
    assert ky.KyCpuModelName() == name


def test_translator_without_a_catalogue(ky, qapp, tmp_path):
    assert ky.KyInstallTranslator(str(tmp_path)) is False
    assert ky.KyInstallTranslator() in (True, False)


SRC = pathlib.Path(__file__).resolve().parents[2] / "src"


def public_members(header, cls):
    """The names of the functions, signals and slots that the class in
    header declares public, as its documentation lists them."""
    text = (SRC / header).read_text()
    body = text[text.index(f"class KYCPUUSAGE_EXPORT {cls} "):]
    body = body[body.index("{") + 1:body.index("\n};")]
    names, public = set(), False
    for line in body.splitlines():
        code = line.split("//")[0].strip()
        access = re.match(r"(public|protected|private|Q_SIGNALS|signals)\b[^:]*:$", code)
        if access:
            public = access.group(1) in ("public", "Q_SIGNALS", "signals")
            continue
        call = re.match(r"(?:(?:explicit|virtual|static|Q_INVOKABLE)\s+)*[\w:<>,*& ]*?~?(\w+)\s*\(", code)
        if public and call and not code.startswith(("Q_PROPERTY", "Q_ENUM", "enum")) and call.group(1) != cls:
            names.add(call.group(1))
    return names


@pytest.mark.parametrize("header, cls", [
    ("meter/kycpuinfownd.h", "KyCpuInfoWnd"),
    ("meter/kycpuinfowidget.h", "KyCpuInfoWidget"),
    ("fleet/kyfleetcpuwnd.h", "KyFleetCpuWnd"),
    ("fleet/kyfleetsource.h", "KyFleetSource"),
    ("fleet/kyfleetrowsmodel.h", "KyFleetRowsModel"),
    ("models/kycpuusagemodel.h", "KyCpuUsageModel"),
])
def test_every_public_member_of_the_headers_is_bound(ky, header, cls):
    names = public_members(header, cls)
    assert len(names) > 4  # the header was read
    missing = sorted(n for n in names if not hasattr(getattr(ky, cls), n))
    assert missing == [], f"{cls} lacks {missing} in the Python module"
