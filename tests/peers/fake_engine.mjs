#!/usr/bin/env node
// A stand-in engine for the harness self-test: speaks UCI and the plain
// xboard dialect, plays pseudo-random legal moves, and on request commits one
// protocol fault from ply --at on, so that each check of the game scripts can
// be seen to catch it.
//   node fake_engine.mjs [--fault NAME] [--at PLY] [--seed N]
// The time faults, on the first move from ply --at on (once a run):
//   burn        computes (burns CPU) past its clock;
//   sleep       sleeps past its clock;
//   stall       reads its clock too rarely: computes until the wall clock is
//               past its clock, while the machine stalls it (below), so that
//               it uses a small part of its clock of its own;
//   stallsleep  sleeps past its clock while the machine stalls it.
// And after "result" (xboard):
//   lateresult       thinking lines from 1.3 s after it on;
//   stalllateresult  the same while the machine stalls it, the first line
//                    computed until 1.8 s on the wall clock;
//   stallgrace       one thinking line still on its way, computed while the
//                    machine stalls it until 1.5 s on the wall clock.
// A stalled machine is simulated with another process: at the start this
// one pins itself to the processor it runs on and starts a second process
// pinned there, asleep; at the stall that process busy-loops and this one
// lowers its own priority, so that it gets a few percent of the processor.
// Nothing is started or pinned at the stall itself, which would cost this
// engine time of its own.
import { createInterface } from 'node:readline';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setPriority } from 'node:os';
import { Chess } from 'chessops/chess';
import { parseFen, INITIAL_FEN } from 'chessops/fen';
import { parseUci, makeSquare } from 'chessops/util';

const argv = process.argv.slice(2);
const opt = (name, dflt) => { const i = argv.indexOf('--' + name); return i >= 0 ? argv[i + 1] : dflt; };
const FAULT = opt('fault', 'none'), AT = +opt('at', 6);
let seed = +opt('seed', 1);

const out = s => process.stdout.write(s + '\n');
const start = () => Chess.fromSetup(parseFen(INITIAL_FEN).unwrap()).unwrap();
let pos = start(), ply = 0;

function legalMoves(p) {
  const list = [];
  for (const [from, dests] of p.allDests()) {
    for (const to of dests) {
      // Castling as the two-square king move, as both protocols expect.
      let t = to;
      if (p.board.king.has(from) && p.board[p.turn].has(to)) t = to > from ? from + 2 : from - 2;
      const promo = p.board.pawn.has(from) && (t >> 3 === 7 || t >> 3 === 0);
      list.push(makeSquare(from) + makeSquare(t) + (promo ? 'q' : ''));
    }
  }
  return list.sort();
}

function pick(p) {
  const list = legalMoves(p);
  if (!list.length) return null;
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return list[seed % list.length];
}

// A well-formed move that is not legal here: an own piece to a square it
// cannot reach.
function illegalMove(p) {
  const legal = new Set(legalMoves(p));
  for (const from of p.board[p.turn]) for (let to = 0; to < 64; to++) {
    const m = makeSquare(from) + makeSquare(to);
    if (from !== to && !legal.has(m) && !legal.has(m + 'q')) return m;
  }
  return 'a1a1';
}

const play = m => { pos.play(parseUci(m)); ply++; };
const faulty = () => ply >= AT;

// ---- time faults ----
// How far past its clock an overrunning move goes.
const OVERRUN_MS = 400;
// When, on the wall clock after "result", the stalled lines come: past the
// one-second grace and the half second of quiet after it, although the
// engine's own time is within them (stallgrace) or not (stalllateresult).
const LATE_SLEEP_MS = 1300, LATE_LINE_WALL_MS = 1800, GRACE_LINE_WALL_MS = 1500;
const TIME_FAULTS = ['burn', 'sleep', 'stall', 'stallsleep'];
let timeFaultDone = false;
let clockMs = 0;             // the clock of the side this engine plays, from go or time

const sleep = ms => new Promise(r => setTimeout(r, ms));
const cpuMsSince = c0 => { const u = process.cpuUsage(c0); return (u.user + u.system) / 1000; };
function compute(done) { const t0 = Date.now(), c0 = process.cpuUsage(); while (!done(Date.now() - t0, cpuMsSince(c0))); }

let hog = null, hogReady = null;
if (FAULT.startsWith('stall')) {
  // Field 39 of /proc/self/stat, the processor last run on (field 3 follows
  // the command name).
  const stat = readFileSync('/proc/self/stat', 'utf8');
  const cpu = stat.slice(stat.lastIndexOf(') ') + 2).split(' ')[36];
  spawnSync('taskset', ['-pc', cpu, String(process.pid)], { stdio: 'ignore' });
  // On SIGUSR2 it loops, until killed or 30 s have passed; it ends as soon
  // as this process is gone.
  const loop = `const p = process.ppid, gone = () => process.ppid !== p;
    process.on('SIGUSR2', () => { const end = Date.now() + 30000;
      for (let i = 0; ; i++) if (i % 1e6 === 0 && (gone() || Date.now() > end)) process.exit(0); });
    setInterval(() => { if (gone()) process.exit(0); }, 1000); process.stdout.write('ready\\n');`;
  hog = spawn('taskset', ['-c', cpu, process.execPath, '-e', loop], { stdio: ['ignore', 'pipe', 'inherit'] });
  hogReady = new Promise(r => { hog.stdout.once('data', r); hog.once('exit', r); hog.once('error', r); });
  process.on('exit', () => endStall());
}
// One stall a run: the busy process ends with it. Whether the stall begins.
async function stallMachine() {
  await hogReady;
  if (!hog) return false;
  hog.kill('SIGUSR2');
  setPriority(19);
  return true;
}
function endStall() { if (hog) hog.kill('SIGKILL'); hog = null; }

// Commits the time fault of this move, if it is due; resolves when the
// answer may go out.
async function timeFault() {
  if (!TIME_FAULTS.includes(FAULT) || !faulty() || timeFaultDone) return;
  timeFaultDone = true;
  const past = clockMs + OVERRUN_MS;
  if (FAULT === 'burn') compute((wall, cpu) => cpu > past);
  if (FAULT === 'sleep') await sleep(past);
  if (FAULT === 'stall') { await stallMachine(); compute(wall => wall > past); endStall(); }
  if (FAULT === 'stallsleep') { await stallMachine(); await sleep(past); compute((wall, cpu) => cpu > 1); endStall(); }
}

// ---- xboard state ----
let held = null;   // the answer of a ponder search
let xboard = false, force = false, engineSide = 'black', post = false, ponder = false;

async function xbMove() {
  await timeFault();
  if (faulty() && FAULT === 'crash') process.exit(3);
  if (faulty() && FAULT === 'silent') return;
  if (faulty() && FAULT === 'claim') { out('1/2-1/2 {fake claim}'); return; }
  const m = faulty() && FAULT === 'illegal' ? illegalMove(pos) : pick(pos);
  if (!m) return;
  // The illegal move alone, so that the move check (not the pv check) meets it.
  if (post && !(faulty() && FAULT === 'illegal')) {
    const reply = (() => { const c = pos.clone(); c.play(parseUci(m)); return pick(c); })();
    const pv = faulty() && FAULT === 'badpv' ? `${m} ${m}` : reply ? `${m} ${reply}` : m;
    out(`1 0 0 1 ${pv}`);
  }
  out(`move ${m}`);
  if (!faulty() || FAULT !== 'illegal') play(m);
  if (faulty() && FAULT === 'easyponder' && !ponder) out(`1 0 0 1 ${pick(pos) || ''}`);
  if (ponder && !(faulty() && FAULT === 'noponder')) {
    const hint = faulty() && FAULT === 'badhint' ? illegalMove(pos) : pick(pos);
    if (hint) {
      out(`Hint: ${hint}`);
      const c = pos.clone();
      if (FAULT !== 'badhint' || !faulty()) { c.play(parseUci(hint)); const r = pick(c); if (post && r) out(`1 0 0 1 ${r}`); }
    }
  }
}

// A thinking line with a legal line of play from here, if there is one.
function lateThinking() { const m = pick(pos); if (m) out(`2 0 0 5 ${m}`); }

async function xboardCommand(line) {
  const [cmd, arg] = line.split(' ');
  if (/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(cmd)) {
    if (faulty() && FAULT === 'refuse') { out(`Illegal move: ${cmd}`); return; }
    if (!legalMoves(pos).includes(cmd)) { out(`Illegal move: ${cmd}`); return; }
    play(cmd);
    if (!force) await xbMove();
    return;
  }
  switch (cmd) {
    case 'new': pos = start(); ply = 0; force = false; engineSide = 'black'; break;
    case 'force': force = true; break;
    case 'go': force = false; engineSide = pos.turn; await xbMove(); break;
    case 'time': clockMs = 10 * +arg; break;
    case 'post': post = true; break;
    case 'nopost': post = false; break;
    case 'hard': ponder = true; break;
    case 'easy': ponder = false; break;
    case 'result':
      // Thinking lines well after the result, as an engine that goes on searching.
      if (FAULT === 'lateresult') setTimeout(() => { let k = 0; const t = setInterval(() => { out('2 0 0 5 a2a3'); if (++k > 30) clearInterval(t); }, 100); }, 1300);
      if (FAULT === 'stalllateresult' && hog) {
        const t0 = Date.now();
        await stallMachine();
        await sleep(LATE_SLEEP_MS);
        compute(() => Date.now() - t0 > LATE_LINE_WALL_MS);
        for (let k = 0; k < 5; k++) { lateThinking(); await sleep(100); }
        endStall();
      }
      // The search that was running: its last line, late only by the stall.
      if (FAULT === 'stallgrace' && hog) {
        const t0 = Date.now();
        await stallMachine();
        compute(() => Date.now() - t0 > GRACE_LINE_WALL_MS);
        lateThinking();
        endStall();
      }
      break;
    default: break;   // protover, level, st, sd, otim
  }
}

async function uciCommand(line) {
  const tok = line.split(/\s+/);
  switch (tok[0]) {
    case 'uci':
      out('id name Fake');
      out('id author the peer game tests');
      out('option name Hash type spin default 1 min 1 max 8');
      if (FAULT !== 'noponderoption') out('option name Ponder type check default false');
      if (FAULT === 'badoption') out('option name Hash2 type spin default 9 min 1 max 8');
      if (FAULT === 'optionorder') out('option name Hash3 type spin min 1 max 8 default 2');
      out('uciok');
      break;
    case 'isready': out('readyok'); break;
    case 'ucinewgame': break;
    case 'position': {
      pos = start(); ply = 0;
      const i = tok.indexOf('moves');
      if (i >= 0) for (const m of tok.slice(i + 1)) play(m);
      break;
    }
    case 'ponderhit':
    case 'stop':
      if (held) { out(held); held = null; }
      break;
    case 'go': {
      const side = pos.turn === 'white' ? 'wtime' : 'btime';
      if (tok.includes(side)) clockMs = +tok[tok.indexOf(side) + 1];
      if (tok[1] !== 'ponder') await timeFault();
      if (faulty() && FAULT === 'crash') process.exit(3);
      // A ponder search keeps its answer until "ponderhit" or "stop".
      const hold = tok[1] === 'ponder' && !(faulty() && FAULT === 'ponderearly');
      if (faulty() && FAULT === 'silent') break;
      const m = faulty() && FAULT === 'claim' ? null : faulty() && FAULT === 'illegal' ? illegalMove(pos) : pick(pos);
      if (!m) { if (hold) held = 'bestmove 0000'; else out('bestmove 0000'); break; }
      const c = pos.clone();
      if (!(faulty() && FAULT === 'illegal')) c.play(parseUci(m));
      const reply = faulty() && FAULT === 'badponder' ? illegalMove(c) : pick(c);
      const pv = faulty() && FAULT === 'badpv' ? `${m} ${m}` : m;
      if (!(faulty() && FAULT === 'illegal')) out(`info depth 1 score cp 0 nodes 1 pv ${pv}`);
      const best = `bestmove ${m}${reply ? ' ponder ' + reply : ''}`;
      if (hold) held = best; else out(best);
      break;
    }
    default: break;
  }
}

// One command at a time, in order, even while one of them waits.
let queue = Promise.resolve();
createInterface({ input: process.stdin }).on('line', raw => {
  const line = raw.trim();
  queue = queue.then(async () => {
    if (line === 'quit') process.exit(FAULT === 'badexit' ? 1 : 0);
    if (line === 'xboard') { xboard = true; return; }
    if (xboard) await xboardCommand(line); else await uciCommand(line);
  });
});
