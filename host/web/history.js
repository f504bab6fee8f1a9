// The page's history of replaced saves, kept in this browser's private storage (the
// origin-private file system, folder history/, one folder per place: the demo, a game
// folder, an image), as the native host keeps its store: before the editor replaces, cuts or
// deletes a SAVEn.ZRS or SAVEn.old, the file as it was is written here whole (a writable stream
// committed at its close) and only then does the editor's write go on. Identical versions of
// a slot are kept once, at most 50 of each file. The panel lists each slot's versions with
// their times and levels: "Put back" writes one back through the editor's own save path
// (after asking), "Download" saves it as a file.
'use strict';
const ZrsHistory = (() => {
  const PER_FILE = 50;
  const NAME = /^save(\d)\.(zrs|old)$/i;
  // "<ms kept>_<DOS date>_<DOS time>_<SAVEn.ZRS>": the storage keeps no file times of its own.
  const VERSION = /^(\d+)_(\d+)_(\d+)_(SAVE\d\.(?:ZRS|old))$/;
  let module = null;
  let place = null;  // the place's folder name in history/

  const panel = () => document.getElementById('history');
  const say = text => { document.getElementById('history-status').textContent = text; };

  function canonical(name) {
    const m = NAME.exec(name);
    return m ? 'SAVE' + m[1] + (m[2].toUpperCase() === 'ZRS' ? '.ZRS' : '.old') : null;
  }

  async function folder() {
    const root = await navigator.storage.getDirectory();
    const all = await root.getDirectoryHandle('history', {create: true});
    return all.getDirectoryHandle(place, {create: true});
  }

  // The place's versions, newest first.
  async function versions() {
    const dir = await folder();
    const out = [];
    for await (const [name, handle] of dir.entries()) {
      const m = VERSION.exec(name);
      if (handle.kind !== 'file' || !m) continue;
      out.push({name, handle, kept: Number(m[1]), date: Number(m[2]), time: Number(m[3]),
                file: m[4], slot: Number(m[4][4])});
    }
    return out.sort((a, b) => b.kept - a.kept || (a.name < b.name ? 1 : -1));
  }

  async function bytesOf(v) {
    return new Uint8Array(await (await v.handle.getFile()).arrayBuffer());
  }

  function same(a, b) {
    return a.length === b.length && a.every((x, i) => x === b[i]);
  }

  async function keep(name, bytes, date, time) {
    const file = canonical(name);
    if (!file || !place || bytes.length === 0) return;  // an empty file holds nothing to lose
    const dir = await folder();
    const kept = await versions();
    let stamp = Date.now();
    for (const v of kept) stamp = Math.max(stamp, v.kept + 1);
    const handle = await dir.getFileHandle(`${stamp}_${date}_${time}_${file}`, {create: true});
    const w = await handle.createWritable();
    await w.write(bytes);
    await w.close();
    // The same bytes kept before for this slot: only the new one, the newest, stays.
    let count = 1;
    for (const v of kept) {
      if (v.slot === Number(file[4]) && same(await bytesOf(v), bytes)) {
        await dir.removeEntry(v.name);
      } else if (v.file === file && ++count > PER_FILE) {
        await dir.removeEntry(v.name);
      }
    }
    render().catch(e => console.warn('zrsedit: history: ' + e.message));
  }

  function when(ms) {
    const d = new Date(ms), two = n => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
           `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
  }

  function download(name, bytes) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes]));
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  // Through the editor's save path (web.cpp's put_back): the save there now goes to its backup
  // and into this history first; the editor then starts again on the place.
  async function putBack(v) {
    const slot = v.slot + 1;
    if (!confirm(`Put back the version of slot ${slot} kept ${when(v.kept)}? The save in slot ` +
                 `${slot} now goes to its backup and into this history first.`))
      return;
    if (!module || !module._zrs_web_put_back) {
      say('Open the place first: a version goes back into the place the editor has open.');
      return;
    }
    const bytes = await bytesOf(v);
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    module._zrs_web_put_back(v.slot, at, bytes.length, v.date, v.time);
    module._free(at);
    say('putting back ...');
    if (module.zrsWake) module.zrsWake();
  }

  // Renders overlap (each kept file starts one): only the newest puts its list in place, and
  // whole, so that no version is listed twice.
  let renders = 0;

  async function render() {
    if (!place) return;
    const mine = ++renders;
    const list = document.getElementById('history-list');
    const vs = await versions();
    const bySlot = new Map();
    for (const v of vs) {
      if (!bySlot.has(v.slot)) bySlot.set(v.slot, []);
      bySlot.get(v.slot).push(v);
    }
    const nodes = [];
    for (const slot of [...bySlot.keys()].sort((a, b) => a - b)) {
      const h = document.createElement('h3');
      h.textContent = `Slot ${slot + 1} (SAVE${slot}.ZRS)`;
      const ol = document.createElement('ol');
      for (const v of bySlot.get(slot)) {
        const li = document.createElement('li');
        li.dataset.slot = String(slot + 1);
        const bytes = await bytesOf(v);
        const text = document.createElement('span');
        text.textContent = `kept ${when(v.kept)}: ${v.file}, level ` +
                           (bytes.length > 8 ? bytes[8] : '?');
        const back = document.createElement('button');
        back.className = 'put-back';
        back.textContent = 'Put back';
        back.onclick = () => putBack(v).catch(e => say('Cannot put back: ' + e.message));
        const down = document.createElement('button');
        down.className = 'download';
        down.textContent = 'Download';
        down.onclick = () => download(v.file, bytes);
        li.append(text, ' ', back, ' ', down);
        ol.append(li);
      }
      nodes.push(h, ol);
    }
    if (mine !== renders) return;
    list.replaceChildren(...nodes);
    // Shown once there is a version to show.
    panel().hidden = vs.length === 0;
  }

  return {
    // page.js, for each editor it starts: the module and the place it works on (the lock's
    // name: the demo, a folder, an image).
    attach(m, placeName) {
      module = m;
      place = encodeURIComponent(placeName);
      m.zrsKeep = keep;
      m.zrsPutBackDone = (ok, line) => {
        say(ok ? 'Put back.' : 'Not put back: ' + line);
        render().catch(e => console.warn('zrsedit: history: ' + e.message));
      };
      render().catch(e => console.warn('zrsedit: history: ' + e.message));
    },
  };
})();
