// The report page's pure functions (tools/report/page/review_core.js),
// loaded by node as the page loads them: sorting, filtering, the exports'
// escaping, references, and the signal work on the PCM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { makeFixtureVoice } from './fixture.mjs';

const core = createRequire(import.meta.url)('../../tools/report/page/review_core.js');

const item = (index, fields = {}) => ({
  index, id: index + 1, name: `n${index}`, fileName: `f${index}.wav`, status: 'ok', result: 'ADLIB_OK',
  format: '16-bit PCM 16 kHz', formatWord: 'pcm16', findings: [], flags: [], duration: 1, peak: -3, truePeak: -2.5, rms: -20,
  lufs: -23, lead: 10, trail: 10, hash: `h${index}`, text: '', source: '', ...fields,
});

test('sorting: missing values last either way, ties in catalogue order', () => {
  const items = [
    item(0, { peak: -6 }),
    item(1, { status: 'failed', peak: null }),
    item(2, { peak: null }),  // accepted and silent: minus infinity
    item(3, { peak: -6 }),
    item(4, { peak: -1 }),
  ];
  const view = (sortKey, ascending) => core.viewRows(items, { sortKey, ascending, status: 'all', text: '' }, {});
  assert.deepEqual(view('peak', true), [2, 0, 3, 4, 1]);
  assert.deepEqual(view('peak', false), [4, 0, 3, 2, 1]);
  assert.deepEqual(view('status', true), [1, 0, 2, 3, 4]);
  const marks = { 3: { mark: 'approved' }, 0: { mark: 'rerecord' } };
  assert.deepEqual(core.viewRows(items, { sortKey: 'mark', ascending: true, status: 'all', text: '' }, marks), [0, 3, 1, 2, 4]);
});

test('filtering by status, mark and text', () => {
  const items = [
    item(0, { name: 'Hello' }),
    item(1, { status: 'warning', flags: [{ kind: 'clipping', text: 'clipped' }] }),
    item(2, { status: 'warning', fileName: 'sub\\HELLO.wav' }),
    item(3, { status: 'failed', text: 'Say hello to the caller' }),
  ];
  const marks = { 0: { mark: 'approved', note: '' }, 3: { mark: 'rerecord', note: 'x' } };
  const rows = (status, text = '') => core.viewRows(items, { sortKey: 'index', ascending: true, status, text }, marks);
  assert.deepEqual(rows('all'), [0, 1, 2, 3]);
  assert.deepEqual(rows('warning'), [1, 2]);
  assert.deepEqual(rows('flagged'), [1]);
  assert.deepEqual(rows('rerecord'), [3]);
  assert.deepEqual(rows('approved'), [0]);
  assert.deepEqual(rows('unreviewed'), [1, 2]);
  assert.deepEqual(rows('all', 'hello'), [0, 2, 3], 'the name, the file name and the text');
  assert.deepEqual(rows('all', 'CALLER'), [3]);
  assert.deepEqual(rows('unreviewed', 'HELLO'), [2]);
  assert.deepEqual(core.progress(items, marks), { reviewed: 2, approved: 1, rerecord: 1, total: 4 });
  // A flagged value is drawn whole; of the two silent ends only the long one is flagged.
  const padded = item(4, { lead: 713, trail: 13, flags: [{ kind: 'silence', text: '' }] });
  assert.deepEqual(['lead', 'trail', 'peak'].map((key) => core.columnFlagged(padded, key, { silenceMs: 500 })), [true, false, false]);
  assert.ok(core.columnFlagged(items[1], 'truePeak', { silenceMs: 500 }));
});

test('escaping as the tool shows catalogue bytes', () => {
  const cases = [
    ['plain <b>&"\'', 'plain <b>&"\''],
    ['a\tb\nc', 'a\\x09b\\x0Ac'],
    ['caf\u00e9', 'caf\\xC3\\xA9'],
    ['\u{1F3A4}', '\\xF0\\x9F\\x8E\\xA4'],
    ['C:\\voice\\x41', 'C:\\voice\\x5Cx41'],  // a backslash that would read back as a byte
    ['\\xZZ \\x4', '\\xZZ \\x4'],
    ['\x7f', '\\x7F'],
  ];
  for (const [text, shown] of cases) assert.equal(core.escapeBytes(text), shown, JSON.stringify(text));
});

test('the exports: the re-record list holds only what is to be recorded again, the review every mark', () => {
  const items = [item(0), item(1, { name: 'a\\x09b', text: 'Hello there', flags: [{ kind: 'clipping' }, { kind: 'short' }] }), item(2)];
  const marks = { 2: { mark: 'approved', note: '' }, 1: { mark: 'rerecord', note: 'pop\tat "start"\n' } };
  const head = 'id\tname\tfileName\ttext\tsource\tmark\tnote\tflags\n';
  const rerecord = '2\ta\\x09b\tf1.wav\tHello there\t\trerecord\tpop\\x09at "start"\\x0A\tclipping,short\n';
  assert.equal(core.reviewTsv(items, marks, 'rerecord'), head + rerecord);
  assert.equal(core.reviewTsv(items, marks, null), head + rerecord + '3\tn2\tf2.wav\t\t\tapproved\t\t\n');
  assert.equal(core.reviewTsv(items, {}, 'rerecord'), head);
  assert.equal(core.csvField('plain'), 'plain');
  assert.equal(core.csvField('a,b'), '"a,b"');
  assert.equal(core.csvField('say "hi"\n'), '"say ""hi""\n"');
  const csv = core.tableCsv(items, [2, 0], [{ key: 'name', label: 'name' }, { key: 'peak', label: 'peak', unit: 'dBFS' },
    { key: 'wave', label: 'wave' }], marks);
  assert.equal(csv, 'name,peak (dBFS),note\r\nn2,-3.0,\r\nn0,-3.0,\r\n');
});

test('a value a spreadsheet would take for a formula is exported as text; numbers stay numbers', () => {
  const cases = [
    ['=cmd|\' /C calc\'!A0', "'=cmd|' /C calc'!A0"],
    ['@SUM(A1:A9)', "'@SUM(A1:A9)"],
    ['+1+1', "'+1+1"],
    ['-2+3', "'-2+3"],
    ['=HYPERLINK("http://x")', '\'=HYPERLINK("http://x")'],
    ['-3.5', '-3.5'],
    ['-12', '-12'],
    ['\u2212\u221e', '\u2212\u221e'],
    ['a=b', 'a=b'],
    ['', ''],
  ];
  for (const [value, shown] of cases) assert.equal(core.spreadsheetText(value), shown, value);
  // In both exports, quoting after the guard.
  assert.equal(core.csvField('=1,2'), '"\'=1,2"');
  const items = [item(0, { name: '@evil', text: '=HYPERLINK("x")' })];
  const line = core.reviewTsv(items, { 0: { mark: 'rerecord', note: '-take two' } }, null).split('\n')[1].split('\t');
  assert.deepEqual([line[1], line[3], line[6]], ["'@evil", '\'=HYPERLINK("x")', "'-take two"]);
  const csv = core.tableCsv(items, [0], [{ key: 'name', label: 'name' }, { key: 'peak', label: 'peak', unit: 'dBFS' }], {});
  assert.equal(csv.split('\r\n')[1], "'@evil,-3.0,");
});

test('references resolve as the library resolves them', () => {
  const items = [item(0, { name: 'Hello', id: 5 }), item(1, { name: 'hello', id: 7 }), item(2, { name: '\u00c9t\u00e9', id: 9 })];
  const resolved = (reference) => { const found = core.resolveReference(reference, items); return found ? found.index : null; };
  assert.equal(resolved('@HELLO'), 0, 'the first of a shadowed name');
  assert.equal(resolved('@\u00e9t\u00e9'), null, 'only ASCII letters ignore case');
  assert.equal(resolved('#7'), 1);
  assert.equal(resolved('#7x'), 1);
  assert.equal(resolved('#+7'), 1);
  assert.equal(resolved('#x'), null, '#x is #0');
  assert.equal(resolved('#65543'), null, 'no id wraps at 16 bits');
  assert.equal(resolved('#4294967303'), 1, 'the key wraps at 32 bits, as the library reads it');
  assert.equal(resolved('f2.wav'), 2);
  const keys = [[' 9', 9], ['\v\f9', 9], ['\u00a09', 0], ['-1', -1], ['65537', 65537], ['2147483648', -2147483648],
    ['4294967296', 0], ['-4294967295', 1], ['99999999999999999999', 1661992959], ['+-1', 0], ['7\u00008', 7]];
  for (const [text, key] of keys) assert.equal(core.referenceId(text), key, JSON.stringify(text));
  assert.deepEqual(core.splitReferences('  @a\t#5  b.wav '), ['@a', '#5', 'b.wav']);
});

test('signal: the spectrogram finds a sine in its bin, clips join with the gap', () => {
  const rate = 16000;
  const sine = Int16Array.from({ length: 4096 }, (_, i) => Math.round(16384 * Math.sin(2 * Math.PI * 1000 * i / rate)));
  const grid = core.spectrogramOf(sine, { window: 512, hop: 256, floorDb: -100, ceilingDb: 0, sampleRate: rate });
  assert.equal(grid.rows, 256);
  assert.equal(grid.frames, 1 + Math.ceil((4096 - 512) / 256));
  const frame = Array.from(grid.cells.subarray(5 * 256, 6 * 256));
  assert.equal(frame.indexOf(Math.max(...frame)), 32, '1 kHz is bin 32 of 31.25 Hz');
  // Half of full scale is -6 dB: about 240 of 255 on a -100..0 dB scale.
  assert.ok(Math.abs(frame[32] - (94 / 100) * 255) <= 3, `level ${frame[32]}`);

  const wav = core.joinedWav([Int16Array.of(1, -2), Int16Array.of(3)], 0.125, rate);
  const view = new DataView(wav.buffer);
  assert.equal(wav.length, 44 + 2 * (2 + 2 + 1));
  assert.equal(view.getUint32(40, true), 10);
  assert.deepEqual([1, 2, 3, 4, 5].map((k) => view.getInt16(42 + 2 * k, true)), [1, -2, 0, 0, 3]);

  const envelope = core.envelopeOf(Int16Array.of(0, 16384, -32768, 8192), 2);
  assert.deepEqual(Array.from(envelope), [0, 0.5, -1, 0.25]);
});

// The page's references against the library's own reading, through
// `adlib resolve` on a catalogue made by the tool: every reference that
// the library resolves the page resolves to the same file, and none other.
test('references resolve exactly as `adlib resolve` says, over the edge cases', { skip: !process.env.ADLIB_TOOL }, () => {
  const tool = process.env.ADLIB_TOOL;
  const dir = mkdtempSync(join(tmpdir(), 'adlib-refs-'));
  try {
    const voice = join(dir, 'voice');
    makeFixtureVoice(voice, tool);
    const listed = spawnSync(tool, ['list', voice, '--format', 'tsv'], { encoding: 'utf8' }).stdout;
    const items = listed.split('\n').filter((line) => line && !line.startsWith('#'))
      .map((line, index) => { const [id, name, fileName] = line.split('\t'); return { index, id: Number(id), name, fileName }; });
    const references = ['#1', '#01', '#+1', '#-1', '#0', '#', '#x', '#11x', '#65537', '#65536', '#65535', '#-65535',
      '#4294967297', '#-4294967295', '#2147483659', '#99999999999999999999', '#\t7', '#\v7', '#\f7', '# 7', '#\u00a07',
      '#\u20127', '#\uff17', '#7\u00e9', '#++7', '#-+7',
      '@good', '@GOOD', '@gOoD', '@good ', '@goo', '@', '@clipped', '@\u0130clipped', '@tab\tcaf\u00e9\\x41',
      '@TAB\tCAF\u00e9\\x41', '@TAB\tCAF\u00c9\\x41', '@tab\\x09caf\\xC3\\xA9\\x5Cx41',
      '@<script>alert(1)</script>', '@"onmouseover=alert(1) x="'];
    const run = spawnSync(tool, ['resolve', '--catalog', voice, ...references], { encoding: 'utf8' });
    const library = new Map(run.stdout.split('\n').filter(Boolean).map((line) => line.split('\t')).map(([ref, file]) => [ref, file]));
    assert.ok(library.size >= 10, run.stderr);
    const shown = (text) => core.escapeBytes(text);
    const disagree = references.filter((reference) => {
      const found = core.resolveReference(reference, items);
      const expected = library.get(shown(reference));
      return (found ? found.fileName : undefined) !== expected;
    }).map((reference) => `${JSON.stringify(reference)}: page ${core.resolveReference(reference, items)?.fileName}, library ${library.get(shown(reference))}`);
    assert.deepEqual(disagree, []);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The page's files, each a module that names what it needs: whatever
// order they are joined in, every module but main (which starts the page
// in a document) is made, and none is left waiting.
test('the page\'s modules are made in any order of their files', async () => {
  const { readFileSync, readdirSync } = await import('node:fs');
  const vm = await import('node:vm');
  const folder = new URL('../../tools/report/page/', import.meta.url);
  const files = readdirSync(folder).filter((name) => name.endsWith('.js') && name !== 'modules.js' && name !== 'main.js');
  const orders = [files, [...files].reverse(), [...files].sort((a, b) => (a.length * 7 % 5) - (b.length * 7 % 5))];
  for (const order of orders) {
    const context = vm.createContext({});
    vm.runInContext(readFileSync(new URL('modules.js', folder), 'utf8'), context);
    for (const name of order) vm.runInContext(readFileSync(new URL(name, folder), 'utf8'), context, { filename: name });
    const modules = vm.runInContext('AdlibModules', context);
    assert.equal(modules.unmade().length, 0, modules.unmade().join('; '));
    for (const name of ['core', 'dom', 'store', 'table', 'clips', 'player', 'plots', 'detail', 'marks', 'keys', 'say'])
      assert.ok(modules.get(name), `${name} made (${order.join(' ')})`);
  }
  // main names every module it uses; with one missing it waits.
  const context = vm.createContext({});
  vm.runInContext(readFileSync(new URL('modules.js', folder), 'utf8'), context);
  vm.runInContext(readFileSync(new URL('main.js', folder), 'utf8'), context);
  assert.match(vm.runInContext('AdlibModules', context).unmade()[0], /^main needs core, dom, store, marks, table, clips, player, plots, detail, keys, say$/);
});

test('the store: its state is read only, and its functions change it and say what changed', async () => {
  const vm = await import('node:vm');
  const { readFileSync } = await import('node:fs');
  const context = vm.createContext({});
  const folder = new URL('../../tools/report/page/', import.meta.url);
  vm.runInContext(readFileSync(new URL('modules.js', folder), 'utf8'), context);
  vm.runInContext(readFileSync(new URL('store.js', folder), 'utf8'), context);
  const store = vm.runInContext('AdlibModules.get("store")', context).createStore({ rows: [0, 1, 2], focus: 0 });
  const told = [];
  store.subscribe((state, changed) => told.push(Object.keys(changed).sort().join(',')));
  assert.throws(() => { store.state.focus = 2; });
  store.goTo(1);
  store.openDetail(2);
  store.goTo(1);
  store.closeDetail();
  store.focus(1);  // no change: nobody is told
  store.writeNote(1);
  store.load(1);
  store.hear('source');
  store.openHelp('button');
  assert.deepEqual(told, ['focus', 'detail,focus', 'detail,focus', 'detail', 'noteFor', 'playerItem', 'hearing', 'helpReturn']);
  assert.deepEqual([store.state.focus, store.state.detail, store.state.noteFor, store.state.playerItem, store.state.hearing,
    store.state.helpReturn], [1, -1, 1, 1, 'source', 'button']);
});
