// The report page's pure functions: how values are shown, sorted and
// filtered, how exports are escaped, how references resolve, and the
// signal work the page does on the PCM it holds (envelopes, the
// spectrogram's FFT, joining clips). No DOM here: node's test runner
// loads this file as it is (tests/browser/page_units.test.mjs).
function makeAdlibCore() {
  "use strict";

  const DASH = "\u2014";

  function accepted(item) { return item.status !== "failed"; }
  function missing(value) { return value === null || value === undefined; }

  // ---- numbers as the page shows them; units go in the column headings
  function fixed(value, decimals) { return missing(value) ? DASH : value.toFixed(decimals); }
  function decibelNumber(item, value) {
    if (!accepted(item)) return DASH;
    if (missing(value)) return "\u2212\u221e";
    return value.toFixed(1);
  }
  function withUnit(text, unit) { return text === DASH || !unit ? text : text + " " + unit; }
  function clockText(totalSeconds) {
    const s = Math.round(totalSeconds * 10) / 10;
    const h = Math.floor(s / 3600);
    const m = Math.floor((s - h * 3600) / 60);
    const rest = (s - h * 3600 - m * 60).toFixed(1);
    if (h > 0) return h + " h " + m + " min " + rest + " s";
    if (m > 0) return m + " min " + rest + " s";
    return rest + " s";
  }
  function reasonsOf(item) {
    return item.findings.map((f) => f.text).concat(item.flags.map((f) => f.text));
  }
  function hasFlag(item, kind) { return item.flags.some((f) => f.kind === kind); }
  // A row that n and p stop at: anything but ok.
  function isFlagged(item) { return item.status !== "ok"; }

  // ---- each column's value for sorting, its text, and whether a flag
  // concerns it (a flagged value is drawn in full, never cut)
  function levelValue(item, key) {
    if (!accepted(item)) return null;
    return missing(item[key]) ? -Infinity : item[key];
  }
  const statusOrder = { failed: 0, warning: 1, ok: 2 };
  const markOrder = { rerecord: 0, approved: 1 };
  const columnRules = {
    index: { value: (i) => i.index, text: (i) => String(i.index), numeric: true },
    id: { value: (i) => i.id, text: (i) => String(i.id), numeric: true },
    name: { value: (i) => i.name.toLowerCase(), text: (i) => i.name },
    fileName: { value: (i) => i.fileName.toLowerCase(), text: (i) => i.fileName },
    text: { value: (i) => i.text ? i.text.toLowerCase() : null, text: (i) => i.text || "" },
    // The short word (pcm16, alaw, mulaw) that --format takes.
    format: { value: (i) => i.formatWord || null, text: (i) => i.formatWord || DASH },
    duration: { value: (i) => i.duration, text: (i) => fixed(i.duration, 3),
                flag: "short" },
    peak: { value: (i) => levelValue(i, "peak"), text: (i) => decibelNumber(i, i.peak),
            flag: "clipping" },
    truePeak: { value: (i) => levelValue(i, "truePeak"),
                text: (i) => decibelNumber(i, i.truePeak), flag: "clipping" },
    rms: { value: (i) => levelValue(i, "rms"), text: (i) => decibelNumber(i, i.rms) },
    lufs: { value: (i) => accepted(i) ? i.lufs : null,
            text: (i) => accepted(i) && !missing(i.lufs) ? i.lufs.toFixed(1) : DASH, flag: "loudness" },
    lead: { value: (i) => i.lead, text: (i) => missing(i.lead) ? DASH : String(Math.round(i.lead)),
            flag: "silence" },
    trail: { value: (i) => i.trail, text: (i) => missing(i.trail) ? DASH : String(Math.round(i.trail)),
             flag: "silence" },
    status: { value: (i) => statusOrder[i.status],
              text: (i) => { let r = reasonsOf(i); return r.length ? i.status + ": " + r.join("; ") : i.status; } },
    mark: { value: (i, marks) => { let m = marks && marks[i.index]; return m ? markOrder[m.mark] : null; },
            text: (i, marks) => { let m = marks && marks[i.index]; return m ? markText(m.mark) : ""; } },
    wave: { sortable: false, value: () => null, text: () => "" }
  };
  // Numbers are set right-aligned and never wrap, on screen or on paper.
  function numericColumn(column) {
    const rule = columnRules[column.key];
    return !!(rule && (rule.numeric || rule.flag)) || !!column.unit;
  }
  function markText(mark) { return mark === "rerecord" ? "re-record" : mark === "approved" ? "approved" : ""; }
  // Silence is flagged at one end or both: only the long end's column is.
  function columnFlagged(item, key, thresholds) {
    const rule = columnRules[key];
    if (!(rule && rule.flag && hasFlag(item, rule.flag))) return false;
    if ((key === "lead" || key === "trail") && thresholds) return item[key] > thresholds.silenceMs;
    return true;
  }

  // Missing values go last either way; ties keep catalogue order.
  function compareBy(key, ascending, marks) {
    const rule = columnRules[key] || columnRules.index;
    return (a, b) => {
      const x = rule.value(a, marks);
      const y = rule.value(b, marks);
      const xMissing = missing(x), yMissing = missing(y);
      if (xMissing !== yMissing) return xMissing ? 1 : -1;
      if (!xMissing && x !== y) {
        const order = x < y ? -1 : 1;
        return ascending ? order : -order;
      }
      return a.index - b.index;
    };
  }

  // status: all, ok, warning, failed, flagged (a level flag), rerecord,
  // approved, unreviewed; text: part of the name, the file name or the
  // prompt's text, any case.
  function matches(item, filter, marks) {
    const mark = marks && marks[item.index] ? marks[item.index].mark : null;
    switch (filter.status) {
      case "all": break;
      case "flagged": if (item.flags.length === 0) return false; break;
      case "rerecord": if (mark !== "rerecord") return false; break;
      case "approved": if (mark !== "approved") return false; break;
      case "unreviewed": if (mark) return false; break;
      default: if (item.status !== filter.status) return false;
    }
    if (filter.text) {
      const needle = filter.text.toLowerCase();
      const found = [item.name, item.fileName, item.text || ""].some((value) => {
        return value.toLowerCase().indexOf(needle) >= 0;
      });
      if (!found) return false;
    }
    return true;
  }

  // The indices of the items in view, in the order shown.
  function viewRows(items, view, marks) {
    return items.filter((item) => matches(item, view, marks))
      .sort(compareBy(view.sortKey, view.ascending, marks))
      .map((item) => item.index);
  }

  function progress(items, marks) {
    let approved = 0, rerecord = 0;
    items.forEach((item) => {
      const m = marks[item.index];
      if (m && m.mark === "approved") approved++;
      if (m && m.mark === "rerecord") rerecord++;
    });
    return { reviewed: approved + rerecord, approved: approved, rerecord: rerecord, total: items.length };
  }

  // ---- exports
  // Text as the tool shows catalogue bytes (tools/catalog/text_escape.cpp):
  // the UTF-8 bytes, each outside 0x20..0x7E as \xNN, and a backslash that
  // "x" and two hex digits follow as \x5C, so the text reads back to
  // exactly its bytes.
  function escapeBytes(text) {
    const bytes = utf8Bytes(String(text));
    const hex = "0123456789ABCDEF";
    const isHex = (b) => (b >= 48 && b <= 57) || (b >= 65 && b <= 70) || (b >= 97 && b <= 102);
    let out = "";
    for (let i = 0; i < bytes.length; i++) {
      const b = bytes[i];
      const startsEscape = b === 92 && i + 3 < bytes.length && bytes[i + 1] === 120 && isHex(bytes[i + 2]) && isHex(bytes[i + 3]);
      if (b >= 0x20 && b <= 0x7e && !startsEscape) out += String.fromCharCode(b);
      else out += "\\x" + hex[b >> 4] + hex[b & 15];
    }
    return out;
  }
  function utf8Bytes(text) {
    if (typeof TextEncoder !== "undefined") return new TextEncoder().encode(text);
    const encoded = unescape(encodeURIComponent(text));
    const bytes = new Uint8Array(encoded.length);
    for (let i = 0; i < encoded.length; i++) bytes[i] = encoded.charCodeAt(i);
    return bytes;
  }

  // A spreadsheet reads a cell that starts with = + - or @ as a formula:
  // such a value gets a ' in front, which the spreadsheet shows as text.
  // A value that is just a number (a level such as -3.5) stays a number.
  function spreadsheetText(value) {
    const text = String(value);
    return /^[=+\-@]/.test(text) && !/^-?\d+(\.\d+)?$/.test(text) ? "'" + text : text;
  }

  const reviewColumns = ["id", "name", "fileName", "text", "source", "mark", "note", "flags"];
  // The marked items in catalogue order, each as one TSV line: those with
  // the mark `only` ("rerecord", "approved"), or every marked item when it
  // is null. Catalogue text (name, fileName, text, source) comes from the
  // tool already in its shown form; the reviewer's note and the flags are
  // escaped here the same way.
  function reviewTsv(items, marks, only) {
    const lines = [reviewColumns.join("\t")];
    items.forEach((item) => {
      const m = marks[item.index];
      if (!m || (only && m.mark !== only)) return;
      lines.push([String(item.id), item.name, item.fileName, item.text || "", item.source || "", m.mark,
        escapeBytes(m.note || ""), escapeBytes(item.flags.map((f) => f.kind).join(","))]
        .map(spreadsheetText).join("\t"));
    });
    return lines.join("\n") + "\n";
  }

  // A CSV field, guarded as spreadsheetText: quoted when it holds a comma,
  // a quote, CR or LF, with its quotes doubled.
  function csvField(value) {
    const text = spreadsheetText(value);
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }
  function tableCsv(items, rows, columns, marks) {
    const shown = columns.filter((c) => c.key !== "wave");
    const lines = [shown.map((c) => csvField(c.unit ? c.label + " (" + c.unit + ")" : c.label))
      .concat(["note"]).join(",")];
    rows.forEach((index) => {
      const item = items[index];
      const cells = shown.map((c) => csvField(columnRules[c.key].text(item, marks)));
      const m = marks[index];
      cells.push(csvField(m && m.note ? m.note : ""));
      lines.push(cells.join(","));
    });
    return lines.join("\r\n") + "\r\n";
  }

  // ---- references, resolved against the catalogue as the library does:
  // @name (ASCII letters in any case; the first item wins), #id, or a
  // file name. The key of #id is read as the library reads it: leading
  // tab, line feed, vertical tab, form feed, carriage return or blank, one
  // sign, then the digits up to the first other character (none is 0),
  // taken modulo 2^32 as a signed 32-bit number, and compared with the
  // item's 16-bit id as it is: #65537 and #-1 name no item.
  function referenceId(text) {
    const match = /^[\t\n\v\f\r ]*([+-]?)([0-9]*)/.exec(String(text).split("\0")[0]);
    let value = 0;
    for (let i = 0; i < match[2].length; i++) value = (value * 10 + Number(match[2][i])) % 4294967296;
    if (match[1] === "-") value = (4294967296 - value) % 4294967296;
    return value | 0;
  }
  // The bytes of a text as the tool shows catalogue bytes (escapeBytes'
  // inverse): each \xNN one byte, anything else its UTF-8.
  function shownBytes(text) {
    const out = [];
    const parts = String(text).split(/(\\x[0-9A-Fa-f]{2})/);
    parts.forEach((part, k) => {
      if (k % 2) out.push(parseInt(part.slice(2), 16));
      else utf8Bytes(part).forEach((b) => { out.push(b); });
    });
    return out;
  }
  function foldedBytes(bytes) {
    return Array.from(bytes, (b) => b >= 65 && b <= 90 ? b + 32 : b).join(",");
  }
  function resolveReference(reference, items) {
    let i;
    if (reference.charAt(0) === "@") {
      const name = foldedBytes(utf8Bytes(reference.slice(1).split("\0")[0]));
      for (i = 0; i < items.length; i++) if (foldedBytes(shownBytes(items[i].name)) === name) return items[i];
      return null;
    }
    if (reference.charAt(0) === "#") {
      const id = referenceId(reference.slice(1));
      for (i = 0; i < items.length; i++) if (items[i].id === id) return items[i];
      return null;
    }
    const file = Array.from(utf8Bytes(reference)).join(",");
    for (i = 0; i < items.length; i++) if (shownBytes(items[i].fileName).join(",") === file) return items[i];
    return null;
  }
  function splitReferences(text) { return String(text).split(/\s+/).filter((t) => t.length > 0); }

  // ---- the signal
  // The samples of a canonical WAV data: URI's base64 (44-byte header).
  function pcmOfWavBase64(base64, decode) {
    const text = decode(base64);
    const count = Math.max(0, (text.length - 44) >> 1);
    const samples = new Int16Array(count);
    for (let i = 0; i < count; i++) {
      const v = text.charCodeAt(44 + 2 * i) | (text.charCodeAt(45 + 2 * i) << 8);
      samples[i] = v << 16 >> 16;
    }
    return samples;
  }

  // Min/max of each column's stretch, as numbers from -1 to 1.
  function envelopeOf(samples, columns) {
    columns = Math.min(columns, samples.length);
    const out = new Float32Array(columns * 2);
    for (let c = 0; c < columns; c++) {
      const from = Math.floor(samples.length * c / columns);
      const to = Math.max(from + 1, Math.floor(samples.length * (c + 1) / columns));
      let low = samples[from], high = samples[from];
      for (let i = from + 1; i < to; i++) {
        if (samples[i] < low) low = samples[i];
        if (samples[i] > high) high = samples[i];
      }
      out[2 * c] = low / 32768;
      out[2 * c + 1] = high / 32768;
    }
    return out;
  }

  // An in-place radix-2 FFT of re/im (length a power of two).
  function fft(re, im) {
    let n = re.length, i, j = 0, t;
    for (i = 1; i < n; i++) {
      let bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) { t = re[i]; re[i] = re[j]; re[j] = t; t = im[i]; im[i] = im[j]; im[j] = t; }
    }
    for (let size = 2; size <= n; size <<= 1) {
      const half = size >> 1, step = -2 * Math.PI / size;
      for (let start = 0; start < n; start += size) {
        for (let k = 0; k < half; k++) {
          const wr = Math.cos(step * k), wi = Math.sin(step * k);
          const a = start + k, b = a + half;
          const xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
          re[b] = re[a] - xr; im[b] = im[a] - xi;
          re[a] += xr; im[a] += xi;
        }
      }
    }
  }

  // Hann windows of `window` samples every `hop`; each cell the power of
  // its bin against a full-scale sine, in dB mapped from floor..ceiling
  // onto 0..255. Frame by frame, bin 0 first.
  function spectrogramOf(samples, settings) {
    const size = settings.window, hop = settings.hop, bins = size / 2;
    const frames = samples.length <= size ? (samples.length ? 1 : 0) : 1 + Math.ceil((samples.length - size) / hop);
    const cells = new Uint8Array(frames * bins);
    const window = new Float64Array(size);
    let sum = 0;
    for (let i = 0; i < size; i++) { window[i] = 0.5 - 0.5 * Math.cos(2 * Math.PI * i / size); sum += window[i]; }
    const fullScale = (sum / 2) * (sum / 2);
    const floor = settings.floorDb, range = settings.ceilingDb - settings.floorDb;
    const re = new Float64Array(size), im = new Float64Array(size);
    for (let f = 0; f < frames; f++) {
      const start = f * hop;
      for (let i = 0; i < size; i++) {
        const at = start + i;
        re[i] = at < samples.length ? samples[at] / 32768 * window[i] : 0;
        im[i] = 0;
      }
      fft(re, im);
      for (let b = 0; b < bins; b++) {
        const power = (re[b] * re[b] + im[b] * im[b]) / fullScale;
        const db = power > 0 ? 10 * Math.log10(power) : floor;
        cells[f * bins + b] = Math.max(0, Math.min(255, Math.round((db - floor) / range * 255)));
      }
    }
    return { frames: frames, rows: bins, secondsPerFrame: hop / settings.sampleRate, cells: cells };
  }

  // Clips one after another with `gapMs` of silence between them, as one
  // canonical 16 kHz mono 16-bit WAV file's bytes.
  function joinedWav(clips, gapMs, sampleRate) {
    const gap = Math.max(0, Math.round(gapMs * sampleRate / 1000));
    let total = 0;
    clips.forEach((c, k) => { total += c.length + (k > 0 ? gap : 0); });
    const bytes = new Uint8Array(44 + total * 2);
    const view = new DataView(bytes.buffer);
    const text = (at, s) => { for (let i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); };
    text(0, "RIFF"); view.setUint32(4, 36 + total * 2, true); text(8, "WAVEfmt ");
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, sampleRate, true); view.setUint32(28, sampleRate * 2, true);
    view.setUint16(32, 2, true); view.setUint16(34, 16, true); text(36, "data"); view.setUint32(40, total * 2, true);
    let at = 44;
    clips.forEach((c, k) => {
      if (k > 0) at += gap * 2;
      for (let i = 0; i < c.length; i++, at += 2) view.setInt16(at, c[i], true);
    });
    return bytes;
  }

  return {
    DASH, accepted, withUnit, clockText, reasonsOf, isFlagged, columnRules, columnFlagged, markText,
    compareBy, matches, viewRows, progress, numericColumn, escapeBytes, spreadsheetText, reviewTsv, csvField,
    tableCsv, referenceId, resolveReference, splitReferences, pcmOfWavBase64, envelopeOf, fft, spectrogramOf,
    joinedWav
  };
}
// Node's test runner requires this file by itself; the page defines it as
// a module.
if (typeof module === "object" && module.exports) module.exports = makeAdlibCore();
else AdlibModules.define("core", [], makeAdlibCore);
