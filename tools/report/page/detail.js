// The detail view of one item: its facts and findings, the waveform
// (clipped runs marked, the silent ends shaded) and the spectrogram, both
// with a playhead that follows the player and seeks on click or drag, the
// player with its speed (pitch kept), the recording A/B where the page can
// reach it, and the item's mark and note. The plots are drawn from the PCM
// when the page holds it (the spectrogram by the page's own FFT), else from
// the tool's compact envelope and spectrogram thumbnail.
var AdlibDetail = (function () {
  "use strict";
  const core = AdlibCore;
  const el = AdlibTable.el;

  // Dark blue through red to pale yellow.
  function heat(v) {
    const t = v / 255;
    const r = Math.min(255, Math.round(255 * Math.min(1, t * 1.6)));
    const g = Math.round(255 * Math.max(0, Math.min(1, (t - 0.45) * 1.9)));
    let b = Math.round(255 * Math.max(0, t < 0.35 ? 0.25 + t * 1.5 : 0.775 - (t - 0.35) * 1.9));
    if (t > 0.85) b = Math.round(255 * (t - 0.85) * 4);
    return [r, g, Math.max(0, Math.min(255, b))];
  }
  const palette = [];
  for (let v = 0; v < 256; v++) palette.push(heat(v));

  function create(store, data, actions) {
    const items = data.items;
    const config = data.config;
    const colours = config.colours;
    const box = document.getElementById("detail");
    const dialog = document.getElementById("detail-box");
    const wave = document.getElementById("detail-wave");
    const spectrum = document.getElementById("detail-spectrogram");
    const waveHead = document.getElementById("detail-wave-head");
    const spectrumHead = document.getElementById("detail-spectrogram-head");
    const player = document.getElementById("player");
    const sourcePlayer = document.getElementById("source-player");
    const speed = document.getElementById("speed");
    const abButton = document.getElementById("ab-toggle");
    const abBox = document.getElementById("ab");
    const noteInput = document.getElementById("detail-note");
    const parsed = new Map();   // index -> the item's detail data
    const samples = new Map();  // index -> Int16Array, for the few last opened
    let playerItem = -1;        // the item whose audio the player holds
    let hearing = "clip";       // A/B: "clip" or "source"

    function detailOf(index) {
      if (parsed.has(index)) return parsed.get(index);
      const node = document.getElementById("adlib-item-" + index);
      const value = node ? JSON.parse(node.textContent) : null;
      if (value) parsed.set(index, value);
      return value;
    }
    function audioOf(index) { const d = detailOf(index); return d && d.audio ? d.audio : null; }
    function pcmOf(index) {
      if (samples.has(index)) return samples.get(index);
      const audio = audioOf(index);
      // Embedded clips are data: URIs of canonical WAV files in base64.
      const comma = audio ? audio.indexOf(";base64,") : -1;
      if (comma < 0 || audio.slice(0, 5) !== "data:") return null;
      const pcm = core.pcmOfWavBase64(audio.slice(comma + 8), atob);
      if (samples.size > 16) samples.delete(samples.keys().next().value);
      samples.set(index, pcm);
      return pcm;
    }

    function fact(list, name, value) {
      const row = el("div");
      row.appendChild(el("dt", null, name));
      row.appendChild(el("dd", null, value));
      list.appendChild(row);
    }

    function canvasSize(canvas) {
      const rect = canvas.getBoundingClientRect();
      return [rect.width || 960, rect.height || 200];
    }

    function drawTimeAxis(g, w, h, duration, colour) {
      if (!(duration > 0)) return;
      const ratio = window.devicePixelRatio || 1;
      const steps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60];
      const step = steps.filter((s) => duration / s <= 10)[0] || 60;
      g.fillStyle = colour;
      g.font = Math.round(11 * ratio) + "px sans-serif";
      for (let t = step; t < duration; t += step) {
        const x = Math.round(t / duration * w);
        g.fillRect(x, h - 6 * ratio, Math.max(1, ratio), 6 * ratio);
        g.fillText((Math.round(t * 1000) / 1000) + " s", x + 3 * ratio, h - 3 * ratio);
      }
    }

    function drawWave(item, more) {
      const [cssWidth, cssHeight] = canvasSize(wave);
      const pcm = pcmOf(item.index);
      if (pcm) {
        const oneEach = pcm.length <= cssWidth * (window.devicePixelRatio || 1);
        AdlibTable.drawEnvelope(wave, core.envelopeOf(pcm, Math.ceil(cssWidth * (window.devicePixelRatio || 1))),
          cssWidth, cssHeight, colours.wave, colours.line, oneEach);
      } else {
        AdlibTable.drawByteEnvelope(wave, AdlibTable.bytesOf(more.envelope), cssWidth, cssHeight, colours.wave, colours.line);
      }
      const g = wave.getContext("2d");
      const w = wave.width, h = wave.height;
      const total = item.duration * 1000;
      if (total > 0) {
        g.fillStyle = colours.silence;
        g.fillRect(0, 0, w * Math.min(1, item.lead / total), h);
        const trail = w * Math.min(1, item.trail / total);
        g.fillRect(w - trail, 0, trail, h);
        // Clipped runs: a band over the run, at least 2 px wide, and a tick on top.
        const count = item.pcmLength / 2;
        g.fillStyle = colours.clipped;
        for (const [start, length] of item.clippedRuns || []) {
          const x = start / count * w;
          const width = Math.max(2, length / count * w);
          g.globalAlpha = 0.28;
          g.fillRect(x, 0, width, h);
          g.globalAlpha = 1;
          g.fillRect(x, 0, width, Math.max(3, h * 0.04));
        }
      }
      // The recording's noise floor, as the build measured it, at the
      // clip's level: a dashed line each side of the axis, labelled.
      if (typeof item.noiseFloor === "number") {
        const ratio = window.devicePixelRatio || 1;
        const offset = Math.max(2 * ratio, Math.pow(10, item.noiseFloor / 20) * h / 2);
        g.save();
        g.strokeStyle = colours.warning;
        g.lineWidth = ratio;
        g.setLineDash([4 * ratio, 3 * ratio]);
        g.beginPath();
        for (const y of [h / 2 - offset, h / 2 + offset]) { g.moveTo(0, y); g.lineTo(w, y); }
        g.stroke();
        // A legend in the top corner, on the paper, where no sound covers it.
        const label = "noise floor " + item.noiseFloor.toFixed(1) + " dBFS";
        g.font = Math.round(11 * ratio) + "px sans-serif";
        const textWidth = g.measureText(label).width;
        const pad = 4 * ratio, sample = 18 * ratio, line = 14 * ratio;
        g.fillStyle = colours.paper;
        g.fillRect(pad, pad, sample + 2 * pad + textWidth + pad, line + pad);
        g.beginPath();
        g.moveTo(2 * pad, pad + line / 2 + pad / 2);
        g.lineTo(2 * pad + sample, pad + line / 2 + pad / 2);
        g.stroke();
        g.fillStyle = colours.warning;
        g.textBaseline = "middle";
        g.fillText(label, 3 * pad + sample, pad + line / 2 + pad / 2);
        g.restore();
      }
      drawTimeAxis(g, w, h, item.duration, colours.muted);
    }

    function drawSpectrogram(item, more) {
      const [cssWidth, cssHeight] = canvasSize(spectrum);
      const ratio = window.devicePixelRatio || 1;
      spectrum.width = Math.round(cssWidth * ratio);
      spectrum.height = Math.round(cssHeight * ratio);
      const g = spectrum.getContext("2d");
      g.fillStyle = "rgb(" + palette[0].join(",") + ")";
      g.fillRect(0, 0, spectrum.width, spectrum.height);
      const pcm = pcmOf(item.index);
      let grid;
      if (pcm) {
        grid = core.spectrogramOf(pcm, Object.assign({ sampleRate: config.sampleRate }, config.spectrogram));
      } else if (more && more.frames) {
        const text = atob(more.cells);
        const cells = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) cells[i] = text.charCodeAt(i);
        grid = { frames: more.frames, rows: more.rows, secondsPerFrame: more.secondsPerFrame, cells };
      }
      spectrum.setAttribute("data-source", pcm ? "pcm" : "thumbnail");
      if (grid && grid.frames && grid.rows) {
        const image = document.createElement("canvas");
        image.width = grid.frames;
        image.height = grid.rows;
        const pixels = image.getContext("2d").createImageData(grid.frames, grid.rows);
        for (let f = 0; f < grid.frames; f++) {
          for (let r = 0; r < grid.rows; r++) {
            const colour = palette[grid.cells[f * grid.rows + r]];
            const at = ((grid.rows - 1 - r) * grid.frames + f) * 4;  // lowest band at the bottom
            pixels.data[at] = colour[0];
            pixels.data[at + 1] = colour[1];
            pixels.data[at + 2] = colour[2];
            pixels.data[at + 3] = 255;
          }
        }
        image.getContext("2d").putImageData(pixels, 0, 0);
        g.imageSmoothingEnabled = true;
        // Each frame's window starts at frame * secondsPerFrame.
        const covered = grid.frames * grid.secondsPerFrame;
        const width = item.duration > 0 ? Math.min(spectrum.width, spectrum.width * covered / item.duration) : spectrum.width;
        g.drawImage(image, 0, 0, width, spectrum.height);
      }
      // Each frequency as a faint dashed rule across, its label above the
      // rule's start: a tick just before a label would read as a minus.
      g.font = Math.round(11 * ratio) + "px sans-serif";
      const top = config.spectrogram.maxHz / 1000;
      [2, 4, 6].forEach((khz) => {
        const y = Math.round(spectrum.height * (1 - khz / top)) + 0.5;
        g.strokeStyle = "rgba(255,255,255,0.3)";
        g.lineWidth = Math.max(1, ratio);
        g.setLineDash([4 * ratio, 4 * ratio]);
        g.beginPath();
        g.moveTo(0, y);
        g.lineTo(spectrum.width, y);
        g.stroke();
        g.setLineDash([]);
        g.fillStyle = "rgba(255,255,255,0.9)";
        g.fillText(khz + " kHz", 4 * ratio, y - 3 * ratio);
      });
      g.fillStyle = "rgba(255,255,255,0.85)";
      drawTimeAxis(g, spectrum.width, spectrum.height, item.duration, "rgba(255,255,255,0.85)");
    }

    // ---- the playhead and seeking
    function drawPlayhead() {
      const index = store.state.detail;
      for (const canvas of [waveHead, spectrumHead]) {
        const [cssWidth, cssHeight] = canvasSize(canvas);
        const ratio = window.devicePixelRatio || 1;
        if (canvas.width !== Math.round(cssWidth * ratio)) canvas.width = Math.round(cssWidth * ratio);
        if (canvas.height !== Math.round(cssHeight * ratio)) canvas.height = Math.round(cssHeight * ratio);
        const g = canvas.getContext("2d");
        g.clearRect(0, 0, canvas.width, canvas.height);
        if (index < 0 || playerItem !== index) continue;
        const item = items[index];
        const time = current().currentTime;
        if (!(item.duration > 0)) continue;
        const x = Math.min(1, time / item.duration) * canvas.width;
        g.fillStyle = colours.playhead;
        g.fillRect(Math.round(x) - ratio, 0, 2 * ratio, canvas.height);
      }
      waveHead.setAttribute("data-time", playerItem === index ? current().currentTime.toFixed(3) : "");
    }
    let animating = false;
    function animate() {
      drawPlayhead();
      if (!current().paused && store.state.detail >= 0) window.requestAnimationFrame(animate);
      else animating = false;
    }
    function startAnimating() {
      if (!animating) { animating = true; window.requestAnimationFrame(animate); }
    }
    function seekAt(event, canvas) {
      const index = store.state.detail;
      if (index < 0 || !items[index].duration) return;
      if (!load(index)) return;
      const rect = canvas.getBoundingClientRect();
      const fraction = Math.max(0, Math.min(1, (event.clientX - rect.left) / rect.width));
      const time = fraction * items[index].duration;
      player.currentTime = time;
      if (hasSource(index)) sourcePlayer.currentTime = Math.min(time, sourcePlayer.duration || time);
      drawPlayhead();
    }
    for (const canvas of [waveHead, spectrumHead]) {
      canvas.addEventListener("pointerdown", (event) => {
        canvas.setPointerCapture(event.pointerId);
        seekAt(event, canvas);
        event.preventDefault();
      });
      canvas.addEventListener("pointermove", (event) => { if (event.buttons & 1) seekAt(event, canvas); });
    }

    // ---- playing: one player for the list and the detail view
    function hasSource(index) { const d = detailOf(index); return !!(d && d.sourceAudio); }
    function current() { return hearing === "source" && hasSource(playerItem) ? sourcePlayer : player; }
    // Puts item `index`'s audio into the player; false when it has none.
    function load(index) {
      if (playerItem === index) return true;
      const audio = audioOf(index);
      if (!audio) return false;
      player.pause();
      sourcePlayer.pause();
      player.src = audio;
      player.setAttribute("data-pcm-length", items[index].pcmLength);
      player.setAttribute("data-index", index);
      const d = detailOf(index);
      if (d && d.sourceAudio) sourcePlayer.src = d.sourceAudio; else sourcePlayer.removeAttribute("src");
      playerItem = index;
      applySpeed();
      return true;
    }
    function applySpeed() {
      const rate = Number(speed.value) || 1;
      for (const audio of [player, sourcePlayer]) {
        audio.preservesPitch = true;
        audio.defaultPlaybackRate = rate;
        audio.playbackRate = rate;
      }
    }
    // Plays or pauses item `index`; returns what it did, in words.
    function toggle(index) {
      if (!load(index)) {
        return items[index].status === "failed" ? "The library refused this clip: nothing to play."
                                                : data.audio.mode === "none" ? "Audio was left out of this report."
                                                                             : "No audio for this item.";
      }
      const audio = current();
      if (audio.paused) {
        if (audio.ended) audio.currentTime = 0;
        syncAB();
        audio.play().catch(() => {});
        return "Playing " + items[index].name;
      }
      pauseAll();
      return "Paused";
    }
    function pauseAll() { player.pause(); sourcePlayer.pause(); }
    // A/B: both run from the same moment; only the one heard is unmuted.
    function syncAB() {
      if (!hasSource(playerItem)) { player.muted = false; return; }
      const other = current() === player ? sourcePlayer : player;
      other.currentTime = Math.min(current().currentTime, other.duration || current().currentTime);
      player.muted = hearing !== "clip";
      sourcePlayer.muted = hearing !== "source";
      if (!current().paused || !other.paused) { player.play().catch(() => {}); sourcePlayer.play().catch(() => {}); }
    }
    function switchAB() {
      if (!hasSource(playerItem)) return "This item's recording is not in reach of the page.";
      const playing = !current().paused;
      hearing = hearing === "clip" ? "source" : "clip";
      abButton.textContent = hearing === "clip" ? "Hearing: delivered clip (b)" : "Hearing: recording (b)";
      abButton.setAttribute("aria-pressed", hearing === "source" ? "true" : "false");
      if (playing) syncAB(); else { player.muted = hearing !== "clip"; sourcePlayer.muted = hearing !== "source"; }
      return hearing === "clip" ? "Hearing the delivered clip" : "Hearing the recording";
    }
    for (const audio of [player, sourcePlayer]) {
      audio.addEventListener("play", () => { store.set({ playing: playerItem }); startAnimating(); });
      audio.addEventListener("pause", () => { if (player.paused && sourcePlayer.paused) store.set({ playing: -1 }); drawPlayhead(); });
      audio.addEventListener("ended", () => { pauseAll(); store.set({ playing: -1 }); });
      audio.addEventListener("seeked", drawPlayhead);
    }
    speed.addEventListener("change", applySpeed);
    abButton.addEventListener("click", () => actions.announce(switchAB()));

    // ---- showing an item
    function show(index) {
      const item = items[index];
      const more = detailOf(index);
      document.getElementById("detail-title").textContent = item.name === "" ? "(no name)" : item.name;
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

      showMark(store.state);
      const plots = document.querySelectorAll("#detail .plot");
      plots.forEach((plot) => { plot.hidden = !more; });
      if (more) {
        drawWave(item, more);
        drawSpectrogram(item, more);
      }
      const message = document.getElementById("detail-audio-message");
      const controls = document.getElementById("detail-controls");
      const audio = audioOf(index);
      controls.hidden = !audio;
      player.hidden = !audio;
      if (audio) {
        message.textContent = "";
        if (playerItem !== index) { pauseAll(); load(index); }
      } else if (!accepted) {
        message.textContent = "The library refused this clip: nothing to play.";
      } else {
        message.textContent = data.audio.mode === "none" ? "Audio was left out of this report." : "No audio for this item.";
      }
      abBox.hidden = !(audio && hasSource(index));
      drawPlayhead();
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

    return { toggle, pauseAll, switchAB, audioOf, pcmOf, detailOf, drawPlayhead };
  }
  return { create };
})();
