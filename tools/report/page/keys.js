// The key map: the whole review works from the keyboard. Keys act on the
// focused item (the one open in the detail view, when it is open). While a
// text field has the keyboard, keys type into it; Enter keeps a note and
// Esc leaves the field. Space plays or pauses and never activates a button
// or closes anything.
AdlibModules.define("keys", ["dom"], (dom) => {
  "use strict";
  const table = [
    ["j / \u2193", "next row"],
    ["k / \u2191", "previous row"],
    ["n / p", "next / previous flagged row (not ok)"],
    ["Enter", "open the detail view"],
    ["Space", "play or pause the current clip"],
    ["Esc", "close the detail view (or this list, or the note field)"],
    ["a", "approve"],
    ["r", "mark for re-recording and write a note; Enter keeps it"],
    ["u", "clear the mark"],
    ["b", "A/B: hear the recording or the delivered clip"],
    ["?", "show these keys"]
  ];

  function install(store, actions) {
    const help = document.getElementById("help");
    const list = document.getElementById("help-keys");
    for (const [key, what] of table) {
      const row = dom.el("div");
      row.appendChild(dom.el("dt", null, key));
      row.appendChild(dom.el("dd", null, what));
      list.appendChild(row);
    }
    // The key list gives the keyboard back to where it was when it opened.
    function toggleHelp() {
      if (help.hidden) {
        store.openHelp(document.activeElement);
        help.hidden = false;
        document.getElementById("help-box").focus();
      } else {
        const back = store.state.helpReturn;
        store.closeHelp();
        help.hidden = true;
        if (back && back.isConnected) back.focus(); else actions.refocus();
      }
    }
    document.getElementById("help-close").addEventListener("click", toggleHelp);
    document.getElementById("help-button").addEventListener("click", toggleHelp);

    document.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const target = event.target;
      const isNote = target && (target.id === "note-input" || target.id === "detail-note");
      // Tab stays inside an open dialog.
      const dialog = !help.hidden ? document.getElementById("help-box")
                                  : store.state.detail >= 0 ? document.getElementById("detail-box") : null;
      if (event.key === "Tab" && dialog) {
        const stops = Array.from(dialog.querySelectorAll("button, input, select, audio[controls], [tabindex='0']"))
          .filter((node) => !node.disabled && node.offsetParent !== null);
        if (!stops.length) return;
        const at = stops.indexOf(document.activeElement);
        if (event.shiftKey && at <= 0) { event.preventDefault(); stops[stops.length - 1].focus(); }
        else if (!event.shiftKey && (at < 0 || at === stops.length - 1)) { event.preventDefault(); stops[0].focus(); }
        return;
      }
      if (dom.editing()) {
        if (isNote && event.key === "Enter") { event.preventDefault(); actions.keepNote(target.value); }
        else if (isNote && event.key === "Escape") { event.preventDefault(); actions.leaveNote(); }
        else if (event.key === "Escape") { event.preventDefault(); target.blur(); actions.refocus(); }
        return;
      }
      const key = event.key;
      if (key === " " || key === "Spacebar") {
        event.preventDefault();
        actions.togglePlay();
        return;
      }
      if (!help.hidden) {
        if (key === "Escape" || key === "?") { event.preventDefault(); toggleHelp(); }
        return;
      }
      const inDetail = store.state.detail >= 0;
      switch (key) {
        case "j": case "ArrowDown": actions.move(1); break;
        case "k": case "ArrowUp": actions.move(-1); break;
        case "ArrowRight": if (!inDetail) return; actions.move(1); break;
        case "ArrowLeft": if (!inDetail) return; actions.move(-1); break;
        case "n": actions.moveFlagged(1); break;
        case "p": actions.moveFlagged(-1); break;
        case "Enter":
          // A focused button or link keeps its own Enter.
          if (target && /^(BUTTON|A|SELECT|SUMMARY)$/.test(target.tagName)) return;
          if (!inDetail) actions.openDetail(store.state.focus);
          break;
        case "Escape": if (!inDetail) return; actions.closeDetail(); break;
        case "a": actions.mark("approved"); break;
        case "r": actions.mark("rerecord"); break;
        case "u": actions.mark(null); break;
        case "b": actions.announce(actions.switchAB()); break;
        case "?": toggleHelp(); break;
        default: return;
      }
      event.preventDefault();
    });
    // A button activates on Space's release: that is stopped too.
    document.addEventListener("keyup", (event) => {
      if ((event.key === " " || event.key === "Spacebar") && !dom.editing()) event.preventDefault();
    });
  }
  return { install, table };
});
