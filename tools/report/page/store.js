// The page's one state store. Everything that the page shows follows from
// its state: the view (sort and filters) and the rows in view (item
// indices), the focused item (by index, so a redrawn row takes its focus
// back), the item open in the detail view, the marks, the item whose note
// is being written, what the player holds and plays and which side of the
// A/B is heard, and where the keyboard goes back to when the key list
// closes. The state is read as `store.state`, a frozen object replaced on
// each change, and changed only through the functions below; renderers
// subscribe and are told which keys changed.
AdlibModules.define("store", [], () => {
  "use strict";

  function createStore(initial) {
    let state = Object.freeze(Object.assign({
      view: null, rows: [], focus: -1, detail: -1, marks: {}, noteFor: -1,
      playerItem: -1, playing: -1, hearing: "clip", helpReturn: null
    }, initial));
    const listeners = [];

    function set(patch) {
      const changed = {};
      let any = false;
      for (const key of Object.keys(patch)) {
        if (state[key] !== patch[key]) { changed[key] = true; any = true; }
      }
      if (!any) return;
      state = Object.freeze(Object.assign({}, state, patch));
      for (const listener of listeners) listener(state, changed);
    }

    return {
      get state() { return state; },
      subscribe(listener) { listeners.push(listener); },
      // The view and the rows it shows, always together.
      setView(view, rows) { set({ view, rows }); },
      setRows(rows) { set({ rows }); },
      focus(index) { set({ focus: index }); },
      // The focus, and the detail view with it when it is open.
      goTo(index) { set(state.detail >= 0 ? { focus: index, detail: index } : { focus: index }); },
      openDetail(index) { set({ focus: index, detail: index }); },
      closeDetail() { set({ detail: -1 }); },
      setMarks(marks) { set({ marks }); },
      writeNote(index) { set({ noteFor: index }); },
      leaveNote() { set({ noteFor: -1 }); },
      load(index) { set({ playerItem: index }); },
      setPlaying(index) { set({ playing: index }); },
      hear(side) { set({ hearing: side }); },
      openHelp(returnTo) { set({ helpReturn: returnTo }); },
      closeHelp() { set({ helpReturn: null }); }
    };
  }
  return { createStore };
});
