// The page's input rules in node: which key presses go to the editor and lose their browser
// meaning, modifiers, text from the keyboard and the input method, the pointer, the scale.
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
  const field = {value: ''};
  const sent = [];
  const input = K.textInput(field, t => sent.push(t));
  field.value = '5';
  input.input(false);
  assert.strictEqual(field.value, '');
  input.compositionStart();
  field.value = 'にほ';
  input.input(true);
  input.input(false);  // an input event during composition with the flag unset
  input.compositionEnd('日本');
  assert.strictEqual(field.value, '');
  input.input(false);  // the input event some browsers send after the commit: nothing left
  input.compositionEnd('');
  assert.deepStrictEqual(sent, ['5', '日本']);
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

test('the scale is the largest whole factor that fits, at least one', () => {
  const cases = [[640, 400, 1], [1279, 1000, 1], [1280, 800, 2], [2000, 801, 2], [100, 100, 1],
                 [1920, 1200, 3]];
  for (const [w, h, k] of cases) assert.strictEqual(K.fitScale(w, h), k, `${w}x${h}`);
});

test('the primary button is the left, the secondary the right, others none', () => {
  assert.deepStrictEqual([0, 1, 2, 3].map(K.busButton), [0, -1, 1, -1]);
});
