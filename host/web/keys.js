// The page's input rules apart from the DOM, so that node's test runner can check them:
// modifier bits, which key presses are the editor's, the pointer on the canvas, the scale,
// and text from the keyboard and the input method.
'use strict';

// The modifier bits of host/keys.h.
const SHIFT = 1, CTRL = 2, ALT = 4, META = 8;

function modsOf(e) {
  return (e.shiftKey ? SHIFT : 0) | (e.ctrlKey ? CTRL : 0) | (e.altKey ? ALT : 0) |
      (e.metaKey ? META : 0);
}

// A key press goes to the editor's key table unless the input method is composing with it.
// `mapKey(code, key, mods)` is the table's look-up (the module's zrs_web_key): when it takes
// the key, the browser's own meaning of it (F5's reload, Backspace's back, Tab's focus
// move, Ctrl+letter's commands) is suppressed.
function onKeyDown(e, mapKey) {
  if (e.isComposing || e.keyCode === 229) return false;
  if (!mapKey(e.code, e.key, modsOf(e))) return false;
  e.preventDefault();
  return true;
}

// A pointer position in the page to the screen pixel under it, over a canvas shown at any
// size (positions off the canvas count as its nearest edge).
function pointerToScreen(clientX, clientY, rect) {
  const x = Math.floor((clientX - rect.left) * 640 / rect.width);
  const y = Math.floor((clientY - rect.top) * 400 / rect.height);
  return [Math.min(639, Math.max(0, x)), Math.min(399, Math.max(0, y))];
}

// The whole factor that fits 640x400 into the room the page leaves (at least 1).
function fitScale(width, height) {
  return Math.max(1, Math.min(Math.floor(width / 640), Math.floor(height / 400)));
}

// The mouse buttons of the bus mouse: the primary button is the left, the secondary the right.
function busButton(button) {
  return button === 0 ? 0 : button === 2 ? 1 : -1;
}

// Text typed into the page's input field: what is committed goes to the editor (`send`), what
// the input method is still composing does not. The field is emptied after each commit.
function textInput(field, send) {
  let composing = false;
  return {
    compositionStart() { composing = true; },
    compositionEnd(data) {
      composing = false;
      field.value = '';
      if (data) send(data);
    },
    input(isComposing) {
      if (composing || isComposing) return;
      const text = field.value;
      field.value = '';
      if (text) send(text);
    },
  };
}

const api = {modsOf, onKeyDown, pointerToScreen, fitScale, busButton, textInput,
             SHIFT, CTRL, ALT, META};
if (typeof module !== 'undefined') module.exports = api;
else globalThis.zrsKeys = api;
