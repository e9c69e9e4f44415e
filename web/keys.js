// The page's keys as the PC's: which go to the program and which stay with
// the browser and the tools people use with it (screen readers, shortcuts).
"use strict";

// USB HID usages by the page's key codes: the table every host's keys go through.
const USAGES = (() => {
  const u = {};
  for (let i = 0; i < 26; ++i) u["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) u["Digit" + i] = 29 + i;
  u.Digit0 = 39;
  Object.assign(u, {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
    CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98,
    NumpadDecimal: 99, IntlBackslash: 100,
  });
  for (let i = 1; i <= 12; ++i) u["F" + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) u["Numpad" + i] = 88 + i;
  return u;
})();

const SHIFT = 1 << 9, CTRL = 1 << 10, ALT = 1 << 11, CHARACTER = 1 << 20, CHARACTER_ALT = 1 << 21;

// What a key press is: {page: "fullscreen" | "screenshot" | "pause"}, a key
// for the program {key: code}, or null where the browser keeps it (Tab for
// focus, Ctrl and Meta shortcuts, Alt+Left/Right/Home for history).
function keyFor(e) {
  const altGraph = e.getModifierState && e.getModifierState("AltGraph");
  // AltGr arrives with Ctrl and Alt on some systems: its characters are characters.
  const ctrl = e.ctrlKey && !altGraph, alt = e.altKey && !altGraph;
  if (ctrl || e.metaKey) return null;
  if (e.code === "F11" || (e.code === "Enter" && alt)) return {page: "fullscreen"};
  if (e.code === "F12") return {page: "screenshot"};
  if (e.code === "Pause") return {page: "pause"};
  if (alt && (e.code === "ArrowLeft" || e.code === "ArrowRight" || e.code === "Home")) return null;
  if (e.code === "Tab" && !alt) return null;
  // A character the layout types (not the keypad's, which has scan codes of its
  // own): the program gets that character, whatever key it sits on.
  const chars = [...e.key];
  if (chars.length === 1 && !e.code.startsWith("Numpad") && e.code !== "Space") {
    const c = chars[0].codePointAt(0);
    if (c >= 32 && c !== 127) return {key: CHARACTER | c | (alt ? CHARACTER_ALT : 0)};
  }
  const usage = USAGES[e.code];
  if (usage === undefined) return null;
  return {key: usage | (e.shiftKey ? SHIFT : 0) | (alt ? ALT : 0)};
}

// The on-screen keys: the same codes a keyboard gives.
function keyForName(name) { return USAGES[name]; }
