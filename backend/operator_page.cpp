#include "backend/operator_page.h"

namespace backend {

const char* const OPERATOR_PAGE_HTML = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Drovik operator console</title>
<link rel="stylesheet" href="/admin/console.css">
<script src="/admin/console.js" defer></script>
</head>
<body>
<h1>Drovik operator console</h1>
<form id="login">
  <label>Operator token <input id="token" type="password" autocomplete="off"></label>
  <button type="submit">Log in</button>
  <span id="status"></span>
</form>
<main id="console" hidden>
  <section>
    <h2>Players</h2>
    <form id="find"><label>Player number <input id="playerId" inputmode="numeric"></label>
      <button type="submit">Find</button> <button type="button" id="all">All</button></form>
    <table id="players"><thead><tr><th>Player</th><th>Name</th><th>Balance (yuan)</th><th></th></tr></thead><tbody></tbody></table>
  </section>
  <section>
    <h2>Ledger <span id="ledgerOf"></span></h2>
    <table id="ledger"><thead><tr><th>Row</th><th>Kind</th><th>Detail</th><th>Amount (yuan)</th><th>Time (UTC)</th></tr></thead><tbody></tbody></table>
  </section>
  <section>
    <h2>Today's passes</h2>
    <table id="passes"><thead><tr><th>Player</th><th>Passes</th></tr></thead><tbody></tbody></table>
  </section>
  <section>
    <h2>Pending withdrawals</h2>
    <table id="withdrawals"><thead><tr><th>Withdrawal</th><th>Player</th><th>Option</th><th>Amount (yuan)</th><th>Asked (UTC)</th><th></th></tr></thead><tbody></tbody></table>
  </section>
</main>
</body>
</html>
)HTML";

const char* const OPERATOR_PAGE_SCRIPT = R"JS('use strict';
// Every value from the server goes into the page as text, never as markup.
let token = sessionStorage.getItem('operatorToken') || '';

function yuan(units) { return (units / 10000).toFixed(4); }
function when(seconds) { return new Date(seconds * 1000).toISOString().replace('T', ' ').slice(0, 19); }
function status(text) { document.getElementById('status').textContent = text; }

async function api(path, options) {
  const o = Object.assign({}, options || {});
  o.headers = Object.assign({ Authorization: 'Bearer ' + token }, o.headers || {});
  const res = await fetch(path, o);
  if (res.status === 401) { show(false); status('wrong token'); throw new Error('token'); }
  const body = await res.json();
  if (!res.ok) { status(body.error || ('error ' + res.status)); throw new Error(body.error); }
  return body;
}

function fill(tableId, rows, cells) {
  const body = document.querySelector('#' + tableId + ' tbody');
  body.replaceChildren();
  for (const row of rows) {
    const tr = document.createElement('tr');
    for (const cell of cells(row)) {
      const td = document.createElement('td');
      if (cell instanceof Node) td.appendChild(cell); else td.textContent = String(cell);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
}

function button(label, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  b.addEventListener('click', action);
  return b;
}

async function players(id) {
  const rows = await api('/admin/api/players' + (id ? '?id=' + encodeURIComponent(id) : ''));
  fill('players', rows, p => [p.id, p.nickname, yuan(p.balance), button('Ledger', () => ledger(p.id))]);
}

async function ledger(id) {
  const rows = await api('/admin/api/ledger?player=' + encodeURIComponent(id));
  document.getElementById('ledgerOf').textContent = 'of player ' + id;
  fill('ledger', rows, r => [r.id, r.kind, r.detail, yuan(r.amount), when(r.createdAt)]);
}

async function settle(id, how) {
  const body = new URLSearchParams({ id: String(id) });
  await api('/admin/api/withdrawals/' + how, { method: 'POST', body });
  status('withdrawal ' + id + ' ' + how);
  await refresh();
}

async function refresh() {
  await players(document.getElementById('playerId').value.trim());
  fill('passes', await api('/admin/api/passes'), r => [r.player, r.passes]);
  fill('withdrawals', await api('/admin/api/withdrawals'), w => [w.id, w.player, w.code, yuan(w.amount), when(w.createdAt),
    (() => { const s = document.createElement('span');
             s.append(button('Paid', () => settle(w.id, 'paid')), ' ', button('Refused', () => settle(w.id, 'refused')));
             return s; })()]);
}

function show(on) {
  document.getElementById('console').hidden = !on;
  if (!on) { token = ''; sessionStorage.removeItem('operatorToken'); }
}

document.getElementById('login').addEventListener('submit', async e => {
  e.preventDefault();
  token = document.getElementById('token').value;
  document.getElementById('token').value = '';
  try { await refresh(); sessionStorage.setItem('operatorToken', token); show(true); status('logged in'); } catch (_) {}
});
document.getElementById('find').addEventListener('submit', e => { e.preventDefault(); refresh().catch(() => {}); });
document.getElementById('all').addEventListener('click', () => {
  document.getElementById('playerId').value = ''; refresh().catch(() => {});
});
if (token) refresh().then(() => show(true)).catch(() => {});
)JS";

const char* const OPERATOR_PAGE_STYLE = R"CSS(body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; text-align: left; }
th { background: #eee; }
section { margin-bottom: 1em; }
#status { margin-left: 1em; color: #a33; }
)CSS";

}  // namespace backend
