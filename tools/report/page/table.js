// The item table: a heading of sort buttons, and only the rows in (or
// near) the window, each drawn by one render per column. The focused row
// is the one tabbable row (a roving tabindex), found again by item index
// whenever rows are redrawn. For printing, every row of the view is put
// into a plain table, whose heading repeats on each printed page.
AdlibModules.define("table", ["core", "dom"], (core, dom) => {
  "use strict";
  const el = dom.el;

  function create(store, data, actions) {
    const items = data.items;
    const config = data.config;
    const rowHeight = config.rowHeight;
    const rowsBox = document.getElementById("rows");
    const head = document.getElementById("table-head");
    const drawn = new Map();  // item index -> row element
    let scheduled = false;

    // ---- one render per column
    const renderers = {
      status(cell, item) {
        cell.appendChild(el("span", "badge " + item.status, item.status));
        const reasons = core.reasonsOf(item);
        if (reasons.length) {
          cell.appendChild(el("span", "reasons", reasons.join("; ")));
          cell.title = reasons.join("\n");
        }
      },
      mark(cell, item, state) {
        const mark = state.marks[item.index];
        cell.textContent = "";
        if (!mark) return;
        cell.appendChild(el("span", "mark " + mark.mark, core.markText(mark.mark)));
        if (mark.note) {
          cell.appendChild(el("span", "note", mark.note));
          cell.title = mark.note;
        }
      },
      wave(cell, item) {
        if (!item.thumb) return;
        const canvas = el("canvas", "thumb");
        cell.appendChild(canvas);
        dom.drawByteEnvelope(canvas, dom.bytesOf(item.thumb), 56, 28, config.colours.wave, config.colours.line);
      }
    };
    function renderCell(column, item, state) {
      const rule = core.columnRules[column.key];
      const cell = el("div", "cell c-" + column.key + (core.numericColumn(column) ? " num" : ""));
      cell.setAttribute("role", "cell");
      cell.setAttribute("data-col", column.key);
      if (renderers[column.key]) renderers[column.key](cell, item, state);
      else cell.textContent = rule.text(item);
      if (column.key === "name" || column.key === "fileName" || column.key === "text") cell.title = rule.text(item);
      if (core.columnFlagged(item, column.key, data.thresholds)) cell.classList.add("flagged");
      return cell;
    }

    function makeRow(index, position, state) {
      const item = items[index];
      const row = el("div", "row");
      row.setAttribute("role", "row");
      row.setAttribute("tabindex", index === state.focus ? "0" : "-1");
      row.setAttribute("data-index", index);
      row.setAttribute("data-status", item.status);
      row.style.top = position * rowHeight + "px";
      setRowState(row, index, state);
      for (const column of config.columns) row.appendChild(renderCell(column, item, state));
      row.addEventListener("click", () => { actions.focus(index); actions.openDetail(index); });
      return row;
    }
    function setRowState(row, index, state) {
      const mark = state.marks[index];
      if (mark) row.setAttribute("data-mark", mark.mark); else row.removeAttribute("data-mark");
      row.classList.toggle("playing", state.playing === index);
    }

    function renderHead() {
      for (const column of config.columns) {
        const rule = core.columnRules[column.key];
        const cell = el("div", "cell c-" + column.key + (core.numericColumn(column) ? " num" : ""));
        cell.setAttribute("role", "columnheader");
        const label = column.unit ? column.label + " " : column.label;
        if (rule.sortable === false) {
          cell.textContent = column.label;
        } else {
          const button = el("button", null, label);
          if (column.unit) button.appendChild(el("span", "unit", column.unit));
          button.type = "button";
          button.setAttribute("data-sort", column.key);
          button.addEventListener("click", () => {
            const view = store.state.view;
            actions.setView(view.sortKey === column.key ? { ascending: !view.ascending }
                                                        : { sortKey: column.key, ascending: true });
          });
          cell.appendChild(button);
        }
        head.appendChild(cell);
      }
    }
    function updateHead(state) {
      head.querySelectorAll("button[data-sort]").forEach((button) => {
        if (button.getAttribute("data-sort") === state.view.sortKey)
          button.setAttribute("aria-sort", state.view.ascending ? "ascending" : "descending");
        else button.removeAttribute("aria-sort");
      });
    }

    function visibleRange(state) {
      const top = rowsBox.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(-top / rowHeight) - config.overscan);
      const last = Math.min(state.rows.length, Math.ceil((window.innerHeight - top) / rowHeight) + config.overscan);
      return [first, last];
    }

    function renderVisible() {
      scheduled = false;
      const state = store.state;
      const [first, last] = visibleRange(state);
      const wanted = new Map();
      for (let p = first; p < last; p++) wanted.set(state.rows[p], p);
      // The focused row stays drawn while it is focused, wherever it is.
      drawn.forEach((row, index) => {
        if (!wanted.has(index) && !(index === state.focus && row.contains(document.activeElement))) {
          row.remove();
          drawn.delete(index);
        }
      });
      const fragment = document.createDocumentFragment();
      wanted.forEach((position, index) => {
        if (!drawn.has(index)) {
          const row = makeRow(index, position, state);
          drawn.set(index, row);
          fragment.appendChild(row);
        }
      });
      rowsBox.appendChild(fragment);
    }
    function scheduleRender() {
      if (!scheduled) { scheduled = true; window.requestAnimationFrame(renderVisible); }
    }

    function rebuild(state) {
      const hadFocus = rowsBox.contains(document.activeElement);
      drawn.forEach((row) => row.remove());
      drawn.clear();
      rowsBox.style.height = Math.max(state.rows.length * rowHeight, state.rows.length ? 0 : rowHeight) + "px";
      const empty = rowsBox.querySelector(".empty");
      if (empty) empty.remove();
      if (state.rows.length === 0) rowsBox.appendChild(el("div", "empty", "No item matches the filter."));
      renderVisible();
      if (hadFocus) focusRow(state, false);
    }

    // Brings the focused item's row into view, drawn, and focused.
    function focusRow(state, scroll) {
      const position = state.rows.indexOf(state.focus);
      if (position < 0) return;
      if (scroll) {
        const boxTop = rowsBox.getBoundingClientRect().top + window.scrollY;
        const rowTop = boxTop + position * rowHeight;
        const headHeight = head.getBoundingClientRect().height;
        if (rowTop < window.scrollY + headHeight) window.scrollTo(0, rowTop - headHeight);
        else if (rowTop + rowHeight > window.scrollY + window.innerHeight)
          window.scrollTo(0, rowTop + rowHeight - window.innerHeight);
      }
      renderVisible();
      drawn.forEach((row, index) => row.setAttribute("tabindex", index === state.focus ? "0" : "-1"));
      const row = drawn.get(state.focus);
      if (row && store.state.detail < 0 && !dom.editing()) row.focus({ preventScroll: true });
    }

    // ---- printing: every row of the view, values and flags as text
    let printTable = null;
    function buildPrint() {
      removePrint();
      const state = store.state;
      const columns = config.columns.filter((c) => c.key !== "wave");
      printTable = el("table", "print-table");
      const thead = el("thead");
      const headRow = el("tr");
      for (const column of columns)
        headRow.appendChild(el("th", "p-" + column.key + (core.numericColumn(column) ? " num" : ""),
                               column.unit ? column.label + " (" + column.unit + ")" : column.label));
      thead.appendChild(headRow);
      printTable.appendChild(thead);
      const body = el("tbody");
      for (const index of state.rows) {
        const item = items[index];
        const tr = el("tr");
        tr.setAttribute("data-status", item.status);
        for (const column of columns) {
          const rule = core.columnRules[column.key];
          let text = rule.text(item, state.marks);
          if (column.key === "mark" && state.marks[index] && state.marks[index].note) text += ": " + state.marks[index].note;
          const td = el("td", "p-" + column.key + (core.numericColumn(column) ? " num" : "") +
                                (core.columnFlagged(item, column.key, data.thresholds) ? " flagged" : ""), text);
          tr.appendChild(td);
        }
        body.appendChild(tr);
      }
      printTable.appendChild(body);
      document.querySelector(".items").appendChild(printTable);
    }
    function removePrint() { if (printTable) { printTable.remove(); printTable = null; } }

    renderHead();
    store.subscribe((state, changed) => {
      if (changed.view) updateHead(state);
      if (changed.rows) rebuild(state);
      if (changed.marks || changed.playing) drawn.forEach((row, index) => {
        setRowState(row, index, state);
        if (changed.marks) {
          const cell = row.querySelector('[data-col="mark"]');
          if (cell) renderers.mark(cell, items[index], state);
        }
      });
      if (changed.focus) focusRow(state, true);
    });
    window.addEventListener("scroll", scheduleRender, { passive: true });
    window.addEventListener("resize", scheduleRender);
    window.addEventListener("beforeprint", buildPrint);
    window.addEventListener("afterprint", removePrint);
    const printMedia = window.matchMedia("print");
    printMedia.addEventListener("change", (event) => { if (event.matches) buildPrint(); else removePrint(); });
    updateHead(store.state);
    return { rebuild, focusRow, renderVisible, buildPrint, removePrint };
  }

  return { create };
});
