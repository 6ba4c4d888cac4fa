// The page's one state store. Everything that the page shows follows from
// its state: the view (sort and filters), the rows in view (item indices),
// the focused item (by index, so a redrawn row takes its focus back), the
// item open in the detail view, the marks, and what is playing. Renderers
// subscribe and are told which keys changed.
var AdlibStore = (function () {
  "use strict";
  function createStore(initial) {
    const state = Object.assign({}, initial);
    const listeners = [];
    return {
      state,
      set(patch) {
        const changed = {};
        let any = false;
        for (const key of Object.keys(patch)) {
          if (state[key] !== patch[key]) { state[key] = patch[key]; changed[key] = true; any = true; }
        }
        if (any) for (const listener of listeners) listener(state, changed);
      },
      subscribe(listener) { listeners.push(listener); }
    };
  }
  return { createStore };
})();
