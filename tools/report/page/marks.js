// A reviewer's marks (approved, or to re-record with a note), kept in the
// browser's storage for this voice folder: one entry a clip, keyed by its file
// name and the hash of its delivered PCM, so that a clip whose content
// changed since its mark comes back unmarked. Storage holds marks and notes
// only, never audio. Also the exports: the re-record list (the items to
// record again, for the voice actor) and the review (every mark) as TSV,
// and the table as shown as CSV.
AdlibModules.define("marks", ["core"], (core) => {
  "use strict";
  const VERSION = 1;

  function storageKey(data) { return "adlib-review:" + (data.storageKey || data.folder); }
  function clipKey(item) { return item.fileName + "\t" + (item.hash || "refused:" + item.result); }

  function storage() {
    try { return window.localStorage; } catch (error) { return null; }
  }

  // The marks by item index; those of changed or removed clips are dropped.
  function load(data) {
    const marks = {};
    const store = storage();
    if (!store) return marks;
    let saved = null;
    try { saved = JSON.parse(store.getItem(storageKey(data)) || "null"); } catch (error) { saved = null; }
    if (!saved || saved.version !== VERSION || typeof saved.marks !== "object") return marks;
    for (const item of data.items) {
      const entry = saved.marks[clipKey(item)];
      if (entry && (entry.mark === "approved" || entry.mark === "rerecord"))
        marks[item.index] = { mark: entry.mark, note: typeof entry.note === "string" ? entry.note : "" };
    }
    return marks;
  }

  // False when the browser keeps nothing (storage off or full).
  function save(data, marks) {
    const store = storage();
    if (!store) return false;
    const entries = {};
    for (const index of Object.keys(marks)) {
      const item = data.items[Number(index)];
      entries[clipKey(item)] = { mark: marks[index].mark, note: marks[index].note || "" };
    }
    try {
      store.setItem(storageKey(data), JSON.stringify({ version: VERSION, marks: entries }));
      return true;
    } catch (error) {
      return false;
    }
  }

  function download(fileName, text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function exportRerecordList(data, marks) {
    download(data.voice + "-rerecord.tsv", core.reviewTsv(data.items, marks, "rerecord"), "text/tab-separated-values");
  }
  function exportReview(data, marks) {
    download(data.voice + "-review.tsv", core.reviewTsv(data.items, marks, null), "text/tab-separated-values");
  }
  function exportTable(data, rows, marks) {
    download(data.voice + "-table.csv", core.tableCsv(data.items, rows, data.config.columns, marks), "text/csv");
  }

  return { load, save, exportRerecordList, exportReview, exportTable };
});
