// Programs the tests start, and their ending: whatever a test starts is ended when it ends,
// whether it passed, failed or ran out of time, so that no program outlives its test and keeps
// the run waiting.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// How long a program may take to end after it is asked to, before it is killed.
const GRACE_MS = 5000;

// Whether the process is still running.
export function isRunning(pid) {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  // A program that has ended but whose parent has not reaped it yet counts as ended.
  const stat = `/proc/${pid}/stat`;
  if (!existsSync(stat)) return true;
  try {
    return !/^\d+ \(.*\) Z/s.test(readFileSync(stat, 'utf8'));
  } catch {
    return false; // it ended between the two looks
  }
}

// Sends `signal` to the process, then SIGKILL once the grace time has passed. Resolves once the
// process is gone. For a process that is not this one's child, so it is watched, not awaited.
export async function endProcess(pid, signal = 'SIGTERM') {
  const signalled = (s) => {
    try {
      process.kill(pid, s);
    } catch {
      // already gone
    }
  };
  signalled(signal);
  const deadline = Date.now() + GRACE_MS;
  while (isRunning(pid) && Date.now() < deadline) await sleep(50);
  if (isRunning(pid)) {
    signalled('SIGKILL');
    while (isRunning(pid)) await sleep(50);
  }
}

// Starts `program` for the test `t`; it is ended when `t` ends. Standard error is collected
// for the assertions. `exited` resolves to { code, signal, errors } when the program ends.
export function startProgram(t, program, args = [], env = process.env) {
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stdout.resume();
  child.stderr.on('data', (chunk) => (errors += chunk));
  const exited = new Promise((resolve) => {
    child.on('error', (error) => resolve({ code: null, signal: null, errors: `${errors}${error}` }));
    child.on('close', (code, signal) => resolve({ code, signal, errors }));
  });
  t.after(async () => {
    if (child.pid !== undefined && child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), GRACE_MS);
      await exited;
      clearTimeout(timer);
    }
  });
  return { child, exited };
}

// Runs the calls in the command driver, a process of its own as a teammate's program is, and
// returns its answer lines once it has ended.
export function teammate(t, calls) {
  const program = join(dirname(process.env.TAVRENOK_E2E_PRODUCT), 'tavrenok-dispatch');
  const child = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  const ended = new Promise((resolve) => child.on('close', resolve));
  child.stdin.end(calls.map((call) => `${JSON.stringify(call)}\n`).join(''));
  return ended.then((code) => {
    assert.equal(code, 0);
    return output
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
  });
}
