// Headless Chromium (Debian's, never a downloaded build) driven by playwright-core, for
// the dashboard tests: open the page a simulator serves and read pixels off the screen.
import { chromium } from 'playwright-core';
import { decodePng, pixelAt } from './png.js';
import { waitUntil } from './util.js';
import fs from 'node:fs';
import { startSim, demoWorkDir } from './sim.js';

export const CHROMIUM = process.env.CHROMIUM_BIN || '/usr/bin/chromium';

export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox'] });
}

/**
 * Open sim's dashboard in a fresh browser context. Uncaught page errors are collected in
 * `errors`, so a test can insist the page ran clean.
 */
export async function openDashboard(browser, sim, { width = 1400, height = 1000, scale = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(`${sim.baseUrl}/`);
  return { context, page, errors };
}

/**
 * A simulator whose logs/ holds the demo session as `logName`, and its dashboard open in
 * Chromium: {sim, page, errors, close()}.
 */
export async function openDemoDashboard(logName) {
  const dir = demoWorkDir(logName);
  const sim = await startSim({ cwd: dir });
  const browser = await launchBrowser();
  const { page, errors } = await openDashboard(browser, sim);
  const close = async () => {
    await browser.close();
    await sim.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { sim, page, errors, close };
}

/**
 * A screenshot of the element as a decoded picture, with `at(x, y)` giving the RGB of
 * the screen pixel under logical position (x, y) of a `logicalWidth`-wide element.
 */
export async function elementPicture(locator, logicalWidth) {
  const image = decodePng(await locator.screenshot());
  const k = image.width / logicalWidth;
  return {
    image,
    at: (x, y) => pixelAt(image, Math.min(image.width - 1, Math.floor((x + 0.5) * k)), Math.min(image.height - 1, Math.floor((y + 0.5) * k))).slice(0, 3),
  };
}

/** Whether two RGB triples differ by at most `tolerance` in every channel. */
export const near = (a, b, tolerance = 24) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

/**
 * Take screenshots until every case {what, at: [x, y], rgb} matches, or fail naming the
 * cases that never did. Each case compares one logical pixel of the element.
 */
export async function waitForPixels(locator, logicalWidth, cases, { timeout = 15000 } = {}) {
  let misses = [];
  try {
    await waitUntil(async () => {
      const picture = await elementPicture(locator, logicalWidth);
      misses = cases
        .map((c) => ({ ...c, got: picture.at(...c.at) }))
        .filter((c) => !near(c.got, c.rgb, c.tolerance));
      return misses.length === 0;
    }, { timeout, interval: 200, what: 'pixels' });
  } catch {
    const lines = misses.map((m) => `  ${m.what} at (${m.at}): want ${m.rgb}, got ${m.got}`);
    throw new Error(`pixels never matched:\n${lines.join('\n')}`);
  }
}
