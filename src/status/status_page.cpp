// The status page: everything inside, no file from the network. It reads /api/status every few
// seconds and says so plainly when the program stops answering.
#include "status/status_render.h"

namespace vig::status {

namespace {

constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>VIGSystem4</title>
<style>
body { font: 14px/1.4 sans-serif; margin: 0; color: #111; background: #f4f4f4; }
header { padding: 10px 16px; background: #fff; border-bottom: 1px solid #ccc; }
header h1 { display: inline; font-size: 20px; margin-right: 16px; }
main { display: flex; flex-wrap: wrap; gap: 12px; padding: 12px 16px; }
section { background: #fff; border: 1px solid #ccc; border-radius: 4px; padding: 8px 12px; }
section h2 { font-size: 14px; margin: 0 0 6px; }
#banner { display: none; padding: 10px 16px; background: #c00; color: #fff; font-weight: bold; }
#banner.show { display: block; }
#band { margin: 0; padding: 0; list-style: none; }
#band li { padding: 6px 16px; background: #fde8e8; border-left: 6px solid #c00; border-bottom: 1px solid #f3c4c4; }
#band li b { color: #a00; }
#band li.well { background: #e9f7e9; border-left-color: #00a000; color: #060; }
#band .since { color: #444; white-space: nowrap; }
body.stale main { opacity: 0.45; }
.ok { color: #00a000; font-weight: bold; }
.bad { color: #c00; font-weight: bold; }
dl { display: grid; grid-template-columns: auto auto; gap: 2px 12px; margin: 0; }
dt { color: #555; }
dd { margin: 0; }
.box { display: inline-block; width: 12px; height: 12px; border-radius: 3px; border: 1px solid #000; vertical-align: middle; }
.answering { background: #00C800; }
.missed_passes { background: #FFB000; }
.silent { background: #E00000; }
.never_answered { background: #FFFFFF; border-style: dashed; border-color: #666; }
#legend { font-size: 12px; color: #444; margin-bottom: 6px; }
#legend span { margin-right: 10px; white-space: nowrap; }
#mons td { padding: 1px 6px; font-size: 12px; vertical-align: middle; }
#mons td.state { white-space: nowrap; }
td.state.silent, td.state.never_answered { color: #c00; font-weight: bold; background: none; border: 0; }
td.state.missed_passes { color: #a06000; background: none; }
td.state.answering { background: none; }
.chart { display: flex; align-items: flex-end; gap: 1px; height: 22px; width: 120px; border-bottom: 1px solid #999; }
.chart div { flex: 1; background: #3a78c8; min-height: 0; }
.chart div.before { background: #ddd; height: 2px; }
table { border-collapse: collapse; font-size: 11px; }
th { font-weight: normal; color: #555; padding: 1px 3px; }
td.c { width: 30px; height: 18px; text-align: center; border: 1px solid #fff; }
#log { font: 12px monospace; max-width: 60em; margin: 0; padding: 0; list-style: none; }
#log li { white-space: pre-wrap; padding: 0 4px; }
#log li.fault { color: #a00; background: #fde8e8; font-weight: bold; }
#log li.cleared { color: #060; }
#log li.routine { color: #555; }
</style>
</head>
<body>
<div id="banner" role="alert"></div>
<header><h1 id="rig">VIGSystem4</h1><span id="version"></span></header>
<ul id="band" role="status"></ul>
<main>
<section><h2>Link and readings</h2><dl>
<dt>Link</dt><dd id="link">&ndash;</dd>
<dt>Port</dt><dd id="port">&ndash;</dd>
<dt>Last reading</dt><dd id="reading">&ndash;</dd>
<dt>Age</dt><dd id="age">&ndash;</dd>
<dt>Next reading</dt><dd id="next">&ndash;</dd>
<dt>Interval</dt><dd id="interval">&ndash;</dd>
<dt>Free space</dt><dd id="free">&ndash;</dd>
<dt>Files</dt><dd id="files">&ndash;</dd>
<dt>Mirror</dt><dd id="mirror">&ndash;</dd>
<dt>Updated</dt><dd id="updated">&ndash;</dd>
</dl></section>
<section><h2>Monitors</h2>
<div id="legend"><span><span class="box answering"></span> answering</span><span><span class="box missed_passes"></span> missed passes in the last reading</span><span><span class="box silent"></span> silent</span><span><span class="box never_answered"></span> never answered</span></div>
<table id="mons"></table></section>
<section><h2>Counts per tube, last reading</h2><table id="heat"></table></section>
<section><h2>Recent log entries</h2><ul id="log"></ul></section>
</main>
<script>
"use strict";
const REFRESH_MS = 3000;
const TIMEOUT_MS = 2500;
// Off the loopback the page is opened with ?token=...; the same token reads the status.
const token = new URLSearchParams(location.search).get("token");
const url = "api/status" + (token ? "?token=" + encodeURIComponent(token) : "");
let lastGood = 0;

function $(id) { return document.getElementById(id); }
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function duration(s) {
  if (s === null || s === undefined) return "\u2013";
  s = Math.max(0, Math.round(s));
  const d = Math.floor(s / 86400), h = Math.floor(s / 3600) % 24, m = Math.floor(s / 60) % 60;
  if (d) return d + " d " + h + " h";
  if (h) return h + " h " + m + " min";
  if (m) return m + " min " + (s % 60) + " s";
  return s + " s";
}
function bytes(n) {
  if (n === null || n === undefined) return "unknown";
  const units = ["bytes", "KB", "MB", "GB", "TB"];
  let i = 0;
  while (n >= 1000 && i < units.length - 1) { n /= 1000; i++; }
  return (i ? n.toFixed(1) : n) + " " + units[i];
}
// A time the rig gave as Unix seconds, in this browser's zone; the date too when not today.
function when(unix) {
  if (unix === null || unix === undefined) return "\u2013";
  const d = new Date(unix * 1000);
  const today = new Date().toDateString() === d.toDateString();
  return (today ? "" : d.toLocaleDateString() + " ") + d.toLocaleTimeString();
}
function stateText(m) {
  switch (m.state) {
    case "answering": return "answering";
    case "missed_passes": return "missed " + m.passes_missed_last_reading + " pass" + (m.passes_missed_last_reading === 1 ? "" : "es") + " in the last reading";
    case "silent": return "silent since " + when(m.silent_since) + " (" + duration(m.seconds_since_answer) + ")";
    case "never_answered": return "never answered since the start";
  }
  return m.state;
}
function chart(m, uptime) {
  const c = el("div", "chart");
  const h = m.crossings_per_hour;
  const started = Date.now() / 1000 - uptime;
  const top = Math.max(1, ...h.counts);
  h.counts.forEach((n, i) => {
    const from = h.start + i * 3600;
    const bar = el("div");
    if (from + 3600 <= started) {
      bar.className = "before";
      bar.title = when(from) + ": before the start";
    } else {
      bar.style.height = (100 * n / top).toFixed(0) + "%";
      bar.title = when(from) + " \u2013 " + when(from + 3600) + ": " + n + " crossings";
    }
    c.appendChild(bar);
  });
  c.title = "Crossings per hour, last 24 hours (most: " + top + ")";
  return c;
}

function show(st) {
  document.title = st.rig + " \u2013 VIGSystem4";
  $("rig").textContent = st.rig;
  $("version").textContent = "VIGSystem4 " + st.version;
  $("link").textContent = st.link.open ? "open" : "closed";
  $("link").className = st.link.open ? "ok" : "bad";
  $("port").textContent = (st.link.port || "none chosen") + (st.link.device ? " (" + st.link.device + ")" : "");
  const r = st.reading;
  $("reading").textContent = r.index > 0 ? "#" + r.index + "  " + r.stamp : "none yet";
  $("age").textContent = r.index > 0 ? duration(r.age_seconds) : "\u2013";
  $("next").textContent = "in " + duration(r.next_in_seconds);
  $("interval").textContent = duration(r.interval_seconds);
  $("free").textContent = bytes(st.data_folder_free_bytes);
  const low = st.data_folder_free_bytes !== null && st.data_folder_free_bytes < st.low_space_limit_bytes;
  $("free").className = low ? "bad" : "";
  // Readings that wait for their files, and the system's reason why.
  $("files").textContent = st.files_waiting || "every reading written";
  $("files").className = st.files_waiting ? "bad" : "ok";
  // No status file of the mirror: none is set up, which is nothing to alarm anyone about.
  $("mirror").textContent = st.mirror ? st.mirror.summary : "not set up";
  $("mirror").className = st.mirror && st.mirror.attention ? "bad" : "";

  // What is wrong with the rig, each with the time it began.
  const band = $("band");
  band.replaceChildren();
  for (const f of st.faults) {
    const li = el("li");
    li.appendChild(el("b", "", f.text));
    li.appendChild(el("span", "since", "  since " + when(f.since) + " (" + duration(f.for_seconds) + ")"));
    band.appendChild(li);
  }
  if (!st.faults.length) band.appendChild(el("li", "well", "No fault of the rig."));

  const mons = $("mons");
  mons.replaceChildren();
  const mhead = el("tr");
  for (const t of ["", "Monitor", "State", "Last crossing", "Crossings per hour, 24 h"]) mhead.appendChild(el("th", "", t));
  mons.appendChild(mhead);
  let max = 1;
  for (const m of st.monitors) for (const c of m.counts) max = Math.max(max, c);
  const heat = $("heat");
  heat.replaceChildren();
  const head = el("tr");
  head.appendChild(el("th", "", "Monitor"));
  for (let t = 1; t <= 16; t++) head.appendChild(el("th", "", String(t)));
  heat.appendChild(head);
  for (const m of st.monitors) {
    const item = el("tr");
    const box = el("span", "box " + m.state);
    const answered = m.seconds_since_answer === null ? "never answered" : "answered " + duration(m.seconds_since_answer) + " ago";
    box.title = "Monitor " + m.address + ": " + m.status_text + " (" + m.status + "), " + answered;
    const cell = el("td");
    cell.appendChild(box);
    item.appendChild(cell);
    item.appendChild(el("td", "", String(m.address)));
    item.appendChild(el("td", "state " + m.state, stateText(m)));
    item.appendChild(el("td", "", m.last_crossing === null ? "none since the start" : when(m.last_crossing) + " (" + duration(m.crossing_silence_seconds) + " ago)"));
    const ch = el("td");
    ch.appendChild(chart(m, st.uptime_seconds));
    item.appendChild(ch);
    mons.appendChild(item);

    const row = el("tr");
    row.appendChild(el("th", "", String(m.address)));
    m.counts.forEach((c, t) => {
      const cell = el("td", "c", String(c));
      const level = c / max;
      cell.style.background = "rgba(0, 90, 200, " + (0.08 + 0.92 * level).toFixed(2) + ")";
      cell.style.color = level > 0.5 ? "#fff" : "#000";
      cell.title = "Monitor " + m.address + ", tube " + (t + 1) + ": " + c;
      row.appendChild(cell);
    });
    heat.appendChild(row);
  }
  // Faults stand out from the routine entries every run writes.
  const log = $("log");
  log.replaceChildren();
  for (const e of st.log) log.appendChild(el("li", e.kind, e.text));
  if (!st.log.length) log.appendChild(el("li", "routine", "No entries."));
}

function stale(why) {
  document.body.classList.add("stale");
  const b = $("banner");
  b.textContent = "The program is not answering (" + why + ")" +
    (lastGood ? "; the values below are from " + new Date(lastGood).toLocaleTimeString() : "") + ".";
  b.classList.add("show");
}

async function refresh() {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), TIMEOUT_MS);
  try {
    const resp = await fetch(url, { cache: "no-store", signal: ctl.signal });
    if (!resp.ok) throw new Error("HTTP " + resp.status);
    show(await resp.json());
    lastGood = Date.now();
    document.body.classList.remove("stale");
    $("banner").classList.remove("show");
    $("updated").textContent = new Date(lastGood).toLocaleTimeString();
  } catch (e) {
    stale(e.name === "AbortError" ? "no answer in time" : e.message);
  } finally {
    clearTimeout(timer);
    setTimeout(refresh, REFRESH_MS);
  }
}
refresh();
</script>
</body>
</html>
)PAGE";

}  // namespace

// Returns a view of text with static storage, so it stays valid for the whole run and the caller
// neither copies nor frees it. Nothing is filled in on the way out: rig name, version and readings
// arrive through the JSON, and the script takes the token from the page's own address. Each
// refresh gives up after 2500 ms and the next is set 3000 ms after the last one ended, whether it
// worked or not, so requests do not overlap and a lost program is asked again after at most about
// 5.5 s.
std::string_view StatusPageHtml() {
    // The length was counted up to the first NUL when the constant was made at compile time, so a
    // NUL character put into the page's text would cut off what follows it. The address in the
    // script is relative (api/status), so the page has to be served from a path beside which that
    // address resolves.
    return kPage;
}

}  // namespace vig::status
