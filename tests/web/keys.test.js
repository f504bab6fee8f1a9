// The page's input rules in node: which key presses go to the editor and lose their browser
// meaning, modifiers, text from the keyboard and the input method, the pointer, a finger, the
// screen's size and the key strip.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const K = require('../../host/web/keys.js');

function keyEvent(fields) {
  return {code: '', key: '', shiftKey: false, ctrlKey: false, altKey: false, metaKey: false,
          isComposing: false, keyCode: 0, prevented: false,
          preventDefault() { this.prevented = true; }, ...fields};
}

test('modifier bits are those of the key table', () => {
  const cases = [
    [{}, 0], [{shiftKey: true}, K.SHIFT], [{ctrlKey: true, altKey: true}, K.CTRL | K.ALT],
    [{metaKey: true, shiftKey: true}, K.META | K.SHIFT],
  ];
  for (const [fields, mods] of cases) assert.strictEqual(K.modsOf(keyEvent(fields)), mods);
});

test('a key the table takes loses its browser meaning; others keep it', () => {
  const seen = [];
  const table = (code, key, mods) => { seen.push([code, key, mods]); return code === 'F5'; };
  const f5 = keyEvent({code: 'F5', key: 'F5', shiftKey: true});
  assert.strictEqual(K.onKeyDown(f5, table), true);
  assert.strictEqual(f5.prevented, true);
  assert.deepStrictEqual(seen, [['F5', 'F5', K.SHIFT]]);
  const letter = keyEvent({code: 'KeyA', key: 'a'});
  assert.strictEqual(K.onKeyDown(letter, table), false);
  assert.strictEqual(letter.prevented, false);
});

test('keys the input method is composing with never reach the table', () => {
  let asked = 0;
  const table = () => { asked++; return true; };
  for (const fields of [{isComposing: true, code: 'Enter'}, {keyCode: 229, code: 'Backspace'}]) {
    const e = keyEvent(fields);
    assert.strictEqual(K.onKeyDown(e, table), false);
    assert.strictEqual(e.prevented, false);
  }
  assert.strictEqual(asked, 0);
});

test('typed text goes on once; what is being composed waits for the commit', () => {
  let selected = 0;
  const field = {value: '', select() { selected++; }};
  const sent = [];
  const input = K.textInput(field, t => sent.push(t));
  // At rest: the one selected placeholder, which typing replaces.
  assert.strictEqual(field.value, K.TEXT_REST);
  assert.strictEqual(selected, 1);
  field.value = '5';
  input.input(false);
  assert.strictEqual(field.value, K.TEXT_REST);
  input.compositionStart();
  field.value = 'にほ';
  input.input(true);
  input.input(false);  // an input event during composition with the flag unset
  input.compositionEnd('日本');
  assert.strictEqual(field.value, K.TEXT_REST);
  input.input(false);  // the input event some browsers send after the commit: nothing left
  input.compositionEnd('');
  // Typed beside the placeholder (its selection lost): the placeholder is never sent.
  field.value = K.TEXT_REST + '7';
  input.input(false);
  assert.deepStrictEqual(sent, ['5', '日本', '7']);
  assert.ok(selected >= 4);
});

test('the pointer maps onto screen pixels of a scaled canvas, clamped at its edges', () => {
  const rect = {left: 10, top: 20, width: 1280, height: 800};
  const cases = [
    [[10, 20], [0, 0]], [[11.9, 21.9], [0, 0]], [[12, 22], [1, 1]],
    [[10 + 1279, 20 + 799], [639, 399]], [[0, 0], [0, 0]], [[5000, 5000], [639, 399]],
  ];
  for (const [[cx, cy], want] of cases)
    assert.deepStrictEqual(K.pointerToScreen(cx, cy, rect), want, `${cx},${cy}`);
});

test('the screen: whole device pixels where that still fills the room, else the largest fit',
     () => {
  const cases = [
    // [room width, room height, device pixel ratio, CSS width]
    [1384, 880, 1, 1280],          // 2 of 2.16: whole
    [1920, 1200, 1, 1920],         // exactly 3
    [1000, 1000, 1, 1000],         // 1 of 1.56 leaves too much: the largest fit
    [382, 800, 3, 382],            // a phone: 1.79 device pixels each
    [1384, 880, 1.25, 1384],       // 2 of 2.7 device pixels: the largest fit
    [1728, 1200, 1.25, 1536],      // 3 of 3.38 device pixels: whole
    [1300, 1000, 2, 1280],         // 4 of 4.06
    [300, 100, 1, 160],            // the height decides
  ];
  for (const [w, h, dpr, want] of cases) {
    const got = K.fitSize(w, h, dpr);
    assert.ok(Math.abs(got.width - want) < 1e-9, `${w}x${h}@${dpr}: ${got.width}`);
    assert.ok(Math.abs(got.height - want * 400 / 640) < 1e-9);
    assert.ok(got.width <= w + 1e-9 && got.height <= h + 1e-9);
  }
});

test('the key strip\'s names are the keyboard codes of the key table; others none', () => {
  const cases = [['ESC', 'Escape'], ['RETURN', 'Enter'], ['UP', 'ArrowUp'], ['DOWN', 'ArrowDown'],
                 ['LEFT', 'ArrowLeft'], ['RIGHT', 'ArrowRight'], ['BS', 'Backspace'], ['F1', 'F1'],
                 ['F10', 'F10'], ['F11', null], ['F0', null], ['TAB', null], ['', null]];
  for (const [name, code] of cases) assert.strictEqual(K.stripCode(name), code, name);
});

// A finger's gestures as pointer steps: a tap presses and releases where it touched, a long
// press is the right button, a drag presses where it went down and follows the finger.
test('a finger: tap, long press, drag and a cancelled drag', () => {
  const run = events => {
    const steps = [];
    let timer = null;
    const g = K.touchGesture((x, y, b, d) => steps.push([x, y, b, d]),
                             fn => (timer = {fn}), t => { if (t === timer) timer = null; });
    for (const [what, ...args] of events) {
      if (what === 'wait') { if (timer) timer.fn(); timer = null; }
      else g[what](...args);
    }
    return steps;
  };
  assert.deepStrictEqual(run([['down', 10, 20, 100, 200], ['move', 11, 20, 102, 201],
                              ['up', 11, 20]]),
                         [[10, 20, -1, false], [10, 20, 0, true], [10, 20, 0, false]], 'tap');
  assert.deepStrictEqual(run([['down', 10, 20, 100, 200], ['wait'], ['up', 10, 20]]),
                         [[10, 20, -1, false], [10, 20, 1, true], [10, 20, 1, false]],
                         'long press');
  assert.deepStrictEqual(run([['down', 10, 20, 100, 200], ['move', 15, 20, 110, 200],
                              ['wait'], ['move', 30, 40, 150, 240], ['up', 30, 40]]),
                         [[10, 20, -1, false], [10, 20, 0, true], [15, 20, -1, false],
                          [30, 40, -1, false], [30, 40, 0, false]], 'drag');
  assert.deepStrictEqual(run([['down', 10, 20, 100, 200], ['move', 15, 20, 110, 200],
                              ['cancelled'], ['up', 15, 20]]),
                         [[10, 20, -1, false], [10, 20, 0, true], [15, 20, -1, false],
                          [15, 20, 0, false]], 'cancelled');
});

test('the primary button is the left, the secondary the right, others none', () => {
  assert.deepStrictEqual([0, 1, 2, 3].map(K.busButton), [0, -1, 1, -1]);
});
