// The detail view's plots of one item: the waveform (clipped runs
// marked, the silent ends shaded) and the spectrogram, drawn from the PCM
// when the page holds it (the spectrogram by the page's own FFT), else
// from the tool's compact envelope and spectrogram thumbnail; over both a
// playhead that follows the player and seeks on click or drag.
AdlibModules.define("plots", ["core", "dom"], (core, dom) => {
  "use strict";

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

  function create(store, data, clips, player) {
    const items = data.items;
    const config = data.config;
    const colours = config.colours;
    const wave = document.getElementById("detail-wave");
    const spectrum = document.getElementById("detail-spectrogram");
    const waveHead = document.getElementById("detail-wave-head");
    const spectrumHead = document.getElementById("detail-spectrogram-head");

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
      const pcm = clips.pcmOf(item.index);
      if (pcm) {
        const oneEach = pcm.length <= cssWidth * (window.devicePixelRatio || 1);
        dom.drawEnvelope(wave, core.envelopeOf(pcm, Math.ceil(cssWidth * (window.devicePixelRatio || 1))),
          cssWidth, cssHeight, colours.wave, colours.line, oneEach);
      } else {
        dom.drawByteEnvelope(wave, dom.bytesOf(more.envelope), cssWidth, cssHeight, colours.wave, colours.line);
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
      drawWords(g, w, h, item);
      drawTimeAxis(g, w, h, item.duration, colours.muted);
    }

    // The text's words where the build's text check found them: each a
    // span along the foot of the waveform, its word above the time axis.
    function drawWords(g, w, h, item) {
      if (!(item.duration > 0) || !item.words || !item.words.length) return;
      const ratio = window.devicePixelRatio || 1;
      const base = h - 20 * ratio;
      g.save();
      g.font = Math.round(11 * ratio) + "px sans-serif";
      g.textBaseline = "bottom";
      for (const [word, start, end] of item.words) {
        const x0 = start / item.duration * w, x1 = Math.max(x0 + ratio, end / item.duration * w);
        g.fillStyle = colours.paper;
        g.globalAlpha = 0.75;
        g.fillRect(x0, base - 14 * ratio, x1 - x0, 16 * ratio);
        g.globalAlpha = 1;
        g.fillStyle = colours.muted;
        g.fillRect(x0, base - 14 * ratio, Math.max(1, ratio), 16 * ratio);
        g.fillRect(x0, base + ratio, x1 - x0, Math.max(1, ratio));
        g.fillStyle = colours.ink;
        g.fillText(word, x0 + 3 * ratio, base - ratio, Math.max(0, x1 - x0 - 4 * ratio));
      }
      g.restore();
    }

    function drawSpectrogram(item, more) {
      const [cssWidth, cssHeight] = canvasSize(spectrum);
      const ratio = window.devicePixelRatio || 1;
      spectrum.width = Math.round(cssWidth * ratio);
      spectrum.height = Math.round(cssHeight * ratio);
      const g = spectrum.getContext("2d");
      g.fillStyle = "rgb(" + palette[0].join(",") + ")";
      g.fillRect(0, 0, spectrum.width, spectrum.height);
      const pcm = clips.pcmOf(item.index);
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
      const time = index >= 0 ? player.timeIn(index) : null;
      for (const canvas of [waveHead, spectrumHead]) {
        const [cssWidth, cssHeight] = canvasSize(canvas);
        const ratio = window.devicePixelRatio || 1;
        if (canvas.width !== Math.round(cssWidth * ratio)) canvas.width = Math.round(cssWidth * ratio);
        if (canvas.height !== Math.round(cssHeight * ratio)) canvas.height = Math.round(cssHeight * ratio);
        const g = canvas.getContext("2d");
        g.clearRect(0, 0, canvas.width, canvas.height);
        if (time === null || !(items[index].duration > 0)) continue;
        const x = Math.min(1, time / items[index].duration) * canvas.width;
        g.fillStyle = colours.playhead;
        g.fillRect(Math.round(x) - ratio, 0, 2 * ratio, canvas.height);
      }
      waveHead.setAttribute("data-time", time === null ? "" : time.toFixed(3));
    }
    let animating = false;
    function animate() {
      drawPlayhead();
      if (!player.paused() && store.state.detail >= 0) window.requestAnimationFrame(animate);
      else animating = false;
    }
    function startAnimating() {
      if (!animating) { animating = true; window.requestAnimationFrame(animate); }
    }
    function seekAt(event, canvas) {
      const index = store.state.detail;
      if (index < 0 || !items[index].duration) return;
      const rect = canvas.getBoundingClientRect();
      const fraction = Math.max(0, Math.min(1, (event.clientX - rect.left) / rect.width));
      player.seek(index, fraction * items[index].duration);
    }
    for (const canvas of [waveHead, spectrumHead]) {
      canvas.addEventListener("pointerdown", (event) => {
        canvas.setPointerCapture(event.pointerId);
        seekAt(event, canvas);
        event.preventDefault();
      });
      canvas.addEventListener("pointermove", (event) => { if (event.buttons & 1) seekAt(event, canvas); });
    }
    player.onMoved(drawPlayhead);
    store.subscribe((state, changed) => { if (changed.playing && state.playing >= 0) startAnimating(); });

    // Draws item `item`'s plots from its detail data `more`.
    function draw(item, more) {
      drawWave(item, more);
      drawSpectrogram(item, more);
    }
    return { draw, drawPlayhead };
  }
  return { create };
});
