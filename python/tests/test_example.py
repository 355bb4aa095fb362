"""examples/python/hollern.py, the README's example: it fits and plots, and
without matplotlib it says so and ends normally."""

import os
import subprocess
import sys

import pytest

from conftest import ROOT

SCRIPT = ROOT / "examples" / "python" / "hollern.py"


def run(args=(), first_on_path=None):
    path = [str(first_on_path)] if first_on_path else []
    if os.environ.get("PYTHONPATH"):
        path.append(os.environ["PYTHONPATH"])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path), MPLBACKEND="Agg")
    return subprocess.run([sys.executable, str(SCRIPT), *map(str, args)], env=env,
                          capture_output=True, text=True, timeout=120)


def test_without_matplotlib(tmp_path):
    hidden = tmp_path / "matplotlib"
    hidden.mkdir()
    (hidden / "__init__.py").write_text("raise ImportError('hidden for the test')\n")
    r = run(first_on_path=tmp_path)
    assert r.returncode == 0, r.stderr
    assert "kola.Fit(vg-mualem, k-of-h log: converged" in r.stdout
    assert "matplotlib is not installed" in r.stdout


def test_with_matplotlib(tmp_path):
    pytest.importorskip("matplotlib")
    figure = tmp_path / "hollern.png"
    r = run([figure])
    assert r.returncode == 0, r.stderr
    assert figure.read_bytes().startswith(b"\x89PNG")
