#!/usr/bin/env node
// Shows that the game scripts catch what they claim to: each case runs a
// script against fake_engine.mjs with one protocol fault and requires exit
// code 1 with the expected diagnosis; the fault-free cases must pass. The
// peer is the fake engine too, so no chess program is needed.
//
// The time cases: an engine that computes or sleeps past its clock loses on
// time, also while the machine is stalled; an engine that the stalled
// machine holds up past its clock, having used little of it, is reported as
// a stall and plays on; after "result", a line that only the stall delayed
// is tolerated, and thinking well after it is still caught under the stall.
// The stall (a busy loop beside the fake engine on its processor, see
// fake_engine.mjs) needs taskset and the run-queue figures of /proc; without
// them those cases are skipped, and say so (they fail with
// PEER_GAMES_NO_SKIP=1, as in CI).
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { CAN_TELL_STALLS } from './peerlib.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fake = (fault, at, seed) => `${process.execPath} ${join(here, 'fake_engine.mjs')} --fault ${fault} --at ${at ?? 6} --seed ${seed ?? 7}`;
const peer = `${process.execPath} ${join(here, 'fake_engine.mjs')} --seed 3`;
// A peer the machine stalls at its first move from ply 6 on.
const stalledPeer = fake('stall', 6, 3);

const UCI = ['uci_games.mjs', '--peer', peer, '--games', '2', '--maxply', '40', '--max-wait', '1500'];
const XB = ['xboard_games.mjs', '--peer', peer, '--games', '2', '--maxply', '40', '--max-wait', '1500', '--tc', 'sd 1', '--ponder-wait', '20'];
// Clocks for the time cases: half a second and a second, and a wait for a
// move well beyond the overrun of the fake engine, so that the overrun meets
// the clock check, not the wait.
const UCI_CLOCK = ['--limit', 'clock', '--tc', '0.5+0.01', '--max-wait', '5000'];
const XB_CLOCK = ['--ponder', 'off', '--tc', 'level 0 0:1 0', '--max-wait', '5000'];

// [script arguments, expected exit code, text the output must contain]
const cases = [
  [[...UCI, '--engine', fake('none')], 0, 'uci: PASS'],
  [[...UCI, '--engine', fake('none'), '--limit', 'clock', '--tc', '2+0.01'], 0, 'uci: PASS'],
  [[...UCI, '--engine', fake('none'), '--ponder'], 0, 'uci: PASS'],
  [[...UCI, '--engine', fake('ponderearly'), '--ponder'], 1, "while pondering, before 'ponderhit' or 'stop'"],
  [[...UCI, '--engine', fake('noponderoption'), '--ponder'], 1, "no 'option name Ponder type check'"],
  [[...UCI, '--engine', fake('illegal')], 1, 'played an illegal move at ply 6'],
  [[...UCI, '--engine', fake('silent')], 1, 'no bestmove within 1500 ms'],
  [[...UCI, '--engine', fake('crash')], 1, 'exited with code 3'],
  [[...UCI, '--engine', fake('claim')], 1, 'claimed the game over'],
  [[...UCI, '--engine', fake('badpv')], 1, 'illegal pv at ply 6'],
  [[...UCI, '--engine', fake('badponder')], 1, 'illegal ponder move at ply 6'],
  [[...UCI, '--engine', fake('badoption')], 1, 'bad spin option'],
  [[...UCI, '--engine', fake('optionorder')], 1, 'bad spin option'],
  [[...UCI, '--engine', fake('badexit')], 1, 'exited with code 1'],
  [[...XB, '--engine', fake('none')], 0, 'xboard: PASS'],
  [[...XB, '--engine', fake('none'), '--openings', 'e2e4 e7e5'], 0, 'xboard: PASS'],
  [[...XB, '--engine', fake('illegal')], 1, 'the engine played an illegal move'],
  [[...XB, '--engine', fake('silent')], 1, 'no move within 1500 ms'],
  [[...XB, '--engine', fake('crash')], 1, 'exited with code 3'],
  [[...XB, '--engine', fake('claim')], 1, "claimed '1/2-1/2 {fake claim}', but no rule ends the game"],
  [[...XB, '--engine', fake('refuse')], 1, 'the engine refused a move'],
  [[...XB, '--engine', fake('badpv')], 1, 'illegal principal variation'],
  [[...XB, '--engine', fake('easyponder'), '--ponder', 'off'], 1, 'pondering off'],
  [[...XB, '--engine', fake('noponder', 0), '--ponder', 'on'], 1, 'no thinking output on the opponent\'s time'],
  [[...XB, '--engine', fake('badhint'), '--ponder', 'on'], 1, 'illegal hint'],
  [[...XB, '--engine', fake('lateresult'), '--ponder', 'off'], 1, 'still thinking'],
  [[...XB, '--engine', fake('badexit')], 1, 'exited with code 1'],
  [[...UCI, ...UCI_CLOCK, '--engine', fake('burn')], 1, 'lost on time at ply 6'],
  [[...UCI, ...UCI_CLOCK, '--engine', fake('sleep')], 1, 'lost on time at ply 6'],
  [[...UCI, ...UCI_CLOCK, '--engine', fake('stallsleep')], 1, 'lost on time at ply 6'],
  [[...UCI, ...UCI_CLOCK, '--engine', fake('stall')], 0, 'stall at ply 6: the machine held the engine up'],
  [[...XB, ...XB_CLOCK, '--engine', fake('burn')], 1, 'the engine lost on time'],
  [[...XB, ...XB_CLOCK, '--engine', fake('stallsleep')], 1, 'the engine lost on time'],
  [[...XB, ...XB_CLOCK, '--engine', fake('stall')], 0, 'stall at ply 6: the machine held the engine up'],
  [[...XB, '--engine', fake('stalllateresult'), '--ponder', 'off'], 1, 'still thinking'],
  [[...XB, '--engine', fake('stallgrace'), '--ponder', 'off'], 0, 'xboard: PASS'],
  // The final position, black to move after 41 plies, is the stalled peer's
  // side (its clock drained, no increment): the engine answers it on its own.
  [[...UCI, '--limit', 'clock', '--tc', '0.2+0', '--games', '1', '--maxply', '41', '--peer', stalledPeer, '--engine', fake('none')], 0, 'uci: PASS'],
];
// The fault of the engine, or of the peer, in a case's arguments.
const faultIn = (argv, who) => /--fault (\S+)/.exec(argv[argv.lastIndexOf(`--${who}`) + 1])?.[1] ?? 'none';
const faultOf = argv => faultIn(argv, 'engine') !== 'none' ? faultIn(argv, 'engine') : faultIn(argv, 'peer');
const canStall = CAN_TELL_STALLS && spawnSync('taskset', ['-p', String(process.pid)]).status === 0;

function run([argv, code, text]) {
  return new Promise(resolve => {
    const p = spawn(process.execPath, argv, { cwd: here, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', d => { out += d; });
    p.stderr.on('data', d => { out += d; });
    p.on('exit', rc => {
      const fault = faultIn(argv, 'engine'), peerFault = faultIn(argv, 'peer');
      const i = argv.indexOf('--ponder');
      const name = `${argv[0]} ${fault}${peerFault !== 'none' ? ` (peer ${peerFault})` : ''}` +
        `${i < 0 ? '' : argv[i + 1] && !argv[i + 1].startsWith('--') ? ' ponder ' + argv[i + 1] : ' ponder'}`;
      const ok = rc === code && out.includes(text);
      resolve({ ok, line: `${ok ? 'ok  ' : 'FAIL'} ${name}: exit ${rc} (want ${code}), ${out.includes(text) ? 'found' : 'missing'} '${text}'`, out });
    });
  });
}

// A few at a time: the timeouts of the cases must not stretch under load.
const results = [];
const queue = cases.filter(c => canStall || !faultOf(c[0]).startsWith('stall'));
const skipped = cases.length - queue.length;
const mustRun = process.env.PEER_GAMES_NO_SKIP === '1';
if (skipped) console.log(`${mustRun ? 'FAIL' : 'skip'}: ${skipped} cases of a stalled machine could not run (they need taskset and /proc/PID/schedstat)`);
await Promise.all(Array.from({ length: 6 }, async () => {
  while (queue.length) { const c = queue.shift(); results[cases.indexOf(c)] = await run(c); }
}));
let failed = mustRun ? skipped : 0;
for (const r of results.filter(Boolean)) {
  console.log(r.line);
  if (!r.ok) { failed++; console.log(r.out.split('\n').slice(0, 30).map(l => '    ' + l).join('\n')); }
}
const ran = mustRun ? cases.length : cases.length - skipped;
console.log(failed ? `selftest: ${failed} of ${ran} cases failed` : `selftest: PASS: all ${ran} cases${skipped ? ` (${skipped} skipped)` : ''}`);
process.exitCode = failed ? 1 : 0;
