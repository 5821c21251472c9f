// The player benchmark's 20-step script as 32 tests of Playwright's own test
// runner, which keeps one browser per worker and gives each test a fresh
// context. Run by bench/jobs_bench.py with playwright.config.mjs beside it.
import { test, expect } from '@playwright/test';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const pages = process.env.BENCH_PAGES;  // bench/, where player_bench_page*.html are
// This file runs from the test runner's folder outside the repository.
const { playSteps } = await import(
  pathToFileURL(path.join(pages, 'playwright', 'steps.mjs')).href);
const text = process.env.BENCH_TEXT ?? '文本';
const title = process.env.BENCH_TITLE ?? '标题';

for (let n = 1; n <= 32; ++n) {
  test(`script ${n}`, async ({ page }) => {
    await playSteps(page, pages, text, title, process.env.BENCH_BASE);
    expect(await page.title()).toBe(`done ${text}`);
  });
}
