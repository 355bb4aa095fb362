// The README's pictures of the page: the Hollern clay fitted, at 1280 x 800
// and in a narrow window. Usage: node tests/screenshot.mjs OUT.png [NARROW.png]
import fs from 'node:fs';
import path from 'node:path';
import { root, startBrowser, startServer } from './serve.mjs';

const [out, narrow] = process.argv.slice(2);
const server = await startServer();
const browser = await startBrowser();
try {
  for (const [file, viewport] of [[out, { width: 1280, height: 800 }], [narrow, { width: 420, height: 800 }]]) {
    if (!file) continue;
    const page = await browser.newPage({ viewport });
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="1"]');
    await page.setInputFiles('#file', path.join(root, 'examples/hollern/HOLLERN.DAT'));
    await page.waitForFunction(() => document.getElementById('name').value === 'HOLLERN.DAT');
    await page.click('#fit');
    await page.waitForSelector('#figures img');
    await page.waitForFunction(() => [...document.querySelectorAll('#figures img')].every((i) => i.complete));
    await page.evaluate(() => window.scrollTo(0, 0));
    if (viewport.width < 600) await page.$eval('#result', (e) => e.scrollIntoView());
    fs.writeFileSync(file, await page.screenshot());
    await page.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
