// The engine's view: references typed as an engine would send them
// (@name, #id or a file name), played one after another with a gap of
// silence, joined from the PCM the page holds. `adlib say` writes the same
// join as a WAVE file.
AdlibModules.define("say", ["core"], (core) => {
  "use strict";

  function install(data, clips, actions) {
    const input = document.getElementById("say-refs");
    const gap = document.getElementById("say-gap");
    const result = document.getElementById("say-result");
    const player = document.getElementById("say-player");
    gap.value = data.config.defaultGapMs;
    let url = null;

    function play() {
      const references = core.splitReferences(input.value);
      if (!references.length) { result.textContent = "Type references such as @hello #3 @goodbye."; return; }
      const parts = [];
      const names = [];
      for (const reference of references) {
        const item = core.resolveReference(reference, data.items);
        if (!item) { result.textContent = reference + ": not in the catalogue"; return; }
        if (item.status === "failed") { result.textContent = reference + ": the library refuses " + item.fileName; return; }
        const pcm = clips.pcmOf(item.index);
        if (!pcm) {
          result.textContent = reference + ": this page holds no audio to join (it needs --audio embed)";
          return;
        }
        parts.push(pcm);
        names.push(reference + " \u2192 " + item.fileName);
      }
      const gapMs = Math.max(0, Math.min(10000, Number(gap.value) || 0));
      const wav = core.joinedWav(parts, gapMs, data.config.sampleRate);
      if (url) URL.revokeObjectURL(url);
      url = URL.createObjectURL(new Blob([wav], { type: "audio/wav" }));
      actions.pauseAll();
      player.src = url;
      player.setAttribute("data-samples", (wav.length - 44) / 2);
      player.play().catch(() => {});
      const seconds = ((wav.length - 44) / 2 / data.config.sampleRate).toFixed(3);
      result.textContent = names.join(", ") + " with " + gapMs + " ms gaps: " + seconds + " s";
    }
    document.getElementById("say-play").addEventListener("click", play);
    input.addEventListener("keydown", (event) => { if (event.key === "Enter") { event.preventDefault(); play(); } });
    return { play };
  }
  return { install };
});
