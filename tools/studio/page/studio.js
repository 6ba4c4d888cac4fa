// The studio page: records each prompt's takes from the microphone, raw,
// at the device's own rate, sends them to the tool, and shows what the
// tool found in each. Every request carries the page's token.
(function () {
  "use strict";

  var token = new URLSearchParams(location.search).get("token") || "";
  var ROOM_SECONDS = 1;      // room tone before each take, for the noise floor
  var COUNT_IN = [3, 2, 1];  // beats shown before the take starts
  var BEAT_MS = 500;

  var state = null;       // the tool's state of the studio
  var current = 0;        // the prompt shown
  var shownTake = null;   // the number of the take shown
  var capture = null;     // the microphone, once opened
  var phase = "idle";     // idle, opening, room, count, recording, saving
  var room = [];          // room tone blocks
  var take = [];          // take blocks
  var takeFrames = 0;
  var beatTimer = null;
  var lastSamples = {};   // "prompt/take" -> {rate, samples} of takes heard this session
  var clipHoldUntil = 0;

  function $(id) { return document.getElementById(id); }

  function url(path, params) {
    var query = new URLSearchParams(params || {});
    query.set("token", token);
    return path + "?" + query.toString();
  }

  function request(method, path, params, body) {
    var options = { method: method, headers: {} };
    if (body) {
      options.body = body;
      options.headers["Content-Type"] = "application/octet-stream";
    }
    return fetch(url(path, params), options).then(function (response) {
      if (!response.ok) return response.text().then(function (text) { throw new Error(text.trim() || response.statusText); });
      return response.json();
    });
  }

  function announce(text) {
    var region = $("announce");
    region.textContent = "";
    setTimeout(function () { region.textContent = text; }, 30);
  }

  function showWarning(text) {
    var p = document.createElement("p");
    p.textContent = text;
    $("warnings").appendChild(p);
  }

  function decibels(value) {
    return value > 0 ? 20 * Math.log10(value) : -Infinity;
  }

  function figure(value, unit) {
    if (value === null || value === undefined || !isFinite(value)) return unit === "LUFS" || unit === "dBFS" || unit === "dBTP" ? "silent" : "—";
    return value.toFixed(1) + " " + unit;
  }

  // ---- what the tool holds

  function prompt() { return state.prompts[current]; }

  function takesOf(p) { return p.takes; }

  function takeByNumber(p, number) {
    for (var i = 0; i < p.takes.length; i++) if (p.takes[i].number === number) return p.takes[i];
    return null;
  }

  function adopt(next) {
    state = next;
    if (next.warning) showWarning(next.warning);
    render();
  }

  function promptState(p) {
    if (p.chosen !== null) {
      var chosen = takeByNumber(p, p.chosen);
      return { text: "take " + p.chosen + " chosen" + (chosen && chosen.flags.length ? ", flagged" : ""),
               kind: chosen && chosen.flags.length ? "flagged" : "chosen" };
    }
    if (p.skipped) return { text: "skipped", kind: "skipped" };
    if (p.takes.length) {
      var flagged = p.takes[p.takes.length - 1].flags.length > 0;
      return { text: p.takes.length + (p.takes.length === 1 ? " take" : " takes") + (flagged ? ", last flagged" : ""),
               kind: flagged ? "flagged" : "" };
    }
    return { text: "not recorded", kind: "" };
  }

  // ---- drawing

  function render() {
    $("manifest").textContent = state.manifest;
    $("takes-folder").textContent = state.takesFolder;
    var progress = state.progress;
    $("progress").textContent = progress.recorded + " of " + progress.prompts + " prompts recorded, " +
      progress.chosen + " chosen, " + progress.flagged + " flagged";
    var list = $("prompts");
    list.textContent = "";
    state.prompts.forEach(function (p, index) {
      var li = document.createElement("li");
      li.dataset.index = index;
      if (index === current) li.setAttribute("aria-current", "true");
      var name = document.createElement("span");
      name.textContent = (index + 1) + ". " + p.name + (p.rerecord ? " (re-record)" : "");
      var status = promptState(p);
      var line = document.createElement("span");
      line.className = "state " + status.kind;
      line.textContent = status.text;
      li.appendChild(name);
      li.appendChild(line);
      li.addEventListener("click", function () { move(index - current); });
      list.appendChild(li);
    });
    renderPrompt();
    $("build").disabled = !state.canBuild;
    if (!state.canBuild) $("build-status").textContent = "No voice: start the studio with -o VOICE to build.";
  }

  function renderPrompt() {
    var p = prompt();
    $("position").textContent = "Prompt " + (current + 1) + " of " + state.prompts.length + " · line " + p.line +
      " of the manifest";
    $("prompt-name").textContent = p.name;
    $("prompt-id").textContent = "id " + p.id;
    var text = $("prompt-text");
    text.textContent = p.text || "(this line has no text=)";
    text.className = "prompt-text" + (p.text ? "" : " none");
    var note = $("prompt-note");
    note.hidden = !p.rerecord;
    note.textContent = p.rerecord ? "Re-record" + (p.note ? ": " + p.note : "") +
      (p.reviewFlags ? " (the review found: " + p.reviewFlags + ")" : "") : "";
    var takes = $("takes");
    takes.textContent = "";
    if (shownTake !== null && !takeByNumber(p, shownTake)) shownTake = null;
    if (shownTake === null && p.takes.length)
      shownTake = p.chosen !== null ? p.chosen : p.takes[p.takes.length - 1].number;
    if (!p.takes.length) {
      var none = document.createElement("li");
      none.textContent = "none yet: Space records";
      takes.appendChild(none);
    }
    p.takes.forEach(function (t, position) {
      var li = document.createElement("li");
      var button = document.createElement("button");
      button.type = "button";
      button.setAttribute("aria-pressed", t.number === shownTake ? "true" : "false");
      button.className = t.flags.length ? "flagged" : "ok";
      button.textContent = (position < 9 ? "[" + (position + 1) + "] " : "") + "take " + t.number + " · " +
        t.seconds.toFixed(1) + " s · " + (t.flags.length ? t.flags.length + " flagged" : "ok") +
        (p.chosen === t.number ? " · chosen" : "");
      button.addEventListener("click", function () { shownTake = t.number; renderPrompt(); });
      li.appendChild(button);
      takes.appendChild(li);
    });
    renderTake();
  }

  function renderTake() {
    var p = prompt();
    var t = shownTake === null ? null : takeByNumber(p, shownTake);
    var detail = $("take-detail");
    detail.hidden = !t;
    if (!t) return;
    var findings = $("findings");
    findings.textContent = "";
    if (!t.flags.length) {
      var ok = document.createElement("li");
      ok.className = "ok";
      ok.textContent = "ok: nothing found";
      findings.appendChild(ok);
    }
    t.flags.forEach(function (flag) {
      var li = document.createElement("li");
      li.className = "flag";
      li.textContent = flag.kind + ": " + flag.text;
      findings.appendChild(li);
    });
    t.notes.forEach(function (text) {
      var li = document.createElement("li");
      li.textContent = text;
      findings.appendChild(li);
    });
    var facts = $("facts");
    facts.textContent = "";
    var fact = function (term, value) {
      var dt = document.createElement("dt");
      dt.textContent = term;
      var dd = document.createElement("dd");
      dd.textContent = value;
      facts.appendChild(dt);
      facts.appendChild(dd);
    };
    fact("length", t.seconds.toFixed(2) + " s as recorded, " + t.deliveredSeconds.toFixed(2) + " s as delivered");
    fact("true peak", figure(t.truePeak, "dBTP"));
    var loudness = figure(t.lufs, "LUFS") + " as delivered (" + figure(t.recordedLufs, "LUFS") + " as recorded)";
    if (t.targetLufs !== null) loudness += "; target " + t.targetLufs.toFixed(1) + " LUFS" +
      (t.gainDb !== null ? ", gain " + (t.gainDb >= 0 ? "+" : "") + t.gainDb.toFixed(1) + " dB" : "");
    fact("loudness", loudness);
    fact("voice's median", state.median === null ? "none yet (no take chosen)" : state.median.toFixed(1) + " LUFS");
    fact("noise floor", t.floorDbfs === null ? "not measured" : figure(t.floorDbfs, "dBFS") +
      (t.roomTone ? " in the room tone" : " between the words (no room tone)"));
    fact("speech to noise", t.snrDb === null ? "not measured" : t.snrDb.toFixed(1) + " dB");
    renderTextCheck(t);
    drawWaveform(p, t);
  }

  // What the text check says, and the text's words where it found them.
  function renderTextCheck(t) {
    var line = $("text-check");
    line.textContent = t.textCheck || "text not checked";
    if (!t.words.length) return;
    var words = document.createElement("span");
    words.className = "words";
    t.words.forEach(function (w) {
      var span = document.createElement("span");
      span.className = "word";
      span.textContent = w.word;
      span.title = w.start.toFixed(2) + "–" + w.end.toFixed(2) + " s";
      words.appendChild(span);
    });
    line.appendChild(document.createTextNode(" "));
    line.appendChild(words);
  }

  // The aligned words along the waveform's foot, at their times in the
  // take as recorded.
  function drawWords(context, t, seconds, width, height) {
    if (!t.words.length || !seconds) return;
    context.font = "12px system-ui, sans-serif";
    context.textBaseline = "bottom";
    t.words.forEach(function (w) {
      var x0 = (w.start + t.trimmedSeconds) / seconds * width;
      var x1 = (w.end + t.trimmedSeconds) / seconds * width;
      context.fillStyle = "rgba(11, 87, 208, 0.12)";
      context.fillRect(x0, 0, Math.max(1, x1 - x0), height);
      var label = context.measureText(w.word).width + 4;
      context.fillStyle = "rgba(255, 255, 255, 0.9)";
      context.fillRect(x0, height - 16, label, 16);
      context.fillStyle = "#0b57d0";
      context.fillText(w.word, x0 + 2, height - 2);
    });
  }

  function drawWaveform(p, t) {
    var canvas = $("waveform");
    var context = canvas.getContext("2d");
    context.clearRect(0, 0, canvas.width, canvas.height);
    var key = p.index + "/" + t.number;
    var known = lastSamples[key];
    if (!known) {
      fetch(url("/listen", { prompt: p.index, take: t.number, as: "raw" }))
        .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
        .then(function (buffer) {
          if (!buffer || buffer.byteLength < 44) return;
          var view = new DataView(buffer);
          lastSamples[key] = { rate: view.getUint32(24, true), samples: new Float32Array(buffer.slice(44)) };
          if (shownTake === t.number && prompt().index === p.index) drawWaveform(p, t);
        });
      return;
    }
    var samples = known.samples;
    var width = canvas.width, height = canvas.height, middle = height / 2;
    context.fillStyle = "#d5dae0";
    context.fillRect(0, middle, width, 1);
    var perColumn = Math.max(1, Math.floor(samples.length / width));
    for (var x = 0; x < width; x++) {
      var low = 0, high = 0, clipped = false;
      var start = Math.floor(x * samples.length / width);
      for (var i = start; i < Math.min(samples.length, start + perColumn); i++) {
        var v = samples[i];
        if (v < low) low = v;
        if (v > high) high = v;
        if (v >= 0.999 || v <= -0.999) clipped = true;
      }
      context.fillStyle = clipped ? "#b3261e" : "#2f7d4f";
      context.fillRect(x, middle - high * middle, 1, Math.max(1, (high - low) * middle));
    }
    drawWords(context, t, samples.length / known.rate, width, height);
  }

  function focusPrompt() { $("prompt-title").focus(); }

  // ---- the microphone

  function openMicrophone() {
    if (capture) return Promise.resolve(capture);
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return Promise.reject(new Error("this browser offers no microphone to this page"));
    var constraints = { audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 } };
    return navigator.mediaDevices.getUserMedia(constraints).then(function (stream) {
      var track = stream.getAudioTracks()[0];
      var settings = track.getSettings ? track.getSettings() : {};
      var kept = ["echoCancellation", "noiseSuppression", "autoGainControl"].filter(function (name) { return settings[name] === true; });
      if (kept.length) {
        var text = "The browser keeps " + kept.join(", ") + " on: the takes are processed, not raw.";
        showWarning(text);
        announce(text);
      }
      // The context runs at the device's own rate; the tool resamples.
      var context = new AudioContext();
      return context.audioWorklet.addModule(url("capture_worklet.js")).then(function () {
        var source = context.createMediaStreamSource(stream);
        var node = new AudioWorkletNode(context, "adlib-capture", { numberOfInputs: 1, numberOfOutputs: 0 });
        node.port.onmessage = function (event) { onBlock(event.data); };
        source.connect(node);
        capture = { context: context, stream: stream, node: node, rate: context.sampleRate, settings: settings };
        $("meter-text").textContent = "microphone at " + context.sampleRate + " Hz";
        return capture;
      });
    });
  }

  var meterPeak = 0, meterPower = 0, meterFrames = 0;
  function onBlock(block) {
    for (var i = 0; i < block.length; i++) {
      var v = Math.abs(block[i]);
      if (v > meterPeak) meterPeak = v;
      meterPower += block[i] * block[i];
    }
    meterFrames += block.length;
    if (phase === "room") {
      room.push(block);
      if (framesOf(room) >= ROOM_SECONDS * capture.rate) startCountIn();
    } else if (phase === "recording") {
      take.push(block);
      takeFrames += block.length;
      if (takeFrames >= state.longestTakeSeconds * capture.rate) stopTake("the take reached its longest, " + state.longestTakeSeconds / 60 + " minutes");
    }
  }

  function framesOf(blocks) {
    var n = 0;
    for (var i = 0; i < blocks.length; i++) n += blocks[i].length;
    return n;
  }

  function drawMeter() {
    if (meterFrames > 0) {
      var peak = decibels(meterPeak), rms = decibels(Math.sqrt(meterPower / meterFrames));
      var width = function (db) { return Math.max(0, Math.min(100, (db + 60) / 60 * 100)) + "%"; };
      $("meter-peak").style.width = width(peak);
      $("meter-rms").style.width = width(rms);
      var now = performance.now();
      if (meterPeak >= 0.999) clipHoldUntil = now + 1500;
      $("meter-clip").classList.toggle("on", now < clipHoldUntil);
      $("meter-text").textContent = "peak " + (isFinite(peak) ? peak.toFixed(1) : "-∞") + " dBFS · RMS " +
        (isFinite(rms) ? rms.toFixed(1) : "-∞") + " dBFS · " + capture.rate + " Hz" +
        (now < clipHoldUntil ? " · clipping" : "");
      meterPeak = 0; meterPower = 0; meterFrames = 0;
    }
    requestAnimationFrame(drawMeter);
  }

  // ---- recording

  function setStatus(text, recording) {
    var status = $("record-status");
    status.textContent = text;
    status.classList.toggle("recording", !!recording);
  }

  function startTake() {
    if (phase !== "idle") return;
    phase = "opening";
    setStatus("opening the microphone…");
    openMicrophone().then(function () {
      if (capture.context.state === "suspended") return capture.context.resume();
    }).then(function () {
      room = []; take = []; takeFrames = 0;
      phase = "room";
      setStatus("room tone: stay quiet for a second");
    }).catch(function (error) {
      phase = "idle";
      setStatus("");
      showWarning("No microphone: " + error.message);
      announce("No microphone: " + error.message);
    });
  }

  function startCountIn() {
    phase = "count";
    var beat = 0;
    setStatus(String(COUNT_IN[0]));
    beatTimer = setInterval(function () {
      beat++;
      if (beat < COUNT_IN.length) {
        setStatus(String(COUNT_IN[beat]));
        return;
      }
      clearInterval(beatTimer);
      beatTimer = null;
      phase = "recording";
      setStatus("● recording: Space stops", true);
      $("record-status").dataset.phase = "recording";
    }, BEAT_MS);
  }

  function cancelTake() {
    if (beatTimer) clearInterval(beatTimer);
    beatTimer = null;
    phase = "idle";
    room = []; take = [];
    setStatus("take cancelled");
    $("record-status").dataset.phase = "idle";
  }

  function joined(blocks, frames) {
    var out = new Float32Array(frames);
    var at = 0;
    for (var i = 0; i < blocks.length && at < frames; i++) {
      var part = blocks[i].subarray(0, Math.min(blocks[i].length, frames - at));
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  function stopTake(why) {
    if (phase !== "recording") return;
    phase = "saving";
    $("record-status").dataset.phase = "saving";
    setStatus((why ? why + "; " : "") + "saving…");
    var p = prompt();
    var roomFrames = Math.min(framesOf(room), Math.floor(state.longestRoomToneSeconds * capture.rate));
    var body = new Float32Array(roomFrames + takeFrames);
    body.set(joined(room, roomFrames), 0);
    var takeSamples = joined(take, takeFrames);
    body.set(takeSamples, roomFrames);
    room = []; take = [];
    var rate = capture.rate;
    request("POST", "/take", { prompt: p.index, rate: rate, room: roomFrames }, body.buffer).then(function (next) {
      var number = next.saved.take;
      lastSamples[p.index + "/" + number] = { rate: rate, samples: takeSamples };
      shownTake = number;
      phase = "idle";
      $("record-status").dataset.phase = "idle";
      adopt(next);
      var saved = takeByNumber(next.prompts[p.index], number);
      setStatus("take " + number + " saved");
      announce("Take " + number + " of " + p.name + " saved: " + (saved.flags.length
        ? saved.flags.map(function (f) { return f.kind + ": " + f.text; }).join("; ")
        : "nothing found"));
    }).catch(function (error) {
      phase = "idle";
      $("record-status").dataset.phase = "idle";
      setStatus("the take was not saved: " + error.message);
      announce("The take was not saved: " + error.message);
    });
  }

  // ---- choices

  function move(step) {
    if (phase !== "idle") return;
    var next = Math.max(0, Math.min(state.prompts.length - 1, current + step));
    if (next === current) return;
    current = next;
    shownTake = null;
    setStatus("");
    render();
    focusPrompt();
  }

  function nextOpen() {
    for (var i = current + 1; i < state.prompts.length; i++)
      if (state.prompts[i].chosen === null && !state.prompts[i].skipped) return i;
    return Math.min(current + 1, state.prompts.length - 1);
  }

  function choose(number, thenMove) {
    var p = prompt();
    request("POST", "/choose", { prompt: p.index, take: number }).then(function (next) {
      adopt(next);
      var chosen = takeByNumber(next.prompts[p.index], number);
      announce("Take " + number + " chosen for " + p.name + (chosen && chosen.flags.length
        ? "; flagged: " + chosen.flags.map(function (f) { return f.text; }).join("; ") : ""));
      if (thenMove) {
        current = nextOpen();
        shownTake = null;
        render();
      }
      focusPrompt();
    }).catch(function (error) { announce("Not chosen: " + error.message); showWarning(error.message); });
  }

  function accept() {
    if (shownTake === null) { announce("No take to accept: Space records one"); return; }
    choose(shownTake, true);
  }

  function skip() {
    var p = prompt();
    request("POST", "/skip", { prompt: p.index }).then(function (next) {
      adopt(next);
      announce(p.name + " skipped");
      current = nextOpen();
      shownTake = null;
      render();
      focusPrompt();
    }).catch(function (error) { announce(error.message); });
  }

  function chooseByPosition(position) {
    var p = prompt();
    if (position >= p.takes.length) { announce("There is no take " + (position + 1) + " in the list"); return; }
    shownTake = p.takes[position].number;
    choose(shownTake, false);
  }

  function askDiscard() {
    var p = prompt();
    if (!p.takes.length) { announce("No take to discard"); return; }
    var last = p.takes[p.takes.length - 1];
    $("confirm-text").textContent = "Discard take " + last.number + " of " + p.name +
      "? Its file stays in the takes folder; the studio no longer offers it.";
    var dialog = $("confirm");
    dialog.dataset.take = String(last.number);
    dialog.showModal();
    $("confirm-no").focus();
  }

  function discard(confirmed) {
    var dialog = $("confirm");
    dialog.close();
    if (!confirmed) { announce("Kept"); focusPrompt(); return; }
    var p = prompt();
    var number = Number(dialog.dataset.take);
    request("POST", "/discard", { prompt: p.index, take: number }).then(function (next) {
      if (shownTake === number) shownTake = null;
      adopt(next);
      announce("Take " + number + " discarded");
      focusPrompt();
    }).catch(function (error) { announce("Not discarded: " + error.message); showWarning(error.message); focusPrompt(); });
  }

  function play(as) {
    if (shownTake === null) { announce("No take to play"); return; }
    var player = $("player");
    player.src = url("/listen", { prompt: prompt().index, take: shownTake, as: as });
    player.play().catch(function (error) { announce("Cannot play: " + error.message); });
  }

  function build() {
    if (!state.canBuild) { announce("No voice to build: start the studio with -o VOICE"); return; }
    var status = $("build-status");
    status.textContent = "building…";
    status.className = "build-status";
    request("POST", "/build").then(function (next) {
      adopt(next);
      var result = next.build;
      var output = $("build-output");
      output.hidden = false;
      output.textContent = result.output;
      var words = result.status === 0 ? "built" : "the build failed (exit status " + result.status + ")";
      var flagged = result.output.split("\n").filter(function (line) { return /warning|failed|refused/.test(line); });
      status.textContent = words + (flagged.length ? "; " + flagged.length + " lines of findings below" : "");
      status.className = "build-status " + (result.status === 0 ? "ok" : "failed");
      announce(status.textContent);
    }).catch(function (error) {
      status.textContent = "not built: " + error.message;
      status.className = "build-status failed";
      announce(status.textContent);
    });
  }

  // ---- keys

  function onKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    var help = $("help"), confirm = $("confirm");
    if (confirm.open) {
      if (event.key === "y" || (event.key === "Enter" && document.activeElement === $("confirm-yes"))) { event.preventDefault(); discard(true); }
      else if (event.key === "n" || event.key === "Escape" || event.key === "Enter") { event.preventDefault(); discard(false); }
      return;
    }
    if (help.open) {
      if (event.key === "Escape" || event.key === "?") { event.preventDefault(); help.close(); focusPrompt(); }
      return;
    }
    if (!state) return;
    var onButton = document.activeElement && document.activeElement.tagName === "BUTTON";
    switch (event.key) {
      case " ":
        event.preventDefault();
        if (phase === "idle") startTake();
        else if (phase === "recording") stopTake();
        else if (phase === "room" || phase === "count") cancelTake();
        return;
      case "Enter":
        if (onButton) return;  // the focused button acts
        event.preventDefault();
        if (phase === "idle") accept();
        return;
      case "r": event.preventDefault(); if (phase === "idle") startTake(); return;
      case "s": event.preventDefault(); if (phase === "idle") skip(); return;
      case "ArrowLeft": event.preventDefault(); move(-1); return;
      case "ArrowRight": event.preventDefault(); move(1); return;
      case "Backspace": event.preventDefault(); if (phase === "idle") askDiscard(); return;
      case "p": event.preventDefault(); play("raw"); return;
      case "e": event.preventDefault(); play("delivered"); return;
      case "b": event.preventDefault(); if (phase === "idle") build(); return;
      case "?": event.preventDefault(); help.showModal(); $("help-close").focus(); return;
      default:
        if (/^[1-9]$/.test(event.key)) { event.preventDefault(); if (phase === "idle") chooseByPosition(Number(event.key) - 1); }
    }
  }

  document.addEventListener("keydown", onKey);
  $("help-close").addEventListener("click", function () { $("help").close(); focusPrompt(); });
  $("confirm-yes").addEventListener("click", function () { discard(true); });
  $("confirm-no").addEventListener("click", function () { discard(false); });
  $("play-raw").addEventListener("click", function () { play("raw"); });
  $("play-delivered").addEventListener("click", function () { play("delivered"); });
  $("build").addEventListener("click", build);
  requestAnimationFrame(drawMeter);

  request("GET", "/state").then(function (initial) {
    state = initial;
    current = Math.min(initial.start, initial.prompts.length - 1);
    initial.warnings.forEach(showWarning);
    render();
    focusPrompt();
    document.body.dataset.ready = "true";
  }).catch(function (error) { showWarning("The studio did not answer: " + error.message); });
})();
