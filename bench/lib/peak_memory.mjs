// Peak memory of a program with its web processes: the sum of each process's own peak resident size (VmHWM),
// sampled while the program runs (a process's peak is lost once it has ended).
import fs from 'node:fs'

// The process and every process below it.
export function descendants(root) {
  const parents = new Map()
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8')
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      parents.set(Number(entry), parent)
    } catch {
      // the process ended meanwhile
    }
  }
  const tree = [root]
  for (let index = 0; index < tree.length; index++) {
    for (const [pid, parent] of parents) if (parent === tree[index]) tree.push(pid)
  }
  return tree
}

export function peakKilobytes(pid) {
  try {
    const match = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m)
    return match ? Number(match[1]) : 0
  } catch {
    return 0
  }
}

// Samples the tree under root every intervalMs; sample() takes one more sample, peakMb() sums the peaks seen.
export function watchPeakMemory(root, intervalMs = 100) {
  const peaks = new Map()
  const sample = () => {
    for (const pid of descendants(root)) peaks.set(pid, Math.max(peaks.get(pid) || 0, peakKilobytes(pid)))
  }
  const timer = setInterval(sample, intervalMs)
  return {
    sample,
    stop: () => clearInterval(timer),
    peakMb: () => [...peaks.values()].reduce((a, b) => a + b, 0) / 1024,
  }
}
