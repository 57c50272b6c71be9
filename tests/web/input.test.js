// Input in a page: keys with their codes and modifiers, typed text in UTF-8
// (also characters no key of the test's keyboard has), buttons, the wheel,
// key repeats and focus, read back from a program that logs its input; and
// the examples' input program, whose keys choose the colour it paints in.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const {launch, open, until, presented, canvasPixels, canvasOrigin} = require('./browser.js');

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

async function openProgram(name) {
  const page = await open(browser, `program.html?program=${name}`);
  await presented(page);
  return page;
}

// The program's output lines from `from` on, pointer moves left out.
async function logged(page, from = 0) {
  return (await page.evaluate(() => window.tavikOutput)).slice(from).filter(line => !line.startsWith('move '));
}

// Waits until the log (without moves) holds `count` lines from `from` on.
async function loggedLines(page, count, from = 0) {
  await until(page, ([n, start]) => window.tavikOutput.slice(start).filter(l => !l.startsWith('move ')).length >= n,
              [count, from]);
  return logged(page, from);
}

// A key the test's keyboard does not have, as another layout types it.
async function typeForeign(page, character) {
  const session = await page.createCDPSession();
  await session.send('Input.dispatchKeyEvent', {type: 'keyDown', key: character, text: character, unmodifiedText: character});
  await session.send('Input.dispatchKeyEvent', {type: 'keyUp', key: character});
  await session.detach();
}

test('keys, text, buttons and the wheel reach the program in order, with codes, modifiers and positions', async () => {
  const page = await openProgram('tavik_web_input_log');
  const [left, top] = await canvasOrigin(page);
  // A click gives the canvas the keyboard.
  await page.mouse.click(left + 10, top + 20);
  assert.deepStrictEqual(await loggedLines(page, 3), ['ready', 'button_down 1 10 20', 'button_up 1 10 20']);
  let from = (await page.evaluate(() => window.tavikOutput)).length;
  await page.keyboard.press('KeyA');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyB');
  await page.keyboard.up('Shift');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Digit7');
  await typeForeign(page, 'é');
  await typeForeign(page, '€');
  await typeForeign(page, '😀');
  const cases = [
    // [what, the lines it logs]
    ['a', ['key_down 65 0', 'text a', 'key_up 65 0']],
    ['Shift+B', ['key_down 16 1', 'key_down 66 1', 'text B', 'key_up 66 1', 'key_up 16 0']],
    ['the left arrow types nothing', ['key_down 37 0', 'key_up 37 0']],
    ['7', ['key_down 55 0', 'text 7', 'key_up 55 0']],
    ['é', ['text é']],
    ['€', ['text €']],
    ['a character outside the basic plane', ['text 😀']],
  ];
  const expected = cases.flatMap(c => c[1]);
  const lines = await loggedLines(page, expected.length, from);
  assert.deepStrictEqual(lines, expected);

  from = (await page.evaluate(() => window.tavikOutput)).length;
  await page.mouse.move(left + 30, top + 40);
  await page.mouse.down({button: 'right'});
  await page.mouse.up({button: 'right'});
  await page.mouse.wheel({deltaY: -100});
  await page.mouse.wheel({deltaY: 200});
  assert.deepStrictEqual(await loggedLines(page, 5, from),
                         ['button_down 2 30 40', 'button_up 2 30 40', 'wheel 120', 'wheel -120', 'wheel -120']);

  // A key held repeats as presses without releases between, marked as repeats.
  from = (await page.evaluate(() => window.tavikOutput)).length;
  await page.keyboard.down('KeyX');
  await page.keyboard.down('KeyX');
  await page.keyboard.up('KeyX');
  assert.deepStrictEqual(await loggedLines(page, 5, from), ['key_down 88 0', 'text x', 'key_down 88 0 repeat', 'text x', 'key_up 88 0']);

  await page.keyboard.press('Escape');
  await until(page, () => window.tavikExitStatus !== undefined);
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the pointer leaving the canvas is reported outside', async () => {
  const page = await openProgram('tavik_web_input_log');
  const [left, top] = await canvasOrigin(page);
  await page.mouse.move(left + 5, top + 6);
  await until(page, () => window.tavikOutput.includes('move 5 6'));
  await page.mouse.move(left + 300, top + 300);
  await until(page, () => window.tavikOutput.includes('move -1 -1'));
  await page.close();
});

test("the examples' input program paints in the colour its keys choose", async () => {
  const page = await openProgram('input');
  const [left, top] = await canvasOrigin(page);
  const paint = [['KeyG', 50, 60, 0x28dc28], ['KeyB', 100, 70, 0x2850ff], ['KeyR', 150, 80, 0xff2828]];
  // The first click gives the canvas the keyboard, and paints white.
  await page.mouse.click(left + 10, top + 10);
  for (const [key, x, y] of paint) {
    await page.keyboard.press(key);
    await page.mouse.click(left + x, top + y);
  }
  await until(page, () => {
    const c = document.querySelector('canvas');
    return c.getContext('2d').getImageData(150, 80, 1, 1).data[0] === 255;
  });
  const shown = await canvasPixels(page);
  const at = (x, y) => shown.pixels[y * shown.width + x];
  assert.strictEqual(at(10, 10), 0xffffff);
  for (const [key, x, y, colour] of paint) assert.strictEqual(at(x, y), colour, key);
  await page.keyboard.press('Escape');
  await until(page, () => window.tavikExitStatus !== undefined);
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
  await page.close();
});

test('an error opens its dialog on a canvas of its own; Enter answers it', async () => {
  const page = await openProgram('tavik_web_dialog_over_display');
  await until(page, () => {
    const dialog = document.querySelectorAll('canvas')[1];
    return dialog && dialog.tavikPresentTimes && dialog.tavikPresentTimes.length > 0;
  });
  assert.strictEqual(await page.title(), 'TavikArgumentException');
  // The dialog has the keyboard: Enter chooses its one button, Abort.
  assert.ok(await page.evaluate(() => document.activeElement === document.querySelectorAll('canvas')[1]));
  await page.keyboard.press('Enter');
  await until(page, () => window.tavikExitStatus !== undefined);
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
  const output = await page.evaluate(() => window.tavikOutput);
  assert.ok(output.some(line => line.startsWith('caught: TavikDisplay::resize() : ')), output.join('\n'));
  // The dialog's canvas went with it; the page's own stays.
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('canvas').length), 1);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('set_mouse reports the pointer where it was put, and motion from there on until it leaves', async () => {
  const page = await openProgram('tavik_web_input_log');
  const [left, top] = await canvasOrigin(page);
  await page.mouse.click(left + 30, top + 30);
  await until(page, () => window.tavikOutput.includes('button_up 1 30 30'));
  await page.keyboard.press('KeyM');
  await until(page, () => window.tavikOutput.includes('move 10 10'));
  // 5 pixels right and down of the real pointer: 5 from where it was put.
  await page.mouse.move(left + 35, top + 35);
  await until(page, () => window.tavikOutput.includes('move 15 15'));
  // Out and back in: the offset has ended.
  await page.mouse.move(left + 300, top + 300);
  await page.mouse.move(left + 40, top + 41);
  await until(page, () => window.tavikOutput.includes('move 40 41'));
  await page.close();
});

test('leaving the page closes the display', async () => {
  const page = await openProgram('tavik_web_input_log');
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
  await until(page, () => window.tavikExitStatus !== undefined);
  assert.ok((await page.evaluate(() => window.tavikOutput)).includes('close'));
  // The program saw the display closed and ended with its own status.
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 3);
  await page.close();
});

test('a canvas that follows its container hears the container\'s size as a resize', async () => {
  const page = await open(browser, 'program.html?program=tavik_web_input_log&container=resize');
  await presented(page);
  await until(page, () => window.tavikOutput.includes('resize 100 80'));
  await page.evaluate(() => { document.getElementById('box').style.width = '120px'; });
  await until(page, () => window.tavikOutput.includes('resize 120 80'));
  assert.strictEqual(await page.evaluate(() => document.querySelector('canvas').width), 120);
  await page.close();
});

test('a full-screen display asks the browser, and again at the click the browser needs', async () => {
  const page = await open(browser, 'program.html?program=tavik_web_input_log&argument=fullscreen');
  await presented(page);
  // One canvas: the browser's full-screen view is the backdrop.
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('canvas').length), 1);
  await page.mouse.click(5, 5);
  await until(page, () => document.fullscreenElement === document.querySelector('canvas'));
  await page.close();
});

// Sizes no canvas takes (browsers refuse more than 32767 pixels a side) are
// refused by the display's constructor, as on every window system, before
// anything is made.
for (const size of ['40000x4', '4x40000']) {
  test(`a display of ${size} pixels, larger than a canvas can be, is refused`, async () => {
    const page = await open(browser, `program.html?program=tavik_web_input_log&argument=${size}`);
    await until(page, () => window.tavikExitStatus !== undefined);
    assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 4);
    assert.ok((await page.evaluate(() => window.tavikOutput)).includes('refused'));
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

// A wheel turned by a huge amount at once (the browser itself refuses
// turns that are not finite).
test('a wheel turn of any size is at most 32 notches', async () => {
  const page = await openProgram('tavik_web_input_log');
  const [left, top] = await canvasOrigin(page);
  await page.mouse.move(left + 5, top + 5);
  await page.evaluate(() => {
    const c = document.querySelector('canvas');
    c.dispatchEvent(new WheelEvent('wheel', {deltaY: 1e300, cancelable: true}));
  });
  await page.mouse.wheel({deltaY: -100});
  await until(page, () => window.tavikOutput.includes('wheel 120'));
  const wheels = (await page.evaluate(() => window.tavikOutput)).filter(l => l.startsWith('wheel '));
  assert.deepStrictEqual(wheels, [...new Array(32).fill('wheel -120'), 'wheel 120']);
  await page.close();
});

test('displays opened and closed by the hundred leave nothing in the page', async t => {
  const page = await open(browser, 'program.html?program=tavik_web_open_close');
  await until(page, () => window.tavikExitStatus !== undefined, null, 60000);
  assert.strictEqual(await page.evaluate(() => window.tavikExitStatus), 0);
  t.diagnostic((await page.evaluate(() => window.tavikOutput)).join(' '));
  // The page's own canvas stays, free for the next display; the others went.
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('canvas').length), 1);
  assert.strictEqual(await page.evaluate(() => document.title), 'Tavik program');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
