// Four workers on Debian's Chromium with the flags the player's launcher
// uses; no browser of Playwright's own is downloaded or used.
import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: '.',
  testMatch: 'jobs.spec.mjs',
  workers: 4,
  fullyParallel: true,
  retries: 0,
  reporter: 'dot',
  use: {
    headless: true,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--no-default-browser-check', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-extensions',
             '--mute-audio'],
    },
  },
});
