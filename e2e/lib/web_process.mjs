// The program's web process (the one that holds the page) and the processor time it spent, from /proc: less moved
// by the machine's load than the clock.
import { readFileSync } from 'node:fs'

/** Milliseconds thread `tid` of process `pid` spent on a processor (the main thread when `tid` is left out). */
export function threadCpuMs(pid, tid = pid) {
  return Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1e6
}

/** Of the program's web processes, the one whose main thread ran longest so far (the page's); null: none. */
export function pageProcess(programPid) {
  const children = readFileSync(`/proc/${programPid}/task/${programPid}/children`, 'utf8').trim().split(' ')
  const web = children.filter((pid) => pid && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'))
  return web.map((pid) => [pid, threadCpuMs(pid)]).sort((a, b) => b[1] - a[1])[0]?.[0] ?? null
}

/**
 * Milliseconds the process spent on a processor: its main thread's, and all its threads' (those that ended too, from
 * the process's own account, in the kernel's 10 ms ticks).
 */
export function processCpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ').at(-1).split(' ')
  // after the name: state is field 3 of the line, utime and stime are fields 14 and 15
  const ticks = Number(fields[14 - 3]) + Number(fields[15 - 3])
  return { main: threadCpuMs(pid), all: ticks * 10 }
}
