"""Analyses run in parallel in Python threads: the GIL is released around
the analysis, and the results are those of the serial runs."""

import threading

import pytest

import kola
from kola import _kola
from conftest import HOLLERN_SETTINGS, ROOT


def in_threads(count, work):
    results, errors = [None] * count, []

    def run(i):
        try:
            results[i] = work(i)
        except BaseException as e:  # reported below, not lost in the thread
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    return results


def test_analyses_are_inside_at_once(monkeypatch, hollern):
    """Each analysis waits, without the GIL, until four are inside together.
    Had it kept the GIL, the first would wait alone and time out."""
    d = hollern
    rendezvous = _kola.Rendezvous(4, 60.0)
    fit = _kola.fit
    monkeypatch.setattr(_kola, "fit", lambda *a, **k: fit(*a, rendezvous=rendezvous, **k))
    fits = in_threads(4, lambda i: kola.fit(d["h"], d["theta"], kd_x=d["kd_x"],
                                            kd_y=d["kd_y"], **HOLLERN_SETTINGS))
    assert not rendezvous.timed_out
    assert rendezvous.max_inside == 4
    monkeypatch.undo()
    serial = kola.fit(d["h"], d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"], **HOLLERN_SETTINGS)
    assert all(f.params == serial.params and f.report() == serial.report() for f in fits)


def problems():
    soils = ROOT / "examples" / "soils"
    cases = []
    for path, kd in [("hollern/HOLLERN.DAT", "k-of-h"), ("seelow/SEELOW.DAT", "k-of-h"),
                     ("rosdorf/ROSDORF.DAT", "k-of-theta"),
                     ("hoffmeister/HOFFM.DAT", "d-of-theta"), ("hamar/HAMAR.DAT", "k-of-h")]:
        d = kola.read_datafile(soils / path)
        for model in kola.MODELS:
            for log in (True, False):
                cases.append(dict(h=d["h"], theta=d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"],
                                  kd=kd, model=model, log=log))
    return cases


def test_many_analyses_in_threads_equal_the_serial_ones():
    cases = problems()
    serial = [kola.fit(**c) for c in cases]
    threads = 8
    parts = in_threads(threads, lambda t: [kola.fit(**c) for c in cases[t::threads]])
    for t, part in enumerate(parts):
        for want, got in zip(serial[t::threads], part):
            assert got.outcome == want.outcome
            assert got.to_dict() == want.to_dict()
            assert got.report() == want.report()
