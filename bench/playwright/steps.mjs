// The player benchmark's 20 steps in Playwright, shared by player.mjs and
// jobs/jobs.spec.mjs: the same pages, the same operations in the same order
// as bench/player_bench_steps.txt.
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const buttonLike = 'input:is([type=submit],[type=button],[type=reset],[type=image])';

// Plays the steps on `page`, the pages being in `pagesDir` (bench/), or at
// the address `base` when one is given.
export async function playSteps(page, pagesDir, text, title, base = null) {
  await page.goto(base ? new URL('player_bench_page1.html', base).href
                       : pathToFileURL(path.join(pagesDir, 'player_bench_page1.html')).href);
  await page.locator('#f1').fill(text);
  await page.locator('#f2').fill(text);
  await page.locator('[name="f3"]').first().fill(title);
  await page.locator('#b1').click();
  await page.locator(`${buttonLike}[value*="按钮二"]`).first().click();
  await page.locator('a', { hasText: '锚点一' }).first().click();
  await page.evaluate(() => { document.title = 'one'; });
  await page.locator('#f4').fill(text);
  await page.locator(buttonLike).nth(1).click();
  await page.locator('a', { hasText: '下一页' }).first().click();
  await page.waitForLoadState('load');
  await page.locator('#g1').fill(text);
  await page.locator('[name="g2"]').first().fill(title);
  await page.locator('#c1').click();
  await page.locator('a', { hasText: '锚点二' }).first().click();
  await page.evaluate(() => { window.done = (window.done || 0) + 1; });
  await page.locator('#g3').fill(text);
  await page.locator(`${buttonLike}[value*="按钮三"]`).first().click();
  await page.locator('#g4').fill(text);
  await page.locator('#c2').click();
  await page.evaluate(() => {
    document.title = 'done ' + document.getElementById('g1').value;
  });
}
