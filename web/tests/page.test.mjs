// The page in a browser: a paste fitted, its numbers and figures, its
// downloads, a batch, a bad paste, hostile ids, a narrow window.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { cells, kolafitCsv, root, startBrowser, startServer } from './serve.mjs';

const hollern = path.join(root, 'examples/hollern/HOLLERN.DAT');
const four = path.join(root, 'web/tests/fixtures/unsoda_four.csv');

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  const code = await server?.stop();
  assert.equal(code, 0, 'kolafit serve ends with 0 on Ctrl-C');
});

async function openPage(viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, context, errors };
}

async function downloaded(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return fs.readFileSync(await download.path(), 'utf8');
}

describe('one sample', () => {
  test('a pasted Hollern clay gives the numbers and figures of kolafit fit', async () => {
    const { page, context, errors } = await openPage();
    await page.fill('#data', fs.readFileSync(hollern, 'utf8'));
    await page.fill('#name', 'HOLLERN');
    await page.click('#fit');
    await page.waitForSelector('#result:not([hidden]) #estimates tbody tr');

    const [header, row] = kolafitCsv([hollern]).trimEnd().split('\n');
    const want = Object.fromEntries(cells(header).map((c, i) => [c, cells(row)[i]]));
    const shown = await page.$$eval('#estimates tbody tr', (rows) =>
      rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent)));
    // vg-mualem on K(h) data: theta_s, alpha, n, Ks fitted, l fixed.
    const fitted = ['theta_s', 'alpha_per_cm', 'n', 'Ks_cm_per_d'];
    const values = shown.map((r) => r[0]);
    for (const name of fitted) {
      assert.ok(values.includes(want[name]), name + ' ' + want[name] + ' in ' + values);
      const r = shown.find((x) => x[0] === want[name]);
      assert.deepEqual(r, [want[name], want[name + '_se'], want[name + '_lo95'], want[name + '_hi95']]);
    }
    const statistics = await page.$$eval('#statistics tbody tr', (rows) =>
      Object.fromEntries(rows.map((r) => [r.querySelector('th').textContent, r.querySelector('td').textContent])));
    assert.equal(statistics['R²'], want.r2);
    assert.equal(statistics['SSQ, retention'], want.ssq_theta);
    assert.equal(statistics['SSQ, K or D'], want.ssq_kd);
    assert.equal(statistics['SSQ, weighted, all'], want.ssq_weighted);

    // Both figures drawn, each with a text alternative and its points.
    const images = await page.$$eval('#figures img', (imgs) =>
      imgs.map((i) => ({ src: i.src, alt: i.alt, width: i.naturalWidth, shown: i.getBoundingClientRect().width })));
    assert.equal(images.length, 2);
    for (const image of images) {
      assert.match(image.src, /^blob:/);
      assert.ok(image.width > 100 && image.shown > 100, JSON.stringify(image));
      assert.match(image.alt, /sample HOLLERN: .* 25 observed points/);
    }
    assert.equal(await page.$$eval('#figures .points tbody tr', (r) => r.length), 50);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an uploaded file downloads the CSV kolafit fit writes, and the rest', async () => {
    const { page, context } = await openPage();
    await page.setInputFiles('#file', hollern);
    await page.waitForFunction(() => document.getElementById('name').value === 'HOLLERN.DAT');
    await page.click('#fit');
    await page.waitForSelector('#downloads button');
    const csv = await downloaded(page, () => page.click('#downloads button:text-is("CSV")'));
    assert.equal(csv, kolafitCsv([hollern]));
    const json = JSON.parse(await downloaded(page, () => page.click('#downloads button:text-is("JSON")')));
    assert.equal(json.format, 'kolafit-fit');
    assert.equal(json.samples[0].id, 'HOLLERN');
    const report = await downloaded(page, () => page.click('#downloads button:text-is("Report")'));
    assert.match(report, /HOLLERN/);
    const svg = await downloaded(page, () => page.click('#downloads button:text-is("Retention curve, SVG")'));
    assert.match(svg, /^<\?xml/);
    const [png] = await Promise.all([
      page.waitForEvent('download'),
      page.click('#downloads button:text-is("Conductivity, PNG")'),
    ]);
    assert.equal(png.suggestedFilename(), 'HOLLERN-conductivity.png');
    const bytes = fs.readFileSync(await png.path());
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);  // "PNG"
    await context.close();
  });

  test('a named model shows its own coefficients, as kolafit fit --model pdi writes them', async () => {
    const { page, context, errors } = await openPage();
    await page.selectOption('#model', 'pdi');
    // It makes its own starts: the coefficient controls are off, and say why.
    assert.match(await page.textContent('#named-note'), /Peters–Durner–Iden makes its own starts/);
    assert.ok(await page.isDisabled('#start-n'));
    assert.ok(await page.isDisabled('#state-theta_r'));
    await page.setInputFiles('#file', hollern);
    await page.waitForFunction(() => document.getElementById('name').value === 'HOLLERN.DAT');
    await page.click('#fit');
    await page.waitForSelector('#result:not([hidden]) #estimates tbody tr');

    const [header, row] = kolafitCsv([hollern], ['--model', 'pdi']).trimEnd().split('\n');
    const want = Object.fromEntries(cells(header).map((c, i) => [c, cells(row)[i]]));
    const shown = await page.$$eval('#estimates tbody tr', (rows) =>
      rows.map((r) => [r.querySelector('th').textContent, ...[...r.querySelectorAll('td')].map((td) => td.textContent)]));
    // PDI-Mualem's table, each row the CSV's four cells; no empty column.
    const columns = [['θr', 'theta_r'], ['θs', 'theta_s'], ['α (1/cm)', 'alpha_per_cm'], ['n', 'n'],
      ['l', 'l'], ['Ks (cm/d)', 'Ks_cm_per_d'], ['ω', 'omega']];
    const expected = columns.filter(([, c]) => want[c] !== '')
      .map(([label, c]) => [label, want[c], want[c + '_se'], want[c + '_lo95'], want[c + '_hi95']]);
    assert.ok(expected.length >= 5, JSON.stringify(want));
    assert.deepEqual(shown, expected);
    const statistics = await page.$$eval('#statistics tbody tr', (rows) =>
      Object.fromEntries(rows.map((r) => [r.querySelector('th').textContent, r.querySelector('td').textContent])));
    assert.equal(statistics['R²'], want.r2);
    assert.equal(await page.$$eval('#figures img', (imgs) => imgs.filter((i) => i.naturalWidth > 100).length), 2);
    // No classic report for it, and the page says so.
    assert.equal(await page.$$eval('#downloads button', (b) => b.filter((x) => x.textContent === 'Report').length), 0);
    assert.match(await page.textContent('#downloads'), /classic report is written for the six classic models only/);
    const csv = await downloaded(page, () => page.click('#downloads button:text-is("CSV")'));
    assert.equal(csv, kolafitCsv([hollern], ['--model', 'pdi']));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('units come from the header, or from the unit chosen for bare columns', async () => {
    const rows = [[1, 0.40], [10, 0.38], [100, 0.30], [1000, 0.20], [10000, 0.10]];
    const { page, context } = await openPage();
    const thetaS = async () => {
      await page.click('#fit');
      await page.waitForSelector('#result:not([hidden]) #estimates tbody tr');
      const value = await page.textContent('#estimates tbody tr:nth-child(2) td');
      await page.$eval('#result', (e) => { e.hidden = true; });
      return value;
    };
    await page.fill('#data', 'h_kPa,theta\n' + rows.map((r) => r.join(',')).join('\n'));
    const fromHeader = await thetaS();
    await page.fill('#data', rows.map((r) => r.join(' ')).join('\n'));
    await page.selectOption('#unit-h', 'kPa');
    const fromChoice = await thetaS();
    assert.equal(fromChoice, fromHeader);
    await page.selectOption('#unit-h', 'cm');
    assert.notEqual(await thetaS(), fromHeader);
    await context.close();
  });

  test('a bad paste shows its message next to the box', async () => {
    const cases = [
      { data: 'h,theta\n1,0.40\n10,0,38\n', want: /pasted data line 3: 3 cells where the header has 2/ },
      { data: 'h,theta\n1,0.40\n10,abc\n', want: /pasted data line 3, column 'theta': "abc" is not a number/ },
      { data: 'depth,colour\n1,red\n', want: /no known column in the header/ },
      { data: '   \n', want: /Paste data or upload a file first/ },
      { data: 'h,theta\n1,0.4\n', start: '0x10', want: /alpha, start value: "0x10" is not a number/ },
    ];
    const { page, context } = await openPage();
    for (const c of cases) {
      await page.fill('#data', c.data);
      await page.fill('#start-alpha', c.start || '');
      await page.click('#fit');
      await page.waitForSelector('#data-error:not([hidden])');
      const message = await page.textContent('#data-error');
      assert.match(message, c.want);
      assert.equal(await page.getAttribute('#data', 'aria-invalid'), 'true');
      // Beside the box: right below it, in the data fieldset.
      assert.equal(await page.$eval('#data-error', (e) => e.previousElementSibling.id), 'data');
    }
    await context.close();
  });
});

describe('many samples', () => {
  test('an uploaded UNSODA table fills a row per sample, each finished', async () => {
    const { page, context } = await openPage();
    await page.setInputFiles('#file', four);
    await page.waitForFunction(() => document.getElementById('data').value.startsWith('code,'));
    await page.click('#fit');
    await page.waitForFunction(() => /4 of 4 samples done\./.test(document.getElementById('progress').textContent));
    const rows = await page.$$eval('#batch-table tbody tr', (trs) =>
      trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    assert.deepEqual(rows.map((r) => r[0]), ['1010', '1011', '1012', '1013']);
    const want = kolafitCsv([four]).trimEnd().split('\n').slice(1).map(cells);
    for (const [i, r] of rows.entries()) {
      assert.equal(r[1], want[i][2]);  // outcome
      assert.equal(r[3], want[i][11]);  // theta_s
    }
    // A row opens its figures.
    await page.click('#batch-table tbody tr:nth-child(2)');
    await page.waitForFunction(() => document.getElementById('result-title').textContent === 'Result: 1011');
    assert.equal(await page.$$eval('#figures img', (i) => i.length), 1);
    const csv = await downloaded(page, () => page.click('#batch-downloads button'));
    assert.equal(csv, kolafitCsv([four]));
    await context.close();
  });

  test('the table of a named model shows its own coefficients', async () => {
    const { page, context } = await openPage();
    await page.selectOption('#model', 'kosugi-mualem');
    await page.setInputFiles('#file', four);
    await page.waitForFunction(() => document.getElementById('data').value.startsWith('code,'));
    await page.click('#fit');
    await page.waitForFunction(() => /4 of 4 samples done\./.test(document.getElementById('progress').textContent));
    const head = await page.$$eval('#batch-table thead th', (ths) => ths.map((th) => th.textContent));
    assert.deepEqual(head, ['Sample', 'Status', 'θr', 'θs', 'h_m (cm)', 'σ', 'Ks (cm/d)', 'R²', 'Diagnostics']);
    const rows = await page.$$eval('#batch-table tbody tr', (trs) =>
      trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    const [header, ...lines] = kolafitCsv([four], ['--model', 'kosugi-mualem']).trimEnd().split('\n');
    const at = (name) => cells(header).indexOf(name);
    for (const [i, line] of lines.entries()) {
      const want = cells(line);
      assert.deepEqual(rows[i].slice(0, 8), ['id', 'outcome', 'theta_r', 'theta_s', 'h_m_cm', 'sigma',
        'Ks_cm_per_d', 'r2'].map((c) => want[at(c)]));
    }
    await context.close();
  });

  test('a sample id holding markup is shown as text', async () => {
    const id = '<img src=x onerror="document.body.dataset.owned=1">';
    const data = 'code,h,theta\n' + ['1', '10', '100', '1000', '10000'].map((h, i) =>
      '"' + id.replace(/"/g, '""') + '",' + h + ',' + (0.4 - 0.05 * i).toFixed(2)).join('\n') +
      '\nb,1,0.4\nb,10,0.35\nb,100,0.3\nb,1000,0.2\nb,10000,0.1\n';
    const { page, context } = await openPage();
    await page.fill('#data', data);
    await page.click('#fit');
    await page.waitForFunction(() => /2 of 2 samples done\./.test(document.getElementById('progress').textContent));
    assert.equal(await page.textContent('#batch-table tbody tr:first-child td:first-child'), id);
    assert.equal(await page.$$eval('#batch img', (i) => i.length), 0);
    await page.click('#batch-table tbody tr:first-child');
    await page.waitForSelector('#result:not([hidden])');
    assert.equal(await page.textContent('#result-title'), 'Result: ' + id);
    assert.equal(await page.evaluate(() => document.body.dataset.owned), undefined);
    await context.close();
  });
});

describe('layout and keyboard', () => {
  test('a narrow window puts everything in one column; every control has a label', async () => {
    const { page, context } = await openPage({ width: 420, height: 800 });
    const columns = await page.$eval('main', (m) => getComputedStyle(m).gridTemplateColumns.split(' ').length);
    assert.equal(columns, 1);
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 420, 'no sideways scrolling: ' + width);
    const unlabelled = await page.$$eval('input, select, textarea, button', (controls) =>
      controls.filter((c) => !(c.labels && c.labels.length) && !c.getAttribute('aria-label') &&
        !(c.tagName === 'BUTTON' && c.textContent.trim())).map((c) => c.id || c.outerHTML));
    assert.deepEqual(unlabelled, []);
    // The keyboard reaches the Fit button, and Enter there fits.
    await page.fill('#data', fs.readFileSync(hollern, 'utf8'));
    await page.focus('#fit');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#result:not([hidden]) #figures img');
    await context.close();
  });
});
