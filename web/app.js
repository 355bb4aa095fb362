// The page of kolafit serve. Every number shown is a text the server took
// from kolafit's own writers; this script never formats one. Texts from
// the data (sample ids, messages) reach the page only as textContent.
'use strict';

const $ = (id) => document.getElementById(id);

const kCoefficientNames = {
  theta_r: 'θr', theta_s: 'θs', alpha: 'α (1/cm)', n: 'n', m: 'm', l: 'l', Ks: 'Ks (cm/d)',
  h_m: 'h_m (cm)', sigma: 'σ', w2: 'w2', alpha2: 'α2 (1/cm)', n2: 'n2', h_r: 'h_r (cm)',
  h_max: 'h_max (cm)', omega: 'ω',
};
// The summary CSV's column of each coefficient key.
const kColumnOf = {
  theta_r: 'theta_r', theta_s: 'theta_s', alpha: 'alpha_per_cm', n: 'n', m: 'm', l: 'l',
  Ks: 'Ks_cm_per_d',
};
const kStatistics = [
  ['r2', 'R²'], ['ssq_theta', 'SSQ, retention'], ['ssq_kd', 'SSQ, K or D'],
  ['ssq_weighted', 'SSQ, weighted, all'], ['rmse_theta', 'RMSE, retention'],
  ['rmse_kd', 'RMSE, K or D'], ['nit', 'Iterations'], ['n_theta', 'Retention points'],
  ['n_kd', 'K or D points'],
];
const kKindTitle = {
  retention: 'Retention curve', conductivity: 'Conductivity', diffusivity: 'Diffusivity',
};

let coefficientKeys = [];
let models = {};      // /api/version's models by name
let current = null;   // {request, result, text} of the result shown
let urls = [];        // blob URLs of the figures shown, revoked on the next
let batchTimer = null;
let uploaded = null;  // the name of the file last uploaded

function element(tag, text, attributes) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = text;
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  return e;
}

function clear(node) {
  while (node.firstChild) node.removeChild(node.firstChild);
}

// A unit: the first choice leaves it to the header (h_kPa, theta_percent),
// kolafit's base unit where the header names none.
function fillUnits(select, values) {
  clear(select);
  select.appendChild(element('option', values[0] + ', or as the header says', { value: '' }));
  for (const v of values) select.appendChild(element('option', v, { value: v }));
}

function showError(message) {
  const slot = $('data-error');
  slot.textContent = message;
  slot.hidden = false;
  $('data').setAttribute('aria-invalid', 'true');
}

function clearError() {
  $('data-error').hidden = true;
  $('data-error').textContent = '';
  $('data').removeAttribute('aria-invalid');
}

function coefficientRows() {
  const body = document.querySelector('#coefficients tbody');
  clear(body);
  for (const key of coefficientKeys) {
    const tr = element('tr');
    tr.appendChild(element('th', kCoefficientNames[key] || key, { scope: 'row' }));
    const label = kCoefficientNames[key] || key;
    const state = element('select', null, { id: 'state-' + key, 'aria-label': label + ': taken as' });
    for (const [v, t] of [['default', 'as usual'], ['free', 'fitted'], ['fixed', 'fixed']]) {
      state.appendChild(element('option', t, { value: v }));
    }
    const value = element('input', null, {
      id: 'value-' + key, type: 'text', inputmode: 'decimal', 'aria-label': label + ': fixed value',
    });
    const start = element('input', null, {
      id: 'start-' + key, type: 'text', inputmode: 'decimal', 'aria-label': label + ': start value',
    });
    for (const control of [state, value, start]) {
      const td = element('td');
      td.appendChild(control);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
}

// A named model makes its own starts: the coefficient controls apply to the
// classic six alone (kolafit refuses --fix, --free and --start for it).
function modelChanged() {
  const m = models[$('model').value];
  const named = Boolean(m && m.named);
  for (const key of coefficientKeys) {
    for (const id of ['state-', 'value-', 'start-']) $(id + key).disabled = named;
  }
  const note = $('named-note');
  note.textContent = named
    ? m.title + ' makes its own starts and chooses which coefficients it fits; ' +
      'fixed values and typed starts apply to the six classic models.'
    : '';
  note.hidden = !named;
}

// The summary CSV's coefficient columns of a model, [[column, label]]: a
// named model's own, in its table's order; the classic seven otherwise.
function coefficientColumns(name) {
  const m = models[name];
  if (m && m.named) return m.columns.map((c) => [c.column, kCoefficientNames[c.key] || c.key, c.key]);
  return coefficientKeys.map((key) => [kColumnOf[key], kCoefficientNames[key] || key, key]);
}

function numberOf(text, what) {
  const t = text.trim();
  if (t === '') return null;
  // Decimal numbers only, as kolafit reads them (no 0x10, no Infinity).
  const v = Number(t);
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) || !Number.isFinite(v)) {
    throw new Error(what + ': "' + t + '" is not a number');
  }
  return v;
}

function request() {
  const coefficients = {};
  const model = models[$('model').value];
  for (const key of model && model.named ? [] : coefficientKeys) {
    const state = $('state-' + key).value;
    const value = numberOf($('value-' + key).value, key + ', fixed value');
    const start = numberOf($('start-' + key).value, key + ', start value');
    if (state === 'default' && value === null && start === null) continue;
    const c = { state };
    if (value !== null) c.value = value;
    if (start !== null) c.start = start;
    coefficients[key] = c;
  }
  const w1 = numberOf($('w1').value, 'W1');
  const body = {
    data: $('data').value,
    format: $('format').value,
    model: $('model').value,
    only: $('only').value,
    linear: $('linear').checked,
    multistart: $('multistart').checked,
    kd: $('kd').value,
    units: { h: $('unit-h').value, theta: $('unit-theta').value, K: $('unit-k').value, D: $('unit-d').value },
    coefficients,
  };
  if (w1 !== null) body.W1 = w1;
  // An uploaded file names the sample as kolafit fit names it: by its stem.
  if (uploaded !== null && $('name').value === uploaded) {
    body.file = uploaded;
  } else {
    body.name = $('name').value;
  }
  return body;
}

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  let json = null;
  try { json = JSON.parse(text); } catch (e) { json = { error: text || response.statusText }; }
  return { status: response.status, json, text };
}

// kolafit's JSON document as it wrote it: the answer's last member.
function kolafitJson(text) {
  const at = text.lastIndexOf(',"json":');
  return at < 0 ? '' : text.slice(at + 8, text.length - 1) + '\n';
}

function column(result, name) {
  const i = result.summary.columns.indexOf(name);
  return i < 0 ? '' : result.summary.cells[i];
}

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = element('a', null, { href: url, download: name });
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function fileStem(id) {
  const safe = id.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\./, '_').slice(0, 100);
  return safe === '' ? '_' : safe;
}

function base64Bytes(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

async function downloadPng(kind) {
  const stem = fileStem(current.result.id);
  let figures = current.pngs;
  if (!figures) {
    let answer;
    if (current.batch) {
      const r = await fetch('/api/batch/' + current.batch.job + '/samples/' + current.batch.index + '?png=1');
      answer = { status: r.status, json: await r.json() };
    } else {
      answer = await post('/api/fit', Object.assign({}, current.request, { figures: ['png'] }));
    }
    if (answer.status !== 200) return showError(answer.json.error);
    figures = current.pngs = answer.json.figures;
  }
  const f = figures.find((x) => x.kind === kind);
  if (f && f.png) download(stem + '-' + kind + '.png', new Blob([base64Bytes(f.png)], { type: 'image/png' }));
}

function downloadButtons(result, text) {
  const box = $('downloads');
  clear(box);
  const stem = fileStem(result.id);
  const add = (label, action) => {
    const b = element('button', label, { type: 'button', class: 'plain' });
    b.addEventListener('click', action);
    box.appendChild(b);
  };
  add('CSV', () => download(stem + '.csv', new Blob([result.csv], { type: 'text/csv' })));
  add('JSON', () => download(stem + '.json', new Blob([kolafitJson(text)], { type: 'application/json' })));
  if (result.report) {
    add('Report', () => download(stem + '.out', new Blob([result.report], { type: 'text/plain' })));
  } else if ((models[column(result, 'model')] || {}).named) {
    box.appendChild(element('span', 'No report: the classic report is written for the six classic models only.', { class: 'note' }));
  }
  for (const f of result.figures) {
    const title = kKindTitle[f.kind] || f.kind;
    if (f.svg) {
      add(title + ', SVG', () => download(stem + '-' + f.kind + '.svg', new Blob([f.svg], { type: 'image/svg+xml' })));
    }
    add(title + ', PNG', () => downloadPng(f.kind));
  }
}

function pointsTable(observed, caption) {
  const wrap = element('div', null, { class: 'points' });
  const table = element('table');
  table.appendChild(element('caption', caption));
  const head = element('tr');
  for (const c of observed.columns) head.appendChild(element('th', c, { scope: 'col' }));
  table.appendChild(element('thead')).appendChild(head);
  const body = element('tbody');
  for (const row of observed.rows) {
    const tr = element('tr');
    for (const cell of row) tr.appendChild(element('td', cell));
    body.appendChild(tr);
  }
  table.appendChild(body);
  wrap.appendChild(table);
  return wrap;
}

function diagnosticsOf(sample) {
  const out = [];
  if (!sample) return out;
  for (const d of sample.diagnostics || []) out.push(typeof d === 'string' ? d : d.text);
  for (const w of sample.warnings || []) out.push(typeof w === 'string' ? w : w.text);
  return out;
}

function showResult(result, text, request, batch) {
  current = { result, text, request, batch, pngs: null };
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  $('result').hidden = false;
  $('result-title').textContent = 'Result: ' + result.id;
  const converged = column(result, 'converged');
  let outcome = result.outcome === 'fitted'
    ? (converged === 'true' ? 'Fitted; converged in ' + column(result, 'nit') + ' iterations.'
      : 'Fitted; stopped at MAXIT without converging.')
    : result.outcome + ': ' + result.reason;
  $('outcome').textContent = outcome + ' Model: ' + column(result, 'model') + '.';

  const estimates = document.querySelector('#estimates tbody');
  clear(estimates);
  const sample = result.json && result.json.samples ? result.json.samples[0] : null;
  const model = column(result, 'model');
  const named = Boolean((models[model] || {}).named);
  for (const [name, label, key] of coefficientColumns(model)) {
    const value = column(result, name);
    if (value === '') continue;
    const free = named || !(sample && sample.coefficients && sample.coefficients[key])
      ? true : sample.coefficients[key].free;
    // m of vg-mualem and vg-burdine follows from n; of Brooks and Corey it is 1.
    const note = free ? '' : key === 'm' && !model.startsWith('vg-free')
      ? (model.startsWith('bc-') ? ' (is 1)' : ' (from n)') : ' (fixed)';
    const tr = element('tr');
    tr.appendChild(element('th', label + note, { scope: 'row' }));
    for (const suffix of ['', '_se', '_lo95', '_hi95']) tr.appendChild(element('td', column(result, name + suffix)));
    estimates.appendChild(tr);
  }
  const statistics = document.querySelector('#statistics tbody');
  clear(statistics);
  for (const [name, label] of kStatistics) {
    const value = column(result, name);
    if (value === '') continue;
    const tr = element('tr');
    tr.appendChild(element('th', label, { scope: 'row' }));
    tr.appendChild(element('td', value));
    statistics.appendChild(tr);
  }
  const list = $('diagnostics');
  clear(list);
  const notes = diagnosticsOf(sample);
  if (notes.length === 0) list.appendChild(element('li', 'None.'));
  for (const note of notes) list.appendChild(element('li', note));

  const figures = $('figures');
  clear(figures);
  for (const f of result.figures) {
    const box = element('div', null, { class: 'figure' });
    const figure = element('figure');
    const title = kKindTitle[f.kind] || f.kind;
    const observed = f.kind === 'retention' ? result.observed.retention : result.observed.kd;
    if (f.svg) {
      const url = URL.createObjectURL(new Blob([f.svg], { type: 'image/svg+xml' }));
      urls.push(url);
      const what = f.kind === 'retention'
        ? 'water content θ against pressure head h on a log scale'
        : (observed.columns[1] || '') + ' against ' + (observed.columns[0] || '');
      figure.appendChild(element('img', null, {
        src: url,
        alt: title + ' of sample ' + result.id + ': ' + what + ', ' + observed.rows.length +
          ' observed points and the fitted curve' + (named ? '' : ', residuals in the panel below') +
          '; the points are listed beside.',
      }));
    } else if (f.error) {
      figure.appendChild(element('p', f.error, { class: 'error' }));
    }
    // A named model's figures are drawn as kolafit draws a --model list's.
    figure.appendChild(element('figcaption', named ? title : title + ' and residuals'));
    box.appendChild(figure);
    box.appendChild(pointsTable(observed, 'Observed points, ' + title.toLowerCase()));
    figures.appendChild(box);
  }
  downloadButtons(result, text);
}

function busy(on, text) {
  $('fit').disabled = on;
  $('busy').textContent = text || '';
}

async function fit(event) {
  event.preventDefault();
  clearError();
  let body;
  try { body = request(); } catch (e) { return showError(e.message); }
  if (body.data.trim() === '') return showError('Paste data or upload a file first.');
  busy(true, 'Fitting…');
  try {
    const answer = await post('/api/fit', body);
    if (answer.status === 200) {
      $('batch').hidden = true;
      showResult(answer.json, answer.text, body, null);
      busy(false, 'Done.');
    } else if (answer.status === 422 && answer.json.where === 'samples') {
      await runBatch(body);
    } else {
      showError(answer.json.error || ('error ' + answer.status));
      busy(false, '');
    }
  } catch (e) {
    showError('The server did not answer: ' + e.message);
    busy(false, '');
  }
}

// The batch table's columns under a model: its own coefficients, l left out.
function batchColumns(name) {
  const own = coefficientColumns(name).filter(([column]) => column !== 'l');
  return [['id', 'Sample'], ['outcome', 'Status'], ...own.map(([c, label]) => [c, label]), ['r2', 'R²']];
}

async function runBatch(body) {
  if (batchTimer) clearTimeout(batchTimer);
  const answer = await post('/api/batch', body);
  if (answer.status !== 202) {
    showError(answer.json.error || ('error ' + answer.status));
    busy(false, '');
    return;
  }
  const id = answer.json.id;
  const shownColumns = batchColumns(body.model);
  $('batch').hidden = false;
  $('result').hidden = true;
  const head = document.querySelector('#batch-table thead');
  clear(head);
  const tr = element('tr');
  for (const [, label] of shownColumns) tr.appendChild(element('th', label, { scope: 'col' }));
  tr.appendChild(element('th', 'Diagnostics', { scope: 'col' }));
  head.appendChild(tr);
  const rows = document.querySelector('#batch-table tbody');
  clear(rows);
  const shown = [];
  for (let i = 0; i < answer.json.total; ++i) {
    const row = element('tr', null, { tabindex: '0', 'data-index': String(i), 'aria-selected': 'false' });
    row.appendChild(element('td', '…'));
    row.appendChild(element('td', 'waiting'));
    rows.appendChild(row);
    shown.push(row);
  }
  const downloads = $('batch-downloads');
  clear(downloads);
  const csv = element('button', 'CSV of all samples', { type: 'button', class: 'plain' });
  csv.addEventListener('click', async () => {
    const r = await fetch('/api/batch/' + id + '/csv');
    download('samples.csv', new Blob([await r.text()], { type: 'text/csv' }));
  });
  downloads.appendChild(csv);
  let open = 0;  // the first row not filled: the rows before it are not asked again
  const poll = async () => {
    let status;
    try {
      const r = await fetch('/api/batch/' + id + '?from=' + open);
      status = await r.json();
      if (r.status !== 200) throw new Error(status.error);
    } catch (e) {
      $('progress').textContent = 'The server did not answer: ' + e.message;
      busy(false, '');
      return;
    }
    for (const row of status.rows) fillRow(shown[row.index], row, status.columns, id, shownColumns);
    while (open < shown.length && shown[open].dataset.filled) ++open;
    $('progress').textContent = status.done + ' of ' + status.total + ' samples done' +
      (status.state === 'done' ? '.' : status.state === 'stopped' ? '; the server stopped.' : '…');
    if (status.state === 'done' || status.state === 'stopped') {
      busy(false, 'Done.');
    } else {
      batchTimer = setTimeout(poll, 250);
    }
  };
  busy(true, 'Fitting ' + answer.json.total + ' samples…');
  poll();
}

function fillRow(tr, row, columns, job, shownColumns) {
  if (tr.dataset.filled) return;
  tr.dataset.filled = '1';
  clear(tr);
  for (const [name] of shownColumns) {
    const i = columns.indexOf(name);
    const td = element('td', i < 0 ? '' : row.cells[i]);
    if (name === 'outcome') td.className = 'state-' + row.outcome;
    tr.appendChild(td);
  }
  const notes = diagnosticsOf(row);
  if (row.reason) notes.unshift(row.reason);
  tr.appendChild(element('td', notes.join('; ')));
  tr.setAttribute('aria-label', 'sample ' + row.id + ', ' + row.outcome + '; show its figures');
  const open = async () => {
    for (const other of tr.parentNode.children) other.setAttribute('aria-selected', 'false');
    tr.setAttribute('aria-selected', 'true');
    const r = await fetch('/api/batch/' + job + '/samples/' + row.index);
    const text = await r.text();
    if (r.status !== 200) return showError(JSON.parse(text).error);
    showResult(JSON.parse(text), text, null, { job, index: row.index });
    $('result').scrollIntoView({ block: 'start' });
  };
  tr.addEventListener('click', open);
  tr.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); open(); }
  });
}

async function upload() {
  const file = $('file').files[0];
  if (!file) return;
  clearError();
  $('data').value = await file.text();
  $('name').value = file.name;
  uploaded = file.name;
}

async function start() {
  const r = await fetch('/api/version');
  const version = await r.json();
  const model = $('model');
  for (const m of version.models) {
    models[m.name] = m;
    model.appendChild(element('option', m.title + ' (' + m.name + ')', { value: m.name }));
  }
  model.value = 'vg-mualem';
  fillUnits($('unit-h'), version.units.h);
  fillUnits($('unit-theta'), version.units.theta);
  fillUnits($('unit-k'), version.units.K);
  fillUnits($('unit-d'), version.units.D);
  coefficientKeys = version.coefficients;
  coefficientRows();
  model.addEventListener('change', modelChanged);
  modelChanged();
  $('fit-form').addEventListener('submit', fit);
  $('file').addEventListener('change', upload);
  $('data').addEventListener('input', clearError);
  document.body.dataset.ready = '1';
}

start();
