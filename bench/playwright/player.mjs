// The player benchmark's 20-step script written for Playwright: the same
// pages, the same operations in the same order, on Debian's Chromium with
// the flags the player's launcher uses (bench/player_bench_steps.txt is the
// player's script). Run as a whole process, start to exit, by
// bench/player_bench.py.
// Usage: node bench/playwright/player.mjs TEXT TITLE
import { chromium } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { playSteps } from './steps.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [text = '文本', title = '标题'] = process.argv.slice(2);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--no-default-browser-check', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--disable-extensions',
         '--mute-audio'],
});
try {
  const page = await browser.newPage();
  await playSteps(page, path.join(here, '..'), text, title);
  if (await page.title() !== `done ${text}`) throw new Error(`ended at "${await page.title()}"`);
  await page.close();
} finally {
  await browser.close();
}
