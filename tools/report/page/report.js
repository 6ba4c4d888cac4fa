// The voice report's page: reads the data that `adlib report` put into
// JSON script elements and draws the summary, the
// item table and the detail view. Catalogue text only ever reaches the page
// through textContent; nothing here builds markup from data.
(function () {
  "use strict";

  var data = JSON.parse(document.getElementById("adlib-report").textContent);
  var items = data.items;
  var ROW_HEIGHT = 48;
  var OVERSCAN = 8;

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function bytesOf(base64) {
    var text = atob(base64 || "");
    var bytes = new Int8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) << 24 >> 24;
    return bytes;
  }

  function unsignedBytesOf(base64) {
    var text = atob(base64 || "");
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // ---- numbers as the page shows them
  var DASH = "\u2014";
  function accepted(item) { return item.status !== "failed"; }
  function seconds(value) { return value === undefined || value === null ? DASH : value.toFixed(3) + " s"; }
  function decibels(item, value, unit) {
    if (!accepted(item)) return DASH;
    if (value === null || value === undefined) return "\u2212\u221e " + unit;
    return value.toFixed(1) + " " + unit;
  }
  function loudnessText(item) {
    if (!accepted(item)) return DASH;
    if (item.lufs === null || item.lufs === undefined) return DASH;
    return item.lufs.toFixed(1) + " LUFS" + (item.lufsMethod ? " (" + item.lufsMethod + ")" : "");
  }
  function milliseconds(value) { return value === undefined || value === null ? DASH : Math.round(value) + " ms"; }
  function clockText(totalSeconds) {
    var s = Math.round(totalSeconds * 10) / 10;
    var h = Math.floor(s / 3600);
    var m = Math.floor((s - h * 3600) / 60);
    var rest = (s - h * 3600 - m * 60).toFixed(1);
    if (h > 0) return h + " h " + m + " min " + rest + " s";
    if (m > 0) return m + " min " + rest + " s";
    return rest + " s";
  }
  function reasonsOf(item) {
    var reasons = [];
    item.findings.forEach(function (f) { reasons.push(f.text); });
    item.flags.forEach(function (f) { reasons.push(f.text); });
    return reasons;
  }

  // ---- the summary
  function card(title, big, small, wide) {
    var node = el("div", "card" + (wide ? " wide" : ""));
    node.appendChild(el("h3", null, title));
    if (big !== null) node.appendChild(el("div", "big", big));
    (small || []).forEach(function (line) { node.appendChild(el("div", "small", line)); });
    return node;
  }

  function renderSummary() {
    var s = data.summary;
    var box = document.getElementById("summary");
    var counts = card("Items", String(s.items), []);
    var line = el("div", "counts");
    [["ok", s.ok], ["warning", s.warning], ["failed", s.failed]].forEach(function (pair) {
      var span = el("span", "st-" + pair[0], pair[1] + " " + pair[0]);
      span.setAttribute("data-count", pair[0]);
      line.appendChild(span);
    });
    counts.appendChild(line);
    box.appendChild(counts);
    box.appendChild(card("Total duration", clockText(s.duration), ["of the clips the library accepted"]));
    box.appendChild(card("Formats", null, s.formats.map(function (f) { return f.count + " \u00d7 " + f.name; })));
    var loud = s.loudness;
    if (loud) {
      box.appendChild(card("Loudness (EBU R128)", "median " + loud.median.toFixed(1) + " LUFS", [
        "middle half " + loud.q1.toFixed(1) + " to " + loud.q3.toFixed(1) + " LUFS",
        "range " + loud.min.toFixed(1) + " to " + loud.max.toFixed(1) + " LUFS over " + loud.measured + " clips",
        loud.ungated ? loud.ungated + (loud.ungated === 1 ? " clip" : " clips") + " under 400 ms: measured ungated, left out here"
                     : "all accepted clips measured, gated"
      ]));
    } else {
      box.appendChild(card("Loudness (EBU R128)", DASH, ["every clip silent (nothing above -70 LUFS)"]));
    }
    var t = data.thresholds;
    var flagNames = {
      clipping: "clipping (full-scale samples)",
      loudness: "loudness more than " + t.loudnessLu + " LU from the median",
      silence: "silence over " + t.silenceMs + " ms at an end",
      short: "shorter than " + t.shortMs + " ms"
    };
    var flagLines = Object.keys(flagNames).map(function (kind) {
      return (s.flags[kind] || 0) + " \u00d7 " + flagNames[kind];
    });
    box.appendChild(card("Flags", null, flagLines));
    box.appendChild(card("Audio", null, [data.audio.text], true));
  }

  // ---- the table
  var columns = [
    { key: "index", label: "#", num: true, value: function (i) { return i.index; }, text: function (i) { return i.index; } },
    { key: "id", label: "id", num: true, value: function (i) { return i.id; }, text: function (i) { return i.id; } },
    { key: "name", label: "name", cls: "name", value: function (i) { return i.name.toLowerCase(); }, text: function (i) { return i.name; } },
    { key: "fileName", label: "fileName", cls: "file", value: function (i) { return i.fileName.toLowerCase(); }, text: function (i) { return i.fileName; } },
    { key: "format", label: "format", value: function (i) { return i.format; }, text: function (i) { return i.format || DASH; } },
    { key: "duration", label: "duration", num: true, value: function (i) { return i.duration; }, text: function (i) { return seconds(i.duration); } },
    { key: "peak", label: "peak", num: true, value: function (i) { return accepted(i) ? (i.peak === null ? -Infinity : i.peak) : null; }, text: function (i) { return decibels(i, i.peak, "dBFS"); } },
    { key: "rms", label: "RMS", num: true, value: function (i) { return accepted(i) ? (i.rms === null ? -Infinity : i.rms) : null; }, text: function (i) { return decibels(i, i.rms, "dBFS"); } },
    { key: "lufs", label: "loudness", num: true, value: function (i) { return i.lufs; }, text: loudnessText },
    { key: "lead", label: "lead", num: true, value: function (i) { return i.lead; }, text: function (i) { return milliseconds(i.lead); } },
    { key: "trail", label: "trail", num: true, value: function (i) { return i.trail; }, text: function (i) { return milliseconds(i.trail); } },
    { key: "status", label: "status", value: function (i) { return { failed: 0, warning: 1, ok: 2 }[i.status]; }, text: null },
    { key: "wave", label: "waveform", sortable: false }
  ];

  var view = { sortKey: "index", ascending: true, status: "all", text: "", rows: items.slice() };
  var rowsBox = document.getElementById("rows");
  var drawn = new Map();  // item index -> row element

  function compare(column, ascending) {
    return function (a, b) {
      var x = column.value(a);
      var y = column.value(b);
      var xMissing = x === null || x === undefined;
      var yMissing = y === null || y === undefined;
      // Items without a value go last either way.
      if (xMissing !== yMissing) return xMissing ? 1 : -1;
      if (!xMissing && x !== y) {
        var order = x < y ? -1 : 1;
        return ascending ? order : -order;
      }
      return a.index - b.index;
    };
  }

  function matches(item) {
    if (view.status === "flagged") { if (item.flags.length === 0) return false; }
    else if (view.status !== "all" && item.status !== view.status) return false;
    if (view.text) {
      var needle = view.text.toLowerCase();
      if (item.name.toLowerCase().indexOf(needle) < 0 && item.fileName.toLowerCase().indexOf(needle) < 0) return false;
    }
    return true;
  }

  function recompute() {
    var column = columns.filter(function (c) { return c.key === view.sortKey; })[0];
    view.rows = items.filter(matches).sort(compare(column, view.ascending));
    document.getElementById("shown-count").textContent =
      view.rows.length === items.length ? items.length + " items" : view.rows.length + " of " + items.length + " items";
    rowsBox.style.height = Math.max(view.rows.length * ROW_HEIGHT, view.rows.length ? 0 : 48) + "px";
    drawn.forEach(function (row) { row.remove(); });
    drawn.clear();
    var empty = rowsBox.querySelector(".empty");
    if (empty) empty.remove();
    if (view.rows.length === 0) rowsBox.appendChild(el("div", "empty", "No item matches the filter."));
    renderVisible();
  }

  function renderHead() {
    var head = document.getElementById("table-head");
    columns.forEach(function (column) {
      var cell = el("div", "cell" + (column.num ? " num" : ""));
      cell.setAttribute("role", "columnheader");
      if (column.sortable === false) {
        cell.textContent = column.label;
      } else {
        var button = el("button", column.num ? "num" : null, column.label);
        button.type = "button";
        button.setAttribute("data-sort", column.key);
        button.addEventListener("click", function () {
          if (view.sortKey === column.key) view.ascending = !view.ascending;
          else { view.sortKey = column.key; view.ascending = true; }
          head.querySelectorAll("button").forEach(function (b) { b.removeAttribute("aria-sort"); });
          button.setAttribute("aria-sort", view.ascending ? "ascending" : "descending");
          recompute();
        });
        if (column.key === view.sortKey) button.setAttribute("aria-sort", "ascending");
        cell.appendChild(button);
      }
      head.appendChild(cell);
    });
  }

  function statusCell(item) {
    var cell = el("div", "cell status");
    cell.appendChild(el("span", "badge " + item.status, item.status));
    var reasons = reasonsOf(item);
    if (reasons.length) {
      cell.appendChild(el("span", "reasons", reasons.join("; ")));
      cell.title = reasons.join("\n");
    }
    return cell;
  }

  function drawEnvelope(canvas, envelope, cssWidth, cssHeight, color) {
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssWidth * ratio);
    canvas.height = Math.round(cssHeight * ratio);
    var g = canvas.getContext("2d");
    var w = canvas.width, h = canvas.height, mid = h / 2;
    g.clearRect(0, 0, w, h);
    g.fillStyle = "#c5ccd3";
    g.fillRect(0, Math.floor(mid), w, Math.max(1, Math.round(ratio)));
    var columnsCount = envelope.length / 2;
    if (!columnsCount) return;
    g.fillStyle = color;
    for (var x = 0; x < w; x++) {
      var from = Math.floor(x * columnsCount / w);
      var to = Math.max(from + 1, Math.floor((x + 1) * columnsCount / w));
      var low = 127, high = -128;
      for (var c = from; c < to && c < columnsCount; c++) {
        if (envelope[2 * c] < low) low = envelope[2 * c];
        if (envelope[2 * c + 1] > high) high = envelope[2 * c + 1];
      }
      var top = mid - (high / 128) * mid;
      var bottom = mid - (low / 128) * mid;
      g.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
  }

  function makeRow(item, position) {
    var row = el("div", "row");
    row.setAttribute("role", "row");
    row.setAttribute("tabindex", "0");
    row.setAttribute("data-index", item.index);
    row.setAttribute("data-status", item.status);
    row.style.top = position * ROW_HEIGHT + "px";
    columns.forEach(function (column) {
      if (column.key === "status") { row.appendChild(statusCell(item)); return; }
      if (column.key === "wave") {
        var cell = el("div", "cell wave");
        if (item.thumb) {
          var canvas = el("canvas", "thumb");
          cell.appendChild(canvas);
          drawEnvelope(canvas, bytesOf(item.thumb), 120, 32, getComputedStyle(document.documentElement).getPropertyValue("--wave") || "#2f6db5");
        }
        row.appendChild(cell);
        return;
      }
      var node = el("div", "cell " + (column.num ? "num " : "") + (column.cls || column.key), column.text(item));
      node.setAttribute("data-col", column.key);
      if (column.cls) node.title = column.text(item);
      row.appendChild(node);
    });
    row.addEventListener("click", function () { openDetail(item.index); });
    row.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") { event.preventDefault(); openDetail(item.index); }
    });
    return row;
  }

  // Only the rows in (or near) the window exist; scrolling makes the rest.
  var scheduled = false;
  function renderVisible() {
    scheduled = false;
    var top = rowsBox.getBoundingClientRect().top;
    var first = Math.max(0, Math.floor(-top / ROW_HEIGHT) - OVERSCAN);
    var last = Math.min(view.rows.length, Math.ceil((window.innerHeight - top) / ROW_HEIGHT) + OVERSCAN);
    var wanted = new Set();
    for (var p = first; p < last; p++) wanted.add(view.rows[p].index);
    drawn.forEach(function (row, index) {
      if (!wanted.has(index)) { row.remove(); drawn.delete(index); }
    });
    var fragment = document.createDocumentFragment();
    for (var q = first; q < last; q++) {
      var item = view.rows[q];
      if (!drawn.has(item.index)) {
        var row = makeRow(item, q);
        drawn.set(item.index, row);
        fragment.appendChild(row);
      }
    }
    rowsBox.appendChild(fragment);
  }
  function scheduleRender() {
    if (!scheduled) { scheduled = true; window.requestAnimationFrame(renderVisible); }
  }

  // ---- the detail view
  var detail = document.getElementById("detail");
  var detailIndex = -1;
  var detailCache = new Map();

  function detailOf(index) {
    if (detailCache.has(index)) return detailCache.get(index);
    var node = document.getElementById("adlib-item-" + index);
    var value = node ? JSON.parse(node.textContent) : null;
    detailCache.set(index, value);
    return value;
  }

  function fact(list, name, value) {
    var row = el("div");
    row.appendChild(el("dt", null, name));
    row.appendChild(el("dd", null, value));
    list.appendChild(row);
  }

  function drawWave(canvas, item, more) {
    var rect = canvas.getBoundingClientRect();
    var cssWidth = rect.width || 960, cssHeight = rect.height || 200;
    drawEnvelope(canvas, bytesOf(more.envelope), cssWidth, cssHeight, "#2f6db5");
    var g = canvas.getContext("2d");
    var w = canvas.width, h = canvas.height;
    var total = item.duration * 1000;
    if (total > 0) {
      g.fillStyle = "rgba(161, 92, 0, 0.14)";
      g.fillRect(0, 0, w * Math.min(1, item.lead / total), h);
      var trail = w * Math.min(1, item.trail / total);
      g.fillRect(w - trail, 0, trail, h);
    }
    drawTimeAxis(g, w, h, item.duration, "#5c6670");
  }

  function drawTimeAxis(g, w, h, duration, color) {
    if (!(duration > 0)) return;
    var ratio = window.devicePixelRatio || 1;
    var steps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60];
    var step = steps.filter(function (s) { return duration / s <= 10; })[0] || 60;
    g.fillStyle = color;
    g.font = Math.round(11 * ratio) + "px sans-serif";
    for (var t = step; t < duration; t += step) {
      var x = Math.round(t / duration * w);
      g.fillRect(x, h - 6 * ratio, Math.max(1, ratio), 6 * ratio);
      g.fillText((Math.round(t * 1000) / 1000) + " s", x + 3 * ratio, h - 3 * ratio);
    }
  }

  // Dark blue through red to pale yellow.
  function heat(v) {
    var t = v / 255;
    var r = Math.min(255, Math.round(255 * Math.min(1, t * 1.6)));
    var g = Math.round(255 * Math.max(0, Math.min(1, (t - 0.45) * 1.9)));
    var b = Math.round(255 * Math.max(0, t < 0.35 ? 0.25 + t * 1.5 : 0.775 - (t - 0.35) * 1.9));
    if (t > 0.85) b = Math.round(255 * (t - 0.85) * 4);
    return [r, g, Math.max(0, Math.min(255, b))];
  }
  var palette = [];
  for (var v = 0; v < 256; v++) palette.push(heat(v));

  function drawSpectrogram(canvas, item, spectrogram) {
    var rect = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round((rect.width || 960) * ratio);
    canvas.height = Math.round((rect.height || 200) * ratio);
    var g = canvas.getContext("2d");
    g.fillStyle = "rgb(" + palette[0].join(",") + ")";
    g.fillRect(0, 0, canvas.width, canvas.height);
    var frames = spectrogram.frames, rows = spectrogram.rows;
    if (!frames || !rows) return;
    var cells = unsignedBytesOf(spectrogram.cells);
    var image = document.createElement("canvas");
    image.width = frames;
    image.height = rows;
    var pixels = image.getContext("2d").createImageData(frames, rows);
    for (var f = 0; f < frames; f++) {
      for (var r = 0; r < rows; r++) {
        var colour = palette[cells[f * rows + r]];
        var at = ((rows - 1 - r) * frames + f) * 4;  // lowest band at the bottom
        pixels.data[at] = colour[0];
        pixels.data[at + 1] = colour[1];
        pixels.data[at + 2] = colour[2];
        pixels.data[at + 3] = 255;
      }
    }
    image.getContext("2d").putImageData(pixels, 0, 0);
    g.imageSmoothingEnabled = true;
    // The frames cover frames * secondsPerFrame, which may run past the clip's end.
    var covered = frames * spectrogram.secondsPerFrame;
    var width = item.duration > 0 ? Math.min(canvas.width, canvas.width * covered / item.duration) : canvas.width;
    g.drawImage(image, 0, 0, width, canvas.height);
    g.fillStyle = "rgba(255,255,255,0.85)";
    g.font = Math.round(11 * ratio) + "px sans-serif";
    [2, 4, 6].forEach(function (khz) {
      var y = canvas.height * (1 - khz / 8);
      g.fillRect(0, y, 6 * ratio, Math.max(1, ratio));
      g.fillText(khz + " kHz", 8 * ratio, y + 4 * ratio);
    });
    drawTimeAxis(g, canvas.width, canvas.height, item.duration, "rgba(255,255,255,0.85)");
  }

  function openDetail(index) {
    var item = items[index];
    detailIndex = index;
    var more = detailOf(index);
    document.getElementById("detail-title").textContent = item.name === "" ? "(no name)" : item.name;
    var facts = document.getElementById("detail-facts");
    facts.textContent = "";
    fact(facts, "index", item.index);
    fact(facts, "id", item.id);
    fact(facts, "fileName", item.fileName);
    fact(facts, "status", item.status);
    fact(facts, "format", item.format || DASH);
    fact(facts, "pcmLength", item.pcmLength === null ? DASH : item.pcmLength + " bytes");
    fact(facts, "duration", seconds(item.duration));
    fact(facts, "peak", decibels(item, item.peak, "dBFS"));
    fact(facts, "RMS", decibels(item, item.rms, "dBFS"));
    fact(facts, "loudness", loudnessText(item));
    fact(facts, "silence", accepted(item) ? milliseconds(item.lead) + " leading, " + milliseconds(item.trail) + " trailing" : DASH);
    var findings = document.getElementById("detail-findings");
    findings.textContent = "";
    item.findings.forEach(function (f) { findings.appendChild(el("li", "finding st-" + (f.kind === "refused" ? "failed" : "warning"), f.kind + ": " + f.text)); });
    item.flags.forEach(function (f) { findings.appendChild(el("li", "flag st-warning", f.kind + ": " + f.text)); });
    if (!findings.childNodes.length) findings.appendChild(el("li", "st-ok", "no finding"));

    var player = document.getElementById("detail-audio");
    player.textContent = "";
    detail.hidden = false;
    var wave = document.getElementById("detail-wave");
    var spectrum = document.getElementById("detail-spectrogram");
    if (more) {
      wave.parentNode.hidden = false;
      spectrum.parentNode.hidden = false;
      drawWave(wave, item, more);
      drawSpectrogram(spectrum, item, more);
    } else {
      wave.parentNode.hidden = true;
      spectrum.parentNode.hidden = true;
    }
    if (more && more.audio) {
      var audio = el("audio");
      audio.controls = true;
      audio.preload = "auto";
      audio.src = more.audio;
      audio.setAttribute("data-pcm-length", item.pcmLength);
      player.appendChild(audio);
    } else if (!accepted(item)) {
      player.textContent = "The library refused this clip: nothing to play.";
    } else {
      player.textContent = data.audio.mode === "none" ? "Audio was left out of this report." : "No audio for this item.";
    }
    document.getElementById("detail-close").focus();
  }

  function closeDetail() {
    detail.hidden = true;
    var audio = detail.querySelector("audio");
    if (audio) audio.pause();
    var row = drawn.get(detailIndex);
    if (row) row.focus();
    detailIndex = -1;
  }

  function step(offset) {
    var position = -1;
    for (var i = 0; i < view.rows.length; i++) if (view.rows[i].index === detailIndex) position = i;
    var next = position + offset;
    if (position >= 0 && next >= 0 && next < view.rows.length) openDetail(view.rows[next].index);
  }

  document.getElementById("detail-close").addEventListener("click", closeDetail);
  document.getElementById("detail-prev").addEventListener("click", function () { step(-1); });
  document.getElementById("detail-next").addEventListener("click", function () { step(1); });
  detail.addEventListener("click", function (event) { if (event.target === detail) closeDetail(); });
  document.addEventListener("keydown", function (event) {
    if (detail.hidden) return;
    if (event.key === "Escape") closeDetail();
    else if (event.key === "ArrowLeft") step(-1);
    else if (event.key === "ArrowRight") step(1);
  });

  // ---- start
  var title = data.title;
  document.getElementById("title").textContent = title;
  document.title = title;
  document.getElementById("folder").textContent = data.folder;
  document.getElementById("status-filter").addEventListener("change", function (event) {
    view.status = event.target.value;
    recompute();
  });
  document.getElementById("text-filter").addEventListener("input", function (event) {
    view.text = event.target.value;
    recompute();
  });
  window.addEventListener("scroll", scheduleRender, { passive: true });
  window.addEventListener("resize", scheduleRender);
  renderSummary();
  renderHead();
  recompute();
  performance.mark("adlib-rows-rendered");
  document.body.setAttribute("data-ready", "true");
})();
