// What the page's views share of the document: making an element with a
// class and a text (never markup), whether a text field has the keyboard,
// and drawing a min/max envelope on a canvas.
AdlibModules.define("dom", [], () => {
  "use strict";

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  // Whether a text field has the keyboard (then keys type, not act).
  function editing() {
    const active = document.activeElement;
    if (!active) return false;
    if (active.tagName === "TEXTAREA") return true;
    return active.tagName === "INPUT" && !/^(button|checkbox|radio|range|submit)$/.test(active.type);
  }

  function bytesOf(base64) {
    const text = atob(base64 || "");
    const bytes = new Int8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) << 24 >> 24;
    return bytes;
  }

  // Min/max pairs (-1..1) as bars, one canvas column each; few values (a
  // clip shorter than the canvas is wide, or `oneSamplePerColumn`) as a
  // line through them, not loose dots.
  function drawEnvelope(canvas, pairs, cssWidth, cssHeight, colour, axisColour, oneSamplePerColumn) {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(cssWidth * ratio));
    canvas.height = Math.max(1, Math.round(cssHeight * ratio));
    const g = canvas.getContext("2d");
    const w = canvas.width, h = canvas.height, mid = h / 2;
    g.clearRect(0, 0, w, h);
    g.fillStyle = axisColour;
    g.fillRect(0, Math.floor(mid), w, Math.max(1, Math.round(ratio)));
    const columns = pairs.length / 2;
    if (!columns) return;
    if (oneSamplePerColumn || columns < w / 2) {
      g.strokeStyle = colour;
      g.lineWidth = Math.max(1, ratio);
      g.beginPath();
      for (let c = 0; c < columns; c++) {
        const x = columns === 1 ? w / 2 : c * (w - 1) / (columns - 1);
        const v = (pairs[2 * c] + pairs[2 * c + 1]) / 2;
        const y = mid - v * mid;
        if (c === 0) g.moveTo(x, y); else g.lineTo(x, y);
      }
      g.stroke();
      return;
    }
    g.fillStyle = colour;
    for (let x = 0; x < w; x++) {
      const from = Math.floor(x * columns / w);
      const to = Math.max(from + 1, Math.floor((x + 1) * columns / w));
      let low = 1, high = -1;
      for (let c = from; c < to && c < columns; c++) {
        if (pairs[2 * c] < low) low = pairs[2 * c];
        if (pairs[2 * c + 1] > high) high = pairs[2 * c + 1];
      }
      const top = mid - high * mid;
      const bottom = mid - low * mid;
      g.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
  }

  // The same from the tool's compact envelope: signed bytes, in pairs.
  function drawByteEnvelope(canvas, envelope, cssWidth, cssHeight, colour, axisColour) {
    const pairs = new Float32Array(envelope.length);
    for (let i = 0; i < envelope.length; i++) pairs[i] = envelope[i] / 128;
    drawEnvelope(canvas, pairs, cssWidth, cssHeight, colour, axisColour, false);
  }

  return { el, editing, bytesOf, drawEnvelope, drawByteEnvelope };
});
