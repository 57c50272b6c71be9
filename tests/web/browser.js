// Headless Chromium for the web tests, driven by puppeteer-core (installed
// into the build tree by tools/test-web.sh), and the pages they open.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const address = process.env.TAVIK_WEB_ADDRESS;  // the server of the built pages, ending in '/'
if (!address) throw new Error('TAVIK_WEB_ADDRESS names no server (tools/test-web.sh sets it)');

// A fresh profile each time, nothing fetched from outside; Chromium's
// sandbox refuses to start as root, and only then is it turned off.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: process.env.TAVIK_CHROMIUM || '/usr/bin/chromium',
                                          headless: true, args, protocolTimeout: 60000});
  // Chromium may still be writing to its profile as it goes.
  browser.process().once('exit', () => {
    try { fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100}); } catch (error) {}
  });
  return browser;
}

// A page at `deviceScaleFactor`, showing `file` of the server.
async function open(browser, file, {scale = 1} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 800, deviceScaleFactor: scale});
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  // The tab in front has the keyboard, as the page a user opens does.
  await page.bringToFront();
  await page.goto(address + file);
  return page;
}

// Resolves once `condition` (a function run in the page) is true; fails
// after a generous bound.
function until(page, condition, argument, timeout = 30000) {
  return page.waitForFunction(condition, {timeout, polling: 10}, argument);
}

function presents(page) {
  return page.evaluate(() => { const c = document.querySelector('canvas'); return c.tavikPresentTimes ? c.tavikPresentTimes.length : 0; });
}

// Waits until the canvas has shown a frame after `count` frames.
function presented(page, count = 0) {
  return until(page, n => { const c = document.querySelector('canvas'); return c && c.tavikPresentTimes && c.tavikPresentTimes.length > n; }, count);
}

// The canvas' pixels as 0xRRGGBB numbers, rows top down, and its size.
function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.querySelector('canvas');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const pixels = new Array(c.width * c.height);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = data[4 * i] << 16 | data[4 * i + 1] << 8 | data[4 * i + 2];
    return {width: c.width, height: c.height, pixels};
  });
}

// What the screen shows of the canvas, in device pixels, as 0xRRGGBB
// numbers: a screenshot, its PNG read by ImageMagick.
async function screenshotPixels(page) {
  const box = await page.evaluate(() => {
    const r = document.querySelector('canvas').getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  });
  const png = await page.screenshot({clip: box, type: 'png'});
  const scale = await page.evaluate(() => window.devicePixelRatio);
  const width = Math.round(box.width * scale), height = Math.round(box.height * scale);
  const rgb = childProcess.execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], {input: png, maxBuffer: 1 << 26});
  const pixels = new Array(width * height);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  return {width, height, pixels};
}

// The canvas' top-left corner in CSS pixels.
function canvasOrigin(page) {
  return page.evaluate(() => { const r = document.querySelector('canvas').getBoundingClientRect(); return [r.left, r.top]; });
}

module.exports = {launch, open, until, presents, presented, canvasPixels, screenshotPixels, canvasOrigin};
