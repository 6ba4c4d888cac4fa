// The detail view of one item: its facts and findings, its plots (see
// plots.js), the player with its speed and the recording A/B (see
// player.js), and the item's mark and note.
AdlibModules.define("detail", ["core", "dom"], (core, dom) => {
  "use strict";
  const el = dom.el;

  function create(store, data, actions, clips, plots, player) {
    const items = data.items;
    const box = document.getElementById("detail");
    const dialog = document.getElementById("detail-box");
    const abBox = document.getElementById("ab");
    const noteInput = document.getElementById("detail-note");

    // ---- the facts and findings
    function fact(list, name, value) {
      const row = el("div");
      row.appendChild(el("dt", null, name));
      row.appendChild(el("dd", null, value));
      list.appendChild(row);
    }
    function showFacts(item) {
      const facts = document.getElementById("detail-facts");
      facts.textContent = "";
      const accepted = core.accepted(item);
      const rules = core.columnRules;
      fact(facts, "index", item.index);
      fact(facts, "id", item.id);
      fact(facts, "fileName", item.fileName);
      fact(facts, "status", item.status);
      fact(facts, "format", item.format || core.DASH);
      fact(facts, "pcmLength", item.pcmLength === null ? core.DASH : item.pcmLength + " bytes");
      fact(facts, "duration", core.withUnit(rules.duration.text(item), "s"));
      fact(facts, "peak", core.withUnit(rules.peak.text(item), "dBFS"));
      fact(facts, "true peak", core.withUnit(rules.truePeak.text(item), "dBTP"));
      fact(facts, "RMS", core.withUnit(rules.rms.text(item), "dBFS"));
      fact(facts, "loudness", core.withUnit(rules.lufs.text(item), "LUFS") + (item.lufsMethod ? " (" + item.lufsMethod + ")" : ""));
      fact(facts, "silence", accepted ? rules.lead.text(item) + " ms leading, " + rules.trail.text(item) + " ms trailing" : core.DASH);
      if (item.text) fact(facts, "text", item.text);
      if (item.source) fact(facts, "recording", item.source);
      fact(facts, "recording clipped", item.sourceClipped === true ? "yes" : item.sourceClipped === false ? "no" : "not known");
      fact(facts, "noise floor", typeof item.noiseFloor === "number"
        ? item.noiseFloor.toFixed(1) + " dBFS, " + item.snr.toFixed(1) + " dB below the speech" : "not known");
      const findings = document.getElementById("detail-findings");
      findings.textContent = "";
      item.findings.forEach((f) => findings.appendChild(el("li", "finding st-" + (f.kind === "refused" ? "failed" : "warning"), f.kind + ": " + f.text)));
      item.flags.forEach((f) => findings.appendChild(el("li", "flag st-warning", f.kind + ": " + f.text)));
      // "no finding" only for an item with none: a status is never shown
      // without its reasons.
      if (!findings.childNodes.length)
        findings.appendChild(item.status === "ok" ? el("li", "st-ok", "no finding") : el("li", "st-" + item.status, item.status));
    }

    // ---- showing an item
    function show(index) {
      const item = items[index];
      const more = clips.detailOf(index);
      document.getElementById("detail-title").textContent = item.name === "" ? "(no name)" : item.name;
      showFacts(item);
      showMark(store.state);
      document.querySelectorAll("#detail .plot").forEach((figure) => { figure.hidden = !more; });
      if (more) plots.draw(item, more);
      const message = document.getElementById("detail-audio-message");
      const controls = document.getElementById("detail-controls");
      const audio = clips.audioOf(index);
      controls.hidden = !audio;
      player.show(!audio);
      if (audio) {
        message.textContent = "";
        if (store.state.playerItem !== index) { player.pauseAll(); player.load(index); }
      } else if (!core.accepted(item)) {
        message.textContent = "The library refused this clip: nothing to play.";
      } else {
        message.textContent = data.audio.mode === "none" ? "Audio was left out of this report." : "No audio for this item.";
      }
      abBox.hidden = !(audio && clips.hasSource(index));
      plots.drawPlayhead();
    }
    function showMark(state) {
      const index = state.detail;
      if (index < 0) return;
      const mark = state.marks[index];
      const text = document.getElementById("detail-mark");
      text.textContent = mark ? core.markText(mark.mark) + (mark.note ? ": " + mark.note : "") : "not reviewed";
      text.setAttribute("data-mark", mark ? mark.mark : "");
      if (document.activeElement !== noteInput) noteInput.value = mark ? mark.note || "" : "";
    }

    store.subscribe((state, changed) => {
      if (changed.detail) {
        if (state.detail < 0) {
          box.hidden = true;
        } else {
          box.hidden = false;
          show(state.detail);
          if (!dialog.contains(document.activeElement) || document.activeElement === dialog) dialog.focus({ preventScroll: true });
        }
      }
      if (changed.marks) showMark(state);
    });
    box.addEventListener("click", (event) => { if (event.target === box) actions.closeDetail(); });
    document.getElementById("detail-close").addEventListener("click", () => actions.closeDetail());
    document.getElementById("detail-prev").addEventListener("click", () => actions.step(-1));
    document.getElementById("detail-next").addEventListener("click", () => actions.step(1));
    document.getElementById("detail-approve").addEventListener("click", () => actions.mark("approved"));
    document.getElementById("detail-rerecord").addEventListener("click", () => actions.mark("rerecord"));
    document.getElementById("detail-clear").addEventListener("click", () => actions.mark(null));
    noteInput.addEventListener("change", () => actions.setNote(store.state.detail, noteInput.value));
    window.addEventListener("resize", () => { if (store.state.detail >= 0) show(store.state.detail); });

    document.getElementById("ab-toggle").addEventListener("click", () => actions.announce(player.switchAB()));
    return { show };
  }
  return { create };
});
