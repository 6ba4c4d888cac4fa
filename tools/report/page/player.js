// Playing: one player for the list and the detail view, with its speed
// (the pitch kept), and the recording A/B where the page can reach it:
// both run from the same moment and only the one heard is unmuted. Which
// item the player holds, what plays and which side is heard are the
// store's.
AdlibModules.define("player", [], () => {
  "use strict";

  function create(store, data, clips) {
    const items = data.items;
    const player = document.getElementById("player");
    const sourcePlayer = document.getElementById("source-player");
    const speed = document.getElementById("speed");
    const abButton = document.getElementById("ab-toggle");
    const moved = [];  // told when the time may have changed

    const held = () => store.state.playerItem;
    const hearing = () => store.state.hearing;
    // The audio element heard now.
    function current() { return hearing() === "source" && clips.hasSource(held()) ? sourcePlayer : player; }

    // Puts item `index`'s audio into the player; false when it has none.
    function load(index) {
      if (held() === index) return true;
      const audio = clips.audioOf(index);
      if (!audio) return false;
      player.pause();
      sourcePlayer.pause();
      player.src = audio;
      player.setAttribute("data-pcm-length", items[index].pcmLength);
      player.setAttribute("data-index", index);
      const d = clips.detailOf(index);
      if (d && d.sourceAudio) sourcePlayer.src = d.sourceAudio; else sourcePlayer.removeAttribute("src");
      store.load(index);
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
    function setMuted() {
      player.muted = hearing() !== "clip";
      sourcePlayer.muted = hearing() !== "source";
    }
    function syncAB() {
      if (!clips.hasSource(held())) { player.muted = false; return; }
      const other = current() === player ? sourcePlayer : player;
      other.currentTime = Math.min(current().currentTime, other.duration || current().currentTime);
      setMuted();
      if (!current().paused || !other.paused) { player.play().catch(() => {}); sourcePlayer.play().catch(() => {}); }
    }
    function switchAB() {
      if (!clips.hasSource(held())) return "This item's recording is not in reach of the page.";
      const playing = !current().paused;
      store.hear(hearing() === "clip" ? "source" : "clip");
      abButton.textContent = hearing() === "clip" ? "Hearing: delivered clip (b)" : "Hearing: recording (b)";
      abButton.setAttribute("aria-pressed", hearing() === "source" ? "true" : "false");
      if (playing) syncAB(); else setMuted();
      return hearing() === "clip" ? "Hearing the delivered clip" : "Hearing the recording";
    }
    // Seeks both sides to `time` seconds of item `index`, loading it first.
    function seek(index, time) {
      if (!load(index)) return;
      player.currentTime = time;
      if (clips.hasSource(index)) sourcePlayer.currentTime = Math.min(time, sourcePlayer.duration || time);
      tellMoved();
    }
    // The time heard in item `index`; null when the player holds another.
    function timeIn(index) { return held() === index ? current().currentTime : null; }
    function tellMoved() { for (const listener of moved) listener(); }

    for (const audio of [player, sourcePlayer]) {
      audio.addEventListener("play", () => store.setPlaying(held()));
      audio.addEventListener("pause", () => { if (player.paused && sourcePlayer.paused) store.setPlaying(-1); tellMoved(); });
      audio.addEventListener("ended", () => { pauseAll(); store.setPlaying(-1); });
      audio.addEventListener("seeked", tellMoved);
    }
    speed.addEventListener("change", applySpeed);

    return {
      load, toggle, pauseAll, switchAB, seek, timeIn,
      paused: () => current().paused,
      onMoved: (listener) => moved.push(listener),
      show(hidden) { player.hidden = hidden; }
    };
  }
  return { create };
});
