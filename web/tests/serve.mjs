// Starts kolafit serve on a free loopback port and Debian's chromium, for
// the page's tests. KOLAFIT names the program (default: the plain build's).
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const kolafit = process.env.KOLAFIT || path.join(root, 'build/test-plain/app/kolafit');

export async function startServer() {
  const child = spawn(kolafit, ['serve', '--port', '0', '--jobs', '2'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.setEncoding('utf8');
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error('kolafit serve ended: ' + code + ' ' + out)));
  });
  return {
    url,
    async stop() {
      child.kill('SIGINT');
      const [code] = await once(child, 'exit');
      return code;
    },
  };
}

export async function startBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// kolafit fit's summary CSV of `files`.
export function kolafitCsv(files, options = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kolafit-page-'));
  const csv = path.join(dir, 'fits.csv');
  const run = spawnSync(kolafit, ['fit', ...files, ...options, '--csv', csv], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error('kolafit fit: ' + run.stderr);
  const text = fs.readFileSync(csv, 'utf8');
  fs.rmSync(dir, { recursive: true });
  return text;
}

// The cells of one CSV line: quoted cells (a diagnostic's sentence) may
// hold commas and doubled quotes.
export function cells(line) {
  const out = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') { cell += '"'; ++i; }
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      out.push(cell);
      cell = '';
    } else {
      cell += c;
    }
  }
  out.push(cell);
  return out;
}
