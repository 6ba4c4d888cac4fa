// Each item's detail data, from its own JSON element after the page's
// script (parsed only when first asked for): its audio (a data: URI of
// the delivered clip, or a link to its WAV file), its recording for A/B,
// and its plots where the page holds no PCM. The PCM of an embedded clip
// is decoded for the few items last asked for.
AdlibModules.define("clips", ["core"], (core) => {
  "use strict";

  function create() {
    const parsed = new Map();   // index -> the item's detail data
    const samples = new Map();  // index -> Int16Array, for the few last opened

    function detailOf(index) {
      if (parsed.has(index)) return parsed.get(index);
      const node = document.getElementById("adlib-item-" + index);
      const value = node ? JSON.parse(node.textContent) : null;
      if (value) parsed.set(index, value);
      return value;
    }
    function audioOf(index) { const d = detailOf(index); return d && d.audio ? d.audio : null; }
    function hasSource(index) { const d = detailOf(index); return !!(d && d.sourceAudio); }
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
    return { detailOf, audioOf, hasSource, pcmOf };
  }
  return { create };
});
