/*
 * Holds the browser side of the operator console as three constant texts: markup, script and style
 * that refer to one another by element id and class name, so names must change together. The page
 * starts at the login form; the script sends the typed token with every API call, fills the tables
 * from the JSON answers and then uncovers the console. Marking a withdrawal uses the same call
 * path and rereads the players and the open ledger. The include supplies the extern declarations;
 * without them these const pointers would have internal linkage and other files could not link to
 * them.
 */
#include "backend/operator_page.h"

namespace backend {

// The script finds elements by id: a table it fills needs a tbody and a paragraph named after it
// with "-empty" added, as "players" and "players-empty", or fill() fails on a null element. Header
// cells must match the number and order of the cells the script builds; the blank last headings
// stand over the buttons. With defer the script runs after parsing, which it needs because it
// attaches listeners to these forms and buttons at its top level. The console and the logout
// button start hidden until show(true). The inputmode is a keypad hint, so the player number can
// still be any text.
const char* const OPERATOR_PAGE_HTML = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Drovik operator console</title>
<link rel="stylesheet" href="/admin/console.css">
<script src="/admin/console.js" defer></script>
</head>
<body>
<header>
  <h1>Drovik operator console</h1>
  <span id="status" role="status"></span>
  <button type="button" id="logout" hidden>Log out</button>
</header>
<form id="login">
  <label>Operator token <input id="token" type="password" autocomplete="off"></label>
  <button type="submit">Log in</button>
</form>
<main id="console" hidden>
  <section id="pending">
    <h2>Pending withdrawals</h2>
    <table id="withdrawals"><thead><tr><th class="num">Withdrawal</th><th class="num">Player</th><th>Option</th><th class="num">Amount (yuan)</th><th>Asked (UTC)</th><th></th></tr></thead><tbody></tbody></table>
    <p class="empty" id="withdrawals-empty" hidden>No withdrawal is waiting.</p>
  </section>
  <div class="column">
    <section>
      <h2>Players</h2>
      <form id="find"><label>Player number <input id="playerId" inputmode="numeric" size="10"></label>
        <button type="submit">Find</button> <button type="button" id="all">All</button></form>
      <table id="players"><thead><tr><th class="num">Player</th><th>Name</th><th class="num">Balance (yuan)</th><th></th></tr></thead><tbody></tbody></table>
      <p class="empty" id="players-empty" hidden>No player found.</p>
    </section>
    <section>
      <h2>Ledger <span id="ledgerOf">(choose a player)</span></h2>
      <table id="ledger"><thead><tr><th class="num">Row</th><th>Kind</th><th>Detail</th><th class="num">Amount (yuan)</th><th>Time (UTC)</th></tr></thead><tbody></tbody></table>
      <p class="empty" id="ledger-empty" hidden>No ledger rows.</p>
    </section>
  </div>
  <div class="column">
    <section>
      <h2>Today's passes</h2>
      <table id="passes"><thead><tr><th class="num">Player</th><th class="num">Passes</th></tr></thead><tbody></tbody></table>
      <p class="empty" id="passes-empty" hidden>No pass today yet.</p>
    </section>
  </div>
</main>
</body>
</html>
)HTML";

// Login puts the token in sessionStorage after refresh() succeeds, so a refused one is not kept;
// any 401 runs show(false), which wipes the token and brings the form back. A failed api() call
// throws, so the steps after it are skipped. Amounts count ten-thousandths of a yuan: 12345 shows
// as 1.2345, and -5000 as -0.5000 with the negative mark. In settle(), `how` is the URL's last
// part, the label and the CSS class at once, and the withdrawals are not reread, or the marked row
// would be replaced. Cells are found by position: the player number must stay first, the buttons
// last.
const char* const OPERATOR_PAGE_SCRIPT = R"JS('use strict';
// Every value from the server goes into the page as text, never as markup.
let token = sessionStorage.getItem('operatorToken') || '';
let shownLedger = null;  // the player whose ledger is shown

function yuan(units) { return (units / 10000).toFixed(4); }
function when(seconds) { return new Date(seconds * 1000).toISOString().replace('T', ' ').slice(0, 19); }
function status(text, error) {
  const s = document.getElementById('status');
  s.textContent = text;
  s.className = error ? 'error' : 'ok';
}
// A cell of a number: right-aligned, negative amounts marked.
function num(text, negative) { return { text: String(text), cls: negative ? 'num neg' : 'num' }; }
function money(units) { return num(yuan(units), units < 0); }

// Calls in flight; the page is marked busy while there are any.
let calls = 0;
function busy(change) {
  calls += change;
  document.body.classList.toggle('busy', calls > 0);
}

async function api(path, options) {
  const o = Object.assign({}, options || {});
  o.headers = Object.assign({ Authorization: 'Bearer ' + token }, o.headers || {});
  busy(+1);
  try {
    const res = await fetch(path, o);
    if (res.status === 401) { show(false); status('wrong token', true); throw new Error('token'); }
    const body = await res.json();
    if (!res.ok) { status(body.error || ('error ' + res.status), true); throw new Error(body.error); }
    return body;
  } finally {
    busy(-1);
  }
}

// Rows of a table from `rows`; a cell is a text, a node, or { text, cls }.
function fill(tableId, rows, cells, mark) {
  const body = document.querySelector('#' + tableId + ' tbody');
  body.replaceChildren();
  for (const row of rows) {
    const tr = document.createElement('tr');
    if (mark) mark(tr, row);
    for (const cell of cells(row)) {
      const td = document.createElement('td');
      if (cell instanceof Node) td.appendChild(cell);
      else if (cell !== null && typeof cell === 'object') { td.textContent = cell.text; td.className = cell.cls; }
      else td.textContent = String(cell);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
  document.getElementById(tableId + '-empty').hidden = rows.length > 0;
}

function button(label, action, className) {
  const b = document.createElement('button');
  b.type = 'button';
  if (className) b.className = className;
  b.textContent = label;
  b.addEventListener('click', action);
  return b;
}

async function players(id) {
  const rows = await api('/admin/api/players' + (id ? '?id=' + encodeURIComponent(id) : ''));
  fill('players', rows, p => [num(p.id), p.nickname, money(p.balance), button('Ledger', () => ledger(p.id), 'ledger')],
       (tr, p) => { if (p.id === shownLedger) tr.className = 'chosen'; });
}

async function ledger(id) {
  const rows = await api('/admin/api/ledger?player=' + encodeURIComponent(id));
  shownLedger = id;
  document.getElementById('ledgerOf').textContent = 'of player ' + id;
  fill('ledger', rows, r => [num(r.id), r.kind, r.detail, money(r.amount), when(r.createdAt)]);
  for (const tr of document.querySelectorAll('#players tbody tr'))
    tr.className = tr.cells[0].textContent === String(id) ? 'chosen' : '';
}

// A settled withdrawal keeps its row, marked with what was done, until the lists are read again.
async function settle(id, how) {
  const body = new URLSearchParams({ id: String(id) });
  await api('/admin/api/withdrawals/' + how, { method: 'POST', body });
  const row = document.querySelector('#withdrawals tr[data-withdrawal="' + Number(id) + '"]');
  if (row) {
    const mark = document.createElement('span');
    mark.className = 'state ' + how;
    mark.textContent = how;
    row.lastElementChild.replaceChildren(mark);
    row.classList.add('settled');
  }
  status('withdrawal ' + id + ' marked ' + how);
  await players(document.getElementById('playerId').value.trim());
  if (shownLedger) await ledger(shownLedger);
}

async function refresh() {
  await players(document.getElementById('playerId').value.trim());
  fill('passes', await api('/admin/api/passes'), r => [num(r.player), num(r.passes)]);
  fill('withdrawals', await api('/admin/api/withdrawals'), w => [num(w.id), num(w.player), w.code, money(w.amount),
    when(w.createdAt),
    (() => { const s = document.createElement('span');
             s.className = 'actions';
             s.append(button('Paid', () => settle(w.id, 'paid').catch(() => {}), 'paid'), ' ',
                      button('Refused', () => settle(w.id, 'refused').catch(() => {}), 'refused'));
             return s; })()],
    (tr, w) => { tr.dataset.withdrawal = String(w.id); });
  if (shownLedger) await ledger(shownLedger);
}

function show(on) {
  document.getElementById('console').hidden = !on;
  document.getElementById('login').hidden = on;
  document.getElementById('logout').hidden = !on;
  if (!on) { token = ''; sessionStorage.removeItem('operatorToken'); }
}

document.getElementById('login').addEventListener('submit', async e => {
  e.preventDefault();
  token = document.getElementById('token').value;
  document.getElementById('token').value = '';
  try { await refresh(); sessionStorage.setItem('operatorToken', token); show(true); status('logged in'); } catch (_) {}
});
document.getElementById('logout').addEventListener('click', () => { show(false); status('logged out'); });
document.getElementById('find').addEventListener('submit', e => { e.preventDefault(); refresh().catch(() => {}); });
document.getElementById('all').addEventListener('click', () => {
  document.getElementById('playerId').value = ''; refresh().catch(() => {});
});
if (token) refresh().then(() => show(true)).catch(() => {});
)JS";

// The [hidden] rule needs its !important: "main" is set to display: flex below, which would
// otherwise override the browser's own hiding and show the console before login. The pending
// section takes the full width, so the columns start on the next line and wrap when space is
// short. The .num class outranks the plain "th, td" rule, so numbers align right; with equal-width
// digits and four decimals their points line up. A settled row greys its cells, even a negative
// amount, since "tr.settled td" outranks "td.neg", while the paid or refused mark keeps its colour
// because it is set on the inner span.
const char* const OPERATOR_PAGE_STYLE = R"CSS([hidden] { display: none !important; }
body { font-family: sans-serif; margin: 0; color: #222; background: #f6f6f4; }
header { display: flex; align-items: baseline; gap: 1.5em; padding: 0.8em 1.5em; background: #2d3a4a; color: #fff; }
header h1 { font-size: 1.3em; margin: 0; }
#logout { margin-left: auto; }
#status.ok { color: #bfe3c4; }
#status.error { color: #ffb4a8; font-weight: bold; }
#login { margin: 2em 1.5em; }
main { display: flex; flex-wrap: wrap; gap: 0 2.5em; padding: 0 1.5em 1.5em; align-items: flex-start; }
#pending { flex: 0 0 100%; }
.column { flex: 0 0 auto; }
h2 { font-size: 1.1em; margin: 1.2em 0 0.5em; }
#ledgerOf { font-weight: normal; color: #555; }
table { border-collapse: collapse; margin: 0.5em 0 0.5em; background: #fff; }
th, td { border: 1px solid #c8c8c8; padding: 0.3em 0.7em; text-align: left; white-space: nowrap; }
th { background: #e8eaed; font-weight: 600; }
.num { text-align: right; font-variant-numeric: tabular-nums; }
td.neg { color: #a33; }
tr.chosen td { background: #fff6d6; }
tr.settled td { color: #777; }
.state { font-weight: bold; }
.state.paid { color: #2a7a3a; }
.state.refused { color: #a33; }
.empty { color: #666; font-style: italic; margin: 0.3em 0 1em; }
body.busy { cursor: progress; }
)CSS";

}  // namespace backend
