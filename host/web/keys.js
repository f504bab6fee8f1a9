// The page's input rules apart from the DOM, so that node's test runner can check them:
// modifier bits, which key presses are the editor's, the pointer on the canvas, a finger's
// gestures, the screen's size, the key strip, and text from the keyboard and the input method.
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

// The share of the room a whole number of device pixels per screen pixel must still fill
// to be chosen over the largest size that fits.
const WHOLE_FILLS = 0.85;

// The screen's size in CSS pixels in the room the page leaves (`width` x `height` CSS pixels,
// `dpr` device pixels to one): a whole number of device pixels per screen pixel where that
// still fills the room, else the largest size that fits (shown nearest-neighbour).
function fitSize(width, height, dpr) {
  const fit = Math.max(0, Math.min(width / 640, height / 400));
  const whole = Math.floor(fit * dpr);
  const k = whole >= 1 && whole >= WHOLE_FILLS * fit * dpr ? whole / dpr : fit;
  return {width: 640 * k, height: 400 * k};
}

// The on-screen key strip's keys (the script's key names) as the keyboard's codes, so that a
// tap goes through the same key table as a key press.
const STRIP_CODES = {ESC: 'Escape', RETURN: 'Enter', UP: 'ArrowUp', DOWN: 'ArrowDown',
                     LEFT: 'ArrowLeft', RIGHT: 'ArrowRight', BS: 'Backspace'};
function stripCode(name) {
  return STRIP_CODES[name] || (/^F([1-9]|10)$/.test(name) ? name : null);
}

// A finger on the screen (the mouse and pen press at once): a tap is the left button pressed
// and released where it lifts, a long press the right button, and a finger that moves before
// either presses the left button where it went down and drags from there. `send(x, y, button,
// down)` hands a pointer step (button -1: a move); `later(fn, ms)` / `cancel(timer)` are the
// timer functions.
const LONG_PRESS_MS = 500;
const DRAG_START_PX = 8;
function touchGesture(send, later, cancel) {
  let g = null;  // {x, y, cx, cy, lx, ly, timer, dragging}
  return {
    down(x, y, cx, cy) {
      if (g) cancel(g.timer);
      g = {x, y, cx, cy, lx: x, ly: y, dragging: false, timer: null};
      send(x, y, -1, false);
      const mine = g;
      g.timer = later(() => {
        if (g !== mine || g.dragging) return;
        send(g.x, g.y, 1, true);
        send(g.x, g.y, 1, false);
        g = null;
      }, LONG_PRESS_MS);
    },
    move(x, y, cx, cy) {
      if (!g) return;
      if (!g.dragging && Math.hypot(cx - g.cx, cy - g.cy) >= DRAG_START_PX) {
        cancel(g.timer);
        g.dragging = true;
        send(g.x, g.y, 0, true);
      }
      if (g.dragging) send(g.lx = x, g.ly = y, -1, false);
    },
    up(x, y) {
      if (!g) return;
      cancel(g.timer);
      if (!g.dragging) send(g.x, g.y, 0, true);
      send(g.dragging ? x : g.x, g.dragging ? y : g.y, 0, false);
      g = null;
    },
    cancelled() {
      if (!g) return;
      cancel(g.timer);
      if (g.dragging) send(g.lx, g.ly, 0, false);
      g = null;
    },
  };
}

// The mouse buttons of the bus mouse: the primary button is the left, the secondary the right.
function busButton(button) {
  return button === 0 ? 0 : button === 2 ? 1 : -1;
}

// Text typed into the page's input field: what is committed goes to the editor (`send`), what
// the input method is still composing does not. The field is emptied after each commit.
// While nothing is typed the field holds one selected zero-width space, which what is typed
// or composed replaces: a selection has no caret, and a caret blinking in the focused field
// would have the browser draw a frame at each blink while the editor waits.
const TEXT_REST = '\u200b';
function textInput(field, send) {
  let composing = false;
  function rest() {
    field.value = TEXT_REST;
    if (field.select) field.select();
  }
  rest();
  return {
    compositionStart() { composing = true; },
    compositionEnd(data) {
      composing = false;
      rest();
      if (data) send(data);
    },
    input(isComposing) {
      if (composing || isComposing) return;
      // (the space stays where the selection was lost before the typing)
      const text = field.value.split(TEXT_REST).join('');
      rest();
      if (text) send(text);
    },
    rest,
  };
}

const api = {modsOf, onKeyDown, pointerToScreen, fitSize, stripCode, touchGesture, busButton,
             textInput, TEXT_REST, LONG_PRESS_MS, SHIFT, CTRL, ALT, META};
if (typeof module !== 'undefined') module.exports = api;
else globalThis.zrsKeys = api;
