// The voice report's page: reads the data that `adlib report` put into
// JSON script elements, builds the store, and wires the summary, the
// table, the detail view, the keys, the marks and the engine's view.
// Catalogue text and notes only ever reach the page through textContent;
// nothing here builds markup from data.
AdlibModules.define("main", ["core", "dom", "store", "marks", "table", "clips", "player", "plots", "detail", "keys", "say"],
                    (core, dom, storeModule, marksModule, tableModule, clipsModule, playerModule, plotsModule, detailModule,
                     keysModule, sayModule) => {
  "use strict";
  const el = dom.el;
  const data = JSON.parse(document.getElementById("adlib-report").textContent);
  const items = data.items;
  const config = data.config;

  // The tool's constants become the style's.
  const root = document.documentElement.style;
  for (const [name, value] of Object.entries(config.colours)) root.setProperty("--" + name, value);
  root.setProperty("--row-height", config.rowHeight + "px");
  // The text column only where the build state knows the prompts' texts.
  if (!items.some((item) => item.text)) config.columns = config.columns.filter((c) => c.key !== "text");
  root.setProperty("--columns", config.columns.map((c) => c.width).join(" "));

  // ---- the summary
  function card(title, big, small, wide) {
    const node = el("div", "card" + (wide ? " wide" : ""));
    node.appendChild(el("h3", null, title));
    if (big !== null) node.appendChild(el("div", "big", big));
    (small || []).forEach((line) => node.appendChild(el("div", "small", line)));
    return node;
  }
  // One line that is always shown (the counts, the duration, the median
  // loudness), and the cards below it, folded until asked for.
  function renderSummary() {
    const s = data.summary;
    const box = document.getElementById("summary");
    const fold = el("details");
    const line = el("summary", "summary-line");
    line.appendChild(el("strong", null, s.items + (s.items === 1 ? " item" : " items")));
    line.appendChild(document.createTextNode(": "));
    [["ok", s.ok, "ok"], ["warning", s.warning, "with warnings"], ["failed", s.failed, "failed"]].forEach(([kind, count, words], k) => {
      if (k) line.appendChild(document.createTextNode(", "));
      const span = el("span", "st-" + kind, count + " " + words);
      span.setAttribute("data-count", kind);
      line.appendChild(span);
    });
    const more = [core.clockText(s.duration)];
    if (s.loudness) more.push("median " + s.loudness.median.toFixed(1) + " LUFS");
    for (const text of more) {
      line.appendChild(el("span", "sep", "\u00b7"));
      line.appendChild(el("span", null, text));
    }
    fold.appendChild(line);
    const cards = el("div", "cards");
    fold.appendChild(cards);
    box.appendChild(fold);
    cards.appendChild(card("Total duration", core.clockText(s.duration), ["of the clips the library accepted"]));
    cards.appendChild(card("Formats", null, s.formats.map((f) => f.count + " \u00d7 " + f.name)));
    const loud = s.loudness;
    if (loud) {
      cards.appendChild(card("Loudness (EBU R128)", "median " + loud.median.toFixed(1) + " LUFS", [
        "middle half " + loud.q1.toFixed(1) + " to " + loud.q3.toFixed(1) + " LUFS",
        "range " + loud.min.toFixed(1) + " to " + loud.max.toFixed(1) + " LUFS over " + loud.measured + (loud.measured === 1 ? " clip" : " clips"),
        loud.ungated ? loud.ungated + (loud.ungated === 1 ? " clip" : " clips") + " under 400 ms: measured ungated, left out here"
                     : "all accepted clips measured, gated"
      ]));
    } else {
      cards.appendChild(card("Loudness (EBU R128)", core.DASH, ["every clip silent (nothing above -70 LUFS)"]));
    }
    const t = data.thresholds;
    const flagNames = {
      clipping: "clipping (full-scale samples)",
      loudness: "loudness more than " + t.loudnessLu + " LU from the median",
      silence: "silence over " + t.silenceMs + " ms at an end",
      short: "shorter than " + t.shortMs + " ms",
      quiet: "very quiet (RMS under " + t.quietRmsDbfs + " dBFS)",
      // What the build found about the recordings, kept in its state.
      "source-clipping": "recording clipped (full-scale runs in the source)",
      "large-gain": "loudness gain over +20 dB",
      "quiet-channel": "a channel 20 dB below the loudest",
      "trim-no-sound": "trim found no sound",
      silent: "silent recording",
      noise: "noise floor less than " + t.minSnrDb + " dB below the speech",
      "over-peak-ceiling": "true peak over the ceiling",
      unmeasured: "recording not measured (build again)"
    };
    // The level flags always; every other kind found too, also one this
    // page has no words for.
    const always = ["clipping", "loudness", "silence", "short", "quiet"];
    const kinds = always.concat(Object.keys(s.flags).filter((kind) => always.indexOf(kind) < 0));
    cards.appendChild(card("Flags", null, kinds.map((kind) => (s.flags[kind] || 0) + " \u00d7 " + (flagNames[kind] || kind))));
    cards.appendChild(card("Audio", null, [data.audio.text], true));
    // On paper the whole summary is shown.
    let wasOpen = null;
    const printing = (on) => {
      if (on && wasOpen === null) { wasOpen = fold.open; fold.open = true; }
      if (!on && wasOpen !== null) { fold.open = wasOpen; wasOpen = null; }
    };
    window.addEventListener("beforeprint", () => printing(true));
    window.addEventListener("afterprint", () => printing(false));
    window.matchMedia("print").addEventListener("change", (event) => printing(event.matches));
  }

  // ---- the store and what changes it
  const marks = marksModule.load(data);
  const view = { sortKey: "index", ascending: true, status: "all", text: "" };
  const store = storeModule.createStore({
    view, rows: core.viewRows(items, view, marks), focus: items.length ? 0 : -1, marks
  });
  const noteBar = document.getElementById("note-bar");
  const noteInput = document.getElementById("note-input");
  const announcer = document.getElementById("announce");

  function current() { return store.state.detail >= 0 ? store.state.detail : store.state.focus; }
  function saveMarks(next) {
    store.setMarks(next);
    if (!marksModule.save(data, next)) announce("This browser keeps no storage for the page: marks last until it is closed.");
    showProgress();
  }
  function announce(text) { announcer.textContent = text; }

  const actions = {
    setView(patch) {
      const next = Object.assign({}, store.state.view, patch);
      store.setView(next, core.viewRows(items, next, store.state.marks));
      showCount();
    },
    focus(index) { store.focus(index); },
    move(offset) {
      const rows = store.state.rows;
      if (!rows.length) return;
      // The first key on a page where no row has the keyboard yet brings
      // the focused row to it, without moving.
      if (store.state.detail < 0 && !document.getElementById("rows").contains(document.activeElement) &&
          rows.indexOf(store.state.focus) >= 0) {
        table.focusRow(store.state, true);
        return;
      }
      const position = rows.indexOf(store.state.focus);
      const next = position < 0 ? 0 : Math.max(0, Math.min(rows.length - 1, position + offset));
      actions.goTo(rows[next]);
    },
    moveFlagged(direction) {
      const rows = store.state.rows;
      let position = rows.indexOf(store.state.focus);
      for (let step = 0; step < rows.length; step++) {
        position += direction;
        if (position < 0 || position >= rows.length) break;
        if (core.isFlagged(items[rows[position]])) { actions.goTo(rows[position]); return; }
      }
      announce(direction > 0 ? "No flagged row below." : "No flagged row above.");
    },
    goTo(index) { store.goTo(index); },
    step(offset) { actions.move(offset); },
    openDetail(index) {
      if (index < 0) return;
      store.openDetail(index);
    },
    closeDetail() {
      if (store.state.detail < 0) return;
      store.closeDetail();
      table.focusRow(store.state, true);
    },
    refocus() {
      if (store.state.detail >= 0) document.getElementById("detail-box").focus();
      else table.focusRow(store.state, true);
    },
    mark(kind) {
      const index = current();
      if (index < 0) return;
      const next = Object.assign({}, store.state.marks);
      if (kind === null) delete next[index];
      else next[index] = { mark: kind, note: kind === "rerecord" && next[index] ? next[index].note : "" };
      saveMarks(next);
      announce(kind === null ? "Mark cleared" : core.markText(kind) + ": " + items[index].name);
      if (kind === "rerecord") openNote(index);
    },
    setNote(index, text) {
      if (index < 0 || !store.state.marks[index]) return;
      const next = Object.assign({}, store.state.marks);
      next[index] = { mark: next[index].mark, note: String(text).slice(0, 500) };
      saveMarks(next);
    },
    keepNote(text) {
      actions.setNote(store.state.noteFor, text);
      actions.leaveNote();
      announce("Note kept");
    },
    leaveNote() {
      if (dom.editing()) document.activeElement.blur();
      noteBar.hidden = true;
      store.leaveNote();
      actions.refocus();
    },
    togglePlay() { const index = current(); if (index >= 0) announce(player.toggle(index)); },
    switchAB() { return player.switchAB(); },
    pauseAll() { player.pauseAll(); },
    announce
  };

  // The note of a re-record mark: in the detail view its own field, in the
  // list a bar at the foot of the window.
  function openNote(index) {
    store.writeNote(index);
    const mark = store.state.marks[index];
    if (store.state.detail >= 0) {
      const field = document.getElementById("detail-note");
      field.value = mark && mark.note ? mark.note : "";
      field.focus();
      return;
    }
    document.getElementById("note-for").textContent = items[index].name;
    noteInput.value = mark && mark.note ? mark.note : "";
    noteBar.hidden = false;
    noteInput.focus();
  }
  document.getElementById("detail-note").addEventListener("focus", () => store.writeNote(store.state.detail));

  function showCount() {
    const rows = store.state.rows.length;
    document.getElementById("shown-count").textContent =
      rows === items.length ? items.length + (items.length === 1 ? " item" : " items") : rows + " of " + items.length + " items";
  }
  function showProgress() {
    const p = core.progress(items, store.state.marks);
    document.getElementById("progress").textContent =
      p.reviewed + " of " + p.total + " reviewed: " + p.approved + " approved, " + p.rerecord + " to re-record";
  }

  // ---- start
  document.getElementById("title").textContent = data.title;
  document.title = data.title;
  document.getElementById("folder").textContent = data.folder;
  document.getElementById("status-filter").addEventListener("change", (event) => actions.setView({ status: event.target.value }));
  document.getElementById("text-filter").addEventListener("input", (event) => actions.setView({ text: event.target.value }));
  document.getElementById("export-rerecord").addEventListener("click", () => marksModule.exportRerecordList(data, store.state.marks));
  document.getElementById("export-review").addEventListener("click", () => marksModule.exportReview(data, store.state.marks));
  document.getElementById("export-table").addEventListener("click", () => marksModule.exportTable(data, store.state.rows, store.state.marks));
  renderSummary();
  const table = tableModule.create(store, data, actions);
  const clips = clipsModule.create();
  const player = playerModule.create(store, data, clips);
  const plots = plotsModule.create(store, data, clips, player);
  detailModule.create(store, data, actions, clips, plots, player);
  keysModule.install(store, actions);
  sayModule.install(data, clips, actions);
  table.rebuild(store.state);
  showCount();
  showProgress();
  performance.mark("adlib-rows-rendered");
  // The items' detail elements follow this script; the page is ready
  // once they are parsed.
  const ready = () => document.body.setAttribute("data-ready", "true");
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready); else ready();
  return {};
});
