// The page's modules. Each file defines one module by name, with the names
// of the modules it needs; a module is made, from those it needs, as soon
// as they are all made, whatever order the files come in. This file comes
// first: it is what the others define themselves with. `main` needs every
// other module, so the page starts once the last of them is read.
var AdlibModules = (function () {
  "use strict";
  const made = new Map();
  const waiting = [];

  function makeReady() {
    for (let i = 0; i < waiting.length; i++) {
      const module = waiting[i];
      if (!module.needs.every((name) => made.has(name))) continue;
      waiting.splice(i, 1);
      made.set(module.name, module.make(...module.needs.map((name) => made.get(name))));
      i = -1;  // what it made may complete another
    }
  }

  function define(name, needs, make) {
    if (made.has(name) || waiting.some((module) => module.name === name)) throw new Error("the page defines " + name + " twice");
    waiting.push({ name, needs, make });
    makeReady();
  }

  // What is still waiting, and for what: empty once the page is whole.
  function unmade() {
    return waiting.map((module) => module.name + " needs " + module.needs.filter((name) => !made.has(name)).join(", "));
  }

  return { define, unmade, get: (name) => made.get(name) };
})();
if (typeof module === "object" && module.exports) module.exports = AdlibModules;
