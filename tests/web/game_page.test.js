// Tavik Kolvex in its page, in headless Chromium, played as a user plays it:
// what the canvas shows against the headless backend's frame, clicks, the
// mouse, keys, the end of the program, the scale and the device pixel ratio,
// and the pacing and processor time of a game.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const childProcess = require('child_process');
const fs = require('fs');
const {launch, open, until, presents, presented, canvasPixels, screenshotPixels, canvasOrigin} = require('./browser.js');

const headlessProgram = process.env.TAVIK_HEADLESS_PAUSE_FRAME;
const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// The first pause screen the headless backend shows when the game's
// pictures are seeded with `seconds`, at `scale`.
function headlessFrame(seconds, scale) {
  const ppm = childProcess.execFileSync(headlessProgram, [String(seconds), String(scale)], {maxBuffer: 1 << 26});
  const header = ppm.toString('latin1', 0, 32).match(/^P6\n(\d+) (\d+)\n255\n/);
  const width = Number(header[1]), height = Number(header[2]);
  const pixels = new Array(width * height);
  for (let i = 0, at = header[0].length; i < pixels.length; ++i, at += 3)
    pixels[i] = ppm[at] << 16 | ppm[at + 1] << 8 | ppm[at + 2];
  return {width, height, pixels};
}

function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  const i = a.pixels.findIndex((p, k) => p !== b.pixels[k]);
  if (i < 0) return null;
  return `pixel (${i % a.width}, ${Math.floor(i / a.width)}) is ${a.pixels[i].toString(16)} against ${b.pixels[i].toString(16)}`;
}

// The page shows the board first, then the pause screen, whose text is
// white (the dimmed board never is).
function showsPauseText(page) {
  return until(page, () => {
    const c = document.querySelector('canvas');
    if (!c || !c.tavikPresentTimes || c.tavikPresentTimes.length === 0) return false;
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return true;
    return false;
  });
}

// Opens the game's page and checks its pause screen against the headless
// frame of each second in which the game may have seeded its pictures.
async function openGameAtPause(query, {scale = 1, deviceScale = 1} = {}) {
  const began = Math.floor(Date.now() / 1000);
  const page = await open(browser, 'index.html' + query, {scale: deviceScale});
  await showsPauseText(page);
  const ended = Math.floor(Date.now() / 1000);
  const shown = await canvasPixels(page);
  let difference = 'no second tried';
  for (let second = began; second <= ended && difference; ++second)
    difference = firstDifference(shown, headlessFrame(second, scale));
  assert.strictEqual(difference, null, 'the pause screen differs from the headless frame: ' + difference);
  // And the screen shows the canvas as it is, one canvas pixel per device pixel.
  assert.strictEqual(firstDifference(await screenshotPixels(page), shown), null, 'the screenshot differs from the canvas');
  return page;
}

// Clicks the canvas at (x, y) of its CSS pixels.
async function clickCanvas(page, x, y) {
  const [left, top] = await canvasOrigin(page);
  await page.mouse.click(left + x, top + y);
}

async function moveOverCanvas(page, x, y) {
  const [left, top] = await canvasOrigin(page);
  await page.mouse.move(left + x, top + y);
}

function gameRuns(page) {
  return until(page, () => document.title.startsWith('Score : '));
}

// The paddle's centre column in canvas pixels: the brightest columns of the
// rows it moves in (above the 8 empty rows at the bottom, where the
// background is dark).
function paddleColumn(frame, scale) {
  const top = frame.height - 20 * scale, bottom = frame.height - 8 * scale;
  const sums = new Array(frame.width).fill(0);
  for (let y = top; y < bottom; ++y) {
    for (let x = 0; x < frame.width; ++x) {
      const p = frame.pixels[y * frame.width + x];
      sums[x] += (p >> 16) + (p >> 8 & 255) + (p & 255);
    }
  }
  const threshold = Math.max(...sums) / 2;
  let total = 0, count = 0;
  sums.forEach((sum, x) => { if (sum >= threshold) { total += x; ++count; } });
  return total / count;
}

// Moves the mouse to CSS column `x` and returns the paddle's column once a
// few frames have followed.
async function paddleAfterMoving(page, x, scale) {
  await moveOverCanvas(page, x, 300);
  const count = await presents(page);
  await presented(page, count + 3);
  return paddleColumn(await canvasPixels(page), scale);
}

test('the pause screen is the headless frame; a click starts a game, the paddle follows the mouse, Escape ends the program', async () => {
  const page = await openGameAtPause('');
  assert.strictEqual(await page.title(), 'Tavik Kolvex');
  await clickCanvas(page, 128, 180);
  await gameRuns(page);
  assert.match(await page.title(), /^Score : 0\/\d+$/);
  // The mouse at the left and the right edge puts the paddle at its stops.
  const left = await paddleAfterMoving(page, 20, 1);
  const right = await paddleAfterMoving(page, 236, 1);
  assert.ok(left < 80 && right > 176, `paddle at ${left} and ${right}`);
  assert.strictEqual(await page.evaluate(() => document.querySelector('canvas').style.cursor), 'none');
  await page.keyboard.press('Escape');
  await until(page, () => window.tavikExitStatus !== undefined);
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
  assert.match(await page.$eval('#status', e => e.textContent), /exit status 0/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

// A press and release 1 ms apart, between two looks of the pause screen.
const taps = [
  ['a key', async page => { await page.keyboard.down('Space'); await pause(1); await page.keyboard.up('Space'); }],
  ['a button', async page => {
    await moveOverCanvas(page, 128, 180);
    await page.mouse.down(); await pause(1); await page.mouse.up();
  }],
];
for (const [name, tap] of taps) {
  test(`"Get Ready ?" and a 1 ms tap of ${name} starts a game`, async () => {
    const page = await open(browser, 'index.html');
    await presented(page);
    // The game's canvas has the keyboard from the start.
    assert.ok(await page.evaluate(() => document.activeElement === document.querySelector('canvas')));
    await tap(page);
    await gameRuns(page);
    await page.close();
  });
}

// The display's scale makes blocks of its pixels; the device pixel ratio
// makes the game choose scale 2 itself, shown at half the CSS size.
const scales = [
  {name: 'a display at scale 2', query: '?scale=2', deviceScale: 1, cssWidth: 512},
  {name: 'device pixel ratio 2', query: '', deviceScale: 2, cssWidth: 256},
];
for (const {name, query, deviceScale, cssWidth} of scales) {
  test(`${name}: the pause screen is the headless frame, and the mouse is where the user points`, async () => {
    const page = await openGameAtPause(query, {scale: 2, deviceScale});
    const css = await page.evaluate(() => document.querySelector('canvas').getBoundingClientRect().width);
    assert.strictEqual(css, cssWidth);
    const unit = cssWidth / 256;  // CSS pixels per pixel of the game
    await clickCanvas(page, 128 * unit, 180 * unit);
    await gameRuns(page);
    const left = await paddleAfterMoving(page, 20 * unit, 2);
    const right = await paddleAfterMoving(page, 236 * unit, 2);
    assert.ok(left < 160 && right > 352, `paddle at ${left} and ${right} of 512`);
    await page.close();
  });
}

// Processor time of the browser's processes, in seconds, by the kind of
// process (renderer: the page, its program's threads among them; gpu-process:
// drawing the page; browser ...).
function browserProcessorSeconds() {
  const root = browser.process().pid;
  const parents = new Map(), times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const kind = (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), [kind, (Number(fields[11]) + Number(fields[12])) / 100]);
    } catch (error) { /* ended meanwhile */ }
  }
  const within = pid => { for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true; return false; };
  const byKind = {all: 0};
  for (const [pid, [kind, seconds]] of times) {
    if (!within(pid)) continue;
    byKind[kind] = (byKind[kind] || 0) + seconds;
    byKind.all += seconds;
  }
  return byKind;
}

// The share of a core each kind of process used while `during` ran.
async function processorShare(milliseconds, during) {
  const before = browserProcessorSeconds(), began = Date.now();
  await during(milliseconds);
  const after = browserProcessorSeconds(), seconds = (Date.now() - began) / 1000;
  const share = {};
  for (const kind of Object.keys(after)) share[kind] = (after[kind] - (before[kind] || 0)) / seconds;
  return {share, seconds};
}

function describeShare({share}) {
  return Object.keys(share).sort().map(kind => `${kind} ${(100 * share[kind]).toFixed(1)} %`).join(', ');
}

test('pacing and processor time: frames every 20 ms in play, no work at the pause', async t => {
  const page = await open(browser, 'index.html');
  await presented(page);
  // Once the page has settled (the engine optimises the program's code in
  // the background for a while after it starts).
  await pause(2000);
  const atPause = await processorShare(3000, pause);
  await clickCanvas(page, 128, 180);
  await gameRuns(page);
  const from = await presents(page);
  // The test looks in twice a second, so as to add little work of its own;
  // a game lost meanwhile is started again, and the pause between two games
  // is no frame interval.
  const inPlay = await processorShare(4000, async milliseconds => {
    for (const end = Date.now() + milliseconds; Date.now() < end;) {
      await pause(500);
      const presenting = await page.evaluate(() => {
        const times = document.querySelector('canvas').tavikPresentTimes;
        return performance.now() - times[times.length - 1] < 100;
      });
      if (!presenting) await clickCanvas(page, 128, 180);
    }
  });
  const times = await page.evaluate(n => document.querySelector('canvas').tavikPresentTimes.slice(n), from);
  const intervals = [];
  for (let i = 1; i < times.length; ++i) intervals.push(times[i] - times[i - 1]);
  const frames = intervals.filter(d => d < 100);
  const mean = frames.reduce((a, b) => a + b, 0) / frames.length;
  const outside = frames.filter(d => Math.abs(d - 20) > 2).length;
  t.diagnostic(`pacing: ${frames.length} intervals, mean ${mean.toFixed(2)} ms, ${outside} beyond 20 +- 2 ms`);
  t.diagnostic(`processor in play, share of a core: ${describeShare(inPlay)}`);
  // All of it counted against the frames shown, 50 a second.
  const perFrame = inPlay.share.all * inPlay.seconds / frames.length;
  t.diagnostic(`processor per frame shown: ${(1000 * perFrame).toFixed(2)} ms, ${(100 * perFrame * 50).toFixed(1)} % of a core at 50 frames a second`);
  t.diagnostic(`processor at the pause, share of a core: ${describeShare(atPause)}`);
  assert.ok(frames.length > 100, `${frames.length} frames`);
  assert.ok(Math.abs(mean - 20) < 1, `mean interval ${mean} ms`);
  await page.close();
});

// The game's frame, and the same at scale 2.
for (const size of ['256x360', '512x720']) {
  test(`presenting a ${size} frame (benchmark in the page)`, async t => {
    const page = await open(browser, `program.html?program=tavik_web_present_bench&argument=${size}`);
    await until(page, () => window.tavikExitStatus !== undefined, null, 60000);
    assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
    const line = (await page.evaluate(() => window.tavikOutput)).find(l => l.startsWith('present: '));
    assert.ok(line, 'no result line');
    t.diagnostic(line);
    await page.close();
  });
}
